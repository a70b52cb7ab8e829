#pragma once
// The live tiles the notification task refreshes at the end of each run: the
// badge (the unread count), the main tile's queue of at most five payloads
// (newest activity first, then home-timeline thumbnails) and every pinned
// profile tile (the user's avatar and latest posts).
//
// A private post's thumbnail is never addressed with the session key: it is
// fetched with the session header into the tile store's folder and the
// payload names that file.

#include <QCoro/QCoroTask>
#include <QString>

namespace zupo::background {

class WebDataProvider;
class ZupoModel;

class BgLiveTiles
{
public:
    static QCoro::Task<> UpdateTiles(WebDataProvider &api, int newMessages, int newNotifications);
    static QCoro::Task<> UpdateMainTile(WebDataProvider &api, int newMessages, int newNotifications);
    static QCoro::Task<int> UpdateNotifications(WebDataProvider &api, int newNotifications, int tileCount);
    static QCoro::Task<int> UpdateHomeTimeline(WebDataProvider &api, int tileCount);
    static QCoro::Task<> UpdateProfileTiles(WebDataProvider &api);
    static QCoro::Task<> UpdateProfileTileAsync(WebDataProvider &api, QString profileId, QString tileId);

    // The image a payload names for a thumbnail: the address itself for a
    // public one; for a private one a file in the tile store's folder fetched
    // with the session header (empty when that fails).
    static QCoro::Task<QString> TileImage(WebDataProvider &api, QString url, bool isPrivate, QString key);
    // Removes the private thumbnails that no tile's payload names any more.
    static void RemoveUnusedThumbnails();

    static inline const QString ProfilePrefix = QStringLiteral("Profile-");
};

} // namespace zupo::background
