#pragma once
// The app's side of the tiles: pins and unpins secondary tiles for a profile,
// a search term, a tag, a channel and the two lists, gives a new tile its
// first content, and resets the main tile. A pin asks the user first through
// an awaitable prompt (the window's dialog host unless replaced).

#include "app/application/NeighbourServices.h"
#include "background/app/TilePins.h"
#include "platform/notifications/SecondaryTiles.h"

#include <functional>

namespace zupo {

class TileHelper : public ITileHelper, public ITilePins
{
public:
    // Asks the user whether to pin the tile.
    using Confirm = std::function<QCoro::Task<bool>(const platform::notifications::SecondaryTile &tile)>;
    static void SetConfirm(Confirm confirm);
    static QCoro::Task<bool> AskToPin(const platform::notifications::SecondaryTile &tile);

    static inline const QString SmallTileUri = QStringLiteral("ms-appx:///Assets/ZupoSmallTile.png");
    static inline const QString MediumTileUri = QStringLiteral("ms-appx:///Assets/ZupoMedTile.png");
    static inline const QString WideTileUri = QStringLiteral("ms-appx:///Assets/ZupoWideTile.png");
    static inline const QString SmallSearchTileUri = QStringLiteral("ms-appx:///Assets/ZupoSearchSmallTile.png");

    // ITileHelper
    QCoro::Task<> ResetMainTile(bool signedIn) override;
    void StopPeriodicUpdatesAndClear() override;
    QString GetSearchTileId(const QString &query) override { return TilePins::GetSearchTileId(query); }
    bool SecondaryTileExists(const QString &tileId) override
    {
        return platform::notifications::SecondaryTiles::Exists(tileId);
    }

    // ITilePins
    QCoro::Task<bool> CreateProfileTile(const ZupoUserModel *user) override;
    QCoro::Task<> DeleteProfileTile(const ZupoUserModel *user) override;
    bool ProfileTileExists(const ZupoUserModel *user) override;
    QCoro::Task<bool> CreateSearchTile(QString searchTerm) override;
    QCoro::Task<> DeleteSearchTile(QString searchTerm) override;
    bool SearchTileExists(const QString &searchTerm) override;
    QCoro::Task<bool> CreateTagTile(QString searchTag, QString title) override;
    QCoro::Task<> DeleteTagTile(QString searchTag) override;
    bool TagTileExists(const QString &searchTag) override;
    QCoro::Task<bool> CreateChannelTile(QString channelId, QString title, int listType) override;
    QCoro::Task<> DeleteChannelTile(QString channelId) override;
    bool ChannelTileExists(const QString &channelId) override;
    QCoro::Task<bool> CreateOnTheRiseTile() override;
    QCoro::Task<> DeleteOnTheRiseTile() override;
    bool OnTheRiseTileExists() override;
    QCoro::Task<bool> CreatePopularNowTile() override;
    QCoro::Task<> DeletePopularNowTile() override;
    bool PopularNowTileExists() override;

    QCoro::Task<> DeleteSecondaryTile(QString tileId);
    QCoro::Task<> UpdateProfileTileAsync(QString userId, QString username, QString avatarUrl, QString tileId);
    QCoro::Task<> UpdateHomeTimeline(bool loggedIn, int zuposToFetch);

private:
    // Steps 1, 2 and 4 to 6 of every create: the id must be free, the tile is
    // built, the user asked; true when pinned.
    QCoro::Task<bool> Pin(const platform::notifications::SecondaryTile &tile);
};

} // namespace zupo
