#pragma once
// What the feed reaches outside itself, in one place: the session, a few
// local settings, localized texts, client events, the media cache, the clock,
// and the calls into features that are built elsewhere (post actions,
// comments, the sign-in modal, injection cards, nested timelines). Each member
// is a function the app wires to the real component; tests replace them.
// A call whose feature is not there yet is left unanswered (the function is
// empty and the caller skips it).

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>
#include <QList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>

#include "feed/ZupoListType.h"

class QIODevice;

namespace zupo {

class ZupoViewModel;
class WebDataProvider;
template <typename T>
class ApiResult;

// One timeline page as the web client returned it.
struct TimelineFetch
{
    std::shared_ptr<ApiResult<void>> Result; // the call's result, when one was made
    bool HasError = true;
    bool HasConnectivityError = false;
    QList<QObject *> Records;                // the page's records (ZupoModel), handed to the caller
    QString AnchorStr;
    std::optional<int> NextPage;
    QString RequestUrl;                      // the address of the request, for the views
};

struct LoopCount
{
    QString PostId;
    qint64 Ts = 0;
    qint64 Count = 0;
};
struct LoopReportResult
{
    bool Ok = false;
    std::optional<int> NextAfter; // seconds; unset when the reply had none
};

struct FeedSession
{
    QString UserId;
    QString Key; // sent as "zupo-session-id"; never logged, never stored by the feed
};

class FeedServices
{
public:
    static FeedServices &Current();
    // Back to the app's wiring (tests call it between cases).
    static void Reset();

    // The stored session ("ZupoSession"), none while signed out.
    std::function<std::optional<FeedSession>()> Session;
    // Local settings ("IsMuted", "AutoPlayZupos", "IsNewUser", ...).
    std::function<bool(const QString &key, bool defaultValue)> GetBool;
    std::function<void(const QString &key, bool value)> SetBool;
    // The id of the signed-out timeline list of the device's region.
    std::function<QString()> GeographicCode;
    // Localized text of a string-table key.
    std::function<QString(const QString &key)> Text;
    // Whether an address points at one of Zupo's own hosts (the only ones
    // that may receive the session key).
    std::function<bool(const QUrl &url)> IsZupoHost;
    // The shared web client.
    std::function<WebDataProvider *()> Api;
    // One page of a timeline: the web operation of query.Source.
    std::function<QCoro::Task<TimelineFetch>(TimelineQuery query)> FetchTimeline;
    // The loop report ("/loops").
    std::function<QCoro::Task<LoopReportResult>(QList<LoopCount> loops)> UpdateLoops;
    // The data-consistency cache: whether a user has pending changes, and the
    // replay of pending post and author changes onto restored posts.
    std::function<bool(const QString &userId)> HasUserToProcess;
    std::function<void(const QList<ZupoViewModel *> &posts)> ProcessZupoList;
    // A copy of a record, for saved state that outlives the list's items.
    std::function<QObject *(const QObject *record)> CopyRecord;
    // One client event (name and fields) for the event queue.
    std::function<void(const QString &name, const QVariantMap &fields)> LogEvent;
    // The local video cache: the cached file of a post, or none.
    std::function<QCoro::Task<std::optional<QUrl>>(QString postId)> GetZupoCacheFilepath;
    // Downloads a video address (the session goes along only to Zupo's hosts),
    // streaming it and stopping at the cache's size cap.
    struct Download
    {
        bool Ok = false;
        int StatusCode = 0;
        QByteArray Content;
    };
    std::function<QCoro::Task<Download>(QString url)> DownloadVideo;
    // Stores a downloaded clip; returns the cached file's address (empty on failure).
    std::function<QCoro::Task<QUrl>(QString postId, QByteArray content)> SetZupoCacheFile;
    std::function<QDateTime()> UtcNow;
    // Display texts of a count and of a post's age.
    std::function<QString(qint64 count)> ToZupoCount;
    std::function<QString(const QDateTime &time)> ToZupoTime;
    // A caption cut into plain runs and links by its entities (links carry
    // their target); the view escapes every run.
    struct CaptionSegment
    {
        QString Text;
        QString Link; // empty for plain text
    };
    std::function<QList<CaptionSegment>(const QString &body, const QVariant &entities)> CaptionSegments;
    // Opens a link of a caption (a "zupo://" target or a web address).
    std::function<void(const QUrl &url)> OpenLink;

    // ---- features built elsewhere (empty until they land)
    // Like (desired state) from the feed; true when the post is now liked.
    std::function<QCoro::Task<bool>(ZupoViewModel *post, bool like)> LikeZupo;
    // Opens the comments of a post (the comments pane).
    std::function<void(ZupoViewModel *post, bool open)> HandleCommentsTapped;
    // Opens the sign-in modal over the feed.
    std::function<void()> ShowSignIn;
    // Opens the sign-up modal.
    std::function<void()> ShowSignupDialog;
    // Whether a popup page (a modal) is open.
    std::function<bool()> IsPopupOpen;

    // Convenience.
    bool HasSession() const { return Session && Session().has_value(); }
    QString SessionUserId() const;
    QString Tr(const QString &key) const;
    QDateTime Now() const { return UtcNow ? UtcNow() : QDateTime::currentDateTimeUtc(); }
};

} // namespace zupo
