#pragma once
// A post as the feed shows it: the record plus what the views bind to (button
// states, count and caption texts, the music line, the two players' sources,
// the authenticated video addresses, the download into the local video cache)
// and the loop bookkeeping the post list keeps while the post plays.

#include <QDateTime>
#include <QPointer>
#include <QUrl>
#include <QVariantList>
#include <optional>

#include <QCoroTask>

#include "core/NotifyObject.h"
#include "feed/ListViewSnapPointsControl.h"
#include "models/ZupoModel.h"
#include "models/ZupoToggleButtonState.h"

namespace zupo {

class ZupoMediaSource;
class BitmapImageSource;
struct RichText;

class ZupoViewModel : public NotifyObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *Model READ ModelObject CONSTANT)
    Q_PROPERTY(QString PostId READ PostId CONSTANT)
    Q_PROPERTY(QString UserName READ UserName CONSTANT)
    Q_PROPERTY(QString AvatarUrl READ AvatarUrl CONSTANT)
    Q_PROPERTY(QUrl ThumbnailUri READ ThumbnailUri CONSTANT)
    Q_PROPERTY(bool IsFollowing READ IsFollowing WRITE SetIsFollowing NOTIFY IsFollowingChanged)
    Q_PROPERTY(bool IsNotFollowing READ IsNotFollowing NOTIFY IsFollowingChanged)
    Q_PROPERTY(double IsFollowingOpacity READ IsFollowingOpacity NOTIFY IsFollowingChanged)
    Q_PROPERTY(QString SecondaryBrush READ SecondaryBrush WRITE SetSecondaryBrush NOTIFY SecondaryBrushChanged)
    Q_PROPERTY(bool IsNextButtonEnabled READ IsNextButtonEnabled WRITE SetIsNextButtonEnabled NOTIFY IsNextButtonEnabledChanged)
    Q_PROPERTY(bool IsPreviousButtonEnabled READ IsPreviousButtonEnabled WRITE SetIsPreviousButtonEnabled NOTIFY IsPreviousButtonEnabledChanged)
    Q_PROPERTY(bool LoopZupo READ LoopZupo WRITE SetLoopZupo NOTIFY LoopZupoChanged)
    Q_PROPERTY(bool IsPlaying READ IsPlaying WRITE SetIsPlaying NOTIFY IsPlayingChanged)
    Q_PROPERTY(int LikeButtonState READ LikeButtonStateValue NOTIFY LikeButtonStateChanged)
    Q_PROPERTY(int RezupoButtonState READ RezupoButtonStateValue NOTIFY RezupoButtonStateChanged)
    Q_PROPERTY(bool IsMyPost READ IsMyPost CONSTANT)
    Q_PROPERTY(bool RezupoEnabled READ RezupoEnabled CONSTANT)
    Q_PROPERTY(bool IsRezupod READ IsRezupod CONSTANT)
    Q_PROPERTY(QString RezupodByText READ RezupodByText CONSTANT)
    Q_PROPERTY(QString LikeStatText READ LikeStatText NOTIFY CountsChanged)
    Q_PROPERTY(QString CommentStatText READ CommentStatText NOTIFY CountsChanged)
    Q_PROPERTY(QString RezupoStatText READ RezupoStatText NOTIFY CountsChanged)
    Q_PROPERTY(QString LoopText READ LoopText NOTIFY LoopTextChanged)
    Q_PROPERTY(QString LoopLabelText READ LoopLabelText CONSTANT)
    Q_PROPERTY(QString CreatedText READ CreatedText CONSTANT)
    Q_PROPERTY(bool LocationVisibile READ LocationVisibile CONSTANT)
    Q_PROPERTY(bool HasMusic READ HasMusic CONSTANT)
    Q_PROPERTY(QString MusicDisplayString READ MusicDisplayString CONSTANT)
    Q_PROPERTY(QVariantList RichBodyWide READ RichBodyWide NOTIFY RichBodyChanged)
    Q_PROPERTY(QVariantList RichBodyNarrow READ RichBodyNarrow NOTIFY RichBodyChanged)
    Q_PROPERTY(QVariantList RichBodyGrid READ RichBodyGrid NOTIFY RichBodyChanged)
    Q_PROPERTY(QObject *MediaSource READ MediaSourceObject CONSTANT)
    // The pictures the views show: the author's avatar (the service's
    // default avatar when it does not load), the thumbnail, and the strip of a
    // mosaic card (five entries, null where there is no picture).
    Q_PROPERTY(QObject *AvatarBitmapSource READ AvatarBitmapSourceObject CONSTANT)
    Q_PROPERTY(QObject *ThumbnailBitmap READ ThumbnailBitmapObject CONSTANT)
    Q_PROPERTY(QVariantList MosaicThumbnails READ MosaicThumbnails CONSTANT)
    Q_PROPERTY(QUrl VideoUrlAuthUri READ VideoUrlAuthUri CONSTANT)
    Q_PROPERTY(QUrl VideoLowUrlAuthUri READ VideoLowUrlAuthUri CONSTANT)
    Q_PROPERTY(QVariantList PeopleAlsoWatchedText READ PeopleAlsoWatchedText CONSTANT)
    // Visual states of the item's overlay controls, set by the list's hover
    // rule: the looping indicator ("FadeIn"/"FadeOut") and the previous, next
    // and over-the-post next buttons ("PointerOver"/"Normal").
    ZUPO_PROPERTY_INIT(QString, LoopingButtonState, QStringLiteral("FadeOut"))
    ZUPO_PROPERTY_INIT(QString, PreviousButtonState, QStringLiteral("Normal"))
    ZUPO_PROPERTY_INIT(QString, NextButtonState, QStringLiteral("Normal"))
    ZUPO_PROPERTY_INIT(QString, NextOverlayButtonState, QStringLiteral("Normal"))
    // The previous and next buttons' form: small (their least height) on a
    // small post, with the glyph this far from the button's outer edge.
    ZUPO_PROPERTY(bool, PreviousButtonSmall)
    ZUPO_PROPERTY_INIT(double, PreviousButtonContentMargin, 45.0)
    ZUPO_PROPERTY(bool, NextButtonSmall)
    ZUPO_PROPERTY_INIT(double, NextButtonContentMargin, 45.0)
    // Whether the last of those changes is to be animated.
    ZUPO_PROPERTY(bool, HoverTransitions)
public:
    // Takes the record (a ZupoModel; it becomes a child of the view model).
    // The lists hand their records over as QObject; a record of another type
    // is kept but shows as an empty post.
    ZupoViewModel(QObject *model, const QString &secondaryBrush, QObject *parent = nullptr);
    ~ZupoViewModel() override;

    ZupoModel *Model() const { return _model; }
    QObject *ModelObject() const { return _model; }
    QString PostId() const;
    QString UserId() const;
    QString UserName() const;
    QString AvatarUrl() const;
    // Who re-posted the post shown, when it is a re-post.
    const ZupoUserModel *RepostedBy() const;

    bool IsFollowing() const { return _isFollowing; }
    void SetIsFollowing(bool v);
    bool IsNotFollowing() const { return !_isFollowing; }
    double IsFollowingOpacity() const { return _isFollowing ? 0.0 : 1.0; }
    QString SecondaryBrush() const { return _secondaryBrush; }
    void SetSecondaryBrush(const QString &v);
    bool IsNextButtonEnabled() const { return _isNextButtonEnabled; }
    void SetIsNextButtonEnabled(bool v);
    bool IsPreviousButtonEnabled() const { return _isPreviousButtonEnabled; }
    void SetIsPreviousButtonEnabled(bool v);
    bool LoopZupo() const { return _loopZupo; }
    void SetLoopZupo(bool v);
    bool IsPlaying() const { return _isPlaying; }
    // Stopping a post always clears LoopZupo.
    void SetIsPlaying(bool v);
    ZupoToggleButtonState LikeButtonState();
    void SetLikeButtonState(ZupoToggleButtonState v);
    int LikeButtonStateValue() { return LikeButtonState(); }
    ZupoToggleButtonState RezupoButtonState();
    void SetRezupoButtonState(ZupoToggleButtonState v);
    int RezupoButtonStateValue() { return RezupoButtonState(); }

    // Plain state, no notification.
    bool Blocking = false;
    QString TimelineApiUrl;
    bool IsDownloaded = false;
    int PendingLoopCount = 0;
    int LoopsWatchedCount = 0;
    qint64 DisplayLoops = 0;
    QDateTime LastLoopFinishTime;  // invalid: never
    QDateTime FirstLoopStartTime;  // invalid: never
    std::optional<ListViewEvent> LastListViewEvent;

    bool IsMyPost() const;
    bool RezupoEnabled() const;
    bool IsRezupodByMe() const;
    bool IsRezupod() const;
    QString RezupodByText() const;
    QString LikeStatText() const;
    QString CommentStatText() const;
    QString RezupoStatText() const;
    QString LoopText();
    QString LoopLabelText() const;
    QString CreatedText() const;
    bool LocationVisibile() const;
    bool IsEditable() const;
    bool HasMusic();
    QString MusicTrack();
    QString MusicArtist();
    QString MusicInfo();
    QString MusicDisplayString();
    QUrl ThumbnailUri() const;
    QString VideoUrlAuth() const;
    std::optional<QString> VideoLowUrlAuth() const;
    QUrl VideoUri() const;
    ZupoMediaSource *MediaSource();
    ZupoMediaSource *ThumbnailMediaSource();
    QObject *MediaSourceObject();
    QVariantList RichBodyWide() const;
    // Rich text as HTML: runs escaped, user and tag links as deep links in the link colour.
    static QString LinkedHtml(const RichText &rich, const QString &linkColor, int fontSize);
    QVariantList RichBodyNarrow() const;
    QVariantList RichBodyGrid() const;
    BitmapImageSource *AvatarBitmapSource();
    QObject *AvatarBitmapSourceObject();
    BitmapImageSource *ThumbnailBitmap();
    QObject *ThumbnailBitmapObject();
    // Null while the record has no mosaic posts.
    QVariantList MosaicThumbnails();
    QUrl VideoUrlAuthUri() const;
    QUrl VideoLowUrlAuthUri() const;
    // "People also watched" with its arrow: [text, font size, color, arrow glyph].
    QVariantList PeopleAlsoWatchedText() const;

    void NotifyCountChange();
    void NotifyLoopChange();
    // entities: the record's entity list as its property holds it.
    void UpdateDescription(const QString &description, const QVariant &entities);
    bool Equals(const ZupoViewModel *other) const;

    QCoro::Task<> DownloadZupo(QString view);
    QCoro::Task<bool> IsCached();
    void FallbackToRemoteUri();

    // Today's time for the age and loop arithmetic; tests replace it.

signals:
    void IsFollowingChanged();
    void SecondaryBrushChanged();
    void IsNextButtonEnabledChanged();
    void IsPreviousButtonEnabledChanged();
    void LoopZupoChanged();
    void IsPlayingChanged();
    void LikeButtonStateChanged();
    void RezupoButtonStateChanged();
    void CountsChanged();
    void LoopTextChanged();
    void RichBodyChanged();
    void VideoUriChanged();

private:
    QString AuthUrl(const QString &url) const;
    QString RichBody(int fontSize, bool trim) const;
    void PointPlayersAt(const QUrl &uri);

    bool _isFollowing = false;
    ZupoModel *_model = nullptr;
    ZupoMediaSource *_mediaSource = nullptr;
    ZupoMediaSource *_thumbnailMediaSource = nullptr;
    bool _isPlaying = false;
    bool _isDownloading = false;
    QUrl _zupoUri;
    bool _loopZupo = false;
    QString _secondaryBrush;
    bool _isNextButtonEnabled = true;
    bool _isPreviousButtonEnabled = true;
    std::optional<ZupoToggleButtonState> _likeButtonState;
    std::optional<ZupoToggleButtonState> _rezupoButtonState;
    std::optional<bool> _hasMusic;
    BitmapImageSource *_avatarBitmapSource = nullptr;
    BitmapImageSource *_thumbnailBitmap = nullptr;
    bool _thumbnailBitmapMade = false;
    std::optional<QVariantList> _mosaicThumbnails;
};

} // namespace zupo
