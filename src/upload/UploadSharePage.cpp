/*
 * Restores the share choices, loads the channels and the post's preview, and queues the post as an
 * upload job. LoadState starts LoadStateAsync, which fills the channel grid first and then takes
 * the active post from the application settings into the page's state, where PostVideo needs it.
 * Share wraps PostVideo, turns its exceptions into an error message and goes to the home timeline
 * on success. Coroutines that touch the page after a co_await check a QPointer first, because the
 * page may be gone by then.
 */
#include "upload/UploadSharePage.h"

#include "app/navigation/PageStateExtensions.h"
#include "core/PageTypes.h"
#include "core/ResourceHelper.h"
#include "models/ChannelMetaData.h"
#include "models/ChannelModel.h"
#include "web/ClientEvents.h"
#include "models/EntityHelper.h"
#include "platform/media/MediaPlayer.h"
#include "platform/ui/Frame.h"
#include "settings/ApplicationSettings.h"
#include "upload/UploadDetailsPage.h"
#include "upload/UploadJobsViewModel.h"
#include "upload/UploadServices.h"
#include "web/WebDataProvider.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

Q_LOGGING_CATEGORY(lcShare, "zupo.upload.share")

namespace zupo {

namespace {
// SaveState writes these page state keys and LoadState reads them back; if one side used another
// string, the saved choice would fall back to its default.
const QString kShareToKwazo = QStringLiteral("ShareToKwazo");
const QString kShareToFacebook = QStringLiteral("ShareToFacebook");
const QString kSelectedChannelId = QStringLiteral("SelectedChannelId");
} // namespace

UploadSharePage::UploadSharePage(QObject *parent)
    : UploadFlowPage(parent), _loaded(std::make_shared<TaskCompletionSource<>>())
{
    FollowMediaFailures();
}

QList<QObject *> UploadSharePage::Channels() const
{
    QList<QObject *> list;
    for (ChannelModel *c : _channels) list.append(c);
    return list;
}

QObject *UploadSharePage::SelectedChannelObject() const { return _selected; }
QString UploadSharePage::SelectedChannelId() const { return _selected ? _selected->ChannelId() : QString(); }

void UploadSharePage::SetShareToZupo(bool v)
{
    if (v == _shareToZupo) return;
    _shareToZupo = v;
    emit ShareToZupoChanged();
    emit PropertyChanged(QStringLiteral("ShareToZupo"));
    emit PropertyChanged(QStringLiteral("IsShareEnabled"));
}

// The pointer is not an owner: it refers to an entry of _channels, so replacing that list must
// also reset the selection, as LoadStateAsync does.
void UploadSharePage::SelectChannel(ChannelModel *channel)
{
    if (channel == _selected) return;
    _selected = channel;
    emit SelectedChannelChanged();
}

QCoro::Task<void> UploadSharePage::Loaded()
{
    // The local copy keeps this load's source alive during the wait, even if LoadState puts a new
    // one into _loaded meanwhile.
    auto done = _loaded;
    co_await done->Task();
}

bool UploadSharePage::IsNeighbour(const QString &target) const
{
    return target == QLatin1String(PageTypes::UploadDetailsPage);
}

void UploadSharePage::LoadState(QObject *sender, LoadStateEventArgs &e)
{
    UploadFlowPage::LoadState(sender, e);
    SetIsLoading(true);
    // SetWindowSize skips an unchanged state, so a page loaded again applies its layout here to
    // have _isAutoPlay and the preview width right before the preview is shown.
    if (!LayoutState().isEmpty()) HandleLayoutStateUpdate(LayoutState());
    _swallowNavigateFrom = false;
    _discarded = false;
    // A fresh source makes Loaded wait for this load instead of returning at once for an earlier,
    // finished one.
    _loaded = std::make_shared<TaskCompletionSource<>>();
    const QString channel = PageStateExtensions::LoadValueOrDefault<QString>(e, kSelectedChannelId, QString());
    const bool kwazo = PageStateExtensions::LoadValueOrDefault<bool>(e, kShareToKwazo, false);
    const bool facebook = PageStateExtensions::LoadValueOrDefault<bool>(e, kShareToFacebook, false);
    RunDetached(LoadStateAsync(channel, kwazo, facebook), "share page");
}

// The arguments are taken by value, since the coroutine goes on after LoadState has returned and
// its locals are gone.
QCoro::Task<void> UploadSharePage::LoadStateAsync(QString selectedChannelId, bool kwazo, bool facebook)
{
    QPointer<UploadSharePage> self(this);
    auto done = _loaded;
    if (auto &log = UploadServices::Current().Log) log(new ViewImpressionEvent(QStringLiteral("share")));
    SetIsMuted(ApplicationSettings::Current().IsMuted());

    SetLoadingChannels(true);
    // The hook may be unset or return null; the grid then keeps what it has and the load goes on
    // with the post.
    if (WebDataProvider *api = UploadServices::Current().Api ? UploadServices::Current().Api() : nullptr) {
        const auto result = co_await api->GetChannelList(false);
        if (!self) co_return;
        // A failed list leaves the grid empty; the post then goes into no channel.
        if (!result.HasError() && result.Model && result.Model->Data) {
            qDeleteAll(_channels);
            SelectChannel(nullptr);
            _channels = CopyChannels(result, this);
            emit ChannelsChanged();
            // The selection is found again by id, because the channel objects are new after a
            // load; an id that is no longer in the list leaves nothing selected.
            for (ChannelModel *c : _channels)
                if (!selectedChannelId.isEmpty() && c->ChannelId() == selectedChannelId) {
                    SelectChannel(c);
                    break;
                }
        }
    }
    SetLoadingChannels(false);

    auto &settings = ApplicationSettings::Current();
    // A saved tick comes back only while the account is enabled: saved as true with IsKwazoEnabled
    // false, it loads as false.
    SetShareToKwazo(settings.IsKwazoEnabled() && kwazo);
    SetShareToFacebook(settings.IsFacebookEnabled() && facebook);

    const auto model = co_await settings.GetEditingActiveZupo();
    if (!self) co_return;
    if (model) {
        SetState(model);
        EntityHelper::RichTextOptions options;
        options.FontWeight = 400;
        SetCaptionRichText(EntityHelper::RichTextBlock(model->CaptionText(), model->CaptionEntities(), options).ToStyledText());
        const bool shown = co_await ShowPreview(model, _isAutoPlay);
        if (!self) co_return;
        // Without a preview the user returns to the start page with an error. The source is
        // completed here too, because this return skips the completion at the end and a waiting
        // Loaded would hang.
        if (!shown) {
            qCInfo(lcShare) << "no preview";
            SetIsLoading(false);
            GoToStartWithError();
            done->TrySetResult();
            co_return;
        }
    }
    SetIsLoading(false);
    done->TrySetResult();
}

void UploadSharePage::ChannelGridView_OnItemClick(int index)
{
    // The index comes from the view, so one outside the list is ignored: with three channels only
    // 0 to 2 pass.
    if (index < 0 || index >= _channels.size()) return;
    ChannelModel *clicked = _channels[index];
    if (clicked != _selected) {
        SelectChannel(clicked);
        return;
    }
    // a second click on the selected channel deselects it
    QPointer<UploadSharePage> self(this);
    // After 100 ms the selection is compared again, so a channel chosen in between stays selected.
    // The captured pointer is only compared, never dereferenced, as the list may have been
    // replaced by then.
    QTimer::singleShot(100, this, [self, clicked] {
        if (self && self->_selected == clicked) self->SelectChannel(nullptr);
    });
}

// Null records are skipped. Each copy leaves its smart pointer by release() and is then parented
// to owner, which deletes it from then on.
QList<ChannelModel *> CopyChannels(const ApiResult<BaseZupoResponseModel<ChannelMetaData>> &reply, QObject *owner)
{
    QList<ChannelModel *> out;
    if (reply.HasError() || !reply.Model || !reply.Model->Data) return out;
    for (ChannelModel *c : reply.Model->Data->Records())
        if (c) out.append(Serialization::DeepCopy(c).release());
    for (ChannelModel *c : out) c->setParent(owner);
    return out;
}

QCoro::Task<AuthenticationResult> ConnectForSharing(bool kwazo)
{
    auto &settings = ApplicationSettings::Current();
    AuthenticationResult result; // not connected until the account pages offer the connection
    if (kwazo ? settings.IsKwazoEnabled() : settings.IsFacebookEnabled()) {
        result.Success = true;
        co_return result;
    }
    auto &connect = kwazo ? UploadServices::Current().ConnectKwazo : UploadServices::Current().ConnectFacebook;
    if (connect) result = co_await connect();
    co_return result;
}

// The old message goes before the wait, so it does not stand beside a new attempt. Afterwards the
// tick takes the result's value, which unticks it when the connection failed.
QCoro::Task<void> UploadSharePage::ShareToKwazoChecked()
{
    SetShareToErrorMessage(QString());
    QPointer<UploadSharePage> self(this);
    const AuthenticationResult result = co_await ConnectForSharing(true);
    if (!self) co_return;
    SetShareToErrorMessage(result.ErrorMessage);
    SetShareToKwazo(result.Success);
}

// Works like ShareToKwazoChecked and writes the same ShareToErrorMessage, so the attempt that
// finishes last decides the text.
QCoro::Task<void> UploadSharePage::ShareToFacebookChecked()
{
    SetShareToErrorMessage(QString());
    QPointer<UploadSharePage> self(this);
    const AuthenticationResult result = co_await ConnectForSharing(false);
    if (!self) co_return;
    SetShareToErrorMessage(result.ErrorMessage);
    SetShareToFacebook(result.Success);
}

void UploadSharePage::ShareToKwazo_OnChecked()
{
    // The tick is set at once and stands while the connection is pending; ShareToKwazoChecked
    // takes it back on failure.
    SetShareToKwazo(true);
    RunDetached(ShareToKwazoChecked(), "Kwazo connection");
}

void UploadSharePage::ShareToFacebook_OnChecked()
{
    SetShareToFacebook(true);
    RunDetached(ShareToFacebookChecked(), "Facebook connection");
}

QCoro::Task<void> UploadSharePage::PostVideo()
{
    // No post being edited: nothing to share.
    if (!_state) throw EditingError(QStringLiteral("no post to share"));
    // The local pointer keeps the post alive through the awaits, even if the page goes or its
    // state is replaced.
    std::shared_ptr<EditingZupoModel> state = _state;
    const auto job = co_await state->CreateUploadJobAsync(SelectedChannelId(), ShareToKwazo(), ShareToFacebook(), false);
    co_await UploadJobsViewModel::Current().Add(job);
    // The active post is cleared only after the job is in the queue; an exception in an earlier
    // step leaves it active, so that sharing can be tried again.
    co_await ApplicationSettings::Current().SetEditingActiveZupo(nullptr);
}

QCoro::Task<void> UploadSharePage::Share()
{
    // _isSharing keeps a second click from queueing the post twice while the first is still under
    // way.
    if (!ShareToZupo() || _isSharing) co_return;
    _isSharing = true;
    QPointer<UploadSharePage> self(this);
    bool ok = true;
    // The failure is carried out in ok, so that the check for a destroyed page comes before any
    // member is touched.
    try {
        co_await PostVideo();
    } catch (const std::exception &e) {
        qCWarning(lcShare) << "the post could not be queued:" << e.what();
        ok = false;
    }
    if (!self) co_return;
    _isSharing = false;
    if (!ok) {
        SetErrorMsg(ResourceHelper::GetString(QStringLiteral("ZupoUploadError")));
        emit Shared(false);
        co_return;
    }
    _swallowNavigateFrom = true;
    _discarded = true; // the post is the job's now
    RequestClearBackStack();
    if (platform::ui::Frame *frame = RootFrame()) frame->Navigate(QString::fromLatin1(PageTypes::HomeTimelinePage));
    emit Shared(true);
}

void UploadSharePage::Share_OnClick() { RunDetached(Share(), "share"); }

// Both limits are inclusive: 720 by 500 gives ShortWideState, 719 by 600 gives NarrowState. An
// unchanged state is not applied again, so resizing within it neither starts nor pauses the
// preview.
void UploadSharePage::SetWindowSize(double width, double height)
{
    const bool wide = width >= 720;
    const bool tall = height >= 600;
    const QString state = wide ? (tall ? QStringLiteral("WideState") : QStringLiteral("ShortWideState"))
                               : (tall ? QStringLiteral("NarrowState") : QStringLiteral("ShortNarrowState"));
    if (state != LayoutState()) HandleLayoutStateUpdate(state);
}

void UploadSharePage::HandleLayoutStateUpdate(const QString &state)
{
    SetLayoutState(state);
    SetPreviewWindowWidth(state == QLatin1String("WideState") ? 400 : 350);
    // In the narrow states the preview waits paused under the choices.
    _isAutoPlay = state == QLatin1String("WideState") || state == QLatin1String("ShortWideState");
    // _isAutoPlay is stored before this return, because LoadStateAsync passes it to ShowPreview
    // later, when no player may exist yet.
    if (!_player) return;
    _player->SetAutoPlay(_isAutoPlay);
    if (_player->Source().isEmpty()) return;
    if (_isAutoPlay) _player->Play();
    else _player->Pause();
}

void UploadSharePage::SaveState(QObject *, SaveStateEventArgs &e)
{
    e.PageState.insert(kShareToKwazo, ShareToKwazo());
    e.PageState.insert(kShareToFacebook, ShareToFacebook());
    // Without a selection an invalid QVariant is stored in place of an id.
    e.PageState.insert(kSelectedChannelId, _selected ? QVariant(_selected->ChannelId()) : QVariant());
    if (_player) _player->Stop();
}

} // namespace zupo
