#pragma once
// The single REST client of the app. Every endpoint operation builds a full
// URL and a ParameterCollection and calls one of the five transports here
// (Get, Post, Put, Delete, GetZupoAuthStream). A transport sends one request
// with the common headers of its service, reads the reply, decodes it into an
// ApiResult<T> and returns it; it never throws, whatever fails is kept in the
// result.
//
// Transports are coroutines started and awaited on the thread that owns the
// provider (the GUI thread); Qt runs the HTTP exchange in its own thread.
//
// Endpoint operations live beside the transports in files of their own
// (WebDataProvider<Area>.cpp) and are declared in the block for them below.

#include "core/async/DispatcherEx.h"
#include "web/ApiResult.h"
#include "web/CancellationToken.h"
#include "web/ErrorCodes.h"
#include "web/ModelDecoder.h"
#include "web/ParameterCollection.h"
#include "web/WebPlatform.h"

#include <QByteArray>
#include <QDateTime>
#include <QIODevice>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThread>
#include <chrono>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace zupo {

struct ReplaceUserDataConsistency;
class KwazoErrorResponseModel;
class LiveErrorResponseModel;

// records of the endpoint operations (web/EndpointRecords.h has them all)
class AccessToken;
class AvatarResponseModel;
class ChannelMetaData;
class CommentMetaModel;
class CommentModel;
class EditCaptionModel;
class Entity;
class FbPermissions;
class FbUserModel;
class InteractionMetaModel;
class LiveUser;
class LoopCountsModel;
class LoopResponseModel;
class ReportMenuModel;
class RequestToken;
class RezupoModel;
class SkrivoLog;
class UploadResult;
class ZupoAuthToken;
class ZupoContactModel;
class ZupoMessageActivityCounts;
class ZupoTagMetaModel;
class ZupoTimelineMetaData;
class ZupoUnifiedSearchMetaModel;
class ZupoUserModel;
class ZupoUsersMetaModel;
class ZupoAuthTokenResult;

// One progress report of a running request.
struct HttpProgress
{
    qint64 BytesSent = 0;
    std::optional<qint64> TotalBytesToSend;
    qint64 BytesReceived = 0;
    std::optional<qint64> TotalBytesToReceive;
};
using HttpProgressCallback = std::function<void(const HttpProgress &)>;

// The token an OAuth 1.0a request is signed with, and that token's secret
// (the request token's secret signs the verifier exchange).
struct OAuthToken
{
    OAuthToken(QString token = {}, QString secret = {}) : Token(std::move(token)), Secret(std::move(secret)) {}
    QString Token;
    QString Secret;
};

class WebDataProvider : public QObject
{
    Q_OBJECT
public:
    explicit WebDataProvider(QObject *parent = nullptr);
    ~WebDataProvider() override;

    // The Kwazo consumer key and secret, read from the settings at construction.
    QString ApiKey;
    QString ApiSecret;
    static inline const QString ClientName = QStringLiteral("winphone");
    static inline const QString KwazoClientName = QStringLiteral("ZupoForWindowsPhone");
    static const QStringList LangValues;

    // ---- transports
    template <typename T>
    QCoro::Task<ApiResult<T>> Get(QString path, std::optional<ParameterCollection> parameters, WebPlatform platform,
                                  std::optional<CancellationToken> cancellation = std::nullopt);
    template <typename T>
    QCoro::Task<ApiResult<T>> Post(QString path, std::optional<ParameterCollection> parameters, WebPlatform platform,
                                   QString payloadJson = {}, OAuthToken oauthToken = {}, QString callbackUrl = {},
                                   std::optional<CancellationToken> cancellation = std::nullopt);
    // stream is the caller's, open for reading, and must live until the call ends.
    template <typename T>
    QCoro::Task<ApiResult<T>> Put(QString path, QIODevice *stream, QString contentType, WebPlatform platform,
                                  std::optional<ParameterCollection> parameters = std::nullopt,
                                  QString payloadJson = {}, HttpProgressCallback progressCallback = {},
                                  std::optional<CancellationToken> cancellation = std::nullopt);
    template <typename T>
    QCoro::Task<ApiResult<T>> Delete(QString path, std::optional<ParameterCollection> parameters,
                                     WebPlatform platform);
    // A session-authorised download. Model is the body as a stream (a
    // ReplyStream) once it starts to arrive; it fails past maxBytes. A
    // cancelled token aborts the download while it waits for the body.
    QCoro::Task<ApiResult<QIODevice>> GetZupoAuthStream(QString path,
                                                        std::optional<ParameterCollection> parameters = std::nullopt,
                                                        qint64 maxBytes = MaxStreamBytes,
                                                        std::optional<CancellationToken> cancellation = std::nullopt);

    // The largest expanded bodies accepted: records are small, videos are not.
    static constexpr qint64 MaxRecordBytes = 16LL * 1024 * 1024;
    static constexpr qint64 MaxStreamBytes = 64LL * 1024 * 1024;

    // The common headers of a service, in their order, onto a request.
    void SetHeaders(QNetworkRequest &request, WebPlatform platform) const;

    // The Accept-Language value: worked out once from the first preferred
    // language, and kept.
    static QString AcceptLangValue();
    // The value for one language list ("de-DE;en-US" or a single tag).
    static QString AcceptLangFor(const QString &languages);

    // An id or text as one percent-encoded URL path segment.
    static QString PathSegment(const QString &text);

    // Called on the GUI thread when a GET reply says the session is gone
    // (codes "103" and "100"). The app shell installs App.SignOut here. A
    // sign-out that is queued or running is not queued again.
    using SignOutHandler = std::function<QCoro::Task<void>()>;
    void SetSignOutHandler(SignOutHandler handler) { _signOutHandler = std::move(handler); }

    // Ends every request still running: each call waiting for one resumes at
    // once, before this returns, with a cancelled result; calls started
    // meanwhile are refused the same way. The app calls it when it goes, while
    // the pages waiting for replies are whole; the destructor calls it too, as
    // the manager would otherwise delete the replies unanswered and leave their
    // callers suspended for good.
    void CancelAll();

    // ---- endpoint operations (WebDataProviderTimelines/Posts/Uploads/Users/
    // Relations/Accounts/Social.cpp). Ids go into paths as one escaped segment.
    enum class TimelineSort { top = 0, recent = 1 };
    enum class SearchMode { typing = 0, search = 1 };
    static QString SortText(TimelineSort sort);
    static QString SearchModeText(SearchMode mode);
    static QString EntityTypeName(int entityType);

    // timelines and search
    QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoTimelineMetaData>>> GetTimeline(int count, QString anchor);
    QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoTimelineMetaData>>> GetLoggedOutTimeLine(QString geographicCode,
                                                                                             int page, int count);
    QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoTimelineMetaData>>> GetTimelineByTag(QString tag, int page,
                                                                                         int count);
    QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoTimelineMetaData>>> GetPopularNow(int page, int count);
    QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoTimelineMetaData>>> GetOnTheRise(int page, int count);
    QCoro::Task<ApiResult<BaseZupoResponseModel<ChannelMetaData>>> GetChannelList(bool all);
    QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoTimelineMetaData>>> GetChannelFeatured(QString channel, int page,
                                                                                           int count);
    QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoTimelineMetaData>>> GetChannelRecent(QString channel, int page,
                                                                                         int count);
    QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoTimelineMetaData>>> GetUserLikes(QString userId, QString anchor,
                                                                                     int count, QString filter);
    QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoTimelineMetaData>>>
    GetTimelineUser(QString userId, QString anchor, int count, QString filter, bool hideRezupos);
    QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoTimelineMetaData>>> GetPost(QString postId, int page);
    QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoTimelineMetaData>>> GetSimilarPosts(QString postId, int page,
                                                                                        int count);
    // A path with an empty, "." or ".." segment is refused without a request.
    QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoTimelineMetaData>>> GetTimelineByPath(QString path, int page,
                                                                                          int count, QString anchor);
    QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoTimelineMetaData>>>
    GetSearchTimeline(QString query, std::optional<int> page, std::optional<int> count, TimelineSort sort);
    QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoUnifiedSearchMetaModel>>>
    UnifiedSearch(QString query, CancellationToken cancellation, std::optional<int> page, std::optional<int> size,
                  SearchMode searchMode, TimelineSort sort);
    QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoUsersMetaModel>>>
    UserSearch(QString query, CancellationToken cancellation, std::optional<int> page, std::optional<int> size,
               QString searchType);
    QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoTagMetaModel>>> TagSearch(QString query,
                                                                               CancellationToken cancellation);

    // posts, comments, reports and loops
    QCoro::Task<ApiResult<BaseZupoResponseModel<>>> Like(QString postId);
    QCoro::Task<ApiResult<BaseZupoResponseModel<>>> UnLike(QString postId);
    QCoro::Task<ApiResult<BaseZupoResponseModel<RezupoModel>>> Rezupo(QString postId);
    QCoro::Task<ApiResult<BaseZupoResponseModel<>>> UnZupo(QString postId, QString repostId);
    QCoro::Task<ApiResult<BaseZupoResponseModel<>>> DeletePost(QString postId);
    QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoUsersMetaModel>>> GetPostLikes(QString postId, int page,
                                                                                   int count);
    QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoUsersMetaModel>>> GetPostRezupos(QString postId, int page,
                                                                                     int count);
    QCoro::Task<ApiResult<BaseZupoResponseModel<CommentMetaModel>>>
    GetPostComments(QString postId, int page, int count, QString anchor, QString commentIdToFocus);
    QCoro::Task<ApiResult<BaseZupoResponseModel<CommentModel>>> PostComment(QString postId, QString comment,
                                                                            QList<Entity *> entities);
    QCoro::Task<ApiResult<BaseZupoResponseModel<>>> UpdateCommentSettings(QString postId, QString commentSetting);
    // Changes the caller's record: ranges and kind names filled, entities without an id removed.
    QCoro::Task<ApiResult<BaseZupoResponseModel<EditCaptionModel>>> EditZupoCaption(EditCaptionModel *captionModel);
    QCoro::Task<ApiResult<BaseZupoResponseModel<>>> ReportZupo(QString postId, QString complaint);
    QCoro::Task<ApiResult<BaseZupoResponseModel<>>> ReportZupo(QString postId);
    QCoro::Task<ApiResult<BaseZupoResponseModel<ReportMenuModel>>> GetReportMenu();
    QCoro::Task<ApiResult<BaseZupoResponseModel<LoopResponseModel>>> UpdateLoops(QList<LoopCountsModel *> loopCounts);
    QCoro::Task<ApiResult<BaseZupoResponseModel<>>> DismissTimelineInjection(QString reference);

    // media upload and post creation
    // The token stops the upload (a deleted job).
    QCoro::Task<ApiResult<QString>> UploadVideoMp4(QIODevice *stream, HttpProgressCallback progressCallback = {},
                                                   std::optional<CancellationToken> cancellation = std::nullopt);
    QCoro::Task<ApiResult<QString>> UploadVideoThumbnail(QIODevice *stream,
                                                         HttpProgressCallback progressCallback = {},
                                                         std::optional<CancellationToken> cancellation = std::nullopt);
    QCoro::Task<ApiResult<QString>> UploadAvatar(QIODevice *stream);
    QCoro::Task<ApiResult<BaseZupoResponseModel<AvatarResponseModel>>> UploadAvatar(QString xUploadKey);
    QCoro::Task<ApiResult<BaseZupoResponseModel<UploadResult>>>
    UploadZupo(QString videoUrl, QString thumbnailUrl, QString description, QString channelId, bool postToKwazo,
               bool postToFacebook, std::optional<QList<Entity *>> entities,
               std::optional<CancellationToken> cancellation = std::nullopt);

    // users, profiles and preferences; the client-event batch
    QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoUserModel>>> GetUser(QString userId);
    QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoUserModel>>> GetUserMe();
    QCoro::Task<ApiResult<BaseZupoResponseModel<>>> PutUser(QString userId, QString username, QString description,
                                                            QString location, QString email, QString phoneNumber,
                                                            QString avatarUrl, std::optional<bool> isPrivate,
                                                            QString bgColor);
    QCoro::Task<ApiResult<BaseZupoResponseModel<>>> PutUserPreferences(QString userId, std::optional<bool> hiddenKwazo,
                                                                       std::optional<bool> hiddenPhoneNumber,
                                                                       std::optional<bool> hiddenEmail);
    QCoro::Task<ApiResult<BaseZupoResponseModel<>>> SetExplicitContent(QString userID);
    QCoro::Task<ApiResult<BaseZupoResponseModel<>>> PostExplicit(QString userId);
    QCoro::Task<ApiResult<BaseZupoResponseModel<>>> ClearExplicitContent(QString userID);
    QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoMessageActivityCounts>>> GetActivityCounts(QString userId);
    // log must live until the call ends.
    QCoro::Task<ApiResult<QString>> SkrivoList(const SkrivoLog *log);

    // follow, block, suggestions and notifications
    QCoro::Task<ApiResult<BaseZupoResponseModel<>>> FollowUser(QString userId, bool privateUser);
    QCoro::Task<ApiResult<BaseZupoResponseModel<>>> UnfollowUser(QString userId, bool privateUser);
    QCoro::Task<ApiResult<QString>> BulkFollowUsers(QStringList userIdsToFollow);
    QCoro::Task<ApiResult<BaseZupoResponseModel<>>> BlockUser(QString userId, QString blockId);
    QCoro::Task<ApiResult<BaseZupoResponseModel<>>> UnblockUser(QString userId, QString blockId);
    QCoro::Task<ApiResult<BaseZupoResponseModel<>>> AcceptFollowerRequest(QString userId, QString followerId);
    QCoro::Task<ApiResult<BaseZupoResponseModel<>>> DeclineFollowerRequest(QString userId, QString followerId);
    QCoro::Task<ApiResult<BaseZupoResponseModel<>>> ReportUser(QString reportedUserId, QString complaint);
    QCoro::Task<ApiResult<BaseZupoResponseModel<>>> DeleteCommentsByUser(QString userId);
    QCoro::Task<ApiResult<BaseZupoResponseModel<>>> HideRezuposByUser(QString userId);
    QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoUsersMetaModel>>> GetFollowers(QString userId, int page,
                                                                                   int count);
    QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoUsersMetaModel>>> GetFollowing(QString userId, int page,
                                                                                   int count);
    QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoUsersMetaModel>>> GetSuggestedToFollow(QString userId);
    QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoUsersMetaModel>>> GetSimilarSuggestions(QString userId);
    QCoro::Task<ApiResult<BaseZupoResponseModel<QList<ZupoUserModel *>>>> GetKwazoFriends(QString userId);
    // Refused unsent unless the user switched the address book on ("IsAddressBookEnabled").
    QCoro::Task<ApiResult<BaseZupoResponseModel<QList<ZupoUserModel *>>>>
    GetUserContacts(QString userId, QList<ZupoContactModel *> contacts);
    QCoro::Task<ApiResult<BaseZupoResponseModel<InteractionMetaModel>>> GetNotifications(int page, int count,
                                                                                         QString anchor,
                                                                                         bool dontClear);
    QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoUsersMetaModel>>> GetNotificationUsers(QString activityId,
                                                                                           int page, int count);
    QCoro::Task<ApiResult<BaseZupoResponseModel<InteractionMetaModel>>> GetFollowingApprovalsPending();
    // How long GetSuggestedToFollow waits for its reply.
    static inline std::chrono::milliseconds SuggestedToFollowTimeout{ 10000 };

    // sign-in, accounts and verification (token arguments are read before the first await)
    QCoro::Task<ApiResult<ZupoAuthTokenResult>> LoginEmail(QString email, QString password);
    QCoro::Task<ApiResult<ZupoAuthTokenResult>> LoginZupoWithKwazoToken(const AccessToken *accessToken);
    QCoro::Task<ApiResult<ZupoAuthTokenResult>> CreateAccount(QString username, QString email, QString password,
                                                              QString phoneNumber, QString description,
                                                              QString location);
    QCoro::Task<ApiResult<ZupoAuthTokenResult>> CreateAccountWithKwazoCredentials(QString username, QString kwazoId,
                                                                                  const AccessToken *accessToken);
    QCoro::Task<ApiResult<ZupoAuthTokenResult>> ActivateAccountFromKwazo(const AccessToken *accessToken);
    QCoro::Task<ApiResult<ZupoAuthTokenResult>> ActivateAccountFromZupo(QString email, QString password);
    QCoro::Task<ApiResult<ZupoAuthTokenResult>> UpdateKwazoCredentials(const AccessToken *accessToken);
    QCoro::Task<ApiResult<BaseZupoResponseModel<>>> UpdateFacebookCredentials(QString facebookId,
                                                                              QString facebookOAuthToken,
                                                                              QString userID);
    QCoro::Task<ApiResult<BaseZupoResponseModel<>>> ResetPassword(QString email);
    QCoro::Task<ApiResult<QString>> VerifyEmail(QString code);
    QCoro::Task<ApiResult<QString>> SendVerifyEmailRequest();
    QCoro::Task<ApiResult<QString>> VerifyPhone(QString code);
    QCoro::Task<ApiResult<QString>> SendVerifyPhoneRequest();

    // Kwazo, Facebook and Microsoft account
    QCoro::Task<ApiResult<AccessToken>> LoginKwazo(QString username, QString password);
    QCoro::Task<ApiResult<RequestToken>> KwazoRequestToken(QString callbackUrl);
    QCoro::Task<ApiResult<AccessToken>> KwazoAccessToken(const RequestToken *requestToken);
    QCoro::Task<ApiResult<FbUserModel>> FbMeGet(QString token);
    QCoro::Task<ApiResult<FbPermissions>> FbPermissionsGet(QString userId, QString token);
    QCoro::Task<ApiResult<QString>> FbPermissionsDelete(QString userId, QString token);
    QCoro::Task<ApiResult<LiveUser>> GetMicrosoftAccountUser(QString accessToken);

    // The device clock the sign-in clock checks compare with (UTC); tests set it.
    static inline std::function<QDateTime()> Now;
    // Whether the reply's Date header lies 30 minutes or more from the device clock.
    static bool ServerClockDiffers(const ApiResult<> &result);

private:
    // endpoint helpers
    // Records a changed relation with the user's follower count fetched afresh.
    QCoro::Task<> RecordRelation(QString userId, ReplaceUserDataConsistency record);
    static void ApplyKwazoClockTest(ApiResult<QString> &result);
    template <typename Token>
    static ApiResult<Token> FailedTokenResult(const ApiResult<QString> &text);

    struct Request
    {
        QByteArray Method;
        QString Url;
        WebPlatform Platform = WebPlatform::Zupo;
        bool HasBody = false;
        QByteArray Body;
        QByteArray ContentType;
        QIODevice *Stream = nullptr;
        QByteArray Authorization;
        std::optional<CancellationToken> Cancellation;
        HttpProgressCallback Progress;
        qint64 MaxBodyBytes = MaxRecordBytes;
    };

    // Sends one request and fills result.HttpResponse (or result.Error);
    // returns the body, already expanded when it came compressed. A body that
    // expands past request.MaxBodyBytes fails the call.
    QCoro::Task<QByteArray> Send(Request request, ApiResult<> &result);
    // Sends the request: the reply, or null with result.Error set.
    QNetworkReply *Begin(const Request &request, ApiResult<> &result);
    // Keeps the status and headers; false with result.Error set when the
    // request failed (a failing HTTP status alone is no failure here).
    static bool KeepOutcome(const Request &request, QNetworkReply *reply, ApiResult<> &result);
    static QString WithQuery(const QString &path, const std::optional<ParameterCollection> &parameters);
    QByteArray KwazoAuthorization(const QString &url, const OAuthToken &token, const QString &callbackUrl,
                                  const std::optional<ParameterCollection> &parameters) const;
    static QByteArray FormBody(const ParameterCollection &parameters) { return parameters.ToDataString().toUtf8(); }
    static std::shared_ptr<const Exception> Failure(const std::exception &e);
    static std::shared_ptr<BaseZupoResponseModel<>> DecodeEnvelope(const QByteArray &body);
    static std::shared_ptr<KwazoErrorResponseModel> DecodeKwazoErrors(const QByteArray &body);
    static std::shared_ptr<LiveErrorResponseModel> DecodeLiveErrors(const QByteArray &body);
    static std::shared_ptr<const Exception> KwazoFailure(const QByteArray &body);
    static std::shared_ptr<const Exception> LiveFailure(const QByteArray &body);
    void QueueSignOut();
    QCoro::Task<void> RunSignOut();

    // Replies from this size on are decoded on the thread pool, so a long
    // page does not hold up the GUI thread; the records are handed back to it.
    static constexpr qsizetype PoolDecodeThreshold = 64 * 1024;
    // How often a running request looks at its cancellation token.
    static constexpr int CancellationPollMs = 20;

    template <typename T>
    static QCoro::Task<void> DecodeModel(ApiResult<T> &result, QByteArray body)
    {
        if constexpr (!ApiModel<T>::IsText) {
            if (body.size() < PoolDecodeThreshold) {
                result.Model = ModelDecoder::Decode<T>(body);
                co_return;
            }
            QThread *home = QThread::currentThread();
            // A named job and task: g++ 12 destroys a lambda that is a
            // temporary of the co_await twice (here: the reply text).
            auto decode = [body, home] {
                std::shared_ptr<T> model = ModelDecoder::Decode<T>(body);
                if (model) model->moveToThread(home);  // with its child records
                return model;
            };
            auto decoded = DispatcherEx::RunOnThreadPool(std::move(decode));
            result.Model = co_await decoded;
        }
    }

    QNetworkAccessManager *_nam;
    SignOutHandler _signOutHandler;
    bool _signOutQueued = false;
    // Replies sent and not yet deleted (finished ones included).
    QSet<QObject *> _replies;
    bool _refusing = false;
};

// ---- transports

template <typename T>
QCoro::Task<ApiResult<T>> WebDataProvider::Get(QString path, std::optional<ParameterCollection> parameters,
                                               WebPlatform platform, std::optional<CancellationToken> cancellation)
{
    ApiResult<T> result;
    Request request;
    request.Method = "GET";
    request.Url = WithQuery(path, parameters);
    request.Platform = platform;
    request.Cancellation = cancellation;
    const QByteArray body = co_await Send(std::move(request), result);
    if (!result.Error) {
        result.ResponseContent = QString::fromUtf8(body);
        try {
            co_await DecodeModel(result, body);
        } catch (const std::exception &e) {
            result.Error = Failure(e);
        }
    }
    if (result.HasError()) {
        if (platform == WebPlatform::MicrosoftLive) {
            result.Error = LiveFailure(body);
        } else if constexpr (std::is_base_of_v<BaseZupoResponseModelBase, T>) {
            if (result.Model && (result.Model->Code() == ZupoKnownErrors::InvalidSession
                                 || result.Model->Code() == ZupoKnownErrors::RequiresLogin))
                QueueSignOut();
        }
    }
    co_return result;
}

template <typename T>
QCoro::Task<ApiResult<T>> WebDataProvider::Post(QString path, std::optional<ParameterCollection> parameters,
                                                WebPlatform platform, QString payloadJson, OAuthToken oauthToken,
                                                QString callbackUrl, std::optional<CancellationToken> cancellation)
{
    ApiResult<T> result;
    Request request;
    request.Method = "POST";
    request.Url = path;
    request.Platform = platform;
    request.Cancellation = cancellation;
    try {
        if (platform == WebPlatform::Kwazo)
            request.Authorization = KwazoAuthorization(path, oauthToken, callbackUrl, parameters);
    } catch (const std::exception &e) {
        result.Error = Failure(e);
        co_return result;
    }
    if (parameters && !parameters->IsEmpty()) {
        request.HasBody = true;
        request.Body = FormBody(*parameters);
        request.ContentType = "application/x-www-form-urlencoded";
    } else if (!payloadJson.isEmpty()) {
        request.HasBody = true;
        request.Body = payloadJson.toUtf8();
        request.ContentType = "application/json; charset=utf-8";
    }
    const QByteArray body = co_await Send(std::move(request), result);
    if (result.Error) co_return result;
    result.ResponseContent = QString::fromUtf8(body);
    try {
        // Asked before the model is decoded, so a record type always counts as failed here.
        const bool preDecodeError = result.HasError();
        if (platform == WebPlatform::Kwazo && preDecodeError) {
            result.Error = KwazoFailure(body);
            co_return result;
        }
        if (preDecodeError && !body.isEmpty()) {
            const auto envelope = DecodeEnvelope(body);
            if (envelope && envelope->Code() == ZupoKnownErrors::Captcha) result.RequiresCaptcha = true;
        }
        if constexpr (ApiModel<T>::IsText) result.Model = result.ResponseContent;
        else co_await DecodeModel(result, body);
    } catch (const std::exception &e) {
        result.Error = Failure(e);
    }
    co_return result;
}

template <typename T>
QCoro::Task<ApiResult<T>> WebDataProvider::Put(QString path, QIODevice *stream, QString contentType,
                                               WebPlatform platform, std::optional<ParameterCollection> parameters,
                                               QString payloadJson, HttpProgressCallback progressCallback,
                                               std::optional<CancellationToken> cancellation)
{
    ApiResult<T> result;
    Request request;
    request.Method = "PUT";
    request.Url = path;
    request.Platform = platform;
    request.Progress = std::move(progressCallback);
    request.Cancellation = cancellation;
    if (stream) {
        request.Stream = stream;
        request.ContentType = contentType.toUtf8();
    } else if (parameters) {
        request.HasBody = true;
        request.Body = FormBody(*parameters);
        request.ContentType = "application/x-www-form-urlencoded";
    } else if (!payloadJson.isEmpty()) {
        request.HasBody = true;
        request.Body = payloadJson.toUtf8();
        request.ContentType = "application/json; charset=utf-8";
    }
    const QByteArray body = co_await Send(std::move(request), result);
    if (result.Error) co_return result;
    result.ResponseContent = QString::fromUtf8(body);
    try {
        if (result.HasError() && !body.isEmpty()) DecodeEnvelope(body);  // a body that is no envelope fails the call
        co_await DecodeModel(result, body);
    } catch (const std::exception &e) {
        result.Error = Failure(e);
    }
    co_return result;
}

template <typename T>
QCoro::Task<ApiResult<T>> WebDataProvider::Delete(QString path, std::optional<ParameterCollection> parameters,
                                                  WebPlatform platform)
{
    ApiResult<T> result;
    Request request;
    request.Method = "DELETE";
    request.Url = WithQuery(path, parameters);
    request.Platform = platform;
    const QByteArray body = co_await Send(std::move(request), result);
    if (result.Error) co_return result;
    if (result.HttpResponse && !result.HttpResponse->IsSuccessStatusCode()) {
        result.Error = std::make_shared<Exception>(QStringLiteral("non-success status code"));
        co_return result;
    }
    try {
        co_await DecodeModel(result, body);
    } catch (const std::exception &e) {
        result.Error = Failure(e);
    }
    co_return result;
}

} // namespace zupo
