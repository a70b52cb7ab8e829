#pragma once
// What a post's player plays. A cached (local) clip is played as a seamless
// loop: one file holding the clip many times, each copy trimmed at both ends
// and faded in and out, so the joins neither pause nor click. A remote address
// plays directly. Once the player plays, three markers per copy are placed on
// it ("loopStart", "3sec", "nearEnd"); the post list counts loops on them.
// The source also carries loading/playing/failed flags for the views and falls
// back to a second address when the first fails.

#include <QHash>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>

#include "core/NotifyObject.h"
#include "platform/media/MediaPlayer.h"

namespace zupo {

class ZupoMediaSource : public NotifyObject
{
    Q_OBJECT
    Q_PROPERTY(bool IsPlaying READ IsPlaying NOTIFY IsPlayingChanged)
    Q_PROPERTY(bool IsLoading READ IsLoading NOTIFY IsLoadingChanged)
    Q_PROPERTY(bool IsFailed READ IsFailed NOTIFY IsFailedChanged)
    Q_PROPERTY(bool IsLoadingOrFailed READ IsLoadingOrFailed NOTIFY IsLoadingOrFailedChanged)
public:
    using IMediaPlayer = platform::media::IMediaPlayer;

    // A clip built into a seamless loop: the file to play and its copies.
    struct BuiltLoop
    {
        QString Path;
        int Copies = 1;
    };
    // Builds the loop of a local clip off the GUI thread; nullopt when it cannot.
    using LoopBuilder = std::function<QCoro::Task<std::optional<BuiltLoop>>(QString localPath)>;
    // The builder every source uses; tests and the app set it.
    static LoopBuilder &DefaultLoopBuilder();

    ZupoMediaSource(const QUrl &urlSource, bool delayLoad, const QUrl &fallbackUrlSource,
                    QObject *parent = nullptr);
    ~ZupoMediaSource() override;

    bool DelayLoad = false;
    QUrl UrlSource;
    QUrl FallbackUrlSource;

    bool IsPlaying() const { return _isPlaying; }
    bool IsLoading() const { return _isLoading; }
    bool IsFailed() const { return _isFailed; }
    bool IsLoadingOrFailed() const { return _isLoading || _isFailed; }
    int LoopsPerClip() const { return _loopsPerClip; }

    // Loads the source into the player. Nothing for a null player; no source
    // clears the player's source.
    QCoro::Task<> Refresh(IMediaPlayer *element);
    // Releases the player: cancels a refresh still building and clears the source.
    void CleanUp(IMediaPlayer *element);
    // True from a Refresh with the player until its CleanUp: the player's
    // markers and end are this clip's only then.
    bool Holds(const IMediaPlayer *element) const { return element && _hooks.contains(const_cast<IMediaPlayer *>(element)); }

signals:
    void IsPlayingChanged();
    void IsLoadingChanged();
    void IsFailedChanged();
    void IsLoadingOrFailedChanged();

private:
    struct Hooks
    {
        QMetaObject::Connection unloaded, failed, state, markers, duration;
    };
    void SetIsPlaying(bool v);
    void SetIsLoading(bool v);
    void SetIsFailed(bool v);
    void Subscribe(IMediaPlayer *element);
    void Unsubscribe(IMediaPlayer *element, bool markersToo);
    void OnStateChanged(IMediaPlayer *element);
    void OnFailed(IMediaPlayer *element);
    void SetMarkersOnPlaying(IMediaPlayer *element);
    void SetZupoMarkers(IMediaPlayer *element);

    int _loopsPerClip = 1;
    bool _isPlaying = false;
    bool _isLoading = false;
    bool _isFailed = false;
    std::shared_ptr<bool> _refreshCancellation; // true once cancelled
    QHash<IMediaPlayer *, Hooks> _hooks;
};

} // namespace zupo
