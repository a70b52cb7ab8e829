#include "platform/media/MediaPlayer.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <algorithm>
#include <cmath>

namespace platform::media {

// ---- markers -------------------------------------------------------------

IMediaPlayer::IMediaPlayer(QObject *parent) : QObject(parent), _scheduler(new MarkerScheduler(this))
{
    qRegisterMetaType<platform::media::TimelineMarker>();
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

MediaPlayer::MediaPlayer(QObject *parent)
    : IMediaPlayer(parent), _player(new QMediaPlayer(this)), _audio(new QAudioOutput(this))
{
    _player->setAudioOutput(_audio);
    connect(_player, &QMediaPlayer::positionChanged, this, &IMediaPlayer::PositionChanged);
    connect(_player, &QMediaPlayer::durationChanged, this, &IMediaPlayer::NaturalDurationChanged);
    connect(_player, &QMediaPlayer::sourceChanged, this, &IMediaPlayer::SourceChanged);
    connect(_audio, &QAudioOutput::mutedChanged, this, &IMediaPlayer::IsMutedChanged);
    connect(_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        UpdateState();
        if (status == QMediaPlayer::LoadedMedia) emit MediaOpened();
        if (status == QMediaPlayer::EndOfMedia) {
            // the end passes every marker still ahead, whatever the last position report was
            Scheduler()->OnPosition(std::max<qint64>(_player->duration(), _player->position()));
            emit MediaEnded();
        }
    });
    connect(_player, &QMediaPlayer::playbackStateChanged, this, &MediaPlayer::UpdateState);
    connect(_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error, const QString &text) {
        if (error == QMediaPlayer::NoError) return;
        UpdateState();
        emit MediaFailed(text.isEmpty() ? QStringLiteral("The media could not be played.") : text);
    });
}

MediaPlayer::~MediaPlayer() = default;

void MediaPlayer::UpdateState()
{
    MediaElementState next = MediaElementState::Closed;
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
        case QMediaPlayer::PausedState: next = MediaElementState::Paused; break;
        case QMediaPlayer::StoppedState: next = MediaElementState::Stopped; break;
        }
        break;
    }
    if (_player->error() != QMediaPlayer::NoError) next = MediaElementState::Closed;
    if (next == _state) return;
    _state = next;
    emit CurrentStateChanged();
}

void MediaPlayer::SetSource(const QUrl &source)
{
    _player->setSource(source);
    UpdateState();
}

QUrl MediaPlayer::Source() const { return _player->source(); }
void MediaPlayer::Play() { _player->play(); }
void MediaPlayer::Pause() { _player->pause(); }
void MediaPlayer::Stop() { _player->stop(); }
qint64 MediaPlayer::Position() const { return _player->position(); }
void MediaPlayer::SetPosition(qint64 ms) { _player->setPosition(ms); }
double MediaPlayer::PlaybackRate() const { return _player->playbackRate(); }

qint64 MediaPlayer::NaturalDuration() const
{
    const qint64 d = _player->duration();
    return d > 0 ? d : -1;
}

bool MediaPlayer::IsMuted() const { return _audio->isMuted(); }
void MediaPlayer::SetIsMuted(bool muted) { _audio->setMuted(muted); }

void MediaPlayer::SetVideoOutput(QObject *videoOutput)
{
    if (_videoOutput == videoOutput) return;
    if (_videoOutput) disconnect(_videoOutput, &QObject::destroyed, this, nullptr);
    _videoOutput = videoOutput;
    _player->setVideoOutput(videoOutput);
    // The element's view going away is its "unloaded".
    if (videoOutput) connect(videoOutput, &QObject::destroyed, this, &IMediaPlayer::RaiseUnloaded);
    emit VideoOutputChanged();
}

} // namespace platform::media
