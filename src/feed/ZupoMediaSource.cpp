/*
 * Plays one post's clip on a media element and mirrors the element's state in the playing, loading
 * and failed flags. Refresh hooks the element's signals, sets the source, building a loop file
 * first if the clip is local, and places markers once playback runs. OnFailed tries the fallback
 * address before it reports a failure. CleanUp undoes all this and has to run before the element
 * is given to another post. A shared cancellation flag ties a waiting Refresh to the latest
 * request.
 */
#include "feed/ZupoMediaSource.h"

#include "feed/SeamlessLoop.h"

namespace zupo {

using platform::media::IMediaPlayer;
using platform::media::MediaElementState;

// One builder shared by all sources, empty until somebody assigns it through the returned
// reference. Refresh tests it and plays the local file directly if there is none.
ZupoMediaSource::LoopBuilder &ZupoMediaSource::DefaultLoopBuilder()
{
    static LoopBuilder builder;
    return builder;
}

ZupoMediaSource::ZupoMediaSource(const QUrl &urlSource, bool delayLoad, const QUrl &fallbackUrlSource,
                                 QObject *parent)
    : NotifyObject(parent), DelayLoad(delayLoad), UrlSource(urlSource), FallbackUrlSource(fallbackUrlSource)
{
}

ZupoMediaSource::~ZupoMediaSource()
{
    // A Refresh still waiting for its loop holds its own share of this flag and ends when it sees
    // it set.
    if (_refreshCancellation) *_refreshCancellation = true;
    for (auto it = _hooks.begin(); it != _hooks.end(); ++it) {
        QObject::disconnect(it->unloaded);
        QObject::disconnect(it->failed);
        QObject::disconnect(it->state);
        QObject::disconnect(it->markers);
        QObject::disconnect(it->duration);
    }
}

void ZupoMediaSource::SetIsPlaying(bool v)
{
    if (_isPlaying == v) return;
    _isPlaying = v;
    emit IsPlayingChanged();
    emit PropertyChanged(QStringLiteral("IsPlaying"));
}

void ZupoMediaSource::SetIsLoading(bool v)
{
    if (_isLoading == v) return;
    _isLoading = v;
    emit IsLoadingChanged();
    emit PropertyChanged(QStringLiteral("IsLoading"));
    // The combined property depends on this flag too, so its listeners are told along with it.
    // SetIsFailed does the same.
    emit IsLoadingOrFailedChanged();
    emit PropertyChanged(QStringLiteral("IsLoadingOrFailed"));
}

void ZupoMediaSource::SetIsFailed(bool v)
{
    if (_isFailed == v) return;
    _isFailed = v;
    emit IsFailedChanged();
    emit PropertyChanged(QStringLiteral("IsFailed"));
    emit IsLoadingOrFailedChanged();
    emit PropertyChanged(QStringLiteral("IsLoadingOrFailed"));
}

// Connects the element's signals to this source, replacing connections from an earlier call. The
// lambdas hold a QPointer, so a signal arriving after the element is gone does nothing.
void ZupoMediaSource::Subscribe(IMediaPlayer *element)
{
    const bool known = _hooks.contains(element);
    Unsubscribe(element, true); // never twice
    Hooks &h = _hooks[element];
    QPointer<IMediaPlayer> guard(element);
    h.unloaded = connect(element, &IMediaPlayer::Unloaded, this, [this, guard] {
        if (guard) Unsubscribe(guard, false);
    });
    h.failed = connect(element, &IMediaPlayer::MediaFailed, this, [this, guard] {
        if (guard) OnFailed(guard);
    });
    h.state = connect(element, &IMediaPlayer::CurrentStateChanged, this, [this, guard] {
        if (guard) OnStateChanged(guard);
    });
    // Connected only if the element had no entry yet, so repeated refreshes do not pile up
    // handlers. The raw pointer serves as a key and is not dereferenced, as the element is already
    // being destroyed.
    if (!known) connect(element, &QObject::destroyed, this, [this, element] { _hooks.remove(element); });
}

// Keeps the element's entry in _hooks. On Unloaded, markersToo is false and the marker and
// duration connections stay; a new subscription or CleanUp drops them too.
void ZupoMediaSource::Unsubscribe(IMediaPlayer *element, bool markersToo)
{
    auto it = _hooks.find(element);
    if (it == _hooks.end()) return;
    QObject::disconnect(it->unloaded);
    QObject::disconnect(it->failed);
    QObject::disconnect(it->state);
    if (markersToo) {
        QObject::disconnect(it->markers);
        QObject::disconnect(it->duration);
    }
}

// Loads the clip into the element and returns once the source is set, not once it plays. The flags
// follow later through OnStateChanged. A null element is ignored, and an empty address just
// empties the element.
QCoro::Task<> ZupoMediaSource::Refresh(IMediaPlayer *element)
{
    if (!element) co_return;
    if (UrlSource.isEmpty()) {
        element->SetSource(QUrl());
        co_return;
    }
    // Each call owns a flag of its own, shared with the member. If a second Refresh starts while
    // the first waits for its loop, it sets the first one's flag, and only the second sets a
    // source.
    auto cancelled = std::make_shared<bool>(false);
    if (_refreshCancellation) *_refreshCancellation = true; // a newer refresh wins
    _refreshCancellation = cancelled;
    Subscribe(element);
    SetIsLoading(true);
    SetIsFailed(false);
    SetIsPlaying(false);
    // The element's markers are the previous clip's: none is raised for this one.
    element->ClearMarkers();
    // Empties the element so that the previous clip is not left in it while the loop is being
    // built.
    element->SetSource(QUrl());

    // Markers go on once the element plays.
    Hooks &h = _hooks[element];
    QObject::disconnect(h.markers);
    QPointer<IMediaPlayer> guard(element);
    // Kept apart from the state connection because SetMarkersOnPlaying drops it at the first
    // Playing, while the flags go on following the state.
    h.markers = connect(element, &IMediaPlayer::CurrentStateChanged, this, [this, guard] {
        if (guard) SetMarkersOnPlaying(guard);
    });

    QPointer<ZupoMediaSource> self(this);
    if (UrlSource.isLocalFile()) {
        std::optional<BuiltLoop> loop;
        if (DefaultLoopBuilder()) loop = co_await DefaultLoopBuilder()(UrlSource.toLocalFile());
        // During the build this source or the element may have been destroyed, or a newer Refresh
        // or CleanUp may have taken over. self is tested first, since the lines below use members.
        if (!self || !guard || *cancelled) co_return;
        if (loop) {
            // Set before the source, because the markers are later computed from it. A file with 3
            // copies gives 3 loops; a count of 0 is raised to 1.
            _loopsPerClip = std::max(1, loop->Copies);
            element->SetSource(QUrl::fromLocalFile(loop->Path));
        } else {
            // The cached clip could not be read or built: play it as it is;
            // a failure then falls back to the remote address.
            _loopsPerClip = 1;
            element->SetSource(UrlSource);
        }
    } else {
        _loopsPerClip = 1;
        if (!*cancelled) element->SetSource(UrlSource);
    }
}

// Waits for the first Playing state, then places the markers at once if the duration is known, or
// else when it arrives. The marker connection is dropped first, so a pause and resume does not
// place them again.
void ZupoMediaSource::SetMarkersOnPlaying(IMediaPlayer *element)
{
    if (element->CurrentState() != MediaElementState::Playing) return;
    Hooks &h = _hooks[element];
    QObject::disconnect(h.markers);
    if (element->NaturalDuration() > 0) {
        SetZupoMarkers(element);
        return;
    }
    // The duration is not known yet: place the markers as soon as it is.
    QPointer<IMediaPlayer> guard(element);
    QObject::disconnect(h.duration);
    h.duration = connect(element, &IMediaPlayer::NaturalDurationChanged, this, [this, guard] {
        // A change to a duration of zero or less is passed over and the connection stays, waiting
        // for a usable value.
        if (!guard || guard->NaturalDuration() <= 0) return;
        QObject::disconnect(_hooks[guard.data()].duration);
        SetZupoMarkers(guard);
    });
}

void ZupoMediaSource::SetZupoMarkers(IMediaPlayer *element)
{
    // The duration is that of the whole loaded file, so the number of copies in it is passed
    // along.
    element->SetMarkers(SeamlessLoop::MarkersFor(element->NaturalDuration(), _loopsPerClip));
}

// Paused counts as playing, so the flag says that a clip is loaded and under way, not that it is
// moving. Buffering in mid-clip turns the flag off and shows loading.
void ZupoMediaSource::OnStateChanged(IMediaPlayer *element)
{
    switch (element->CurrentState()) {
    case MediaElementState::Closed:
    case MediaElementState::Stopped:
        SetIsPlaying(false);
        SetIsLoading(false);
        break;
    case MediaElementState::Opening:
    case MediaElementState::Buffering:
        SetIsPlaying(false);
        SetIsLoading(true);
        break;
    case MediaElementState::Playing:
    case MediaElementState::Paused:
        SetIsPlaying(true);
        SetIsLoading(false);
        break;
    }
}

// Goes to the fallback at most once per clip: if the fallback itself fails, the element's source
// equals it and the failure is reported. After a CleanUp or without a Refresh the fallback is not
// tried.
void ZupoMediaSource::OnFailed(IMediaPlayer *element)
{
    // The fallback is the plain clip and not a built loop, so its markers are computed for one
    // pass.
    _loopsPerClip = 1;
    const bool cancelled = !_refreshCancellation || *_refreshCancellation;
    if (!FallbackUrlSource.isEmpty() && FallbackUrlSource != element->Source() && !cancelled) {
        element->SetSource(FallbackUrlSource);
        return;
    }
    SetIsFailed(true);
    SetIsLoading(false);
    SetIsPlaying(false);
    auto it = _hooks.find(element);
    // Further failures of this clip are not reported again; the next Refresh connects the signal
    // anew.
    if (it != _hooks.end()) QObject::disconnect(it->failed);
}

// Releases the element and resets the flags. With a null element, it still cancels a waiting
// Refresh and clears the flags.
void ZupoMediaSource::CleanUp(IMediaPlayer *element)
{
    if (_refreshCancellation) *_refreshCancellation = true;
    if (element) {
        // Comes before the source is emptied, so the state changes this causes no longer reach
        // OnStateChanged or OnFailed.
        Unsubscribe(element, true);
        _hooks.remove(element);
        // This clip's markers leave with it: the element's next clip is not this post's.
        element->ClearMarkers();
        element->SetSource(QUrl());
    }
    SetIsFailed(false);
    SetIsLoading(false);
    SetIsPlaying(false);
}

} // namespace zupo
