#pragma once
// A post in the making: the source video (through its future-access token),
// the part of it to keep, the framing of the square crop, the caption, and
// the files rendered from it. The same record is the post being edited
// (settings file "EditingActiveZupo"), a saved draft (a "drafts/D<ticks>"
// folder), and the private copy an upload job carries ("video/U<ticks>").
//
// Operations run on the GUI thread between waits; FFmpeg work and file copies
// run on the thread pool. Failures are exceptions of the returned task
// (EditingError, platform::storage::StorageError).

#include "core/NotifyObject.h"
#include "core/json/Serialization.h"
#include "models/Entity.h"
#include "platform/geometry/Transforms.h"
#include "platform/media/Media.h"

#include <QCoroTask>
#include <QList>
#include <QMetaType>
#include <memory>
#include <stdexcept>

namespace zupo {

class UploadJob;

// The framing transform's six members, as they are stored.
struct AffineMatrix
{
    Q_GADGET
    Q_PROPERTY(double M11 MEMBER M11)
    Q_PROPERTY(double M12 MEMBER M12)
    Q_PROPERTY(double M21 MEMBER M21)
    Q_PROPERTY(double M22 MEMBER M22)
    Q_PROPERTY(double OffsetX MEMBER OffsetX)
    Q_PROPERTY(double OffsetY MEMBER OffsetY)
public:
    double M11 = 1, M12 = 0, M21 = 0, M22 = 1, OffsetX = 0, OffsetY = 0;
    bool operator==(const AffineMatrix &) const = default;
    bool IsIdentity() const { return *this == AffineMatrix{}; }
    platform::geometry::Matrix ToGeometry() const { return {M11, M12, M21, M22, OffsetX, OffsetY}; }
    static AffineMatrix From(const platform::geometry::Matrix &m)
    {
        return {m.M11, m.M12, m.M21, m.M22, m.OffsetX, m.OffsetY};
    }
};

class EditingError : public std::runtime_error
{
public:
    explicit EditingError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

class EditingZupoModel : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, DraftId)
    ZUPO_PROPERTY(QString, UploadId)
    ZUPO_PROPERTY(QString, VideoAccessToken)
    // Time spans are ticks (100 ns). An end at or before the start (or 0) is
    // the end of the source.
    ZUPO_PROPERTY(qint64, TrimStartTime)
    ZUPO_PROPERTY(qint64, TrimEndTime)
    ZUPO_PROPERTY(zupo::AffineMatrix, TransformMatrix)
    ZUPO_PROPERTY(QString, CaptionText)
    Q_PROPERTY(QList<zupo::Entity *> CaptionEntities READ CaptionEntities WRITE SetCaptionEntities NOTIFY
                   CaptionEntitiesChanged)
    ZUPO_PROPERTY(QString, LastRenderedVideoFilePath)
    ZUPO_PROPERTY(QString, LastRenderedThumbFilePath)
    ZUPO_PROPERTY(QString, DraftVideoFilePath)
    ZUPO_PROPERTY(qint64, Duration)

public:
    // The crop window is a square of this many units; the framing maps source pixels into it.
    static constexpr int VideoCropWindowSize = 400;
    static constexpr qint64 TicksPerSecond = 10'000'000;
    // The side of a rendered post, and the framing that shows all of such a render
    // (a draft's "draft.mp4") in the crop window.
    static constexpr int RenderedSize = 480;
    static AffineMatrix DraftRenderFraming()
    {
        const double fit = double(VideoCropWindowSize) / RenderedSize;
        return {fit, 0, 0, fit, 0, 0};
    }

    Q_INVOKABLE explicit EditingZupoModel(QObject *parent = nullptr) : NotifyObject(parent) {}

    const QList<Entity *> &CaptionEntities() const { return _captionEntities; }
    // Takes the entities over (they become this model's children).
    void SetCaptionEntities(const QList<Entity *> &entities);
    // Copies of the given entities; the originals stay their owner's.
    void SetCaption(const QString &text, const QList<Entity *> &entities);
    Q_SIGNAL void CaptionEntitiesChanged();

    // The model's folder: "video/<UploadId>", else "drafts/<DraftId>", else
    // "drafts/active"; created when missing. An id that is not "U"/"D" and
    // digits is refused (EditingError), so no folder outside those is named.
    QString GetFolder() const;
    static bool IsValidDraftId(const QString &id);
    static bool IsValidUploadId(const QString &id);
    // "<prefix><UTC ticks>", made later than any folder of that name in parent.
    static QString NewFolderId(QChar prefix, const QString &parent);

    // New empty files in the model's folder, numbered when the name is taken.
    QCoro::Task<QString> CreateVideoRenderFileAsync();
    QCoro::Task<QString> CreateDraftRenderFileAsync();
    // "thumb.jpg" of the folder (replaced when written).
    QCoro::Task<QString> CreateThumbRenderFileAsync();

    // The crop, in displayed source pixels, of the framing over a source of that size.
    QRect CropFor(int displayWidth, int displayHeight) const;
    platform::media::TranscodeRequest RenderRequest(const QString &source, const QString &target,
                                                    const platform::media::MediaInfo &info) const;

    // Renders the trimmed, cropped 480x480 MP4 into target. A render that
    // cannot run is an EditingError; target is then left as it was.
    QCoro::Task<QString> TranscodeToFileAsync(QString target, platform::media::ProgressHandler progress = {},
                                              QObject *progressContext = nullptr,
                                              platform::media::Cancellation cancel = {});
    // "thumb.jpg": the framed square of the source's frame at the trim start.
    QCoro::Task<void> SaveThumbAsync();
    // "thumb.jpg" from the first frame of "draft.mp4"; its path.
    QCoro::Task<QString> SaveDraftThumbAsync();
    // "model.json": the whole model.
    QCoro::Task<void> SaveDescriptionAsync();

    // The model is a draft whose source is the draft's own render (a reopened draft), not
    // the imported video it was made from.
    bool SourceIsDraftVideo() const;
    // The trim, framing or source differ from those of the folder's "model.json" (or it is missing).
    bool RenderDiffersFromSaved() const;
    // The first save renders "draft.mp4"; a later save of a draft that still edits the
    // imported video renders it again when its trim or framing changed, so no edit is lost.
    QCoro::Task<void> SaveToDrafts();
    QCoro::Task<void> DiscardDraftChanges();
    QCoro::Task<void> DeleteDraft();
    // Deletes the model's folder and forgets its video token (the video itself stays).
    QCoro::Task<void> DeleteAsync();

    void RenameFolder(const QString &newFolderName);
    void CopyToFolder(const QString &oldFolder, const QString &newFolder);
    // Replaces a leading oldPath folder in the two render paths.
    void RenameProperties(const QString &oldPath, const QString &newPath);

    QCoro::Task<std::shared_ptr<UploadJob>> CreateUploadJobAsync(QString channel, bool postToKwazo,
                                                                  bool postToFacebook, bool isMessage);

    // Sets each entity's range from its indices and its type from its kind.
    static void PrepareEntities(const QList<Entity *> &entities);

private:
    QList<Entity *> _captionEntities;
};

} // namespace zupo

Q_DECLARE_METATYPE(zupo::AffineMatrix)
ZUPO_JSON_LIST(zupo::EditingZupoModel)
