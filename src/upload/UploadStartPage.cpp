/*
 * Takes a video from the picker or a drop, makes it the active editing post and goes on to the
 * trim page. ChooseFile and Drop share one path: ImportVideoFile stores a new model holding an
 * access token to the file, CheckVideoValidity probes that file, and NavigateToEditPage follows
 * only when both return true. Close leaves the page and first saves or deletes an import that has
 * neither a draft nor an upload id. Track keeps the completion source of the latest user action,
 * which LastAction awaits.
 */
#include "upload/UploadStartPage.h"

#include "core/async/RunTracked.h"
#include "core/FolderHelper.h"
#include "core/PageTypes.h"
#include "core/ResourceHelper.h"
#include "core/async/DispatcherEx.h"
#include "platform/media/Media.h"
#include "platform/storage/Files.h"
#include "platform/storage/FutureAccessList.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Frame.h"
#include "platform/ui/PageRegistry.h"
#include "settings/ApplicationSettings.h"
#include "app/navigation/ViewContext.h"
#include "upload/DraftViewModel.h"
#include "upload/ThreeButtonContentDialog.h"
#include "upload/UploadFlowPage.h"
#include "upload/UploadStartPageNav.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMimeDatabase>
#include <QPointer>

Q_LOGGING_CATEGORY(lcStart, "zupo.upload.start")

ZUPO_REGISTER_TYPE(zupo::UploadStartPageNav, "Zupo.Views.UploadStartPageNav, Zupo.Windows")

namespace zupo {

UploadStartPage::UploadStartPage(QObject *parent) : BasePage(parent), _picker(new platform::storage::FilePicker(this))
{
}

// Needs both a stored draft and a registered page; ChooseDrafts_OnTapped asks the registry again
// before it navigates.
bool UploadStartPage::IsDraftsEntryVisible() const
{
    return HasDrafts() && platform::ui::PageRegistry::Has(QString::fromLatin1(DraftsPage));
}

bool UploadStartPage::IsAcceptableFile(const QString &path, bool isFile, const QString &contentType)
{
    if (!isFile) return false;
    // The suffix is lowered and given its dot to match the entries of AcceptedFileTypes:
    // "Clip.MP4" becomes ".mp4" and passes, while a name without a suffix becomes "." and does
    // not.
    const QString suffix = u'.' + QFileInfo(path).suffix().toLower();
    return AcceptedFileTypes.contains(suffix) && contentType.startsWith(QLatin1String("video/"));
}

bool UploadStartPage::IsAcceptableUrl(const QUrl &url)
{
    if (!url.isLocalFile()) return false;
    const QString path = url.toLocalFile();
    const QFileInfo info(path);
    // the type as the file's content shows it: a text file named ".mp4" is no video
    const QString type = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchContent).name();
    return IsAcceptableFile(path, info.isFile(), type);
}

void UploadStartPage::Track(QCoro::Task<void> task, const char *what)
{
    _lastAction = RunTracked(std::move(task), QString::fromLatin1(what));
}

QCoro::Task<void> UploadStartPage::LastAction()
{
    // The copy keeps the source alive if Track starts another action during the wait. Before the
    // first action it is null and the call returns at once.
    auto done = _lastAction;
    if (done) co_await done->Task();
}

void UploadStartPage::LoadState(QObject *sender, LoadStateEventArgs &e)
{
    BasePage::LoadState(sender, e);
    // Without a parameter the message stays as it is; with one that yields no UploadStartPageNav
    // it is cleared.
    if (e.NavigationParameter.isValid() && !e.NavigationParameter.toString().isNull()) {
        const auto *nav = NavigationObjectAs<UploadStartPageNav>();
        SetErrorMsg(nav ? nav->ErrorMsg() : QString());
    }
    RunDetached(LoadStateAsync(), "upload start");
}

QCoro::Task<void> UploadStartPage::LoadStateAsync()
{
    QPointer<UploadStartPage> self(this);
    const auto drafts = co_await ApplicationSettings::Current().GetEditingDrafts();
    if (self) SetHasDrafts(!drafts.isEmpty());
}

// Writes to the page, so a coroutine that has awaited must check its QPointer before calling this.
void UploadStartPage::Fail()
{
    SetErrorMsg(ResourceHelper::GetString(QStringLiteral("error_import_video_unknown_error")));
    SetIsLoading(false);
    SetLoadingProgress(0);
}

// Returns false both when the import failed and when the page went away meanwhile; only a page
// that still exists shows the error.
QCoro::Task<bool> UploadStartPage::ImportVideoFile(QString path)
{
    QPointer<UploadStartPage> self(this);
    SetLoadingProgress(50);
    try {
        auto model = std::make_shared<EditingZupoModel>();
        // Nothing of an earlier unsaved import stays; its video token goes with it.
        const auto previous = co_await ApplicationSettings::Current().GetEditingActiveZupo();
        // A post with a draft or upload id keeps its token, since its video is reopened through
        // it.
        if (previous && previous->DraftId().isEmpty() && previous->UploadId().isEmpty())
            platform::storage::FutureAccessList::Remove(previous->VideoAccessToken());
        const QString active = FolderHelper::GetActiveRecordingFolder();
        // The path is captured by value because the lambda runs on a pool thread. A folder that
        // does not exist counts as removed, so only a real failure throws and ends the import.
        auto clear = [active] {
            if (!QDir(active).removeRecursively()) throw platform::storage::StorageError(QStringLiteral("cannot clear %1").arg(active));
        };
        auto task = DispatcherEx::RunOnThreadPool(std::move(clear));
        co_await task;
        // The video is not copied: later steps reopen it through the token.
        model->SetVideoAccessToken(platform::storage::FutureAccessList::Add(path));
        // The model is stored before the page is checked again: if the page goes during this
        // write, the import is already the active post and only the page's own _activeZupo is left
        // unset.
        co_await ApplicationSettings::Current().SetEditingActiveZupo(model);
        if (!self) co_return false;
        SetLoadingProgress(100);
        _activeZupo = model;
        emit ActiveZupoChanged();
        co_return true;
    } catch (const std::exception &e) {
        qCWarning(lcStart) << "import failed:" << e.what();
    }
    if (self) Fail();
    co_return false;
}

QCoro::Task<bool> UploadStartPage::CheckVideoValidity()
{
    QPointer<UploadStartPage> self(this);
    QString path;
    try {
        // A missing model is thrown as an error, so that it ends the same way as a token that
        // yields no file.
        if (!_activeZupo) throw platform::storage::StorageError(QStringLiteral("nothing imported"));
        path = platform::storage::FutureAccessList::GetFile(_activeZupo->VideoAccessToken());
    } catch (const std::exception &e) {
        qCWarning(lcStart) << "import failed:" << e.what();
        Fail();
        co_return false;
    }
    const auto info = co_await platform::media::ProbeAsync(path);
    if (!self) co_return false;
    // Only whether the media layer opens it as a video; the trim page sets the limits.
    if (!info.Ok() || info.Value().DurationUs <= 0) {
        qCInfo(lcStart) << "not a usable video:" << (info.Ok() ? QStringLiteral("no duration") : info.Error().Message);
        Fail();
        co_return false;
    }
    co_return true;
}

void UploadStartPage::NavigateToEditPage()
{
    // Falls back to the root frame when the page has no frame of its own; with neither, nothing
    // happens.
    platform::ui::Frame *frame = Frame() ? Frame() : ViewContext::Current()->RootFrame();
    if (frame) frame->Navigate(QString::fromLatin1(PageTypes::UploadEditPage));
}

QCoro::Task<void> UploadStartPage::ChooseFile()
{
    QPointer<UploadStartPage> self(this);
    const auto file = co_await _picker->PickSingleFileAsync(AcceptedFileTypes);
    // A cancelled pick ends here, before the error message or the active post is touched.
    if (!self || !file) co_return;
    SetErrorMsg(QString());
    const bool imported = co_await ImportVideoFile(*file);
    if (!imported || !self) co_return;
    const bool valid = co_await CheckVideoValidity();
    if (!valid || !self) co_return;
    NavigateToEditPage();
}

void UploadStartPage::ChooseFile_OnTapped() { Track(ChooseFile(), "pick a video"); }

void UploadStartPage::ChooseDrafts_OnTapped()
{
    if (!platform::ui::PageRegistry::Has(QString::fromLatin1(DraftsPage))) return;
    if (platform::ui::Frame *frame = Frame()) frame->Navigate(QString::fromLatin1(DraftsPage));
}

bool UploadStartPage::DropTarget_OnDragEnter(const QVariantList &urls)
{
    // One acceptable file among the dragged ones is enough, because Drop later picks out the first
    // acceptable one itself.
    for (const QVariant &v : urls)
        if (IsAcceptableUrl(v.toUrl())) {
            SetIsDragOver(true);
            return true;
        }
    return false;
}

void UploadStartPage::DropTarget_OnDragLeave() { SetIsDragOver(false); }

QCoro::Task<void> UploadStartPage::Drop(QList<QUrl> urls)
{
    QPointer<UploadStartPage> self(this);
    SetIsLoading(true);
    SetIsDragOver(false);
    QString file;
    // Only the first acceptable file is imported: of notes.txt, a.mp4 and b.mov, dropped in this
    // order, it is a.mp4 if its content is a video.
    for (const QUrl &u : urls)
        if (IsAcceptableUrl(u)) {
            file = u.toLocalFile();
            break;
        }
    if (!file.isEmpty()) {
        SetErrorMsg(QString());
        const bool imported = co_await ImportVideoFile(file);
        bool valid = false;
        if (imported && self) valid = co_await CheckVideoValidity();
        if (valid && self) NavigateToEditPage();
    }
    // Reached after success, after failure and when nothing acceptable was dropped, so the loading
    // state ends in each case.
    if (self) SetIsLoading(false);
}

void UploadStartPage::DropTarget_OnDrop(const QVariantList &urls)
{
    QList<QUrl> list;
    for (const QVariant &v : urls) list.append(v.toUrl());
    Track(Drop(list), "drop a video");
}

// The ids are tested first: a post already kept as a draft or an upload does not count, whatever
// was changed in it.
bool UploadStartPage::IsEditedImport(const EditingZupoModel &model)
{
    // The trim page writes its window into the model when it is left; a pick that
    // never reached it has none.
    return model.DraftId().isEmpty() && model.UploadId().isEmpty()
           && (model.TrimEndTime() != 0 || !model.TransformMatrix().IsIdentity() || !model.CaptionText().isEmpty());
}

QCoro::Task<void> UploadStartPage::Close()
{
    QPointer<UploadStartPage> self(this);
    platform::ui::DialogHost *dialogs = ViewContext::Current()->Dialogs();
    try {
        const auto active = co_await ApplicationSettings::Current().GetEditingActiveZupo();
        if (!self) co_return;
        // The choice follows the dialog's buttons: 1 saves, 2 deletes, 3 stays on the page. It
        // starts at 2, so an untouched import is deleted without a question, while a post with a
        // draft or upload id is left as it is.
        if (active && active->DraftId().isEmpty() && active->UploadId().isEmpty()) {
            // A clip already trimmed (back here from the trim page) is not thrown away unasked.
            int choice = 2;
            if (IsEditedImport(*active)) {
                ThreeButtonContentDialog prompt;
                prompt.SetThreeButtonContent(new ThreeButtonContent(
                    ResourceHelper::GetString(QStringLiteral("SaveForLaterPrompt")),
                    ResourceHelper::GetString(QStringLiteral("SaveForLater")),
                    ResourceHelper::GetString(QStringLiteral("delete")), ResourceHelper::GetString(QStringLiteral("Cancel"))));
                choice = co_await prompt.ShowAsync(dialogs, ResourceHelper::GetString(QStringLiteral("Drafts")));
                // Returning here skips GoBack below, so Cancel leaves the user on the page with
                // the import intact.
                if (!self || choice == 3) co_return;
            }
            if (choice == 1) {
                SetIsLoading(true);
                // The failure is kept in a flag because C++ allows no co_await inside a catch
                // handler; the error dialog is awaited after it.
                bool saved = true;
                try {
                    co_await active->SaveToDrafts();
                    co_await ApplicationSettings::Current().SetEditingActiveZupo(active);
                } catch (const std::exception &e) {
                    qCWarning(lcStart) << "draft not saved:" << e.what();
                    saved = false;
                }
                if (!saved) {
                    platform::ui::MessageDialog dialog(ResourceHelper::GetString(QStringLiteral("error_import_video_unknown_error")),
                                                       ResourceHelper::GetString(QStringLiteral("ErrorCaption")));
                    co_await dialog.ShowAsync(dialogs);
                }
                if (self) SetIsLoading(false);
            } else {
                // The active entry is cleared first, so the settings no longer point to the post
                // while its data is being deleted.
                co_await ApplicationSettings::Current().SetEditingActiveZupo(nullptr);
                co_await active->DeleteAsync();
            }
        }
    } catch (const std::exception &e) {
        qCWarning(lcStart) << "closing the import:" << e.what();
    }
    // Errors above are only logged, so a failed clean-up does not hold the user on this page.
    if (self && NavigationHelper()) NavigationHelper()->GoBack();
}

void UploadStartPage::Close_OnClick() { Track(Close(), "close the import"); }

void UploadStartPage::SetWindowSize(double width, double height)
{
    SetLayoutState(UploadLayoutState(width, height));
}

} // namespace zupo
