// Playback of the post list: which post is active and plays, how the list
// moves from post to post, loop counting on the source's markers, the live
// loop count, and the batched loop reports.
#include "feed/ZupoListControl.h"
#include "feed/CommentsViewModel.h"

#include <QHash>
#include <QLoggingCategory>

#include "core/async/Async.h"
#include "feed/QuickSnapListView.h"
#include "feed/SeamlessLoop.h"
#include "feed/ZupoMediaSource.h"
#include "platform/media/MediaPlayer.h"
#include "platform/system/NextSignal.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace zupo {

using platform::media::IMediaPlayer;
using platform::media::MediaElementState;

namespace {
bool g_playerMade = false; // the media back end is loaded once the process has made a player
} // namespace

IMediaPlayer *ZupoListControl::Player() const
{
    if (!_player) {
        g_playerMade = true;
        auto *self = const_cast<ZupoListControl *>(this);
        _player = DefaultPlayerFactory()(self);
        connect(_player, &IMediaPlayer::MarkerReached, self, [self](const platform::media::TimelineMarker &m) {
            RunDetached(self->OnMarkerReached(m.Text), "loop marker");
        });
        connect(_player, &IMediaPlayer::MediaEnded, self, [self] { RunDetached(self->OnMediaEnded(), "end of video"); });
        emit self->PlayerChanged();
    }
    return _player;
}

QObject *ZupoListControl::PlayerObject() const { return _player; }
QObject *ZupoListControl::GridPlayerObject() const { return GridPlayer(); }

MediaElementState ZupoListControl::PlayerState() const
{
    return _player ? _player->CurrentState() : MediaElementState::Closed;
}

IMediaPlayer *ZupoListControl::GridPlayer() const
{
    if (!_gridPlayer) _gridPlayer = DefaultPlayerFactory()(const_cast<ZupoListControl *>(this));
    return _gridPlayer;
}

void ZupoListControl::ThumbnailSettled()
{
    if (_thumbnailSettled) return;
    _thumbnailSettled = true;
    emit FirstPictureWaitOver();
}

QCoro::Task<> ZupoListControl::WaitForFirstPicture()
{
    // The launch's first player loads the media back end (a good part of the
    // launch's work on this thread): the first post's picture is drawn before
    // it, so the list shows its post without waiting for it. Bounded, for a picture
    // that is slow or a window that does not draw.
    QQuickItem *list = _quickListView ? _quickListView->Item() : nullptr;
    QPointer<QQuickWindow> window = list ? list->window() : nullptr;
    if (!window || !window->isVisible()) co_return;
    QPointer<ZupoListControl> self(this);
    if (!_thumbnailSettled) {
        _pictureWait->start(FirstPictureWaitMs);
        platform::system::NextSignal settled(this, &ZupoListControl::FirstPictureWaitOver);
        co_await settled;
        if (!self || !window) co_return;
    }
    // the frame with the picture in it
    _pictureWait->start(FirstPictureWaitMs);
    connect(window, &QQuickWindow::frameSwapped, this, &ZupoListControl::FirstPictureWaitOver,
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    window->update();
    platform::system::NextSignal drawn(this, &ZupoListControl::FirstPictureWaitOver);
    co_await drawn;
    if (self) _pictureWait->stop();
}

void ZupoListControl::SetAutoPlay(bool v)
{
    if (_autoPlay == v) return;
    _autoPlay = v;
    emit AutoPlayChanged();
    emit PropertyChanged(QStringLiteral("AutoPlay"));
}

ZupoViewModel *ZupoListControl::ItemOfContainer(QObject *container) const
{
    if (!container) return nullptr;
    auto *list = _snapPoints->ListView();
    return list ? qobject_cast<ZupoViewModel *>(list->ContentOf(container)) : nullptr;
}

// ---- item life cycle

QCoro::Task<> ZupoListControl::OnItemInitializing(ListViewSnapPointsEventArgs e)
{
    QPointer<ZupoViewModel> post = qobject_cast<ZupoViewModel *>(e.Item);
    if (!post) co_return;
    post->LastListViewEvent = ListViewEvent::Initializing;
    // Every post goes into the local cache as soon as its container is made.
    co_await post->DownloadZupo(View());
}

QCoro::Task<> ZupoListControl::OnItemActivated(ListViewSnapPointsEventArgs e)
{
    QPointer<ZupoViewModel> post = qobject_cast<ZupoViewModel *>(e.Item);
    if (!post) co_return;
    if (post->LastListViewEvent == ListViewEvent::Activated) co_return; // repeated on a settled view
    if (_lastPlayedZupo && _lastPlayedZupo != post && _lastPlayedZupo->IsPlaying()) _lastPlayedZupo->SetIsPlaying(false);
    post->LastListViewEvent = ListViewEvent::Activated;
    // What the user does with the comments pane from here on outlasts the
    // activation's own opening or closing of it.
    const int paneMoves = _commentsPaneMoves;
    _lastPlayedZupo = post;
    SetActiveZupo(post);
    SetCaptionSectionState(QStringLiteral("FadeIn"));
    const int index = _zupoList->IndexOf(post.data());
    _lastZupoIndex = index;
    if (_autoPlay) post->SetIsPlaying(true);
    // The card stands over the first post only, from the moment a post is
    // active (a quit before its clip has loaded saves what the window shows).
    if (ShowTimelineInjection() && index > 0) SetShowTimelineInjection(false);
    else if (TimelineInjection && index == 0) SetShowTimelineInjection(true);

    QPointer<ZupoListControl> self(this);
    if (!g_playerMade) {
        // The rest of the activation does not wait for the launch's first player.
        RunDetached(PlayFirstPost(post), "first post played");
    } else {
        const bool active = co_await PlayActivePost(post);
        if (!self || !active) co_return;
    }

    const bool popupOpen = FeedServices::IsPopupOpen();
    // A list of one post always loops it.
    const bool loopWish = ((post->LoopZupo() || IsCommentsActivated()) && !popupOpen) || Source == ZupoListTypes::SingleZupo;
    // The comments follow the active post: a new post gets its own (closed
    // unless the list keeps them open).
    if (!_comments || KeepCommentsOpen) {
        auto refresh = RefreshComments(IsCommentsActivated(), paneMoves);
        co_await std::move(refresh);
        if (!self || !post || _activeZupo != post) co_return;
    }
    if (!_comments || _comments->PostId() != post->PostId()) {
        auto refresh = RefreshComments(false, paneMoves);
        co_await std::move(refresh);
        if (!self || !post || _activeZupo != post) co_return;
    } else {
        HandleCommentsTapped(IsCommentsActivated());
    }
    post->SetLoopZupo(loopWish);
    // The mouse resting on the post keeps it looping (the hover rule).
    SetHoverStates(post, loopWish, true);
}

QCoro::Task<bool> ZupoListControl::PlayActivePost(QPointer<ZupoViewModel> post)
{
    QPointer<ZupoListControl> self(this);
    Player()->SetIsMuted(IsMuted());
    // A clip still being fetched plays from its address; a cached one as a loop.
    co_await post->IsCached();
    if (!self || !post) co_return false;
    co_await post->MediaSource()->Refresh(Player());
    if (!self || !post || _activeZupo != post) co_return false;
    if (post->IsPlaying()) Player()->Play();
    else Player()->Pause();
    co_return true;
}

QCoro::Task<> ZupoListControl::PlayFirstPost(QPointer<ZupoViewModel> post)
{
    QPointer<ZupoListControl> self(this);
    co_await WaitForFirstPicture();
    if (!self || !post || _activeZupo != post) co_return;
    co_await PlayActivePost(post);
}

void ZupoListControl::OnItemDeactivating(const ListViewSnapPointsEventArgs &e)
{
    auto *post = qobject_cast<ZupoViewModel *>(e.Item);
    if (!post) return;
    post->LastListViewEvent = ListViewEvent::Deactivating;
    post->SetIsPlaying(false);
    // Only the active post holds the player.
    if (_activeZupo == post || _lastPlayedZupo == post) post->MediaSource()->CleanUp(Player());
    HideAllHoverStates(post);
    SetIsCommentsActivated(false);
    SetCaptionSectionState(QStringLiteral("FadeOut")); // one already fading out is left to finish
}

void ZupoListControl::OnItemDeactivated(const ListViewSnapPointsEventArgs &e)
{
    if (auto *post = qobject_cast<ZupoViewModel *>(e.Item)) post->LastListViewEvent = ListViewEvent::Deactivated;
}

void ZupoListControl::OnItemDeinitializing(const ListViewSnapPointsEventArgs &e)
{
    auto *post = qobject_cast<ZupoViewModel *>(e.Item);
    if (!post) return;
    post->LastListViewEvent = ListViewEvent::Deinitializing;
    if (_activeZupo == post) post->MediaSource()->CleanUp(Player());
}

void ZupoListControl::DeactivateAllZupoListViewItems()
{
    for (ZupoViewModel *post : _zupoList->Items()) {
        if (!post->LastListViewEvent) continue;
        if (*post->LastListViewEvent == ListViewEvent::Deactivated || *post->LastListViewEvent == ListViewEvent::Deactivating)
            continue;
        if (*post->LastListViewEvent == ListViewEvent::Deinitializing) continue;
        OnItemDeactivating({nullptr, post});
        post->LastListViewEvent = ListViewEvent::Deactivated;
    }
}

// ---- choosing the post to play

QCoro::Task<> ZupoListControl::PlayZupo(const QString &postId)
{
    const QList<ZupoViewModel *> items = _zupoList->Items();
    for (int i = 0; i < items.size(); ++i)
        if (items[i]->PostId() == postId) {
            co_await PlayZupo(i);
            co_return;
        }
}

QCoro::Task<> ZupoListControl::PlayZupo(int index)
{
    if (index < 0 || index >= _zupoList->Count() || (_lastZupoIndex && *_lastZupoIndex == index)) co_return;
    ISnapListView *list = _snapPoints->ListView();
    if (list) {
        const int first = list->FirstVisibleIndex();
        const int last = list->LastVisibleIndex();
        if ((index == first || index == last) && first != last) {
            const int other = index == first ? last : first;
            ZupoViewModel *otherPost = ItemAtOrNull(other);
            if (otherPost && otherPost->LastListViewEvent && *otherPost->LastListViewEvent != ListViewEvent::Deactivated)
                _snapPoints->DeActivateItem(other);
        }
        if (first != index) {
            if (_quickListView) _quickListView->PositionAtIndex(index);
            emit scrollToIndexRequested(index, false);
        }
    }
    const bool wasTracking = _snapPoints->IsTrackingEnabled();
    _snapPoints->DisableScrollViewChangeTracking();
    if (list && list->ContainerAt(index)) {
        _snapPoints->ActivateItem(index);
    } else {
        // Not realized (no view, or the view has not laid it out yet): activate the post itself.
        ZupoViewModel *previous = _activeZupo;
        if (previous && previous != ItemAtOrNull(index)) {
            OnItemDeactivating({nullptr, previous});
            previous->LastListViewEvent = ListViewEvent::Deactivated;
        }
        QPointer<ZupoListControl> self(this);
        co_await OnItemActivated({nullptr, ItemAtOrNull(index)});
        if (!self) co_return; // the list went while the post was starting
    }
    if (wasTracking) _snapPoints->EnableScrollViewChangeTracking();
}

QCoro::Task<> ZupoListControl::NextZupo()
{
    const int i = (_activeZupo ? _zupoList->IndexOf(_activeZupo.data()) : -1) + 1;
    if (i < _zupoList->Count()) co_await PlayZupo(i);
    else if (i == _zupoList->Count()) co_await PlayZupo(0); // wraps to the first post
}

QCoro::Task<> ZupoListControl::PreviousZupo()
{
    const int i = (_activeZupo ? _zupoList->IndexOf(_activeZupo.data()) : -1) - 1;
    if (i >= 0) co_await PlayZupo(i);
}

void ZupoListControl::Next() { RunDetached(NextZupo(), "next post"); }
void ZupoListControl::Previous() { RunDetached(PreviousZupo(), "previous post"); }
void ZupoListControl::PlayZupoAt(int index) { RunDetached(PlayZupo(index), "play post"); }

void ZupoListControl::ResetLastPlayedZupo()
{
    if (_lastPlayedZupo) _lastPlayedZupo->SetIsPlaying(false);
    _lastPlayedZupo = nullptr;
    _lastZupoIndex.reset();
}

namespace {
// The post whose clip the player plays: the active post once its refresh has
// given the player its clip, none before. A newly active post is set before
// its clip replaces the previous one, so until then the player's end and
// markers are the previous clip's (late, on a slow machine) and move nothing.
ZupoViewModel *PlayerPost(ZupoViewModel *active, const IMediaPlayer *player)
{
    return active && active->MediaSource()->Holds(player) ? active : nullptr;
}
} // namespace

QCoro::Task<> ZupoListControl::OnMediaEnded()
{
    // Only the active post's own end moves on: when its "nearEnd" has already
    // done so in the same turn (a late marker timer raises it with the end),
    // the end is the previous post's and the list must not skip a post.
    if (!PlayerPost(_activeZupo, Player())) co_return;
    co_await NextZupo();
}

// ---- loop counting

QCoro::Task<> ZupoListControl::OnMarkerReached(QString markerText)
{
    QPointer<ZupoListControl> self(this);
    QPointer<ZupoViewModel> post = PlayerPost(_activeZupo, Player());
    FeedServices &services = FeedServices::Current();
    if (post) {
        if ((markerText == SeamlessLoop::LoopStartMarker && post->PendingLoopCount == 0)
            || markerText == SeamlessLoop::ThreeSecondsMarker) {
            UpdateDisplayLoopCount(post);
        } else if (markerText == SeamlessLoop::NearEndMarker) {
            post->PendingLoopCount += 1;
            post->LoopsWatchedCount += 1;
            post->LastLoopFinishTime = services.Now();
            services.Log([&] { return new PostPlayedEvent(PostEventSource::From(*post), View()); });
            UpdateDisplayLoopCount(post);
            if (!post->LoopZupo() && post == _activeZupo) {
                co_await NextZupo();
                if (!self) co_return;
            }
        }
    }
    const double since = _lastLoopCountSent.isValid() ? _lastLoopCountSent.msecsTo(services.Now()) / 1000.0
                                                      : std::numeric_limits<double>::infinity();
    if (since >= _minLoopUploadSeconds) co_await SendLoopCountUpdate();
}

void ZupoListControl::UpdateDisplayLoopCount(ZupoViewModel *post)
{
    if (!post) return;
    const QDateTime now = FeedServices::Current().Now();
    if (!post->LastLoopFinishTime.isValid()) post->LastLoopFinishTime = now;
    if (!post->FirstLoopStartTime.isValid()) {
        post->FirstLoopStartTime = now;
        if (post->PendingLoopCount == 0) {
            post->PendingLoopCount = 1; // the first view counts as one loop at once
            FeedServices::Current().Log([&] { return new PostPlayedEvent(PostEventSource::From(*post), View()); });
        }
    }
    const ZupoLoopModel *loops = post->Model() ? post->Model()->Loops() : nullptr;
    const double seconds = post->FirstLoopStartTime.msecsTo(now) / 1000.0;
    post->DisplayLoops = (loops ? loops->Count() : 0) + post->LoopsWatchedCount
                         + static_cast<qint64>(seconds * (loops ? loops->Velocity() : 0.0));
    post->NotifyLoopChange();
}

QCoro::Task<> ZupoListControl::SendLoopCountUpdate()
{
    FeedServices &services = FeedServices::Current();
    QList<LoopCount> loops;
    // What each post had pending when the report left: only that much is
    // taken off afterwards, so loops counted meanwhile stay pending.
    QHash<QString, int> reported;
    QList<QPointer<ZupoViewModel>> posts;
    for (ZupoViewModel *post : _zupoList->Items()) {
        if (post->PendingLoopCount <= 0) continue;
        const qint64 ts = static_cast<qint32>(post->LastLoopFinishTime.toSecsSinceEpoch());
        loops.append({post->PostId(), ts, post->PendingLoopCount});
        posts.append(post);
        reported.insert(post->PostId(), post->PendingLoopCount);
    }
    if (loops.isEmpty() || !services.UpdateLoops) co_return;
    _lastLoopCountSent = services.Now(); // before the call: markers meanwhile start no second report
    QPointer<ZupoListControl> self(this);
    const LoopReportResult result = co_await services.UpdateLoops(loops);
    if (!self || !result.Ok) co_return; // a failed report keeps every count pending
    for (const QPointer<ZupoViewModel> &post : posts) {
        if (!post) continue;
        post->PendingLoopCount = std::max(0, post->PendingLoopCount - reported.value(post->PostId()));
    }
    // A missing or non-positive interval keeps the one in force.
    if (result.NextAfter && *result.NextAfter > 0) _minLoopUploadSeconds = *result.NextAfter;
}

} // namespace zupo
