#pragma once
// Playback for the feed and the editing pages: an interface the view models
// talk to, the real player over QMediaPlayer (shown through a QML VideoOutput),
// and the scheduler that raises named timeline markers as playback passes them.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <optional>

class QMediaPlayer;
class QAudioOutput;
class QVideoSink;
class QVideoFrame;

namespace platform::media {

// Picks the HTTP source the media backend plays remote addresses through; call
// it before any thread starts. GStreamer's libsoup source crashes now and then
// on its session thread when a stream of a replaced source is closed (libsoup
// 3.2, Debian 12), so remote clips go through its curl source instead. An
// explicit GST_PLUGIN_FEATURE_RANK in the environment wins.
void PrepareMediaBackend();

// A named point on a player's timeline, in milliseconds.
struct TimelineMarker
{
    QString Text;
    qint64 Time = 0;
    bool operator==(const TimelineMarker &) const = default;
};

// What a player plays: a file or address, optionally only the part of it
// between two times (milliseconds from the start of the file; an end below 0
// or past the end means to the end). Positions and the natural duration are
// then measured within that part, and the part's end is the media's end.
struct PlaybackSource
{
    QUrl Url;
    qint64 TrimStartMs = 0;
    qint64 TrimEndMs = -1;
    bool operator==(const PlaybackSource &) const = default;
};

// The states a media element goes through, as its users test them.
enum class MediaElementState { Closed, Opening, Buffering, Playing, Paused, Stopped };

class IMediaPlayer;

// Raises each marker of a player once, as its position passes the marker's
// time. Position reports of the player drive it; while the player plays, a
// timer aimed at the next marker asks for the position in between, so a marker
// is not late by a whole position-report interval.
class MarkerScheduler : public QObject
{
    Q_OBJECT
public:
    explicit MarkerScheduler(IMediaPlayer *player);

    // Re-reads the player's markers; only those after the current position stay armed.
    void Rearm();
    // Called with each new position (the player's PositionChanged).
    void OnPosition(qint64 ms);
    // Markers not yet raised, in time order.
    QList<TimelineMarker> Pending() const { return _pending; }

private:
    void AimTimer();
    void OnTimer();

    IMediaPlayer *_player;
    QList<TimelineMarker> _pending;
    QTimer _timer;
    qint64 _lastPosition = 0;
};

// What the view models hold: a media element. Every implementation reports
// position, state and failures through these signals; markers are raised by
// the scheduler the base owns.
class IMediaPlayer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QUrl Source READ Source NOTIFY SourceChanged)
    Q_PROPERTY(int CurrentState READ CurrentStateValue NOTIFY CurrentStateChanged)
    Q_PROPERTY(qint64 Position READ Position NOTIFY PositionChanged)
    Q_PROPERTY(qint64 NaturalDuration READ NaturalDuration NOTIFY NaturalDurationChanged)
    Q_PROPERTY(bool IsMuted READ IsMuted WRITE SetIsMuted NOTIFY IsMutedChanged)
    Q_PROPERTY(bool IsLooping READ IsLooping WRITE SetIsLooping NOTIFY IsLoopingChanged)
    Q_PROPERTY(bool AutoPlay READ AutoPlay WRITE SetAutoPlay NOTIFY AutoPlayChanged)
    Q_PROPERTY(bool IsShowingFrame READ IsShowingFrame NOTIFY IsShowingFrameChanged)
public:
    explicit IMediaPlayer(QObject *parent = nullptr);
    ~IMediaPlayer() override = default;

    // An empty URL clears the source and closes the element.
    Q_INVOKABLE void SetSource(const QUrl &source) { SetPlaybackSource({source}); }
    virtual void SetPlaybackSource(const PlaybackSource &source) = 0;
    virtual QUrl Source() const = 0;
    Q_INVOKABLE virtual void Play() = 0;
    Q_INVOKABLE virtual void Pause() = 0;
    Q_INVOKABLE virtual void Stop() = 0;
    // Milliseconds from the start of the current source.
    virtual qint64 Position() const = 0;
    Q_INVOKABLE virtual void SetPosition(qint64 ms) = 0;
    // Milliseconds; -1 while it is not known (nothing open, or a live stream).
    virtual qint64 NaturalDuration() const = 0;
    virtual MediaElementState CurrentState() const = 0;
    int CurrentStateValue() const { return static_cast<int>(CurrentState()); }
    virtual bool IsMuted() const = 0;
    virtual void SetIsMuted(bool muted) = 0;
    // Starts over at the end instead of ending.
    bool IsLooping() const { return _isLooping; }
    virtual void SetIsLooping(bool looping);
    // Plays as soon as a new source has opened.
    bool AutoPlay() const { return _autoPlay; }
    void SetAutoPlay(bool autoPlay);

    // The element's markers. Changing them re-arms the scheduler; a marker
    // already behind the position is not raised.
    QList<TimelineMarker> Markers() const { return _markers; }
    void ClearMarkers();
    void AddMarker(const TimelineMarker &marker);
    void SetMarkers(const QList<TimelineMarker> &markers);

    // Its video output shows a picture now (it covers the output whole). What
    // lies under the output need not be drawn meanwhile: software rendering
    // pays for hidden items at every frame of the video.
    bool IsShowingFrame() const { return _isShowingFrame; }

    // The view that showed this player is gone; holders drop their handlers.
    void RaiseUnloaded() { emit Unloaded(); }
    // Speed of playback, for aiming the marker timer (1 = normal).
    virtual double PlaybackRate() const { return 1.0; }
    MarkerScheduler *Scheduler() const { return _scheduler; }

signals:
    void SourceChanged();
    void CurrentStateChanged();
    void PositionChanged(qint64 ms);
    void NaturalDurationChanged();
    void IsMutedChanged();
    void IsLoopingChanged();
    void AutoPlayChanged();
    void IsShowingFrameChanged();
    void MediaOpened();
    void MediaEnded();
    void MediaFailed(const QString &message);
    void MarkerReached(const platform::media::TimelineMarker &marker);
    void MarkersChanged();
    void Unloaded();

protected:
    void SetIsShowingFrame(bool showing);

private:
    QList<TimelineMarker> _markers;
    MarkerScheduler *_scheduler;
    bool _isLooping = false;
    bool _autoPlay = false;
    bool _isShowingFrame = false;
};

// The real player: QMediaPlayer with an audio output. Give it the QML
// VideoOutput item that shows it through SetVideoOutput (or the VideoOutput
// property from QML).
//
// The backend's pipeline renders into one video sink of the player's own for
// the player's whole life; the frames are handed on to whichever output shows
// the player now. Swapping the backend's sink takes the old one down
// synchronously on the GUI thread, and while the pipeline prerolls that sink
// waits for the GUI thread: the two blocked each other ("Failed to start video
// surface due to main thread blocked.") and the old sink was left out of its
// NULL state when it went. Outputs now come and go without the pipeline
// noticing, and the sink goes only after the pipeline is down. The sink lives
// in a thread of its own, which answers its start at once however busy the
// GUI thread is.
class MediaPlayer : public IMediaPlayer
{
    Q_OBJECT
    Q_PROPERTY(QObject *VideoOutput READ VideoOutput WRITE SetVideoOutput NOTIFY VideoOutputChanged)
public:
    explicit MediaPlayer(QObject *parent = nullptr);
    ~MediaPlayer() override;

    void SetPlaybackSource(const PlaybackSource &source) override;
    QUrl Source() const override;
    void SetIsLooping(bool looping) override;
    void Play() override;
    void Pause() override;
    void Stop() override;
    qint64 Position() const override;
    void SetPosition(qint64 ms) override;
    qint64 NaturalDuration() const override;
    MediaElementState CurrentState() const override { return _state; }
    bool IsMuted() const override;
    void SetIsMuted(bool muted) override;

    QObject *VideoOutput() const { return _videoOutput; }
    Q_INVOKABLE void SetVideoOutput(QObject *videoOutput);
    QMediaPlayer *Backend() const { return _player; }
    // The output's video sink that gets this player's frames now (null when none does).
    QVideoSink *FedSink() const;
    double PlaybackRate() const override;

signals:
    void VideoOutputChanged();

private slots:
    // Lets go of the output now, while it is whole (see SetVideoOutput).
    void DetachVideoOutput();

private:
    void UpdateState();
    // Source changes and stops wait while the pipeline prerolls (see SetPlaybackSource).
    bool Prerolling() const;
    void ApplySource(const PlaybackSource &source);
    void ApplyPending();
    void OnRawPosition(qint64 raw);
    // The end of the playing part in file time; -1 when it is the file's end.
    qint64 TrimEnd() const;
    void AimEndTimer();
    // Hands a frame to the output that shows this player now (GUI thread).
    void Show(const QVideoFrame &frame);

    QMediaPlayer *_player = nullptr;
    QVideoSink *_sink = nullptr; // the backend's, for as long as the backend lives
    struct FrameTarget;
    std::shared_ptr<FrameTarget> _target; // shared with the backend's streaming threads
    PlaybackSource _source;
    QTimer _endTimer;
    bool _endedAtTrim = false;
    QAudioOutput *_audio = nullptr;
    QPointer<QObject> _videoOutput;
    QPointer<QObject> _outputTeardown; // the output's QML attached Component, while it has one
    std::optional<PlaybackSource> _pending; // the newest source asked for during a preroll
    enum class Wish { None, Play, Pause, Stop };
    Wish _pendingWish = Wish::None;         // what was asked of it meanwhile
    QTimer _prerollWait;                    // a preroll that never ends is not waited for
    bool _stopAfterPreroll = false;
    MediaElementState _state = MediaElementState::Closed;
};

} // namespace platform::media

Q_DECLARE_METATYPE(platform::media::TimelineMarker)
