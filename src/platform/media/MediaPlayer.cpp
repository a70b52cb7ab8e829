#include "platform/media/MediaPlayer.h"

#include "platform/media/DecoderThreads.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QMediaPlayer>
#include <QMutex>
#include <QQmlComponent>
#include <QThread>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>
#include <algorithm>
#include <cmath>
#include <utility>

namespace platform::media {

// ---- markers -------------------------------------------------------------

void PrepareMediaBackend()
{
    if (qEnvironmentVariableIsSet("GST_PLUGIN_FEATURE_RANK")) return;
    qputenv("GST_PLUGIN_FEATURE_RANK", "souphttpsrc:NONE");
}

IMediaPlayer::IMediaPlayer(QObject *parent) : QObject(parent), _scheduler(new MarkerScheduler(this))
{
    qRegisterMetaType<platform::media::TimelineMarker>();
}

void IMediaPlayer::SetIsLooping(bool looping)
{
    if (_isLooping == looping) return;
    _isLooping = looping;
    emit IsLoopingChanged();
}

void IMediaPlayer::SetIsShowingFrame(bool showing)
{
    if (_isShowingFrame == showing) return;
    _isShowingFrame = showing;
    emit IsShowingFrameChanged();
}

void IMediaPlayer::SetAutoPlay(bool autoPlay)
{
    if (_autoPlay == autoPlay) return;
    _autoPlay = autoPlay;
    emit AutoPlayChanged();
}

void IMediaPlayer::ClearMarkers()
{
    _markers.clear();
    emit MarkersChanged();
}

void IMediaPlayer::AddMarker(const TimelineMarker &marker)
{
    _markers.append(marker);
    emit MarkersChanged();
}

void IMediaPlayer::SetMarkers(const QList<TimelineMarker> &markers)
{
    _markers = markers;
    emit MarkersChanged();
}

MarkerScheduler::MarkerScheduler(IMediaPlayer *player) : QObject(player), _player(player)
{
    _timer.setSingleShot(true);
    _timer.setTimerType(Qt::PreciseTimer);
    connect(&_timer, &QTimer::timeout, this, &MarkerScheduler::OnTimer);
    connect(player, &IMediaPlayer::MarkersChanged, this, &MarkerScheduler::Rearm);
    connect(player, &IMediaPlayer::PositionChanged, this, &MarkerScheduler::OnPosition);
    connect(player, &IMediaPlayer::CurrentStateChanged, this, &MarkerScheduler::AimTimer);
    connect(player, &IMediaPlayer::SourceChanged, this, [this] { _lastPosition = 0; });
}

void MarkerScheduler::Rearm()
{
    _lastPosition = _player->Position();
    _pending.clear();
    for (const TimelineMarker &m : _player->Markers())
        if (m.Time >= _lastPosition) _pending.append(m);
    // equal times keep the order they were added in
    std::stable_sort(_pending.begin(), _pending.end(),
                     [](const TimelineMarker &a, const TimelineMarker &b) { return a.Time < b.Time; });
    AimTimer();
}

void MarkerScheduler::OnPosition(qint64 ms)
{
    _lastPosition = ms;
    // Raising may lead a handler to change the markers; take each one off
    // the list before it is raised so nothing is raised twice.
    while (!_pending.isEmpty() && _pending.first().Time <= ms) {
        const TimelineMarker m = _pending.takeFirst();
        emit _player->MarkerReached(m);
    }
    AimTimer();
}

void MarkerScheduler::AimTimer()
{
    const double rate = _player->PlaybackRate();
    if (_pending.isEmpty() || _player->CurrentState() != MediaElementState::Playing || rate <= 0) {
        _timer.stop();
        return;
    }
    const qint64 ahead = std::max<qint64>(0, _pending.first().Time - _lastPosition);
    _timer.start(int(std::min<double>(std::ceil(ahead / rate), 1000.0)));
}

void MarkerScheduler::OnTimer()
{
    OnPosition(_player->Position());
}

// ---- the real player -----------------------------------------------------

// Between the backend's streaming threads, which bring the frames, and the GUI
// thread, which hands the newest one to the output shown now. Only the GUI
// thread touches the output, so an output going away never races a frame.
struct MediaPlayer::FrameTarget
{
    QMutex mutex;
    QVideoFrame newest; // of the current source; an output that comes later starts with it
    bool posted = false;
    QPointer<QVideoSink> output; // GUI thread only
    QPointer<MediaPlayer> owner; // GUI thread only

    void Deliver()
    {
        QVideoFrame frame;
        {
            QMutexLocker lock(&mutex);
            posted = false;
            frame = newest;
        }
        if (owner) owner->Show(frame);
    }
    void Forget()
    {
        QMutexLocker lock(&mutex);
        newest = QVideoFrame();
    }
};

namespace {
// The thread the backends' video sinks live in. A sink starts its surface
// through an event to its own thread and gives up on the clip when that is not
// answered within a second ("Failed to start video surface due to main thread
// blocked."): a GUI thread that is busy (a page being built, a loaded machine)
// or itself waiting for the pipeline would fail it. This thread only answers.
QThread *g_sinkThread = nullptr;
QObject *g_sinkHome = nullptr; // lives there: what a sink is made through
QList<QPointer<QMediaPlayer>> g_leaving; // backends that wait for their preroll to end

void EndSinkThread()
{
    // the application ends: what still waits goes now, its sink still with a thread to go in
    for (const QPointer<QMediaPlayer> &player : std::exchange(g_leaving, {}))
        delete player.data();
    g_sinkHome->deleteLater();
    g_sinkThread->quit();
    g_sinkThread->wait(); // the sinks still posted for deletion go first
    delete g_sinkThread;
    g_sinkThread = nullptr;
    g_sinkHome = nullptr;
}

QVideoSink *MakeBackendSink()
{
    if (!g_sinkThread) {
        g_sinkThread = new QThread;
        g_sinkThread->setObjectName(QStringLiteral("VideoSinks"));
        g_sinkHome = new QObject;
        g_sinkHome->moveToThread(g_sinkThread);
        g_sinkThread->start();
        qAddPostRoutine(EndSinkThread);
    }
    // Made there, so the sink's renderer (made with it) lives there too; this
    // thread waits meanwhile, as the renderers are made one at a time.
    QVideoSink *sink = nullptr;
    QMetaObject::invokeMethod(g_sinkHome, [&sink] { sink = new QVideoSink; }, Qt::BlockingQueuedConnection);
    return sink;
}

// Takes the backend down: the pipeline first, then its audio output (its
// child) and its video sink. A pipeline in its preroll is not taken down on
// the GUI thread, which would wait for the preroll's threads: the backend
// stays until the preroll has ended (or is given up on).
void TearDown(QMediaPlayer *player, QVideoSink *sink)
{
    const auto now = [](QMediaPlayer *p, QVideoSink *s) {
        p->stop();
        p->setSource(QUrl());
        delete p;
        s->deleteLater(); // in its own thread
    };
    if (player->mediaStatus() != QMediaPlayer::LoadingMedia || QCoreApplication::closingDown()
        || !QCoreApplication::instance()) {
        now(player, sink);
        return;
    }
    player->setParent(QCoreApplication::instance());
    g_leaving.removeAll(nullptr);
    g_leaving.append(player);
    QObject::connect(player, &QMediaPlayer::mediaStatusChanged, player, [player](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::LoadingMedia) return;
        player->disconnect();
        player->stop();
        player->setSource(QUrl());
        player->deleteLater();
    });
    QTimer::singleShot(3000, player, [player] { player->deleteLater(); });
    QObject::connect(player, &QObject::destroyed, [sink] { sink->deleteLater(); });
}
} // namespace

MediaPlayer::MediaPlayer(QObject *parent)
    : IMediaPlayer(parent), _player(new QMediaPlayer(this)), _target(std::make_shared<FrameTarget>()),
      _audio(new QAudioOutput(_player))
{
    LimitDecoderThreads(); // the first player has loaded GStreamer
    _player->setAudioOutput(_audio);
    // The backend's one video sink, set while the pipeline is empty.
    _target->owner = this;
    _sink = MakeBackendSink();
    _player->setVideoSink(_sink);
    connect(
        _sink, &QVideoSink::videoFrameChanged, _sink,
        [target = _target](const QVideoFrame &frame) {
            QMutexLocker lock(&target->mutex);
            target->newest = frame;
            if (target->posted) return;
            target->posted = true;
            QMetaObject::invokeMethod(QCoreApplication::instance(), [target] { target->Deliver(); },
                                      Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    _endTimer.setSingleShot(true);
    _endTimer.setTimerType(Qt::PreciseTimer);
    connect(&_endTimer, &QTimer::timeout, this, [this] { OnRawPosition(_player->position()); });
    connect(_player, &QMediaPlayer::positionChanged, this, &MediaPlayer::OnRawPosition);
    connect(_player, &QMediaPlayer::durationChanged, this, &IMediaPlayer::NaturalDurationChanged);
    connect(_player, &QMediaPlayer::sourceChanged, this, &IMediaPlayer::SourceChanged);
    connect(_audio, &QAudioOutput::mutedChanged, this, &IMediaPlayer::IsMutedChanged);
    _prerollWait.setSingleShot(true);
    connect(&_prerollWait, &QTimer::timeout, this, &MediaPlayer::ApplyPending);
    connect(_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status != QMediaPlayer::LoadingMedia) {
            if (_pending) {
                ApplyPending(); // the preroll is over: the newest source goes on now
                return;
            }
            if (_stopAfterPreroll) {
                _stopAfterPreroll = false;
                _player->stop();
            }
        }
        UpdateState();
        if (status == QMediaPlayer::LoadedMedia) {
            if (_source.TrimStartMs > 0) _player->setPosition(_source.TrimStartMs);
            emit MediaOpened();
            if (AutoPlay()) Play();
        }
        if (status == QMediaPlayer::EndOfMedia) {
            // the end passes every marker still ahead, whatever the last position report was
            Scheduler()->OnPosition(std::max<qint64>(_player->duration(), _player->position()));
            emit MediaEnded();
        }
    });
    connect(_player, &QMediaPlayer::playbackStateChanged, this, [this] {
        UpdateState();
        AimEndTimer();
    });
    connect(_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error, const QString &text) {
        if (error == QMediaPlayer::NoError) return;
        UpdateState();
        emit MediaFailed(text.isEmpty() ? QStringLiteral("The media could not be played.") : text);
    });
}

MediaPlayer::~MediaPlayer()
{
    // The pipeline stops and the output's sink forgets this player before the
    // backend goes, so a view destroyed later finds nothing of it. Nothing is
    // told of it: the holders of this player may be half destroyed themselves.
    blockSignals(true);
    _player->disconnect(this);
    _audio->disconnect(this);
    _prerollWait.stop();
    _endTimer.stop();
    if (_videoOutput) disconnect(_videoOutput, nullptr, this, nullptr);
    if (_outputTeardown) disconnect(_outputTeardown, nullptr, this, nullptr);
    _target->output = nullptr;
    _target->Forget();
    QMediaPlayer *backend = _player;
    _player = nullptr;
    TearDown(backend, _sink);
}

void MediaPlayer::UpdateState()
{
    MediaElementState next = MediaElementState::Closed;
    if (_pending) {
        // A source waiting for the preroll to end is opening.
        if (_state != MediaElementState::Opening) {
            _state = MediaElementState::Opening;
            emit CurrentStateChanged();
        }
        return;
    }
    switch (_player->mediaStatus()) {
    case QMediaPlayer::NoMedia:
    case QMediaPlayer::InvalidMedia:
        next = MediaElementState::Closed;
        break;
    case QMediaPlayer::LoadingMedia:
        next = MediaElementState::Opening;
        break;
    case QMediaPlayer::BufferingMedia:
    case QMediaPlayer::StalledMedia:
        next = MediaElementState::Buffering;
        break;
    case QMediaPlayer::EndOfMedia:
        next = MediaElementState::Stopped;
        break;
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferedMedia:
        switch (_player->playbackState()) {
        case QMediaPlayer::PlayingState: next = MediaElementState::Playing; break;
        case QMediaPlayer::PausedState:
            next = _endedAtTrim ? MediaElementState::Stopped : MediaElementState::Paused;
            break;
        case QMediaPlayer::StoppedState: next = MediaElementState::Stopped; break;
        }
        break;
    }
    if (_player->error() != QMediaPlayer::NoError) next = MediaElementState::Closed;
    if (next == _state) return;
    _state = next;
    emit CurrentStateChanged();
}

bool MediaPlayer::Prerolling() const { return _player->mediaStatus() == QMediaPlayer::LoadingMedia; }

// Changing the source (or stopping) makes the backend take its pipeline down
// synchronously on this thread. While the pipeline prerolls, its video sink
// waits for this thread to start the video surface, so the two wait on each
// other: the GUI thread stalls up to a second and that surface never starts
// ("Failed to start video surface due to main thread blocked."). So the change
// waits for the preroll to end; the newest source asked for meanwhile wins.
void MediaPlayer::SetPlaybackSource(const PlaybackSource &source)
{
    if (_pending || Prerolling()) {
        const bool changed = !_pending || _pending->Url != source.Url;
        _pending = source;
        _pendingWish = Wish::None;
        if (!_prerollWait.isActive()) _prerollWait.start(3000);
        if (changed) emit SourceChanged();
        UpdateState();
        return;
    }
    ApplySource(source);
}

void MediaPlayer::ApplyPending()
{
    _prerollWait.stop();
    if (!_pending) return;
    const PlaybackSource source = *_pending;
    const Wish wish = _pendingWish;
    _pending.reset();
    _pendingWish = Wish::None;
    ApplySource(source);
    switch (wish) {
    case Wish::Play: Play(); break;
    case Wish::Pause: Pause(); break;
    case Wish::Stop: Stop(); break;
    case Wish::None: break;
    }
}

void MediaPlayer::ApplySource(const PlaybackSource &source)
{
    _stopAfterPreroll = false;
    _source = source;
    _source.TrimStartMs = std::max<qint64>(0, source.TrimStartMs);
    _endedAtTrim = false;
    _endTimer.stop();
    _target->Forget(); // a later output does not start with the last source's picture
    _player->setLoops(IsLooping() && _source.TrimEndMs < 0 && _source.TrimStartMs == 0 ? QMediaPlayer::Infinite : 1);
    _player->setSource(source.Url);
    UpdateState();
}

void MediaPlayer::SetIsLooping(bool looping)
{
    IMediaPlayer::SetIsLooping(looping);
    // a whole file loops in the backend; a part of one is looped here
    const bool whole = _source.TrimEndMs < 0 && _source.TrimStartMs == 0;
    _player->setLoops(looping && whole ? QMediaPlayer::Infinite : 1);
}

QUrl MediaPlayer::Source() const { return _pending ? _pending->Url : _player->source(); }

void MediaPlayer::Play()
{
    _stopAfterPreroll = false;
    if (_pending) {
        _pendingWish = Wish::Play;
        return;
    }
    const qint64 end = TrimEnd();
    if (_endedAtTrim || (end >= 0 && _player->position() >= end) || _player->position() < _source.TrimStartMs)
        _player->setPosition(_source.TrimStartMs);
    _endedAtTrim = false;
    _player->play();
}

void MediaPlayer::Pause()
{
    _stopAfterPreroll = false;
    if (_pending) {
        _pendingWish = Wish::Pause;
        return;
    }
    _player->pause();
}

void MediaPlayer::Stop()
{
    if (_pending) {
        _pendingWish = Wish::Stop;
        return;
    }
    if (Prerolling()) {
        // Stopping takes the pipeline down too: it stops once the preroll is over.
        _stopAfterPreroll = true;
        return;
    }
    _endedAtTrim = false;
    _player->stop();
}

qint64 MediaPlayer::Position() const
{
    if (_pending) return 0; // the source asked for has not started
    const qint64 end = TrimEnd();
    const qint64 raw = end >= 0 ? std::min(_player->position(), end) : _player->position();
    return std::max<qint64>(0, raw - _source.TrimStartMs);
}

void MediaPlayer::SetPosition(qint64 ms)
{
    _endedAtTrim = false;
    _player->setPosition(_source.TrimStartMs + std::max<qint64>(0, ms));
}

double MediaPlayer::PlaybackRate() const { return _player->playbackRate(); }

qint64 MediaPlayer::TrimEnd() const
{
    const qint64 d = _player->duration();
    if (_source.TrimEndMs < 0 || (d > 0 && _source.TrimEndMs >= d)) return -1;
    return _source.TrimEndMs;
}

qint64 MediaPlayer::NaturalDuration() const
{
    const qint64 d = _player->duration();
    if (d <= 0) return -1;
    const qint64 end = TrimEnd() >= 0 ? TrimEnd() : d;
    return std::max<qint64>(0, end - std::min(_source.TrimStartMs, end));
}

void MediaPlayer::OnRawPosition(qint64 raw)
{
    // While a new source waits for the preroll, the backend may still play the
    // old one: its positions are not this element's, and its markers would be
    // raised for whoever holds the element now.
    if (_pending) return;
    const qint64 end = TrimEnd();
    if (end >= 0 && raw >= end && !_endedAtTrim && _player->playbackState() == QMediaPlayer::PlayingState) {
        Scheduler()->OnPosition(end - _source.TrimStartMs);
        if (IsLooping()) {
            _player->setPosition(_source.TrimStartMs);
        } else {
            _endedAtTrim = true;
            _player->pause();
            UpdateState();
            emit MediaEnded();
        }
        return;
    }
    // the backend may report a little past the end after it was paused there
    if (raw >= _source.TrimStartMs) emit PositionChanged((end >= 0 ? std::min(raw, end) : raw) - _source.TrimStartMs);
    AimEndTimer();
}

void MediaPlayer::AimEndTimer()
{
    const qint64 end = TrimEnd();
    const double rate = _player->playbackRate();
    if (end < 0 || _player->playbackState() != QMediaPlayer::PlayingState || rate <= 0) {
        _endTimer.stop();
        return;
    }
    const qint64 ahead = std::max<qint64>(0, end - _player->position());
    _endTimer.start(int(std::min<double>(std::ceil(ahead / rate), 1000.0)));
}

bool MediaPlayer::IsMuted() const { return _audio->isMuted(); }
void MediaPlayer::SetIsMuted(bool muted) { _audio->setMuted(muted); }

void MediaPlayer::SetVideoOutput(QObject *videoOutput)
{
    if (_videoOutput == videoOutput) return;
    if (_videoOutput) disconnect(_videoOutput, &QObject::destroyed, this, nullptr);
    if (_outputTeardown) disconnect(_outputTeardown, nullptr, this, nullptr);
    _outputTeardown = nullptr;
    _videoOutput = videoOutput;
    // The output's own sink shows what the backend's brings; the backend never sees it.
    _target->output = videoOutput ? qvariant_cast<QVideoSink *>(videoOutput->property("videoSink")) : nullptr;
    SetIsShowingFrame(false); // a new output starts empty
    if (_target->output) {
        QVideoFrame newest;
        {
            QMutexLocker lock(&_target->mutex);
            newest = _target->newest;
        }
        if (newest.isValid()) Show(newest); // a paused player shows its picture
    }
    if (videoOutput) {
        // The element's view going away is its "unloaded".
        connect(videoOutput, &QObject::destroyed, this, [this] {
            _target->output = nullptr;
            SetIsShowingFrame(false);
            RaiseUnloaded();
        });
        // The output's QML context is torn down while the item is still whole (a
        // Loader's clear, a delegate released, its parent's destruction), before
        // its sink goes with the item: it stops being fed then.
        if (qmlEngine(videoOutput)) {
            if (QObject *attached = qmlAttachedPropertiesObject<QQmlComponent>(videoOutput, true)) {
                _outputTeardown = attached;
                connect(attached, SIGNAL(destruction()), this, SLOT(DetachVideoOutput()));
            }
        }
    }
    emit VideoOutputChanged();
}

void MediaPlayer::DetachVideoOutput()
{
    // The output stays this player's until it is destroyed (then it is
    // "unloaded", as before); it only stops being fed.
    if (_outputTeardown) disconnect(_outputTeardown, nullptr, this, nullptr);
    _outputTeardown = nullptr;
    _target->output = nullptr;
    SetIsShowingFrame(false);
}

QVideoSink *MediaPlayer::FedSink() const { return _target->output; }

void MediaPlayer::Show(const QVideoFrame &frame)
{
    if (!_target->output) return;
    _target->output->setVideoFrame(frame);
    // An empty frame (the backend's flush at a stop) empties the output.
    SetIsShowingFrame(frame.isValid());
}

} // namespace platform::media
