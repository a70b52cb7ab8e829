/*
 * Gives the upload pages their shared editing model, looping player and guard against losing work.
 * OnNavigatingFrom cancels a departure to a page that is no neighbour, remembers its target and
 * opens the leave prompt. Saving or deleting then replays the departure through
 * ContinueNavigation, while cancelling keeps the page. _swallowNavigateFrom lets a departure pass
 * unasked, _continuing marks the replay, and _discarded stops the model from being stored again.
 * Coroutines hold the page in a QPointer and check it after waiting, because the page may go
 * meanwhile.
 */
#include "upload/UploadFlowPage.h"

#include "app/navigation/NavigationExtensions.h"
#include "app/navigation/ViewContext.h"
#include "core/PageTypes.h"
#include "core/ResourceHelper.h"
#include "platform/media/Media.h"
#include "platform/media/MediaPlayer.h"
#include "platform/storage/FutureAccessList.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Frame.h"
#include "settings/ApplicationSettings.h"
#include "upload/UploadServices.h"
#include "upload/UploadStartPageNav.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QUrl>

Q_LOGGING_CATEGORY(lcFlow, "zupo.upload.flow")

namespace zupo {

// Width decides first: 1024 by 500 is "WideState" despite its height. Below 720, a height of 599
// is short and 600 is not.
QString UploadLayoutState(double width, double height)
{
    if (width >= 720) return QStringLiteral("WideState");
    return height < 600 ? QStringLiteral("ShortNarrowState") : QStringLiteral("NarrowState");
}

UploadFlowPage::UploadFlowPage(QObject *parent) : BasePage(parent)
{
    auto &services = UploadServices::Current();
    // May be null when no factory is set, so each use of the player checks it.
    _player = services.CreatePlayer ? services.CreatePlayer(this) : nullptr;
    if (_player) _player->SetIsLooping(true);
    if (auto bus = ViewContext::Current()->Bus()) bus->Subscribe(this);
}

UploadFlowPage::~UploadFlowPage()
{
    // Matches the constructor's Subscribe, so the bus keeps no pointer to a destroyed page.
    if (auto bus = ViewContext::Current()->Bus()) bus->Unsubscribe(this);
}

QObject *UploadFlowPage::PlayerObject() const { return _player; }

QVariantList UploadFlowPage::CropMatrix() const
{
    // Without a model the default matrix stands in, so the view still gets six values.
    const AffineMatrix m = _state ? _state->TransformMatrix() : AffineMatrix{};
    return {m.M11, m.M12, m.M21, m.M22, m.OffsetX, m.OffsetY};
}

void UploadFlowPage::SetState(std::shared_ptr<EditingZupoModel> state)
{
    _state = std::move(state);
    emit ActiveZupoChanged();
    // The base CropMatrix is read from the model, so a new model means a new matrix.
    emit CropMatrixChanged();
}

void UploadFlowPage::SetVideoSize(double width, double height)
{
    _videoWidth = width;
    _videoHeight = height;
    emit VideoSizeChanged();
}

// Yields false when the file is gone or cannot be probed, and true once the size is known, even
// without a player. The model is held by value and so outlives the wait.
QCoro::Task<bool> UploadFlowPage::ShowPreview(std::shared_ptr<EditingZupoModel> model, bool autoPlay)
{
    QPointer<UploadFlowPage> self(this);
    QString path;
    try {
        path = platform::storage::FutureAccessList::GetFile(model->VideoAccessToken());
    } catch (const std::exception &e) {
        qCInfo(lcFlow) << "the video is gone:" << e.what();
        co_return false;
    }
    const auto info = co_await platform::media::ProbeAsync(path);
    if (!self || !info.Ok()) co_return false;
    SetVideoSize(info.Value().DisplayWidth(), info.Value().DisplayHeight());
    if (!_player) co_return true;
    platform::media::PlaybackSource source;
    source.Url = QUrl::fromLocalFile(path);
    source.TrimStartMs = std::max<qint64>(model->TrimStartTime(), 0) / 10000;
    // A window from 20,000,000 to 60,000,000 ticks gives 2000 to 6000 ms. When the end does not
    // lie after the start, as with 0 and 0, -1 is passed.
    source.TrimEndMs = model->TrimEndTime() > model->TrimStartTime() ? model->TrimEndTime() / 10000 : -1;
    _player->SetIsMuted(IsMuted());
    _player->SetIsLooping(true);
    _player->SetAutoPlay(autoPlay);
    _player->SetPlaybackSource(source);
    co_return true;
}

void UploadFlowPage::Handle(const MuteSettingChanged &message) { SetIsMuted(message.IsMuted); }

platform::ui::Frame *UploadFlowPage::RootFrame() const
{
    if (platform::ui::Frame *own = Frame()) return own;
    return ViewContext::Current()->RootFrame();
}

platform::ui::DialogHost *UploadFlowPage::Dialogs() const
{
    platform::ui::Frame *frame = RootFrame();
    auto *view = frame ? qobject_cast<ViewContext *>(frame->Context()) : nullptr;
    // Prefers the context of the frame that shows this page, so a message appears in the page's
    // own window; the current context is the fallback.
    return (view ? view : ViewContext::Current())->Dialogs();
}

void UploadFlowPage::GoToStartWithError()
{
    UploadStartPageNav nav;
    nav.SetErrorMsg(ResourceHelper::GetString(QStringLiteral("error_import_video_unknown_error")));
    // Set before navigating, or OnNavigatingFrom could answer the error's own departure with the
    // leave prompt.
    _swallowNavigateFrom = true;
    NavigationExtensions::NavigateWithObject(RootFrame(), QString::fromLatin1(PageTypes::UploadStartPage), &nav);
}

void UploadFlowPage::StoreState()
{
    if (!_state || _discarded) return;
    // Runs detached: the store may still be under way when this returns.
    RunDetached(ApplicationSettings::Current().SetEditingActiveZupo(_state), "active post");
}

void UploadFlowPage::FollowMediaFailures()
{
    if (!_player) return;
    // Each call adds a connection, so one call per page is enough.
    connect(_player, &platform::media::IMediaPlayer::MediaFailed, this, [this] { RunDetached(MediaFailed(), "media failed"); });
}

QCoro::Task<void> UploadFlowPage::MediaFailed()
{
    // A second failure while the message shows adds nothing; a page no longer shown has no say.
    platform::ui::Frame *shown = RootFrame();
    if (_mediaFailed || !shown || shown->Content() != this) co_return;
    _mediaFailed = true;
    QPointer<UploadFlowPage> self(this);
    platform::ui::MessageDialog dialog(ResourceHelper::GetString(QStringLiteral("error_import_video_unknown_error")),
                                       ResourceHelper::GetString(QStringLiteral("ErrorCaption")));
    co_await dialog.ShowAsync(Dialogs());
    if (!self) co_return;
    _swallowNavigateFrom = true;
    platform::ui::Frame *frame = RootFrame();
    NavigationExtensions::GoBackTo(frame, QString::fromLatin1(PageTypes::UploadStartPage));
    // With nothing behind the page it stays, and a later departure still asks.
    if (frame && frame->Content() == this) _swallowNavigateFrom = false;
    _mediaFailed = false;
}

void UploadFlowPage::Back()
{
    // Goes through the frame, so OnNavigatingFrom can still stop it and ask.
    if (platform::ui::Frame *frame = RootFrame(); frame && frame->CanGoBack()) frame->GoBack();
}

void UploadFlowPage::ViewportTapped()
{
    _isAutoPlay = !_isAutoPlay;
    if (!_player) return;
    if (_isAutoPlay) _player->Play();
    else _player->Pause();
}

void UploadFlowPage::OnNavigatingFrom(platform::ui::NavigatingCancelEventArgs &e)
{
    // While "SaveForLater" renders, the save's own departure is the only one.
    if (IsSaving() && !_continuing) {
        // This comes before the neighbour test, so even a step to a neighbouring page waits for
        // the save.
        e.Cancel = true;
        return;
    }
    if (_swallowNavigateFrom || IsNeighbour(e.SourcePageType)) return;
    e.Cancel = true;
    // Raised already here so that the replayed departure passes; CancelDraft lowers it again.
    _swallowNavigateFrom = true;
    // SourcePageType names the page being navigated to, and ContinueNavigation uses it as the
    // target.
    _sourcePageType = e.SourcePageType;
    _sourceParam = e.Parameter;
    RunDetached(ShowLeavePrompt(), "leave prompt");
}

QCoro::Task<void> UploadFlowPage::ShowLeavePrompt()
{
    QPointer<UploadFlowPage> self(this);
    _promptDone = std::make_shared<TaskCompletionSource<>>();
    // The local copy lets waiters finish even if the page is destroyed while the dialog is open.
    auto done = _promptDone;
    auto *dialog = new ThreeButtonContentDialog(this);
    _prompt = dialog;
    dialog->SetButton1TapEvent([self] {
        if (self) RunDetached(self->SaveDraft(), "save draft");
    });
    dialog->SetButton2TapEvent([self] {
        if (self) RunDetached(self->DeleteDraftAndContinue(), "delete draft");
    });
    dialog->SetButton3TapEvent([self] {
        if (self) self->CancelDraft();
    });
    dialog->SetThreeButtonContent(new ThreeButtonContent(ResourceHelper::GetString(QStringLiteral("SaveForLaterPrompt")),
                                                         ResourceHelper::GetString(QStringLiteral("SaveForLater")),
                                                         ResourceHelper::GetString(QStringLiteral("delete")),
                                                         ResourceHelper::GetString(QStringLiteral("Cancel"))));
    auto show = dialog->ShowAsync(Dialogs(), ResourceHelper::GetString(QStringLiteral("Drafts")));
    co_await show;
    // The dialog is the page's child and is destroyed with it, so it is touched only while the
    // page lives.
    if (self) {
        dialog->CleanUp();
        if (_prompt == dialog) _prompt = nullptr;
        dialog->deleteLater();
    }
    done->TrySetResult();
}

QCoro::Task<void> UploadFlowPage::LeavePrompt() const
{
    // Without a prompt so far this returns at once. It waits for the dialog to close, not for the
    // save or deletion a button started.
    auto done = _promptDone;
    if (done) co_await done->Task();
}

QCoro::Task<void> UploadFlowPage::SaveDraft()
{
    // A second tap during a running save is ignored.
    if (IsSaving()) co_return;
    QPointer<UploadFlowPage> self(this);
    SetIsSaving(true);
    // Puts the page's current edits into the model first, since the save works from the model
    // alone.
    WriteIntoState();
    co_await SaveToDraftsAsync();
    if (!self) co_return;
    // Reached after a failed save too, because SaveToDraftsAsync catches the exception and shows a
    // message. IsSaving is still set here, so the departure passes by _continuing.
    ContinueNavigation();
    // The navigation may have destroyed the page, hence another check.
    if (self) SetIsSaving(false);
}

QCoro::Task<void> UploadFlowPage::DeleteDraftAndContinue()
{
    QPointer<UploadFlowPage> self(this);
    co_await DiscardAsync();
    if (self) ContinueNavigation();
}

// The next departure asks again and overwrites the remembered target.
void UploadFlowPage::CancelDraft() { _swallowNavigateFrom = false; }

void UploadFlowPage::ContinueNavigation()
{
    platform::ui::Frame *frame = RootFrame();
    if (!frame) return;
    // Where the page allows it, a return to the start page pops the history instead of adding a
    // second start page on top.
    if (GoBackToStartPage() && _sourcePageType == QLatin1String(PageTypes::UploadStartPage) && frame->CanGoBack()) {
        _continuing = true;
        frame->GoBack();
        _continuing = false;
        return;
    }
    RequestClearLastPage();
    _continuing = true;
    frame->Navigate(_sourcePageType, _sourceParam);
    _continuing = false;
}

QCoro::Task<void> UploadFlowPage::SaveToDraftsAsync()
{
    if (!_state) co_return;
    QPointer<UploadFlowPage> self(this);
    // The save runs on the model itself: it keeps the model while it renders
    // and writes, even when the page (and its hold on the model) goes meanwhile.
    const std::shared_ptr<EditingZupoModel> state = _state;
    bool failed = false;
    try {
        co_await state->SaveToDrafts();
    } catch (const std::exception &e) {
        // The save undoes what it made; the imported video and an earlier draft stay.
        qCWarning(lcFlow) << "draft not saved:" << e.what();
        // Only noted here, because C++ does not allow co_await inside a catch block; the message
        // follows below.
        failed = true;
    }
    if (!failed || !self) co_return;
    platform::ui::MessageDialog dialog(ResourceHelper::GetString(QStringLiteral("error_import_video_unknown_error")),
                                       ResourceHelper::GetString(QStringLiteral("ErrorCaption")));
    co_await dialog.ShowAsync(Dialogs());
}

QCoro::Task<void> UploadFlowPage::DiscardAsync()
{
    if (!_state) co_return;
    std::shared_ptr<EditingZupoModel> state = _state;
    // Set before the first wait, so a SaveState or StoreState running meanwhile writes nothing
    // back.
    _discarded = true;
    try {
        // Either way the post being edited is gone: nothing is written back on leaving.
        co_await ApplicationSettings::Current().SetEditingActiveZupo(nullptr);
        // A post without a draft id is deleted outright; one opened from a draft only gives up its
        // changes.
        if (state->DraftId().isEmpty()) {
            co_await state->DeleteAsync();
        } else {
            co_await state->DiscardDraftChanges();
        }
    } catch (const std::exception &e) {
        // A failure is logged and goes no further, so DeleteDraftAndContinue still leaves the
        // page.
        qCWarning(lcFlow) << "discarding the post failed:" << e.what();
    }
}

} // namespace zupo
