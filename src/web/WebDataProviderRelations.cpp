// Relations between users: follow, unfollow, block, requests, reports,
// followers and suggestions, and the activity feed. Follow, unfollow, block
// and unblock record the new relation in the data-consistency cache.

#include "settings/ApplicationSettings.h"
#include "core/json/Serialization.h"
#include "web/DataConsistencyProvider.h"
#include "web/EndpointSupport.h"
#include "web/EndpointRecords.h"
#include "web/WebDataProvider.h"
#include "models/WebSettings.h"

#include <QLocale>
#include <QTimer>

namespace zupo {

using namespace endpoint;

namespace {
// Sends requests about how users relate to one another, mostly under /users/{id}, and keeps the
// local view in step with them. FollowUser, UnfollowUser and BlockUser wait for the server to
// succeed and then hand a record to RecordRelation, which adds the follower count and stores it in
// the shared DataConsistencyProvider. UnblockUser writes its record to that cache directly, ahead
// of the request. Lists are fetched with PageAndSize where they are paged, and the notification
// calls take the user id from the session through Me. GetUserContacts can end without sending
// anything, depending on a setting.
QString UserPath(const QString &userId, const QString &rest = {})
{
    return Api(QStringLiteral("/users/") + Seg(userId) + rest);
}
// Gives a null QString when nobody is signed in, instead of throwing, so the notification calls
// expect a session to exist before they are made.
QString Me()
{
    const auto session = WebSettings::Session();
    return session ? session->UserId : QString();
}
// WebDataProviderPosts.cpp has a helper of the same name. Each sits in an unnamed namespace and so
// is private to its own source file; a change to one does not reach the other.
ParameterCollection PageAndSize(int page, int count)
{
    ParameterCollection p;
    p.Add(QStringLiteral("page"), page);
    p.Add(QStringLiteral("size"), count);
    return p;
}
// Refuses a null id before it is used as a key in the cache. An empty non-null id passes.
void RequireKey(const QString &id)
{
    if (id.isNull()) throw std::invalid_argument("a user id is required");
}
} // namespace

// Completes the record with a fresh follower count and publishes it. It takes the record by value,
// so the count is added to its own copy. The relation must already have changed on the server when
// this is called, or the profile would show the old count.
QCoro::Task<> WebDataProvider::RecordRelation(QString userId, ReplaceUserDataConsistency record)
{
    RequireKey(userId);
    // the profile's follower count after the change, when the profile loads
    const auto profile = co_await GetUser(userId);
    // Failing to load the profile is tolerated: the count is left as the caller's record had it,
    // and the relation is stored all the same. Each pointer is tested before the next is followed.
    if (!profile.HasError() && profile.Model && profile.Model->Data)
        record.FollowerCount = profile.Model->Data->FollowerCount();
    DataConsistencyProvider &cache = DataConsistencyProvider::Current();
    // The cache is touched only after the await above, so nothing is visible in it while the
    // profile is still loading.
    cache.ReplaceFollowing = true;
    cache.ReplaceUser.insert(userId, record);
}

// A failed request returns early and leaves the cache alone. On success the caller gets the result
// of the follow request itself; whether the profile loaded afterwards does not alter it.
QCoro::Task<ApiResult<BaseZupoResponseModel<>>> WebDataProvider::FollowUser(QString userId, bool privateUser)
{
    auto result =
        co_await Post<BaseZupoResponseModel<>>(UserPath(userId, QStringLiteral("/followers")), ParameterCollection(),
                                               WebPlatform::Zupo);
    if (result.HasError()) co_return result;
    ReplaceUserDataConsistency record;
    // A public user is followed at once; a private one only gets a request.
    record.Following = !privateUser;
    // For a private user the record says Following false and FollowRequestPending true. For a
    // public one Following is true and the pending field keeps its initial state.
    if (privateUser) record.FollowRequestPending = true;
    co_await RecordRelation(userId, record);
    co_return result;
}

// Mirrors FollowUser with a DELETE on the same path, and likewise records nothing if the request
// fails.
QCoro::Task<ApiResult<BaseZupoResponseModel<>>> WebDataProvider::UnfollowUser(QString userId, bool privateUser)
{
    auto result = co_await Delete<BaseZupoResponseModel<>>(UserPath(userId, QStringLiteral("/followers")),
                                                           ParameterCollection(), WebPlatform::Zupo);
    if (result.HasError()) co_return result;
    ReplaceUserDataConsistency record;
    record.Following = false;
    if (privateUser) record.FollowRequestPending = false; // a pending request is withdrawn
    co_await RecordRelation(userId, record);
    co_return result;
}

// The key "userIds[]" is added once per id, so ids 3 and 8 give two entries with the same key. An
// empty list still sends the request. Unlike FollowUser, this records nothing in the cache.
QCoro::Task<ApiResult<QString>> WebDataProvider::BulkFollowUsers(QStringList userIdsToFollow)
{
    ParameterCollection p;
    for (const QString &id : userIdsToFollow) p.Add(QStringLiteral("userIds[]"), id);
    co_return co_await Post<QString>(Api("/users/followers"), p, WebPlatform::Zupo);
}

// Here userId is the one who blocks and blockId the one being blocked.
QCoro::Task<ApiResult<BaseZupoResponseModel<>>> WebDataProvider::BlockUser(QString userId, QString blockId)
{
    auto result = co_await Post<BaseZupoResponseModel<>>(UserPath(userId, QStringLiteral("/blocked/") + Seg(blockId)),
                                                         ParameterCollection(), WebPlatform::Zupo);
    if (result.HasError()) co_return result;
    ReplaceUserDataConsistency record;
    // Blocking also ends any follow or open request in the local view, so all three fields are set
    // together.
    record.Following = false;
    record.FollowRequestPending = false;
    record.Blocking = true;
    // The record is filed under the blocked user, whose profile is also the one reloaded for the
    // follower count.
    co_await RecordRelation(blockId, record);
    co_return result;
}

QCoro::Task<ApiResult<BaseZupoResponseModel<>>> WebDataProvider::UnblockUser(QString userId, QString blockId)
{
    const QString path = UserPath(userId, QStringLiteral("/blocked/") + Seg(blockId));
    // Checked up front because the id becomes a cache key before anything is sent. A null id
    // therefore stops the call without a record or a request.
    RequireKey(blockId);
    // Recorded before the request and kept whatever its outcome.
    ReplaceUserDataConsistency record;
    // Lifting a block does not bring back an earlier follow, so the record clears the follow
    // fields along with Blocking.
    record.Following = false;
    record.FollowRequestPending = false;
    record.Blocking = false;
    // Written straight to the cache, not through RecordRelation, which would first wait for the
    // profile. No follower count is fetched for this record.
    DataConsistencyProvider::Current().ReplaceUser.insert(blockId, record);
    co_return co_await Delete<BaseZupoResponseModel<>>(path, ParameterCollection(), WebPlatform::Zupo);
}

// In the path, userId is the user who received the request and followerId the one who made it.
// DeclineFollowerRequest uses the same path with DELETE in place of PUT.
QCoro::Task<ApiResult<BaseZupoResponseModel<>>> WebDataProvider::AcceptFollowerRequest(QString userId,
                                                                                       QString followerId)
{
    co_return co_await Put<BaseZupoResponseModel<>>(
        UserPath(userId, QStringLiteral("/followers/requests/") + Seg(followerId)), nullptr, QString(),
        WebPlatform::Zupo, ParameterCollection());
}

QCoro::Task<ApiResult<BaseZupoResponseModel<>>> WebDataProvider::DeclineFollowerRequest(QString userId,
                                                                                        QString followerId)
{
    co_return co_await Delete<BaseZupoResponseModel<>>(
        UserPath(userId, QStringLiteral("/followers/requests/") + Seg(followerId)), ParameterCollection(),
        WebPlatform::Zupo);
}

QCoro::Task<ApiResult<BaseZupoResponseModel<>>> WebDataProvider::ReportUser(QString reportedUserId, QString complaint)
{
    ParameterCollection p;
    p.Add(QStringLiteral("code"), complaint);
    co_return co_await Post<BaseZupoResponseModel<>>(UserPath(reportedUserId, QStringLiteral("/complaints")), p,
                                                     WebPlatform::Zupo);
}

QCoro::Task<ApiResult<BaseZupoResponseModel<>>> WebDataProvider::DeleteCommentsByUser(QString userId)
{
    co_return co_await Delete<BaseZupoResponseModel<>>(UserPath(userId, QStringLiteral("/comments")), std::nullopt,
                                                       WebPlatform::Zupo);
}

QCoro::Task<ApiResult<BaseZupoResponseModel<>>> WebDataProvider::HideRezuposByUser(QString userId)
{
    co_return co_await Delete<BaseZupoResponseModel<>>(UserPath(userId, QStringLiteral("/followers/reposts")),
                                                       std::nullopt, WebPlatform::Zupo);
}

QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoUsersMetaModel>>> WebDataProvider::GetFollowers(QString userId,
                                                                                                 int page, int count)
{
    co_return co_await Get<BaseZupoResponseModel<ZupoUsersMetaModel>>(UserPath(userId, QStringLiteral("/followers")),
                                                                      PageAndSize(page, count), WebPlatform::Zupo);
}

QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoUsersMetaModel>>> WebDataProvider::GetFollowing(QString userId,
                                                                                                 int page, int count)
{
    co_return co_await Get<BaseZupoResponseModel<ZupoUsersMetaModel>>(UserPath(userId, QStringLiteral("/following")),
                                                                      PageAndSize(page, count), WebPlatform::Zupo);
}

QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoUsersMetaModel>>> WebDataProvider::GetSuggestedToFollow(QString userId)
{
    // The only call with a time limit of its own.
    CancellationTokenSource timeout;
    // Declared after the token source on purpose to matter: locals are destroyed in reverse order,
    // so the timer goes first and its handler cannot run with a dangling reference to timeout.
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&timeout] { timeout.Cancel(); });
    // Both locals live in the coroutine's frame until the awaited request ends. A reply in time
    // destroys the timer before it fires; otherwise the handler cancels the token passed to Get.
    // The timer needs a running event loop in this thread.
    timer.start(SuggestedToFollowTimeout);
    co_return co_await Get<BaseZupoResponseModel<ZupoUsersMetaModel>>(
        UserPath(userId, QStringLiteral("/following/suggested")), ParameterCollection(), WebPlatform::Zupo,
        timeout.Token());
}

QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoUsersMetaModel>>> WebDataProvider::GetSimilarSuggestions(QString userId)
{
    co_return co_await Get<BaseZupoResponseModel<ZupoUsersMetaModel>>(
        Api(QStringLiteral("/recommendations/similarUsersByFollowers/") + Seg(userId)), ParameterCollection(),
        WebPlatform::Zupo);
}

QCoro::Task<ApiResult<BaseZupoResponseModel<QList<ZupoUserModel *>>>> WebDataProvider::GetKwazoFriends(QString userId)
{
    co_return co_await Get<BaseZupoResponseModel<QList<ZupoUserModel *>>>(
        UserPath(userId, QStringLiteral("/following/suggested/kwazo")), ParameterCollection(), WebPlatform::Zupo);
}

QCoro::Task<ApiResult<BaseZupoResponseModel<QList<ZupoUserModel *>>>>
WebDataProvider::GetUserContacts(QString userId, QList<ZupoContactModel *> contacts)
{
    // The address book leaves the device only after the user switched it on.
    if (!ApplicationSettings::Current().IsAddressBookEnabled()) {
        // The refusal comes back as a result with Error set, not as an exception, so callers
        // handle it like a failed request. The contacts are not even serialised.
        ApiResult<BaseZupoResponseModel<QList<ZupoUserModel *>>> refused;
        refused.Error = std::make_shared<Exception>(QStringLiteral("the address book is not switched on"));
        co_return refused;
    }
    ParameterCollection p;
    // The contact list is one form value holding JSON text, next to the system locale as a
    // language tag such as "en-US".
    p.Add(QStringLiteral("addressBook"), Serialization::Serialize(contacts));
    p.Add(QStringLiteral("locale"), QLocale::system().bcp47Name());
    co_return co_await Put<BaseZupoResponseModel<QList<ZupoUserModel *>>>(
        UserPath(userId, QStringLiteral("/following/suggested/contacts")), nullptr, QString(), WebPlatform::Zupo, p);
}

QCoro::Task<ApiResult<BaseZupoResponseModel<InteractionMetaModel>>>
WebDataProvider::GetNotifications(int page, int count, QString anchor, bool dontClear)
{
    ParameterCollection p = PageAndSize(page, count);
    p.AddIfHasValue(QStringLiteral("anchor"), anchor);
    // "clear" is sent only to ask for no clearing, as 0. Without dontClear the parameter is left
    // out and the server's own default applies.
    if (dontClear) p.Add(QStringLiteral("clear"), 0);
    co_return co_await Get<BaseZupoResponseModel<InteractionMetaModel>>(
        UserPath(Me(), QStringLiteral("/notifications/grouped")), p, WebPlatform::Zupo);
}

// Fetches the users behind one grouped entry; activityId selects the entry below the path that
// GetNotifications reads.
QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoUsersMetaModel>>>
WebDataProvider::GetNotificationUsers(QString activityId, int page, int count)
{
    co_return co_await Get<BaseZupoResponseModel<ZupoUsersMetaModel>>(
        UserPath(Me(), QStringLiteral("/notifications/grouped/") + Seg(activityId) + QStringLiteral("/users")),
        PageAndSize(page, count), WebPlatform::Zupo);
}

QCoro::Task<ApiResult<BaseZupoResponseModel<InteractionMetaModel>>> WebDataProvider::GetFollowingApprovalsPending()
{
    co_return co_await Get<BaseZupoResponseModel<InteractionMetaModel>>(
        UserPath(Me(), QStringLiteral("/notifications/followRequests")), ParameterCollection(), WebPlatform::Zupo);
}

} // namespace zupo
