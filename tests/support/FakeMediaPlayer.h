/*
 * Keeps a player's source, position, duration and state as plain values and sends the matching
 * signals when they are set, so nothing moves until someone calls it. Code under test uses the
 * overrides, while the test steers with the controls below them. Both meet in SetState, which
 * signals only a real change. The counters and LastPlaybackSource record what was asked, even
 * where the state stays the same.
 */
#pragma once
// A media element for tests: no decoding, the test moves it through its
// states and positions and makes it fail or end.

#include "platform/media/MediaPlayer.h"

namespace zupo::test {

class FakeMediaPlayer : public platform::media::IMediaPlayer
{
    Q_OBJECT
public:
    using State = platform::media::MediaElementState;
    explicit FakeMediaPlayer(QObject *parent = nullptr) : IMediaPlayer(parent) {}

    // Source and position are in place before SourceChanged goes out, and the state changes after
    // it. The position returns to 0 without a PositionChanged, and the duration stays as last set.
    void SetPlaybackSource(const platform::media::PlaybackSource &source) override
    {
        ++SourceSets;
        LastPlaybackSource = source;
        _source = source.Url;
        _position = 0;
        emit SourceChanged();
        SetState(_source.isEmpty() ? State::Closed : State::Opening);
    }
    QUrl Source() const override { return _source; }
    // Counted even without a source, when the state is left alone.
    void Play() override { ++PlayCalls; if (!_source.isEmpty()) SetState(State::Playing); }
    void Pause() override { ++PauseCalls; if (!_source.isEmpty()) SetState(State::Paused); }
    void Stop() override { SetState(State::Stopped); }
    qint64 Position() const override { return _position; }
    void SetPosition(qint64 ms) override
    {
        _position = ms;
        emit PositionChanged(ms);
    }
    qint64 NaturalDuration() const override { return _duration; }
    State CurrentState() const override { return _state; }
    bool IsMuted() const override { return _muted; }
    void SetIsMuted(bool muted) override
    {
        if (_muted == muted) return;
        _muted = muted;
        emit IsMutedChanged();
    }
    // The fake never plays by itself, so the scheduler's timer stays idle.
    double PlaybackRate() const override { return 0.0; }

    // Test controls.
    void SetState(State state)
    {
        if (_state == state) return;
        _state = state;
        emit CurrentStateChanged();
    }
    void SetNaturalDuration(qint64 ms)
    {
        _duration = ms;
        emit NaturalDurationChanged();
    }
    // Opens with the given duration and starts playing.
    void OpenAndPlay(qint64 durationMs)
    {
        // The duration goes first so that a MediaOpened handler can already read it.
        SetNaturalDuration(durationMs);
        emit MediaOpened();
        SetState(State::Playing);
    }
    void Fail(const QString &message = QStringLiteral("failed"))
    {
        // The source is kept, so a later Play moves the state to Playing again.
        SetState(State::Closed);
        emit MediaFailed(message);
    }
    void End()
    {
        // The duration becomes the final position, so a test sets one first. Handlers of
        // MediaEnded then see both that position and the Stopped state.
        SetPosition(_duration);
        SetState(State::Stopped);
        emit MediaEnded();
    }

    platform::media::PlaybackSource LastPlaybackSource;
    int SourceSets = 0;
    int PlayCalls = 0;
    int PauseCalls = 0;

private:
    QUrl _source;
    qint64 _position = 0;
    qint64 _duration = -1;
    State _state = State::Closed;
    bool _muted = false;
};

} // namespace zupo::test
