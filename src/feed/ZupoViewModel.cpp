/*
 * Derives from one post record the texts, button states, pictures and video sources that a feed
 * item shows, and fetches the post's video into the local cache. Count, caption and loop texts are
 * computed when read, so code that changes what lies beneath them has to send the matching
 * notification. Button states, the music answer, bitmaps and media sources are instead made at
 * first use and then kept. Video addresses pass through AuthUrl, but _zupoUri, once filled by
 * DownloadZupo, IsCached or FallbackToRemoteUri, takes precedence in VideoUri, and PointPlayersAt
 * hands an address to both players. The two coroutines watch the view model through a QPointer,
 * since it can be destroyed while they wait.
 */
#include "feed/ZupoViewModel.h"

#include <QFile>
#include <QLoggingCategory>

#include "core/BitmapImageSource.h"
#include "core/DeepLinkConstants.h"
#include "core/Extensions.h"
#include "feed/FeedServices.h"
#include "feed/ZupoMediaSource.h"
#include "models/Entity.h"
#include "models/EntityHelper.h"
#include "models/WebSettings.h"

namespace zupo {

Q_LOGGING_CATEGORY(lcPost, "zupo.feed.post")

namespace {
// Null, empty and whitespace-only strings count alike as blank.
bool Blank(const QString &s) { return s.trimmed().isEmpty(); }
// The post's recorded repost id means "re-posted by me" unless empty or "0".
bool IsOwnRepostId(const QString &id) { return !id.isEmpty() && id != QLatin1String("0"); }
// A statistic the record lacks counts as 0, so the count texts need no null test of their own.
qint64 CountOf(const ZupoStatModel *stat) { return stat ? stat->Count() : 0; }
qint64 LoopsOf(const ZupoModel *post) { return post && post->Loops() ? post->Loops()->Count() : 0; }
// The first audio track's song, when the post has one.
const Track *FirstTrack(const ZupoModel *post)
{
    // The list may be empty or start with a null entry, and the entry's own Track may be null too,
    // so callers have to test the result or rely on HasMusic.
    if (!post || post->AudioTracks().isEmpty() || !post->AudioTracks().first()) return nullptr;
    return post->AudioTracks().first()->Track();
}
} // namespace

ZupoViewModel::ZupoViewModel(QObject *model, const QString &secondaryBrush, QObject *parent)
    : NotifyObject(parent), _model(qobject_cast<ZupoModel *>(model)), _secondaryBrush(secondaryBrush)
{
    // Ownership is taken through the raw argument rather than the cast result, so an object that
    // is not a ZupoModel is still released with the view model although _model stays null.
    if (model) model->setParent(this);
    const QString me = FeedServices::Current().SessionUserId();
    // The user's own posts start as followed. The null test matters when there is no session user:
    // a null id compares equal to an empty one, so a post without a user id would otherwise pass
    // as the user's own.
    _isFollowing = _model && (_model->Following() || (!me.isNull() && _model->UserId() == me));
}


ZupoViewModel::~ZupoViewModel() = default;

QString ZupoViewModel::PostId() const { return _model ? _model->PostId() : QString(); }
QString ZupoViewModel::UserId() const { return _model ? _model->UserId() : QString(); }
const ZupoUserModel *ZupoViewModel::RepostedBy() const
{
    // The pointer belongs to the record's repost. Null means either that the post is not a re-post
    // or that the re-post names no user, and IsRezupod treats both the same.
    return _model && _model->Repost() ? _model->Repost()->User() : nullptr;
}
QString ZupoViewModel::UserName() const { return _model ? _model->UserName() : QString(); }
QString ZupoViewModel::AvatarUrl() const { return _model ? _model->AvatarUrl() : QString(); }

// Notifies even when the value is unchanged. One signal serves the three bound properties, while
// PropertyChanged names them one by one, so another value derived from _isFollowing needs its own
// line here.
void ZupoViewModel::SetIsFollowing(bool v)
{
    _isFollowing = v;
    emit IsFollowingChanged();
    emit PropertyChanged(QStringLiteral("IsFollowing"));
    emit PropertyChanged(QStringLiteral("IsFollowingOpacity"));
    emit PropertyChanged(QStringLiteral("IsNotFollowing"));
}

void ZupoViewModel::SetSecondaryBrush(const QString &v)
{
    _secondaryBrush = v;
    emit SecondaryBrushChanged();
    emit PropertyChanged(QStringLiteral("SecondaryBrush"));
}

void ZupoViewModel::SetIsNextButtonEnabled(bool v)
{
    _isNextButtonEnabled = v;
    emit IsNextButtonEnabledChanged();
    emit PropertyChanged(QStringLiteral("IsNextButtonEnabled"));
}

void ZupoViewModel::SetIsPreviousButtonEnabled(bool v)
{
    _isPreviousButtonEnabled = v;
    emit IsPreviousButtonEnabledChanged();
    emit PropertyChanged(QStringLiteral("IsPreviousButtonEnabled"));
}

void ZupoViewModel::SetLoopZupo(bool v)
{
    _loopZupo = v;
    emit LoopZupoChanged();
    emit PropertyChanged(QStringLiteral("LoopZupo"));
}

void ZupoViewModel::SetIsPlaying(bool v)
{
    _isPlaying = v;
    emit IsPlayingChanged();
    emit PropertyChanged(QStringLiteral("IsPlaying"));
    // Comes after the IsPlaying notifications, so a directly connected listener to those still
    // sees the old LoopZupo value.
    if (!v) SetLoopZupo(false);
}

// The first read takes the state from the record and keeps it. A later change of the record's
// Liked value does not show through; it takes SetLikeButtonState to move the button.
ZupoToggleButtonState ZupoViewModel::LikeButtonState()
{
    if (!_likeButtonState) _likeButtonState = _model && _model->Liked() ? ZupoToggleButtonStates::On : ZupoToggleButtonStates::Off;
    return *_likeButtonState;
}

void ZupoViewModel::SetLikeButtonState(ZupoToggleButtonState v)
{
    _likeButtonState = v;
    emit LikeButtonStateChanged();
    emit PropertyChanged(QStringLiteral("LikeButtonState"));
}

// Seeded once like the like button, here from the recorded repost id: an empty id or "0" gives
// Off, an id such as "57" gives On.
ZupoToggleButtonState ZupoViewModel::RezupoButtonState()
{
    if (!_rezupoButtonState)
        _rezupoButtonState = IsRezupodByMe() ? ZupoToggleButtonStates::On : ZupoToggleButtonStates::Off;
    return *_rezupoButtonState;
}

void ZupoViewModel::SetRezupoButtonState(ZupoToggleButtonState v)
{
    _rezupoButtonState = v;
    emit RezupoButtonStateChanged();
    emit PropertyChanged(QStringLiteral("RezupoButtonState"));
}

bool ZupoViewModel::IsMyPost() const
{
    const QString me = FeedServices::Current().SessionUserId();
    return !me.isNull() && _model && UserId() == me;
}

// Re-posting is ruled out for the user's own posts and for private ones. Without a record neither
// test applies and the result is true.
bool ZupoViewModel::RezupoEnabled() const
{
    if (IsMyPost()) return false;
    return !(_model && _model->Private());
}

bool ZupoViewModel::IsRezupodByMe() const { return _model && IsOwnRepostId(_model->MyRepostId()); }

bool ZupoViewModel::IsRezupod() const
{
    return RepostedBy() != nullptr;
}

QString ZupoViewModel::RezupodByText() const
{
    if (!IsRezupod()) return QString("");
    const ZupoUserModel *by = RepostedBy();
    const QString name = by ? by->Username() : QString();
    // The translated label carries the placeholder "{0}" where the re-poster's name goes; a
    // translation without it would show no name.
    return FeedServices::Tr(QStringLiteral("FeedRepostLabel")).replace(QLatin1String("{0}"), name);
}

QString ZupoViewModel::LikeStatText() const
{
    return StringFormatExtensions::ToZupoCount(CountOf(_model ? _model->Likes() : nullptr));
}

QString ZupoViewModel::CommentStatText() const
{
    return StringFormatExtensions::ToZupoCount(CountOf(_model ? _model->Comments() : nullptr));
}

QString ZupoViewModel::RezupoStatText() const
{
    return StringFormatExtensions::ToZupoCount(CountOf(_model ? _model->Reposts() : nullptr));
}

QString ZupoViewModel::LoopText()
{
    // Zero stands for "not seeded yet": the getter then copies the record's count into
    // DisplayLoops, and a value that is already set wins over the record. A count of 1234567 reads
    // "1,234,567" whatever the user's locale.
    if (DisplayLoops == 0) DisplayLoops = LoopsOf(_model);
    return QLocale(QLocale::English).toString(DisplayLoops); // grouped thousands, no decimals
}

QString ZupoViewModel::LoopLabelText() const
{
    const qint64 count = LoopsOf(_model);
    // Exactly 1 takes the singular key; 0, 2 and higher take the plural.
    const QString key = count == 1 ? QStringLiteral("FeedCellTextLoop") : QStringLiteral("FeedCellTextLoops");
    return QStringLiteral(" ") + FeedServices::Tr(key);
}

QString ZupoViewModel::CreatedText() const
{
    const QDateTime created = _model ? _model->Created().ToQDateTime() : QDateTime();
    const QString time = created.isValid() ? Extensions::ToZupoTime(created, FeedServices::Current().Now()) : QString();
    const QString venue = _model ? _model->VenueName() : QString();
    // The two-argument form of arg fills both places in one pass, so a venue name that itself
    // contains "%1" stays as it is.
    return venue.isEmpty() ? time : QStringLiteral("%1 at %2").arg(time, venue);
}

bool ZupoViewModel::LocationVisibile() const { return !_model || _model->VenueName().isEmpty(); }

bool ZupoViewModel::IsEditable() const
{
    const QDateTime created = _model ? _model->Created().ToQDateTime() : QDateTime();
    if (!created.isValid()) return false;
    // Age in milliseconds against a limit of 20 * 60 * 1000 = 1,200,000. A post exactly 20 minutes
    // old still passes, one a millisecond older does not, and a creation time ahead of the clock
    // gives a negative age, which passes.
    const qint64 ms = created.msecsTo(FeedServices::Current().Now());
    return ms <= 20LL * 60 * 1000;
}

// The answer is cached, and the music getters dereference FirstTrack on the strength of it, so the
// record's audio tracks must not be removed once this has returned true.
bool ZupoViewModel::HasMusic()
{
    if (!_hasMusic) {
        _hasMusic = FirstTrack(_model) != nullptr;
    }
    return *_hasMusic;
}

QString ZupoViewModel::MusicTrack()
{
    if (!HasMusic()) return QString("");
    return FirstTrack(_model)->TrackName();
}

QString ZupoViewModel::MusicArtist()
{
    if (!HasMusic()) return QString("");
    const Track *track = FirstTrack(_model);
    const QString artist = track->ArtistName();
    // The album artist stands in for a blank track artist and may be blank itself, a case
    // MusicDisplayString handles.
    return Blank(artist) ? track->AlbumArtist() : artist;
}

QString ZupoViewModel::MusicInfo()
{
    if (!HasMusic()) return QString("");
    return MusicTrack() + QStringLiteral(" - ") + MusicArtist();
}

// Drops the separator when a part is blank: "Song" and "Band" give "Song - Band", while "Song"
// with a blank artist gives just "Song". MusicInfo joins the two regardless and would give "Song -
// ".
QString ZupoViewModel::MusicDisplayString()
{
    const QString track = MusicTrack();
    const QString artist = MusicArtist();
    if (!Blank(track) && !Blank(artist)) return QStringLiteral("%1 - %2").arg(track, artist);
    if (!Blank(artist)) return artist;
    if (!Blank(track)) return track;
    return QString("");
}

// The session key rides along only on private posts, only to Zupo's own hosts.
QString ZupoViewModel::AuthUrl(const QString &url) const
{
    // Null stays null, because callers such as VideoUri and VideoUrlAuthUri test for it to tell a
    // missing address from a present one.
    if (url.isNull()) return url;
    const FeedServices &services = FeedServices::Current();
    if (!_model || !_model->Private() || !services.Session) return url;
    const auto session = services.Session();
    if (!session || session->Key.isEmpty()) return url;
    // The host test has to stay ahead of the append below: an address on another host goes out
    // unchanged, even for a private post, so the key does not reach it.
    if (!WebSettings::IsZupoHost(QUrl(url))) return url;
    // An address that already has a query is extended with "&", one without starts its query with
    // "?". The key is percent-encoded so that its own characters cannot split the query: "a&b"
    // becomes "a%26b".
    const QChar separator = url.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
    return url + separator + QStringLiteral("zupo-session-id=")
           + QString::fromLatin1(QUrl::toPercentEncoding(session->Key));
}

QUrl ZupoViewModel::ThumbnailUri() const
{
    const QString t = AuthUrl(_model ? _model->ThumbnailUrl() : QString());
    return Blank(t) ? QUrl() : QUrl(t);
}

QString ZupoViewModel::VideoUrlAuth() const { return AuthUrl(_model ? _model->VideoUrl() : QString()); }

std::optional<QString> ZupoViewModel::VideoLowUrlAuth() const
{
    const QString low = _model ? _model->VideoLowUrl() : QString();
    // No value means the record has no low-quality video, which lets ThumbnailMediaSource fall
    // back to the full address.
    if (low.isNull()) return std::nullopt;
    return AuthUrl(low);
}

QUrl ZupoViewModel::VideoUri() const
{
    // _zupoUri may hold a cached file or a remote address kept from an earlier attempt; in both
    // cases it is used before the record's address.
    if (!_zupoUri.isEmpty()) return _zupoUri;
    const QString v = VideoUrlAuth();
    return v.isNull() ? QUrl() : QUrl(v);
}

ZupoMediaSource *ZupoViewModel::MediaSource()
{
    // Created once as a child of the view model and then handed out unchanged. A later change of
    // address has to go through PointPlayersAt, since updating _zupoUri alone does not reach an
    // existing source.
    if (!_mediaSource) {
        const QString v = VideoUrlAuth();
        const QUrl remote = v.isNull() ? QUrl() : QUrl(v);
        _mediaSource = new ZupoMediaSource(_zupoUri.isEmpty() ? remote : _zupoUri, false, remote, this);
    }
    return _mediaSource;
}

QObject *ZupoViewModel::MediaSourceObject() { return MediaSource(); }

ZupoMediaSource *ZupoViewModel::ThumbnailMediaSource()
{
    if (!_thumbnailMediaSource) {
        const QString v = VideoUrlAuth();
        const QUrl remote = v.isNull() ? QUrl() : QUrl(v);
        const auto low = VideoLowUrlAuth();
        // Starts on the low-quality address when there is one and does not look at _zupoUri. It
        // moves to the cached file when PointPlayersAt runs.
        _thumbnailMediaSource = new ZupoMediaSource(low ? QUrl(*low) : remote, false, remote, this);
    }
    return _thumbnailMediaSource;
}

// Caption text as rich text built from escaped runs; links keep their targets
// for the view, which opens only what OpenLink allows.
QString ZupoViewModel::RichBody(int fontSize, bool trim) const
{
    const QList<Entity *> entities = _model ? _model->Entities() : QList<Entity *>();
    const RichText rich = EntityHelper::RichTextBlock(_model ? _model->Description() : QString(), entities,
                                                      EntityHelper::RichTextOptions{});
    Q_UNUSED(trim) // the narrow view elides the laid-out text itself
    return LinkedHtml(rich, _secondaryBrush, fontSize);
}

QString ZupoViewModel::LinkedHtml(const RichText &rich, const QString &linkColor, int fontSize)
{
    const QString color = linkColor.isEmpty() ? QStringLiteral("#00bf8f") : linkColor;
    QString html = QStringLiteral("<span style=\"font-size:%1px;font-weight:300\">").arg(fontSize);
    for (const RichTextSegment &seg : rich.Segments) {
        // Escaping comes before the text is put into markup, so a caption containing "<b>" shows
        // those characters instead of turning bold.
        const QString text = seg.Text.toHtmlEscaped();
        // User and tag links become deep links; the view opens them through OpenLink.
        QString link;
        if (seg.IsLink() && !seg.Target.isEmpty()) {
            // The target is percent-encoded before it joins the deep link, so a tag such as "a/b"
            // becomes "a%2Fb" and stays one piece of the address.
            const QString target = QString::fromLatin1(QUrl::toPercentEncoding(seg.Target));
            if (seg.Action == RichTextSegment::LinkAction::NavigateUser)
                link = QString::fromLatin1(DeepLinkConstants::UserId) + target;
            else if (seg.Action == RichTextSegment::LinkAction::NavigateTag)
                link = QString::fromLatin1(DeepLinkConstants::Tag) + target;
        }
        // Reached by plain runs and also by links without a target or with an action other than
        // user or tag; those show as text without an anchor.
        if (link.isEmpty()) {
            // A run with a look of its own (a comment's time) keeps it.
            QString style;
            if (seg.Foreground.isValid()) style += QStringLiteral("color:%1;").arg(seg.Foreground.name());
            if (seg.FontSize > 0) style += QStringLiteral("font-size:%1px;").arg(seg.FontSize);
            if (style.isEmpty()) html += text;
            else html += QStringLiteral("<span style=\"%1\">%2</span>").arg(style, text);
        } else if (seg.IsLeadingUser) {
            // The author in front of a comment: white and semi-bold, a space before the text.
            html += QStringLiteral("<a href=\"%1\" style=\"color:#ffffff;font-weight:600;text-decoration:none\">%2</a> ")
                        .arg(link.toHtmlEscaped(), text);
        } else {
            // One arg call fills the three places together. Chained calls would scan the inserted
            // text again and replace a "%2" typed in a caption.
            html += QStringLiteral("<a href=\"%1\" style=\"color:%2;text-decoration:none\">%3</a>")
                        .arg(link.toHtmlEscaped(), color.toHtmlEscaped(), text);
        }
    }
    html += QStringLiteral("</span>");
    return html;
}

// These three lists hold the HTML followed by the trim flag, at 19, 16 and 12 pixels; the narrow
// one alone sets the flag.
QVariantList ZupoViewModel::RichBodyWide() const { return {RichBody(19, false), false}; }
QVariantList ZupoViewModel::RichBodyNarrow() const { return {RichBody(16, true), true}; }
QVariantList ZupoViewModel::RichBodyGrid() const { return {RichBody(12, false), false}; }

BitmapImageSource *ZupoViewModel::AvatarBitmapSource()
{
    if (!_avatarBitmapSource) {
        const QString avatar = AvatarUrl();
        _avatarBitmapSource = new BitmapImageSource(Blank(avatar) ? QUrl() : QUrl(avatar),
                                                    QUrl(WebSettings::Current()->DefaultAvatarUrl()), this);
    }
    return _avatarBitmapSource;
}
QObject *ZupoViewModel::AvatarBitmapSourceObject() { return AvatarBitmapSource(); }

BitmapImageSource *ZupoViewModel::ThumbnailBitmap()
{
    // A separate flag records that the attempt was made, because null is a valid result here:
    // testing the pointer would work out the address again on every read for a post without a
    // thumbnail.
    if (!_thumbnailBitmapMade) {
        _thumbnailBitmapMade = true;
        const QUrl thumbnail = ThumbnailUri();
        if (!thumbnail.isEmpty()) _thumbnailBitmap = new BitmapImageSource(thumbnail, QUrl(), this);
    }
    return _thumbnailBitmap;
}
QObject *ZupoViewModel::ThumbnailBitmapObject() { return ThumbnailBitmap(); }

QVariantList ZupoViewModel::MosaicThumbnails()
{
    if (!_model) return {};
    if (!_mosaicThumbnails) {
        QVariantList strip;
        // Collects up to five pictures, passing over null posts and those whose thumbnail address
        // is missing, invalid or relative. The loop after it pads with nulls, so seven records
        // with three usable thumbnails give three pictures and two nulls. The strip is then kept,
        // and later changes to the records do not alter it.
        for (const ZupoModel *post : _model->Records()) {
            if (strip.size() == 5) break;
            if (!post || post->ThumbnailUrl().isEmpty()) continue;
            const QString thumbnail = post->ThumbnailUrl();
            const QUrl url(thumbnail);
            if (url.isValid() && !url.isRelative())
                strip.append(QVariant::fromValue<QObject *>(new BitmapImageSource(url, QUrl(), this)));
        }
        while (strip.size() < 5) strip.append(QVariant::fromValue<QObject *>(nullptr));
        _mosaicThumbnails = strip;
    }
    return *_mosaicThumbnails;
}

QUrl ZupoViewModel::VideoUrlAuthUri() const
{
    // Unlike VideoUri this ignores _zupoUri, so it stays the remote address even when a cached
    // file exists.
    const QString v = VideoUrlAuth();
    return v.isNull() ? QUrl() : QUrl(v);
}

QUrl ZupoViewModel::VideoLowUrlAuthUri() const
{
    const auto v = VideoLowUrlAuth();
    return v ? QUrl(*v) : QUrl();
}

QVariantList ZupoViewModel::PeopleAlsoWatchedText() const
{
    return {FeedServices::Tr(QStringLiteral("PeopleAlsoWatched")), 12, QStringLiteral("#8a8a8a"), QStringLiteral("\u203a")};
}

// To be called after the record's like, comment or repost count changes; the setters here do not
// announce the count texts.
void ZupoViewModel::NotifyCountChange()
{
    emit CountsChanged();
    emit PropertyChanged(QStringLiteral("LikeStatText"));
    emit PropertyChanged(QStringLiteral("CommentStatText"));
    emit PropertyChanged(QStringLiteral("RezupoStatText"));
}

void ZupoViewModel::NotifyLoopChange()
{
    emit LoopTextChanged();
    emit PropertyChanged(QStringLiteral("LoopText"));
}

void ZupoViewModel::UpdateDescription(const QString &description, const QVariant &entities)
{
    if (_model) {
        _model->SetDescription(description);
        // An invalid variant means "leave the entities alone". A valid one replaces them, and one
        // that cannot convert to the entity list yields an empty list, which removes the links.
        if (entities.isValid()) _model->SetEntities(entities.value<QList<Entity *>>());
    }
    emit RichBodyChanged();
    emit PropertyChanged(QStringLiteral("RichBodyGrid"));
    emit PropertyChanged(QStringLiteral("RichBodyNarrow"));
    emit PropertyChanged(QStringLiteral("RichBodyWide"));
}

bool ZupoViewModel::Equals(const ZupoViewModel *other) const
{
    // Without a record a view model equals nothing, not even itself, so two empty posts are not
    // taken for the same one.
    if (!other || !_model || !other->_model) return false;
    return PostId() == other->PostId();
}

// Creates whichever source does not exist yet, so both players end on the same address.
void ZupoViewModel::PointPlayersAt(const QUrl &uri)
{
    MediaSource()->UrlSource = uri;
    ThumbnailMediaSource()->UrlSource = uri;
}

QCoro::Task<> ZupoViewModel::DownloadZupo(QString view)
{
    // Returns at once when the video is already stored, an attempt is under way, or there is no
    // record or video address. The view argument is taken by value because a reference might not
    // outlive the waits below.
    if (IsDownloaded || _isDownloading || !_model || _model->VideoUrl().isNull()) co_return;
    _isDownloading = true;
    QPointer<ZupoViewModel> self(this);
    // However the attempt ends, the next one may run.
    struct Done
    {
        QPointer<ZupoViewModel> vm;
        ~Done()
        {
            // The guard also runs when the coroutine leaves because the view model is gone, hence
            // the test before touching it.
            if (vm) vm->_isDownloading = false;
        }
    } done{self};
    FeedServices &services = FeedServices::Current();
    const QString postId = PostId();
    std::optional<QUrl> cached;
    if (services.GetZupoCacheFilepath) cached = co_await services.GetZupoCacheFilepath(postId);
    // Repeated after the other waits too: from here on members may be touched only if the view
    // model still exists.
    if (!self) co_return;
    if (cached && !cached->isEmpty()) {
        _zupoUri = *cached;
    } else if (services.DownloadVideo) {
        const FeedServices::Download result = co_await services.DownloadVideo(VideoUrlAuth());
        if (!self) co_return;
        if (result.Ok && services.SetZupoCacheFile) {
            QUrl file;
            try {
                file = co_await services.SetZupoCacheFile(postId, result.Stream.get());
            } catch (const std::exception &e) {
                // A cache that cannot be written leaves the post uncached: it
                // plays from its address, and the next attempt tries again.
                qCWarning(lcPost) << "video of a post not cached:" << e.what();
            }
            if (!self) co_return;
            // An empty address means nothing was stored, whether the write threw or returned none.
            // IsDownloaded then stays false, so a later call gets past the guard at the top.
            if (!file.isEmpty()) {
                _zupoUri = file;
                IsDownloaded = true;
            }
        }
        // Successful or not, the attempt is a client event (its address without the key).
        services.Log([&] { return new VideoDownloadedEvent(result.Outcome, view); });
        // With nothing cached, VideoUri gives the authenticated remote address, which is kept so
        // that the post plays from there.
        if (_zupoUri.isEmpty()) _zupoUri = VideoUri();
    }
    PointPlayersAt(VideoUri());
}

QCoro::Task<bool> ZupoViewModel::IsCached()
{
    // Looks at the disk as well, because the file may have been removed since. A remote address
    // left in _zupoUri by a failed download is not a local file and goes on to the cache lookup.
    if (_zupoUri.isLocalFile() && QFile::exists(_zupoUri.toLocalFile())) co_return true;
    const FeedServices &services = FeedServices::Current();
    QPointer<ZupoViewModel> self(this);
    std::optional<QUrl> cached;
    if (services.GetZupoCacheFilepath) cached = co_await services.GetZupoCacheFilepath(PostId());
    if (!self) co_return false;
    // Only a local file that is really there counts.
    if (cached && cached->isLocalFile() && QFile::exists(cached->toLocalFile())) {
        // A hit changes state as well as answering: DownloadZupo will return at once from now on,
        // and _zupoUri has to be set before the players are repointed because VideoUri reads it. A
        // miss leaves both members as they were.
        IsDownloaded = true;
        _zupoUri = *cached;
        PointPlayersAt(VideoUri());
        co_return true;
    }
    co_return false;
}

// Overwrites the cached file's address with the remote one, so VideoUri stops returning the file,
// and clears IsDownloaded so that DownloadZupo may run again. It announces VideoUri but leaves the
// two media sources as they are.
void ZupoViewModel::FallbackToRemoteUri()
{
    const QString v = VideoUrlAuth();
    _zupoUri = v.isNull() ? QUrl() : QUrl(v);
    IsDownloaded = false;
    emit VideoUriChanged();
    emit PropertyChanged(QStringLiteral("VideoUri"));
}

} // namespace zupo
