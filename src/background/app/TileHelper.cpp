/*
 * Creates, removes and fills the app's tiles. A create builds the launch target as JSON, takes its
 * id from the kind's name and usually a key, and goes through Pin, which refuses a taken id, asks
 * the user and adds the tile; content is sent only after that succeeds. Deletes and existence
 * checks rebuild the same id instead of storing it, so every path for one kind must derive it
 * alike. The main tile is filled separately, from timeline thumbnails. Two globals are shared: the
 * installed pin helper and an optional replacement for the prompt.
 */
#include "background/app/TileHelper.h"

#include "app/application/App.h"
#include "app/application/LaunchParameters.h"
#include "app/navigation/ViewContext.h"
#include "background/tasks/BackgroundSettings.h"
#include "background/tasks/BackgroundWeb.h"
#include "background/tasks/LiveTiles.h"
#include "background/tasks/TileTemplates.h"
#include "core/Extensions.h"
#include "core/ResourceHelper.h"
#include "core/Utils.h"
#include "core/json/JsonWriter.h"
#include "models/ZupoTimelinePageParams.h"
#include "models/BaseZupoResponseModel.h"
#include "models/ChannelMetaData.h"
#include "models/ChannelModel.h"
#include "models/ZupoModel.h"
#include "models/ZupoTimelineMetaData.h"
#include "models/ZupoUserModel.h"
#include "models/ProfileNavigationViewModel.h"
#include "platform/notifications/Notifications.h"
#include "platform/ui/Dialogs.h"
#include "settings/ApplicationSettings.h"
#include "web/WebDataProvider.h"

#include <QColor>
#include <QMetaEnum>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <stdexcept>

namespace zupo {

namespace {
// Not owned. The atomic makes reading and replacing the pointer whole, but does not keep the
// object alive.
std::atomic<ITilePins *> g_pins{nullptr};
// While this is empty, AskToPin falls back to DefaultConfirm.
TileHelper::Confirm g_confirm;

using platform::notifications::SecondaryTile;
using platform::notifications::SecondaryTiles;
using platform::notifications::TileUpdater;
using background::TileTemplates;

// The enum value is the index, so the array must follow the enum's order without gaps: Profile is
// 7 and picks the eighth entry. These names become part of tile ids, so changing one means tiles
// pinned under the old name are no longer found.
QString KindName(SecondaryTileType kind)
{
    static const char *names[] = {"Search", "TagResult", "PersonResult", "Channel", "CapturePage",
                                  "OnTheRise", "PopularNow", "Profile", "TrendingPeople"};
    return QString::fromLatin1(names[int(kind)]);
}

QString DisplayName() { return ApplicationSettings::Current().ApplicationName(); }

// The JSON of the launch target a tile's arguments carry.
QString TileArguments(const QString &pageType, const QObject &parameter, bool availableLoggedOut)
{
    // The JSON has two layers: the page parameter is serialized to text first, and that text
    // becomes the Data string of the target, which is then serialized itself.
    LaunchParameters target;
    target.SetType(pageType);
    target.SetData(Serialization::SerializeType(&parameter));
    target.SetIsAvailableLoggedOut(availableLoggedOut);
    return Serialization::Serialize(&target);
}

// searchLogo changes only the smallest logo; the medium and wide ones are the same for all tiles.
// nameShown sets the name's visibility for three sizes together.
SecondaryTile NewTile(const QString &id, const QString &name, const QString &arguments, bool searchLogo, bool nameShown)
{
    SecondaryTile t;
    t.TileId = id;
    t.DisplayName = name;
    t.Arguments = arguments;
    t.Square150Logo = TileHelper::MediumTileUri;
    t.WideLogo = TileHelper::WideTileUri;
    t.Square71Logo = searchLogo ? TileHelper::SmallSearchTileUri : TileHelper::SmallTileUri;
    t.ShowNameOnSquare150 = t.ShowNameOnWide = t.ShowNameOnSquare310 = nameShown;
    return t;
}

// Keeps the scheme, host and port of the API address and drops its path, so an API under /v1 still
// gives /static/images/star.png at the root. The path passed in must start with a slash.
QString WebSite(const QString &path)
{
    const QUrl api(ApplicationSettings::Current().ApiUrl());
    return api.scheme() + QStringLiteral("://") + api.authority() + path;
}

// A thumbnail's image for a tile: the address, or for a private post a file
// fetched with the session header (the key never enters a payload).
QCoro::Task<QString> ImageOf(QString url, bool isPrivate, QString key)
{
    // A public address is returned as it came, with no request. Callers skip an empty result.
    if (!isPrivate) co_return url;
    background::ApplicationSettings::ResetCurrent(); // the session of now, not of the first read
    background::WebDataProvider api;
    co_return co_await background::BgLiveTiles::TileImage(api, url, true, key);
}

QCoro::Task<bool> DefaultConfirm(const SecondaryTile &pinned)
{
    // A coroutine keeps only the reference it was given, so the tile is copied before the first
    // wait; the caller's object may be gone by the time the dialog closes.
    const SecondaryTile tile = pinned;
    ViewContext *view = ViewContext::Main();
    // Without a main view or a dialog host nobody can be asked, which counts as a refusal, not an
    // error.
    if (!view || !view->Dialogs()) co_return false;
    platform::ui::DialogRequest request;
    request.Title = ResourceHelper::GetString(QStringLiteral("PinTileTitle"));
    request.Content = Extensions::FormatInvariant(ResourceHelper::GetString(QStringLiteral("PinTilePrompt")), {tile.DisplayName});
    request.Commands = {{ResourceHelper::GetString(QStringLiteral("PinTileAccept")), 1},
                        {ResourceHelper::GetString(QStringLiteral("PinTileDecline")), 0}};
    request.DefaultCommandIndex = 0;
    request.CancelCommandIndex = 1;
    const int chosen = co_await view->Dialogs()->ShowAsync(request);
    co_return chosen == 0;
}
} // namespace

// ---------------------------------------------------------------- ids

ITilePins *TilePins::Current() { return g_pins.load(); }
// Takes no ownership: whoever installs a helper must keep it alive as long as pages can reach it
// here.
void TilePins::SetCurrent(ITilePins *pins) { g_pins.store(pins); }

// Blanks are turned into underscores before the filter runs, since the filter would otherwise
// remove them: "rock & roll" becomes "rock_&_roll" and then "rock__roll". The cut comes last, so
// removed characters do not count towards maxLength.
QString TilePins::SanitizeTileId(const QString &text, int maxLength)
{
    static const QRegularExpression outside(QStringLiteral("[^a-zA-Z0-9\\._]"));
    QString clean = QString(text).replace(u' ', u'_').remove(outside);
    return clean.left(maxLength);
}

// User and channel ids go in unchanged, so user 42 gives "Profile-42"; only free text such as
// terms and tags is cleaned.
QString TilePins::GetProfileTileId(const QString &userId) { return KindName(SecondaryTileType::Profile) + u'-' + userId; }
QString TilePins::GetChannelTileId(const QString &channelId) { return KindName(SecondaryTileType::Channel) + u'-' + channelId; }
// The 64 character limit covers the term alone; with the seven characters of "Search-" an id can
// reach 71.
QString TilePins::GetSearchTileId(const QString &term) { return KindName(SecondaryTileType::Search) + u'-' + SanitizeTileId(term); }
QString TilePins::GetTagTileId(const QString &tag) { return KindName(SecondaryTileType::TagResult) + u'-' + SanitizeTileId(tag); }

// ---------------------------------------------------------------- pinning

void TileHelper::SetConfirm(Confirm confirm) { g_confirm = std::move(confirm); }

// Uses the installed prompt if there is one, otherwise the window's dialog. Either way the answer
// is true only for consent.
QCoro::Task<bool> TileHelper::AskToPin(const SecondaryTile &pinned)
{
    const SecondaryTile tile = pinned;
    if (g_confirm) {
        // Calls a copy, so a SetConfirm made while the prompt is open cannot destroy the function
        // that is still running.
        const Confirm confirm = g_confirm;
        auto asked = confirm(tile);
        co_return co_await asked;
    }
    auto asked = DefaultConfirm(tile);
    co_return co_await asked;
}

// Checks the id before asking, so the user is not prompted for a tile that cannot be added. False
// means the user declined or the launcher did not take the tile; an id in use throws instead.
QCoro::Task<bool> TileHelper::Pin(const SecondaryTile &pinned)
{
    const SecondaryTile tile = pinned;
    if (SecondaryTiles::Exists(tile.TileId)) throw std::runtime_error("trying to create a tile that already exists");
    const bool accepted = co_await AskToPin(tile);
    if (!accepted) co_return false;
    co_return SecondaryTiles::Add(tile);
}

// Nothing is awaited here, but co_return makes this a coroutine, so the exception is held in the
// task and reaches the caller when it awaits.
QCoro::Task<> TileHelper::DeleteSecondaryTile(QString tileId)
{
    if (!SecondaryTiles::Exists(tileId)) throw std::runtime_error("trying to delete a tile that does not exists");
    SecondaryTiles::Remove(tileId);
    co_return;
}

QCoro::Task<bool> TileHelper::CreateProfileTile(const ZupoUserModel *user)
{
    if (!user) co_return false;
    // The strings are copied out now because the prompt may stay open for long, and the user
    // object need not outlive it.
    const QString userId = user->UserId(), username = user->Username(), avatar = user->AvatarUrl();
    ProfileNavigationViewModel parameter;
    parameter.SetUserId(userId);
    const QString id = TilePins::GetProfileTileId(userId);
    SecondaryTile tile = NewTile(id, username, TileArguments(QStringLiteral("Zupo.Views.ProfilePage"), parameter, false),
                                 false, true);
    const bool pinned = co_await Pin(tile);
    // Must follow the pin, because the update returns at once when the tile does not exist. The
    // create therefore finishes only after the thumbnails have been handled.
    if (pinned) co_await UpdateProfileTileAsync(userId, username, avatar, id);
    co_return pinned;
}

QCoro::Task<> TileHelper::DeleteProfileTile(const ZupoUserModel *user)
{
    // A null user is reported like a missing tile, whereas CreateProfileTile returns false and
    // ProfileTileExists says no.
    if (!user) throw std::runtime_error("trying to delete a tile that does not exists");
    {
    const QString tileId = TilePins::GetProfileTileId(user->UserId());
    co_await DeleteSecondaryTile(tileId);
    }
}

bool TileHelper::ProfileTileExists(const ZupoUserModel *user)
{
    return user && SecondaryTiles::Exists(TilePins::GetProfileTileId(user->UserId()));
}

QCoro::Task<bool> TileHelper::CreateSearchTile(QString searchTerm)
{
    // the search page's parameter (its record is the search page's own): the
    // term, as JSON with type names
    QString data = QStringLiteral("{\"$type\":\"Zupo.Views.SearchPage+Params, Zupo.Windows\",\"SearchText\":");
    // The object is put together by hand, so the term has to go through the JSON writer as a
    // quoted string rather than being pasted in.
    JsonWriter::AppendQuoted(data, searchTerm);
    data += QStringLiteral(",\"IsDeepLinked\":false}");
    LaunchParameters target;
    target.SetType(QStringLiteral("Zupo.Views.SearchPage"));
    target.SetData(data);
    // Search, tag, channel and list tiles can be opened while signed out; the profile tile passes
    // false here.
    target.SetIsAvailableLoggedOut(true);
    // The tile's name is a fixed app string and stays hidden; the term itself is shown through the
    // notification sent after pinning.
    SecondaryTile tile = NewTile(TilePins::GetSearchTileId(searchTerm), ResourceHelper::GetString(QStringLiteral("zupo")),
                                 Serialization::Serialize(&target), true, false);
    const bool pinned = co_await Pin(tile);
    if (pinned) {
        TileUpdater updater(tile.TileId);
        // The same term always gives the same id, so the tile starts from an empty queue rather
        // than from earlier content under that id.
        updater.Clear();
        updater.EnableNotificationQueue(true);
        updater.Update(TileTemplates::CreateSearchStyleNotification(searchTerm, DisplayName()));
    }
    co_return pinned;
}

QCoro::Task<> TileHelper::DeleteSearchTile(QString searchTerm) { {
    const QString tileId = TilePins::GetSearchTileId(searchTerm);
    co_await DeleteSecondaryTile(tileId);
    } }
bool TileHelper::SearchTileExists(const QString &searchTerm) { return SecondaryTiles::Exists(TilePins::GetSearchTileId(searchTerm)); }

QCoro::Task<bool> TileHelper::CreateTagTile(QString searchTag, QString title)
{
    ZupoTimelinePageParams parameter;
    parameter.SetType(ZupoListTypes::Tag);
    parameter.SetSearchTag(searchTag);
    parameter.SetTitle(title);
    // Only the id uses the cleaned tag. The page parameter and the visible name keep the tag as
    // given, and the "#" is for display only.
    SecondaryTile tile = NewTile(TilePins::GetTagTileId(searchTag), QStringLiteral("#") + searchTag,
                                 TileArguments(QStringLiteral("Zupo.Views.ZupoTimelinePage"), parameter, true), true, true);
    const bool pinned = co_await Pin(tile);
    if (pinned)
        TileUpdater(tile.TileId).Update(TileTemplates::CreateSearchStyleNotification(QStringLiteral("#") + searchTag, DisplayName()));
    co_return pinned;
}

QCoro::Task<> TileHelper::DeleteTagTile(QString searchTag) { {
    const QString tileId = TilePins::GetTagTileId(searchTag);
    co_await DeleteSecondaryTile(tileId);
    } }
bool TileHelper::TagTileExists(const QString &searchTag) { return SecondaryTiles::Exists(TilePins::GetTagTileId(searchTag)); }

// Looks the channel up first, for its colour and icon. The lookup is optional: if the request
// fails or the channel is not listed, the tile is still pinned, with no colour of its own and no
// first content.
QCoro::Task<bool> TileHelper::CreateChannelTile(QString channelId, QString title, int listType)
{
    ZupoTimelinePageParams parameter;
    parameter.SetChannelId(channelId);
    parameter.SetTitle(title);
    parameter.SetType(ZupoListTypes::ZupoListType(listType));
    const QString id = TilePins::GetChannelTileId(channelId);
    // Pin makes the same check later; doing it here saves the channel list request when the id is
    // taken.
    if (SecondaryTiles::Exists(id)) throw std::runtime_error("trying to create a tile that already exists");
    std::shared_ptr<ChannelModel> channel;
    auto channels = co_await App::Api().GetChannelList(true);
    if (!channels.HasError() && channels.Model && channels.Model->Data)
        for (ChannelModel *c : channels.Model->Data->Records())
            if (c && c->ChannelId() == channelId) {
                // Only the fields needed below are copied, so nothing later depends on the list's
                // own objects.
                channel = std::make_shared<ChannelModel>();
                channel->SetBackgroundColor(c->BackgroundColor());
                channel->SetExploreName(c->ExploreName());
                // The icon address is taken from Uri; the notification below reads it back as
                // ExploreIconFullUrl.
                channel->SetExploreIconFullUrl(c->Uri());
                break;
            }
    SecondaryTile tile = NewTile(id, title, TileArguments(QStringLiteral("Zupo.Views.ZupoTimelinePage"), parameter, true),
                                 false, true);
    if (channel) {
        const QColor colour = Utils::ColorFromHex(channel->BackgroundColor());
        // A fully transparent colour leaves the tile's default in place. name() writes #rrggbb
        // without alpha, so a half transparent red becomes #ff0000.
        if (colour.alpha() > 0) tile.BackgroundColor = colour.name();
    }
    const bool pinned = co_await Pin(tile);
    if (pinned && channel)
        TileUpdater(id).Update(TileTemplates::CreateChannelNotification(channel->ExploreIconFullUrl(), channel->ExploreName(),
                                                                        DisplayName()));
    co_return pinned;
}

QCoro::Task<> TileHelper::DeleteChannelTile(QString channelId) { {
    const QString tileId = TilePins::GetChannelTileId(channelId);
    co_await DeleteSecondaryTile(tileId);
    } }
bool TileHelper::ChannelTileExists(const QString &channelId) { return SecondaryTiles::Exists(TilePins::GetChannelTileId(channelId)); }

QCoro::Task<bool> TileHelper::CreateOnTheRiseTile()
{
    const QString name = ResourceHelper::GetString(QStringLiteral("OnTheRise"));
    ZupoTimelinePageParams parameter;
    parameter.SetTitle(name);
    parameter.SetType(ZupoListTypes::TrendingPeople);
    // There is one such tile, so its id is the bare kind name, "TrendingPeople", without a key.
    // The delete and the existence check use this same kind and must change with it.
    SecondaryTile tile = NewTile(KindName(SecondaryTileType::TrendingPeople), name,
                                 TileArguments(QStringLiteral("Zupo.Views.ZupoTimelinePage"), parameter, true), false, true);
    const bool pinned = co_await Pin(tile);
    if (pinned)
        TileUpdater(tile.TileId).Update(
            TileTemplates::CreateChannelNotification(WebSite(QStringLiteral("/static/images/rising.png")), name, DisplayName()));
    co_return pinned;
}

QCoro::Task<> TileHelper::DeleteOnTheRiseTile() { {
    const QString tileId = KindName(SecondaryTileType::TrendingPeople);
    co_await DeleteSecondaryTile(tileId);
    } }
bool TileHelper::OnTheRiseTileExists() { return SecondaryTiles::Exists(KindName(SecondaryTileType::TrendingPeople)); }

QCoro::Task<bool> TileHelper::CreatePopularNowTile()
{
    const QString name = ResourceHelper::GetString(QStringLiteral("PopularNow"));
    ZupoTimelinePageParams parameter;
    parameter.SetTitle(name);
    parameter.SetType(ZupoListTypes::PopularNow);
    // Also a single tile with a bare id, "PopularNow", shared with the delete and existence check
    // below.
    SecondaryTile tile = NewTile(KindName(SecondaryTileType::PopularNow), name,
                                 TileArguments(QStringLiteral("Zupo.Views.ZupoTimelinePage"), parameter, true), false, true);
    const bool pinned = co_await Pin(tile);
    if (pinned)
        TileUpdater(tile.TileId).Update(
            TileTemplates::CreateChannelNotification(WebSite(QStringLiteral("/static/images/star.png")), name, DisplayName()));
    co_return pinned;
}

QCoro::Task<> TileHelper::DeletePopularNowTile() { {
    const QString tileId = KindName(SecondaryTileType::PopularNow);
    co_await DeleteSecondaryTile(tileId);
    } }
bool TileHelper::PopularNowTileExists() { return SecondaryTiles::Exists(KindName(SecondaryTileType::PopularNow)); }

// ---------------------------------------------------------------- content

QCoro::Task<> TileHelper::UpdateProfileTileAsync(QString userId, QString username, QString avatarUrl, QString tileId)
{
    // Updates are meaningful only for a pinned tile, so a missing one ends quietly here instead of
    // throwing.
    if (!SecondaryTiles::Exists(tileId)) co_return;
    TileUpdater updater(tileId);
    updater.Clear();
    updater.EnableNotificationQueue(true);
    // The avatar goes out before any request, so the tile has content even if the timeline cannot
    // be loaded. With the four posts asked for next, that makes up to five updates.
    updater.Update(TileTemplates::CreateProfileNotification(username, avatarUrl, DisplayName()));
    const QString noAnchor, noFilter;
    auto posts = co_await App::Api().GetTimelineUser(userId, noAnchor, 4, noFilter, false);
    if (posts.HasError() || !posts.Model || !posts.Model->Data) co_return;
    QList<ZupoModel *> records = posts.Model->Data->Records();
    // Must come before the sort, whose comparison dereferences both posts.
    records.removeAll(nullptr);
    // Sorts oldest first, so the newest post is sent last. Posts with equal times keep the order
    // they arrived in.
    std::stable_sort(records.begin(), records.end(),
                     [](const ZupoModel *a, const ZupoModel *b) { return a->Created().UtcTicks() < b->Created().UtcTicks(); });
    // Each entry holds the address, the private flag and the post id; ImageOf uses the last two to
    // fetch a private post's picture.
    QList<std::pair<QString, std::pair<bool, QString>>> thumbs;
    for (const ZupoModel *post : records)
        if (!post->ThumbnailUrl().trimmed().isEmpty()) thumbs.append({post->ThumbnailUrl(), {post->Private(), post->PostId()}});
    for (const auto &thumb : thumbs) {
        const QString image = co_await ImageOf(thumb.first, thumb.second.first, thumb.second.second);
        // Each picture is sent as soon as it is ready; one that could not be had is skipped
        // without stopping the rest.
        if (!image.isEmpty()) updater.Update(TileTemplates::CreateProfileNotification(username, image, DisplayName()));
    }
}

// Clears the badge first, then refills the tile with up to five pictures. If the timeline request
// fails, the badge is gone but the old pictures stay.
QCoro::Task<> TileHelper::ResetMainTile(bool signedIn)
{
    platform::notifications::BadgeUpdater::Clear();
    co_await UpdateHomeTimeline(signedIn, 5);
}

// An updater built without an id addresses the main tile; secondary tiles are not touched.
void TileHelper::StopPeriodicUpdatesAndClear() { TileUpdater().Clear(); }

QCoro::Task<> TileHelper::UpdateHomeTimeline(bool loggedIn, int zuposToFetch)
{
    ApiResult<BaseZupoResponseModel<ZupoTimelineMetaData>> result;
    // arguments of a co_await call are named first (a g++ 12 trap)
    const QString noAnchor;
    const QString region = ApplicationSettings::Current().GeographicCode();
    // Asks for one post more than wanted, six for five pictures, which leaves a spare if one has
    // no thumbnail. Signed out, the timeline is chosen by region.
    if (loggedIn) result = co_await App::Api().GetTimeline(zuposToFetch + 1, noAnchor);
    else result = co_await App::Api().GetLoggedOutTimeLine(region, 1, zuposToFetch + 1);
    // Leaves before Clear is reached, so a failed or empty answer keeps the tile's present
    // content.
    if (result.HasError() || !result.Model || !result.Model->Data || result.Model->Data->Records().isEmpty()) co_return;
    QList<std::pair<QString, std::pair<bool, QString>>> thumbs;
    for (const ZupoModel *post : result.Model->Data->Records()) {
        if (thumbs.size() >= zuposToFetch) break;
        if (post && !post->ThumbnailUrlAuth().trimmed().isEmpty())
            thumbs.append({post->ThumbnailUrl(), {post->Private(), post->PostId()}});
    }
    // All pictures are fetched before the tile is touched, so the old content stays up during the
    // downloads.
    QStringList images;
    for (const auto &thumb : thumbs) {
        const QString image = co_await ImageOf(thumb.first, thumb.second.first, thumb.second.second);
        if (!image.isEmpty()) images << image;
    }
    TileUpdater updater;
    // From here the old content is gone; if no picture could be had, the tile is left cleared.
    updater.Clear();
    updater.EnableNotificationQueue(true);
    for (const QString &image : images) updater.Update(TileTemplates::CreateImageOnlyNotification(image, DisplayName()));
}

} // namespace zupo
