/*
 * Carries a post being edited through its steps: caption, trim and framing become transcode
 * requests and thumbnails, and the result is kept as a draft or copied for an upload job.
 * GetFolder picks the working folder from the ids, so the moment an id is set matters to the steps
 * around it. A render goes from the access token to the source file, through a probe and
 * RenderRequest, to the transcoder. The "model.json" of the last draft save decides whether the
 * next one must render again. SaveToDrafts and CreateUploadJobAsync chain these steps, each
 * waiting for the one before.
 */
#include "upload/EditingZupoModel.h"

#include "core/FolderHelper.h"
#include "core/async/DispatcherEx.h"
#include "core/json/DateTime.h"
#include "platform/storage/Files.h"
#include "platform/storage/FutureAccessList.h"
#include "settings/ApplicationSettings.h"
#include "upload/DraftViewModel.h"
#include "upload/TransformExtensions.h"
#include "upload/UploadJob.h"
#include "web/WebDataProvider.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

#include <functional>

Q_LOGGING_CATEGORY(lcEditing, "zupo.upload.model")

namespace zupo {

using platform::storage::FutureAccessList;
using platform::storage::StorageError;

namespace {
const QString kZupoMp4 = QStringLiteral("zupo.mp4");
const QString kDraftMp4 = QStringLiteral("draft.mp4");
const QString kThumbJpg = QStringLiteral("thumb.jpg");
const QString kModelJson = QStringLiteral("model.json");

// "name.ext", else "name (2).ext", "name (3).ext", ...: the first free name, created empty.
QString CreateUniqueFile(const QString &folder, const QString &name)
{
    const QFileInfo info(name);
    for (int n = 1; n < 10000; ++n) {
        const QString candidate = n == 1 ? name
                                         : QStringLiteral("%1 (%2).%3").arg(info.completeBaseName()).arg(n).arg(info.suffix());
        const QString path = QDir(folder).filePath(candidate);
        QFile f(path);
        if (f.exists()) continue;
        // NewOnly makes the creation itself fail when the file has appeared since the check above,
        // so two callers cannot both be given the same file. The empty file left behind holds the
        // name until a render replaces it.
        if (!f.open(QIODevice::NewOnly | QIODevice::WriteOnly))
            throw StorageError(QStringLiteral("cannot create %1").arg(path));
        return path;
    }
    throw StorageError(QStringLiteral("no free name for %1 in %2").arg(name, folder));
}

// Throws on a null image or a failed save, so a caller never gets empty bytes to write over an
// existing thumbnail.
QByteArray EncodeJpeg(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "JPEG", 90)) throw EditingError(QStringLiteral("the frame could not be encoded"));
    return bytes;
}

// Writes the frame of the video at timeUs as a JPEG over path (atomically), on the pool;
// cropTo (when given) names the part of the frame to keep, scaled to the post's 480 by 480.
QCoro::Task<void> WriteFrameJpeg(QString video, qint64 timeUs, QString path,
                                 std::function<QRect(const QImage &)> cropTo = {})
{
    const auto frame = co_await platform::media::FrameAtAsync(video, timeUs);
    if (!frame.Ok()) throw EditingError(QStringLiteral("no frame for the thumbnail: %1").arg(frame.Error().Message));
    QImage image = frame.Value();
    if (cropTo) {
        // The crop is clipped to the picture, so a framing that reaches past the edge keeps just
        // the part inside. One that lies wholly outside leaves an empty rectangle and is an error.
        const QRect crop = cropTo(image).intersected(image.rect());
        if (crop.isEmpty()) throw EditingError(QStringLiteral("the crop holds no part of the video"));
        image = image.copy(crop);
    }
    // The crop is done before this point, so the job holds only values and never calls back into
    // the model from a pool thread. The flag stands in for cropTo, which is not captured.
    auto job = [image, path, square = bool(cropTo)] {
        const QByteArray bytes =
            EncodeJpeg(square ? image.scaled(EditingZupoModel::RenderedSize, EditingZupoModel::RenderedSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation) : image);
        if (!platform::storage::WriteFileAtomically(path, bytes))
            throw StorageError(QStringLiteral("cannot write %1").arg(path));
    };
    auto task = DispatcherEx::RunOnThreadPool(std::move(job));
    co_await task;
}

// Every file of oldFolder (not its subfolders) into newFolder; a name taken there is an error.
void CopyFiles(const QString &oldFolder, const QString &newFolder)
{
    const auto files = QDir(oldFolder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo &f : files) {
        const QString target = QDir(newFolder).filePath(f.fileName());
        if (QFileInfo::exists(target)) throw StorageError(QStringLiteral("%1 exists already").arg(target));
        if (!QFile::copy(f.absoluteFilePath(), target)) throw StorageError(QStringLiteral("cannot copy %1").arg(f.fileName()));
    }
}

// The folder removed with its content, only when it lies directly in one of the app's two model folders.
void RemoveModelFolder(const QString &folder)
{
    const QString parent = QFileInfo(folder).absolutePath();
    const QString name = QFileInfo(folder).fileName();
    const bool inDrafts = parent == QFileInfo(FolderHelper::GetDraftsFolder()).absoluteFilePath();
    const bool inVideo = parent == QFileInfo(FolderHelper::GetVideoFolder()).absoluteFilePath();
    const bool named = (inDrafts && (name == FolderHelper::ActiveRecordingFolder || EditingZupoModel::IsValidDraftId(name)))
                       || (inVideo && EditingZupoModel::IsValidUploadId(name));
    if (!named) throw EditingError(QStringLiteral("refusing to delete %1").arg(folder));
    if (QFileInfo::exists(folder) && !QDir(folder).removeRecursively())
        throw StorageError(QStringLiteral("cannot delete %1").arg(folder));
}
} // namespace

void EditingZupoModel::SetCaptionEntities(const QList<Entity *> &entities)
{
    if (entities == _captionEntities) return;
    // Dropped entities are deleted only while this model is still their parent; one that another
    // object has taken over is left alone. deleteLater puts the deletion off until control is back
    // in the event loop, so code still running with the old list does not hold dead pointers.
    for (Entity *old : _captionEntities)
        if (old && !entities.contains(old) && old->parent() == this) old->deleteLater();
    for (Entity *e : entities)
        if (e) e->setParent(this);
    // The list is replaced before the signal, so listeners that read CaptionEntities see the new
    // one.
    _captionEntities = entities;
    emit CaptionEntitiesChanged();
}

void EditingZupoModel::SetCaption(const QString &text, const QList<Entity *> &entities)
{
    SetCaptionText(text);
    QList<Entity *> copies;
    for (const Entity *e : entities)
        if (e) {
            Entity *copy = Serialization::DeepCopy(e).release();
            // The positions are set on the copy explicitly, so they match the original's whatever
            // the deep copy carries over. The copies have no other owner until SetCaptionEntities
            // makes them children of this model.
            copy->SetIndices(e->Indices());
            copies.append(copy);
        }
    SetCaptionEntities(copies);
}

// "D12" passes; "D", "d12", "D1/x" and an empty id do not. GetFolder and RemoveModelFolder rely on
// this to keep ids from naming other paths.
bool EditingZupoModel::IsValidDraftId(const QString &id)
{
    static const QRegularExpression re(QStringLiteral("^D[0-9]+$"));
    return re.match(id).hasMatch();
}

bool EditingZupoModel::IsValidUploadId(const QString &id)
{
    static const QRegularExpression re(QStringLiteral("^U[0-9]+$"));
    return re.match(id).hasMatch();
}

// Takes the larger of the clock and the last id plus one, then steps past existing folders. With
// last at 500 and the clock still at 500 it tries 501, and gives 502 if a folder with 501 exists.
// The counter is shared by both prefixes and has no lock, so calls belong on one thread. No folder
// is made here.
QString EditingZupoModel::NewFolderId(QChar prefix, const QString &parent)
{
    static qint64 last = 0; // two ids made in one tick still differ
    qint64 ticks = std::max(DateTime::UtcNow().Ticks(), last + 1);
    while (QFileInfo::exists(QDir(parent).filePath(prefix + QString::number(ticks)))) ++ticks;
    last = ticks;
    return prefix + QString::number(ticks);
}

// The upload id wins over the draft id, so a copy of a draft moves to its upload folder as soon as
// SetUploadId is called. Though const, the call can create the folder on disk.
QString EditingZupoModel::GetFolder() const
{
    if (!UploadId().isEmpty()) {
        if (!IsValidUploadId(UploadId())) throw EditingError(QStringLiteral("not an upload id: %1").arg(UploadId()));
        return FolderHelper::GetChildFolder(FolderHelper::GetVideoFolder(), UploadId(), true);
    }
    if (!DraftId().isEmpty()) {
        if (!IsValidDraftId(DraftId())) throw EditingError(QStringLiteral("not a draft id: %1").arg(DraftId()));
        return FolderHelper::GetChildFolder(FolderHelper::GetDraftsFolder(), DraftId(), true);
    }
    return FolderHelper::GetActiveRecordingFolder();
}

QCoro::Task<QString> EditingZupoModel::CreateVideoRenderFileAsync()
{
    const QString path = CreateUniqueFile(GetFolder(), kZupoMp4);
    SetLastRenderedVideoFilePath(path);
    co_return path;
}

// Does not record the path on the model; SaveToDrafts does that once the render has succeeded.
QCoro::Task<QString> EditingZupoModel::CreateDraftRenderFileAsync()
{
    const QString path = CreateUniqueFile(GetFolder(), kDraftMp4);
    co_return path;
}

// Only names the file and stores the path; nothing is on disk until the JPEG is written.
QCoro::Task<QString> EditingZupoModel::CreateThumbRenderFileAsync()
{
    const QString path = QDir(GetFolder()).filePath(kThumbJpg);
    SetLastRenderedThumbFilePath(path);
    co_return path;
}

QRect EditingZupoModel::CropFor(int displayWidth, int displayHeight) const
{
    // Negative sizes are raised to 0 before the cast, since a negative number turned into quint32
    // would become a huge width or height.
    platform::geometry::MatrixTransform transform(TransformMatrix().ToGeometry());
    const QRectF bounds = TransformExtensions::GetCroppingBounds(transform, quint32(std::max(displayWidth, 0)),
                                                                 quint32(std::max(displayHeight, 0)),
                                                                 VideoCropWindowSize, VideoCropWindowSize);
    return bounds.toRect();
}

platform::media::TranscodeRequest EditingZupoModel::RenderRequest(const QString &source, const QString &target,
                                                                  const platform::media::MediaInfo &info) const
{
    platform::media::TranscodeRequest request;
    request.Source = source;
    request.Target = target;
    // Ticks of 100 ns become microseconds: a start of 15,000,000 ticks (1.5 s) gives 1,500,000. A
    // negative start counts as 0. An end of 10,000,000 with a start of 20,000,000 is not after it,
    // so the end becomes -1, which stands for the end of the source.
    request.TrimStartUs = std::max<qint64>(TrimStartTime(), 0) / 10;
    request.TrimEndUs = TrimEndTime() > std::max<qint64>(TrimStartTime(), 0) ? TrimEndTime() / 10 : -1;
    request.Crop = CropFor(info.DisplayWidth(), info.DisplayHeight());
    return request;
}

// Finds the source by its token, probes it for its displayed size, builds the request and runs it.
// Nothing after the transcode starts reads a member, so the check after the probe is the only one
// needed for a model deleted meanwhile.
QCoro::Task<QString> EditingZupoModel::TranscodeToFileAsync(QString target, platform::media::ProgressHandler progress,
                                                           QObject *progressContext,
                                                           platform::media::Cancellation cancel)
{
    const QString source = FutureAccessList::GetFile(VideoAccessToken());
    QPointer<EditingZupoModel> self(this);
    const auto info = co_await platform::media::ProbeAsync(source);
    // the request is made of this post's trim and framing: a post gone meanwhile renders nothing
    if (!self) throw EditingError(QStringLiteral("the post went before its render"));
    if (!info.Ok()) throw EditingError(QStringLiteral("the source cannot be read: %1").arg(info.Error().Message));
    const auto request = RenderRequest(source, target, info.Value());
    // The framing shows none of the picture: nothing sensible can be rendered.
    if (request.Crop.isEmpty()) throw EditingError(QStringLiteral("the crop holds no part of the video"));
    const auto rendered = co_await platform::media::TranscodeAsync(request, progressContext, std::move(progress), cancel);
    if (!rendered.Ok()) throw EditingError(QStringLiteral("the render failed: %1").arg(rendered.Error().Message));
    co_return target;
}

// The frame is taken at the trim start and cropped with the same CropFor as the render, so the
// thumbnail matches the start of the video. The crop callback uses this model after the frame has
// been decoded, so the model must live until the task ends.
QCoro::Task<void> EditingZupoModel::SaveThumbAsync()
{
    const QString source = FutureAccessList::GetFile(VideoAccessToken());
    const QString path = co_await CreateThumbRenderFileAsync();
    // The post's thumbnail is the framed square, as the post shows it, not the whole source frame.
    auto write = WriteFrameJpeg(source, std::max<qint64>(TrimStartTime(), 0) / 10, path,
                                [this](const QImage &frame) { return CropFor(frame.width(), frame.height()); });
    co_await write;
}

// A "model.json" that is missing, unreadable or not parseable counts as different, so doubt leads
// to a new render rather than a stale one. It must be asked before SaveDescriptionAsync overwrites
// the file, or the comparison would be with the present state.
bool EditingZupoModel::RenderDiffersFromSaved() const
{
    QFile file(QDir(GetFolder()).filePath(kModelJson));
    if (!file.open(QIODevice::ReadOnly)) return true;
    std::unique_ptr<EditingZupoModel> saved;
    try {
        saved = Serialization::Deserialize<EditingZupoModel>(file.readAll());
    } catch (const std::exception &) {
        return true;
    }
    if (!saved) return true;
    // Sources are compared by the file they lead to, because two different tokens can name the
    // same video. A token that cannot be resolved gives an empty path.
    auto sourceOf = [](const EditingZupoModel &m) {
        try {
            return QFileInfo(FutureAccessList::GetFile(m.VideoAccessToken())).absoluteFilePath();
        } catch (const std::exception &) {
            return QString();
        }
    };
    return saved->TrimStartTime() != TrimStartTime() || saved->TrimEndTime() != TrimEndTime()
           || !(saved->TransformMatrix() == TransformMatrix()) || sourceOf(*saved) != sourceOf(*this);
}

// Builds the path by hand instead of calling GetFolder, so asking the question creates no folder
// and an upload id does not change the answer.
bool EditingZupoModel::SourceIsDraftVideo() const
{
    if (DraftId().isEmpty() || !IsValidDraftId(DraftId())) return false;
    QString source;
    try {
        source = FutureAccessList::GetFile(VideoAccessToken());
    } catch (const std::exception &) {
        return false;
    }
    const QString draft = QDir(QDir(FolderHelper::GetDraftsFolder()).filePath(DraftId())).filePath(kDraftMp4);
    const QFileInfo a(source), b(draft);
    // Canonical paths see through links but are empty for a missing file, so two missing files
    // would look equal. They are used only when both files exist; otherwise the cleaned absolute
    // paths are compared.
    if (a.exists() && b.exists()) return a.canonicalFilePath() == b.canonicalFilePath();
    return QDir::cleanPath(a.absoluteFilePath()) == QDir::cleanPath(b.absoluteFilePath());
}

// The draft's render is already trimmed and cropped, so its frame at time 0 is written without a
// crop.
QCoro::Task<QString> EditingZupoModel::SaveDraftThumbAsync()
{
    const QString draft = QDir(GetFolder()).filePath(kDraftMp4);
    const QString path = co_await CreateThumbRenderFileAsync();
    auto write = WriteFrameJpeg(draft, 0, path);
    co_await write;
    co_return path;
}

void EditingZupoModel::PrepareEntities(const QList<Entity *> &entities)
{
    for (Entity *e : entities) {
        if (!e) continue;
        e->SetRange(e->Indices());
        e->SetType(WebDataProvider::EntityTypeName(int(e->EntityType())));
    }
}

QCoro::Task<void> EditingZupoModel::SaveDescriptionAsync()
{
    const QString path = QDir(GetFolder()).filePath(kModelJson);
    // The ranges and types are brought up to date first, because the text made below is a
    // snapshot: edits made while the file is being written are not in it.
    PrepareEntities(CaptionEntities());
    SetDuration(TrimEndTime() - TrimStartTime());
    const QByteArray text = Serialization::Serialize(this).toUtf8();
    co_await platform::storage::WriteFileAsync(path, text);
}

// A first save turns the active folder into a new draft folder and renders into it. A later save
// renders only when the imported video is still the source and the edit has changed. In every case
// the thumbnail, the description and the entry in the drafts list are then written anew.
QCoro::Task<void> EditingZupoModel::SaveToDrafts()
{
    if (DraftId().isEmpty()) {
        const QString id = NewFolderId(u'D', FolderHelper::GetDraftsFolder());
        // The rename must come before SetDraftId. RenameFolder asks GetFolder for the old folder;
        // with the id already set, that would create and return the new folder, and the rename
        // would fail because its target exists.
        RenameFolder(id);
        SetDraftId(id);
        // Declared outside the try so that the handler knows whether a render file was made.
        QString file;
        try {
            file = co_await CreateDraftRenderFileAsync();
            co_await TranscodeToFileAsync(file);
        } catch (...) {
            // Undo only what this save made: the empty render file and the rename.
            if (!file.isEmpty()) QFile::remove(file);
            const QString draftFolder = QDir(FolderHelper::GetDraftsFolder()).filePath(id);
            const QString active = QDir(FolderHelper::GetDraftsFolder()).filePath(FolderHelper::ActiveRecordingFolder);
            // An active folder may exist again by now, as GetFolder creates it for any model
            // without ids; it is then not overwritten. Clearing the id afterwards makes this model
            // point to the active folder again, so the next save counts as a first one.
            if (!QFileInfo::exists(active) && QDir().rename(draftFolder, active)) RenameProperties(draftFolder, active);
            SetDraftId(QString());
            throw;
        }
        SetDraftVideoFilePath(file);
    } else if (!SourceIsDraftVideo() && RenderDiffersFromSaved()) {
        // The post still edits the imported video and its trim or framing changed since the
        // last save: the draft's render follows (it replaces "draft.mp4" only when it succeeds).
        QString file = DraftVideoFilePath();
        // The stored path is reused only when it lies directly in the model's present folder; an
        // empty one or one from elsewhere falls back to "draft.mp4" here.
        if (file.isEmpty() || QFileInfo(file).absolutePath() != QFileInfo(GetFolder()).absoluteFilePath())
            file = QDir(GetFolder()).filePath(kDraftMp4);
        co_await TranscodeToFileAsync(file);
        SetDraftVideoFilePath(file);
    }
    // The order matters: the thumbnail is read from the finished render, and "model.json" comes
    // after both. If the render fails, the old description stays, so the next save still sees a
    // difference and tries again.
    const QString thumb = co_await SaveDraftThumbAsync();
    co_await SaveDescriptionAsync();

    auto drafts = co_await ApplicationSettings::Current().GetEditingDrafts();
    RecordList<DraftViewModel> kept;
    for (const auto &d : drafts)
        if (d && d->DraftId() != DraftId()) kept.append(d);
    auto record = std::make_shared<DraftViewModel>();
    record->SetDraftId(DraftId());
    record->SetDescription(CaptionText());
    QList<Entity *> entities;
    // The record gets its own copies, parented to it, because this model deletes its entities when
    // its caption changes.
    for (const Entity *e : CaptionEntities()) entities.append(Serialization::DeepCopy(e).release());
    for (Entity *e : entities) e->setParent(record.get());
    record->SetEntities(entities);
    record->SetDuration(TrimEndTime() - TrimStartTime());
    record->SetVideoPath(QUrl::fromLocalFile(DraftVideoFilePath()).toString());
    record->SetThumbnailUri(QUrl::fromLocalFile(thumb).toString());
    kept.append(record);
    // The list is stored last, so an entry is added only after the files it points to have been
    // written.
    co_await ApplicationSettings::Current().SetEditingDrafts(kept);
}

// Takes the draft out of the list first and deletes its folder second, so a failed deletion does
// not leave an entry for a half-deleted draft. When the list has no entry for this id, nothing is
// deleted.
QCoro::Task<void> EditingZupoModel::DiscardDraftChanges()
{
    auto drafts = co_await ApplicationSettings::Current().GetEditingDrafts();
    RecordList<DraftViewModel> kept;
    bool found = false;
    for (const auto &d : drafts) {
        if (d && d->DraftId() == DraftId() && !DraftId().isEmpty()) found = true;
        else kept.append(d);
    }
    if (!found) co_return;
    co_await ApplicationSettings::Current().SetEditingDrafts(kept);
    co_await DeleteDraft();
}

QCoro::Task<void> EditingZupoModel::DeleteDraft()
{
    // Checked before the token is dropped, so a model without a draft id fails with nothing
    // changed.
    if (!IsValidDraftId(DraftId())) throw EditingError(QStringLiteral("not a draft id: %1").arg(DraftId()));
    const QString folder = FolderHelper::GetChildFolder(FolderHelper::GetDraftsFolder(), DraftId(), true);
    FutureAccessList::Remove(VideoAccessToken());
    auto job = [folder] { RemoveModelFolder(folder); };
    auto task = DispatcherEx::RunOnThreadPool(std::move(job));
    co_await task;
}

// Works on whichever folder GetFolder names; a model with no ids clears the active recording
// folder. The drafts list is not touched, so a listed draft goes through DiscardDraftChanges
// instead.
QCoro::Task<void> EditingZupoModel::DeleteAsync()
{
    const QString folder = GetFolder();
    FutureAccessList::Remove(VideoAccessToken());
    auto job = [folder] { RemoveModelFolder(folder); };
    auto task = DispatcherEx::RunOnThreadPool(std::move(job));
    co_await task;
}

// The new folder stays beside the old one, since the name must be plain and is joined to the same
// parent. The ids are not changed here: the caller sets the matching one afterwards, or GetFolder
// goes on naming the old folder.
void EditingZupoModel::RenameFolder(const QString &newFolderName)
{
    if (!FolderHelper::IsPlainName(newFolderName)) throw EditingError(QStringLiteral("not a folder name: %1").arg(newFolderName));
    const QString old = GetFolder();
    const QString target = QDir(QFileInfo(old).absolutePath()).filePath(newFolderName);
    if (QFileInfo::exists(target)) throw StorageError(QStringLiteral("%1 exists already").arg(target));
    if (!QDir().rename(old, target)) throw StorageError(QStringLiteral("cannot rename %1").arg(old));
    RenameProperties(old, target);
}

// Copies on the calling thread; CreateUploadJobAsync takes the same two steps with the copying on
// the pool.
void EditingZupoModel::CopyToFolder(const QString &oldFolder, const QString &newFolder)
{
    CopyFiles(oldFolder, newFolder);
    RenameProperties(oldFolder, newFolder);
}

void EditingZupoModel::RenameProperties(const QString &oldPath, const QString &newPath)
{
    auto moved = [&](const QString &path) {
        if (path.isNull() || oldPath.isEmpty()) return path;
        if (path == oldPath) return newPath;
        // The slash keeps the match to whole folder names: with "drafts/active" as the old path,
        // "drafts/active/thumb.jpg" moves along, while "drafts/active2/thumb.jpg" stays as it is.
        if (path.startsWith(oldPath + u'/')) return newPath + path.mid(oldPath.size());
        return path;
    };
    SetLastRenderedThumbFilePath(moved(LastRenderedThumbFilePath()));
    SetLastRenderedVideoFilePath(moved(LastRenderedVideoFilePath()));
}

// Makes a deep copy of the post with an upload id and a folder of its own, gives it a source token
// and a thumbnail, and only then removes the draft it came from. The job therefore depends on
// neither this model nor its folder.
QCoro::Task<std::shared_ptr<UploadJob>> EditingZupoModel::CreateUploadJobAsync(QString channel, bool postToKwazo,
                                                                              bool postToFacebook, bool isMessage)
{
    PrepareEntities(CaptionEntities());
    // A mention points at a user and is nothing without the user's id; a tag is
    // named by its title, so a tag typed into the caption (never picked, no id)
    // still goes out as a tag rather than as plain text.
    QList<Entity *> sendable;
    for (Entity *e : CaptionEntities())
        if (e && (!e->Id().isEmpty() || (e->EntityType() == EntityTypes::tag && !e->Title().isEmpty())))
            sendable.append(e);
    // This changes the post itself, not just the copy: entities left out are dropped from its
    // caption and deleted later. It happens before the deep copy, so both hold the same list.
    SetCaptionEntities(sendable);

    std::unique_ptr<EditingZupoModel> copy = Serialization::DeepCopy(this);
    const QString uploadId = NewFolderId(u'U', FolderHelper::GetVideoFolder());
    // The old folder has to be read before the upload id is set and the new one after it, because
    // GetFolder answers from the ids. The second call also creates the folder that CopyFiles
    // needs.
    const QString oldFolder = copy->GetFolder();
    copy->SetUploadId(uploadId);
    const QString newFolder = copy->GetFolder();
    const bool fromDraft = !DraftId().isEmpty();
    // A reopened draft plays its own render; a draft edited further still has the imported video.
    const bool fromDraftVideo = SourceIsDraftVideo();
    try {
        {
            auto job = [oldFolder, newFolder] { CopyFiles(oldFolder, newFolder); };
            auto task = DispatcherEx::RunOnThreadPool(std::move(job));
            co_await task;
            copy->RenameProperties(oldFolder, newFolder);
        }
        if (fromDraftVideo) {
            // The draft's rendering is already trimmed and cropped: the job renders all of it.
            copy->SetVideoAccessToken(FutureAccessList::Add(QDir(newFolder).filePath(kDraftMp4)));
            copy->SetTrimStartTime(0);
            copy->SetTrimEndTime(0);
            // Trim 0 to 0 becomes start 0 and end -1 in RenderRequest, which is the whole video.
            // The framing scales by 400 / 480, about 0.833, so the 480-unit render exactly fills
            // the 400-unit crop window.
            copy->SetTransformMatrix(DraftRenderFraming());
        } else {
            // The job's own token for the same file, dropped with the job.
            copy->SetVideoAccessToken(FutureAccessList::Add(FutureAccessList::GetFile(VideoAccessToken())));
        }
        // Comes after the token, trim and framing are final, because the thumbnail is made from
        // them; it replaces the "thumb.jpg" copied from the old folder.
        co_await copy->SaveThumbAsync();
    } catch (...) {
        // A failure before the new token was made leaves the copy with this post's token, which
        // must stay because the post still uses it.
        if (copy->VideoAccessToken() != VideoAccessToken()) FutureAccessList::Remove(copy->VideoAccessToken());
        QDir(newFolder).removeRecursively();
        throw;
    }
    // Done only once the copy is complete, so a failure up to here leaves the draft as it was.
    if (fromDraft) co_await DiscardDraftChanges();

    auto job = std::make_shared<UploadJob>();
    job->SetId(uploadId);
    job->SetVideoAccessToken(copy->VideoAccessToken());
    job->SetThumbPath(copy->LastRenderedThumbFilePath());
    job->SetChannelId(channel);
    job->SetPostToKwazo(postToKwazo);
    job->SetPostToFb(postToFacebook);
    job->SetText(CaptionText());
    QList<Entity *> entities;
    // The job gets its own entity copies, apart from those of this post and of the copied model.
    for (const Entity *e : CaptionEntities()) entities.append(Serialization::DeepCopy(e).release());
    job->SetEntities(entities);
    job->SetIsMessage(isMessage);
    job->SetOwnerUserId(ApplicationSettings::Current().UserId());
    // Comes last because release leaves copy empty, and the lines above still read the token and
    // thumbnail path from it.
    job->SetZupo(copy.release());
    co_return job;
}

} // namespace zupo
