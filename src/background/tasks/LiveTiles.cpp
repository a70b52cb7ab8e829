/*
 * Refreshes the badge, the main tile and the pinned profile tiles from the web API. UpdateTiles
 * drives it: the main tile is cleared and refilled, first from new notifications and then from the
 * home timeline, and the profile tiles follow one by one. A running tile count passes through the
 * two main-tile steps so that together they stay within one limit. Private thumbnails become files
 * in the tile store's folder, and the payloads recorded in that store decide which of these files
 * may be deleted, so the removal has to run after a tile's new payloads are in.
 */
#include "background/tasks/LiveTiles.h"

#include "background/tasks/BackgroundSettings.h"
#include "background/tasks/BackgroundWeb.h"
#include "background/tasks/TileTemplates.h"
#include "platform/notifications/Notifications.h"
#include "platform/notifications/SecondaryTiles.h"
#include "platform/notifications/TileStore.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QUrl>
#include <algorithm>

Q_DECLARE_LOGGING_CATEGORY(lcTask)

namespace zupo::background {

namespace {
// Shared by notifications and home timeline on the main tile; the profile tiles are bounded by
// their own request for four posts.
constexpr int kMaxTiles = 5;

bool Blank(const QString &s) { return s.trimmed().isEmpty(); }
} // namespace

// The strings are taken by value so that the coroutine's frame owns them across the download; api
// is a reference and must outlive the call.
QCoro::Task<QString> BgLiveTiles::TileImage(WebDataProvider &api, QString url, bool isPrivate, QString key)
{
    if (!isPrivate) co_return url;
    const QByteArray bytes = co_await api.GetBytes(url);
    if (bytes.isEmpty()) co_return QString();
    platform::notifications::TileStore &store = platform::notifications::TileStore::Current();
    QDir().mkpath(store.Folder());
    // The name depends only on the key, so fetching the same post again replaces its file instead
    // of adding another. The "thumb-" and ".jpg" parts must match the filter in
    // RemoveUnusedThumbnails, or old files would stay for good.
    const QString path =
        store.Folder() + QStringLiteral("/thumb-") + platform::notifications::TileStore::EncodedName(key) + QStringLiteral(".jpg");
    // QSaveFile writes to a temporary file and puts it in place on commit, so a tile never names a
    // half-written image. A failed write also makes commit() fail, which is why write() is not
    // checked by itself.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) co_return QString();
    // Set before the bytes are written, so that other users cannot read the private image at any
    // point.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(bytes);
    if (!file.commit()) co_return QString();
    co_return QUrl::fromLocalFile(path).toString();
}

void BgLiveTiles::RemoveUnusedThumbnails()
{
    platform::notifications::TileStore &store = platform::notifications::TileStore::Current();
    // Gathers the payloads of every tile in the store, main and profile alike, because a thumbnail
    // may be in use by any of them.
    QStringList payloads;
    for (const QJsonValue &tile : store.Read().value(QStringLiteral("tiles")).toObject())
        for (const QJsonValue &payload : tile.toObject().value(QStringLiteral("payloads")).toArray())
            payloads << payload.toString();
    const QDir folder(store.Folder());
    for (const QString &name : folder.entryList({QStringLiteral("thumb-*.jpg")}, QDir::Files | QDir::Hidden)) {
        // A payload holds the image's whole file address within its text, so the bare file name is
        // searched for as a part of it.
        const bool used = std::any_of(payloads.cbegin(), payloads.cend(),
                                      [&name](const QString &payload) { return payload.contains(name); });
        if (!used) QFile::remove(folder.filePath(name));
    }
}

QCoro::Task<> BgLiveTiles::UpdateTiles(WebDataProvider &api, int newMessages, int newNotifications)
{
    co_await UpdateMainTile(api, newMessages, newNotifications);
    // the private thumbnails no tile shows any more go with the main tile's old queue
    RemoveUnusedThumbnails();
    co_await UpdateProfileTiles(api);
    RemoveUnusedThumbnails();
}

QCoro::Task<> BgLiveTiles::UpdateMainTile(WebDataProvider &api, int, int newNotifications)
{
    platform::notifications::TileUpdater updater;
    // The old queue and badge go first; with no session or no new notifications nothing sets the
    // badge again, and it stays cleared.
    updater.Clear();
    updater.EnableNotificationQueue(true);
    platform::notifications::BadgeUpdater::Clear();
    int tileCount = 0;
    if (ApplicationSettings::Current().ZupoSession() && newNotifications > 0)
        tileCount = co_await UpdateNotifications(api, newNotifications, 0);
    // The timeline fills what the notifications left: after 3 payloads it may add 2, after 5 it is
    // not requested at all.
    if (tileCount < kMaxTiles) co_await UpdateHomeTimeline(api, tileCount);
}

QCoro::Task<int> BgLiveTiles::UpdateNotifications(WebDataProvider &api, int newNotifications, int tileCount)
{
    // Set before the request, so the count shows even when the notifications themselves cannot be
    // fetched.
    platform::notifications::BadgeUpdater::Update(TileTemplates::CreateBadge(newNotifications));
    ApplicationSettings &settings = ApplicationSettings::Current();
    const QString userId = settings.UserId();
    auto result = co_await api.GetNotifications(userId, 1, newNotifications);
    // An unchanged count leaves the free places to the home timeline.
    if (result.HasError() || !result.Model->Data) co_return tileCount;
    platform::notifications::TileUpdater updater;
    const QString name = settings.ApplicationName();
    const QList<InteractionModel *> records = result.Model->Data->Records();
    for (qsizetype i = 0; i < records.size() && i < newNotifications; ++i) {
        InteractionModel *r = records[i];
        if (!r) continue;
        if (tileCount >= kMaxTiles) break;
        if (!Blank(r->Body())) {
            updater.Update(TileTemplates::CreateActivityNotification(r->Body()));
            ++tileCount;
        }
        // One record can give two payloads, its text and its image, so the limit is tested again
        // between them. With 4 payloads queued, the text becomes the fifth and the image is not
        // even downloaded.
        if (tileCount >= kMaxTiles) break;
        if (!Blank(r->ThumbnailUrl()) && (!r->Private() || settings.ZupoSession())) {
            // arguments of a co_await call are named first (a g++ 12 trap)
            const QString url = r->ThumbnailUrl();
            // The post's id comes first, so several notifications about one private post share a
            // single file.
            const QString key = r->PostId().isEmpty() ? r->Id() : r->PostId();
            const QString image = co_await TileImage(api, url, r->Private(), key);
            if (!image.isEmpty()) {
                updater.Update(TileTemplates::CreateImageOnlyNotification(image, name));
                ++tileCount;
            }
        }
    }
    co_return tileCount;
}

QCoro::Task<int> BgLiveTiles::UpdateHomeTimeline(WebDataProvider &api, int tileCount)
{
    ApplicationSettings &settings = ApplicationSettings::Current();
    // One record more than needed is requested as a reserve: with 2 payloads queued, wanted is 3
    // and 4 records are asked for, so one without a usable thumbnail can be passed over.
    const int wanted = kMaxTiles - tileCount;
    const bool signedIn = bool(settings.ZupoSession());
    ApiResult<BaseZupoResponseModel<ZupoTimelineMetaData>> result;
    if (signedIn) result = co_await api.GetTimeline(1, wanted + 1);
    else {
        const QString region = settings.GeographicCode();
        result = co_await api.GetLoggedOutTimeLine(region, 1, wanted + 1);
    }
    if (result.HasError() || !result.Model->Data || result.Model->Data->Records().isEmpty()) co_return tileCount;
    platform::notifications::TileUpdater updater;
    const QString name = settings.ApplicationName();
    int taken = 0;
    for (ZupoModel *post : result.Model->Data->Records()) {
        if (taken >= wanted) break;
        if (!post || Blank(post->ThumbnailUrl())) continue;
        if (post->Private() && !signedIn) continue;
        const QString url = post->ThumbnailUrl();
        const QString key = post->PostId();
        const QString image = co_await TileImage(api, url, post->Private(), key);
        // A failed download does not count as taken, so the next record gets the place.
        if (image.isEmpty()) continue;
        updater.Update(TileTemplates::CreateImageOnlyNotification(image, name));
        ++taken;
        ++tileCount;
    }
    co_return tileCount;
}

QCoro::Task<> BgLiveTiles::UpdateProfileTiles(WebDataProvider &api)
{
    const QList<platform::notifications::SecondaryTile> tiles = platform::notifications::SecondaryTiles::FindAll();
    for (const platform::notifications::SecondaryTile &tile : tiles) {
        if (!tile.TileId.startsWith(ProfilePrefix)) continue;
        // a tile whose arguments are not the expected JSON ends the refresh
        const auto target = Serialization::Deserialize<LaunchParameters>(tile.Arguments);
        if (!target) throw JsonError(QStringLiteral("a profile tile without a launch target"));
        // The JSON is nested: the tile's arguments hold the launch parameters, whose Data is
        // itself the JSON text of the profile. SetupDeepLink builds the same shape for user links.
        const auto profile = Serialization::DeserializeType<ProfileNavigationViewModel>(target->Data());
        if (!profile) throw JsonError(QStringLiteral("a profile tile without a profile"));
        const QString userId = profile->UserId();
        const QString tileId = tile.TileId;
        co_await UpdateProfileTileAsync(api, userId, tileId);
    }
}

QCoro::Task<> BgLiveTiles::UpdateProfileTileAsync(WebDataProvider &api, QString profileId, QString tileId)
{
    // The list of tiles was read before the earlier tiles' requests were awaited, so this one may
    // have been unpinned since.
    if (!platform::notifications::SecondaryTiles::Exists(tileId)) co_return;
    auto user = co_await api.GetUser(profileId);
    // Leaving before Clear() keeps the tile's old content when the user cannot be fetched.
    if (user.HasError() || !user.Model->Data) co_return;
    const QString name = ApplicationSettings::Current().ApplicationName();
    const QString username = user.Model->Data->Username();
    platform::notifications::TileUpdater updater(tileId);
    updater.Clear();
    updater.EnableNotificationQueue(true);
    // The avatar is queued before the posts are requested, so the cleared tile has something to
    // show even if that request fails.
    updater.Update(TileTemplates::CreateProfileNotification(username, user.Model->Data->AvatarUrl(), name));
    auto posts = co_await api.GetTimelineUser(profileId, 1, 4);
    if (posts.HasError() || !posts.Model->Data) co_return;
    QList<ZupoModel *> records = posts.Model->Data->Records();
    // Must come before the sort, whose comparison dereferences both pointers.
    records.removeAll(nullptr);
    // Oldest first, so the newest post is the last one sent to the tile; posts of the same time
    // keep the order of the reply.
    std::stable_sort(records.begin(), records.end(),
                     [](const ZupoModel *a, const ZupoModel *b) { return a->Created().UtcTicks() < b->Created().UtcTicks(); });
    const bool signedIn = bool(ApplicationSettings::Current().ZupoSession());
    for (ZupoModel *post : records) {
        if (Blank(post->ThumbnailUrl()) || (post->Private() && !signedIn)) continue;
        const QString url = post->ThumbnailUrl();
        const QString key = post->PostId();
        const QString image = co_await TileImage(api, url, post->Private(), key);
        if (image.isEmpty()) continue;
        updater.Update(TileTemplates::CreateProfileNotification(username, image, name));
    }
}

} // namespace zupo::background
