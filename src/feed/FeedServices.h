#pragma once
// The seams of the feed: the session, a few local settings, the web calls,
// the media cache, the client-event queue and the clock, which InitializeFeed
// wires to the app's components and tests replace with fakes, and the calls
// into features that are built elsewhere (post actions, comments). A call
// whose feature is not there yet is left unanswered (the function is empty
// and the caller skips it). Texts, number and age formats, caption entities,
// Zupo's hosts and the popup layer are the app's own code, called directly.

#include <QByteArray>
#include <QIODevice>
#include <QDateTime>
#include <QString>
#include <QUrl>
#include <QList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>

#include "models/ZupoListType.h"
#include "web/ClientEvents.h"

class QIODevice;

namespace zupo {

class ZupoViewModel;
class WebDataProvider;
class ZupoUserModel;
class LoggedInSuccessActionParam;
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
    // Back to inert members: no session, default settings, no web, no event
    // queue (tests call it between cases; InitializeFeed wires the app).
    static void Reset();

    // The stored session ("ZupoSession"), none while signed out.
    std::function<std::optional<FeedSession>()> Session;
    // Local settings ("IsMuted", "AutoPlayZupos", "IsNewUser", ...).
    std::function<bool(const QString &key, bool defaultValue)> GetBool;
    std::function<void(const QString &key, bool value)> SetBool;
    // The id of the signed-out timeline list of the device's region.
    std::function<QString()> GeographicCode;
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
    // Queues one client event for upload (the client-event service); takes
    // ownership of the event.
    std::function<void(ClientEvent *skrivoEvent)> LogEvent;
    // The local video cache: the cached file of a post, or none.
    std::function<QCoro::Task<std::optional<QUrl>>(QString postId)> GetZupoCacheFilepath;
    // Downloads a video address (the session goes along only to Zupo's hosts);
    // a body over the cache's size cap is dropped.
    struct Download
    {
        bool Ok = false;
        int StatusCode = 0;
        // The body while it arrives (it fails past the size cap); set when Ok.
        std::shared_ptr<QIODevice> Stream;
        // What the download's client event tells of the request (the address
        // without the session key).
        DownloadOutcome Outcome;
    };
    std::function<QCoro::Task<Download>(QString url)> DownloadVideo;
    // Stores a downloaded clip as it arrives; returns the cached file's address
    // (empty when the download failed).
    std::function<QCoro::Task<QUrl>(QString postId, QIODevice *content)> SetZupoCacheFile;
    // The clock (UTC).
    std::function<QDateTime()> UtcNow;
    // Opens a link of a caption (a "zupo://" target or a web address).
    std::function<void(const QUrl &url)> OpenLink;
    // Navigates to a "zupo://" link's target; a link that does not navigate
    // leaves the page and lets the next launch keep its back stack.
    std::function<void(const QString &link)> NavigateDeepLink;

    // ---- the modals, the frame and the stored user
    // The sign-in modal with the action to resume after a successful sign-in
    // (none: nothing to resume), and the sign-up modal.
    std::function<void(std::shared_ptr<LoggedInSuccessActionParam> onSuccess)> ShowSignIn;
    std::function<void()> ShowSignupDialog;
    // Navigates the root frame to a page by its type name with a parameter
    // (type-named JSON, or empty); false when nothing was shown (a page not
    // registered yet, or no frame).
    std::function<bool(const QString &pageType, const QString &parameter)> Navigate;
    // The stored signed-in user ("User"), whose counts the post actions change
    // in memory; none while signed out or not read yet.
    std::function<std::shared_ptr<ZupoUserModel>()> StoredUser;

    // Convenience.
    bool HasSession() const { return Session && Session().has_value(); }
    QString SessionUserId() const;
    // Localized text of a string-table key.
    static QString Tr(const QString &key);
    // Whether a popup page (a modal) is open over the current view.
    static bool IsPopupOpen();
    // Whether a message or content dialog is open over the current view.
    static bool IsDialogOpen();
    // Builds an event and hands it to LogEvent; nothing is built while no
    // event queue is wired (an event reads the app's state as it is made).
    template <typename Make>
    void Log(Make make) const
    {
        if (LogEvent) LogEvent(make());
    }
    // An address as client events may carry it: without the session key.
    static QString WithoutSessionKey(const QString &url);
    QDateTime Now() const { return UtcNow ? UtcNow() : QDateTime::currentDateTimeUtc(); }
};

} // namespace zupo
