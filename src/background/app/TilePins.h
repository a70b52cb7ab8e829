#pragma once
// What the timeline, profile and search pages ask of the tile helper: pin a
// page to the desktop (a secondary tile with its launcher), unpin it, tell
// whether it is pinned. Pages reach it through TilePins::Current(); tests
// install a fake (tests/support/FakeTilePins.h).

#include <QCoro/QCoroTask>
#include <QString>

namespace zupo {

class ZupoUserModel;

// The kinds of secondary tile; ids are built from the member names.
enum class SecondaryTileType { Search = 0, TagResult = 1, PersonResult = 2, Channel = 3, CapturePage = 4,
                               OnTheRise = 5, PopularNow = 6, Profile = 7, TrendingPeople = 8 };

class ITilePins
{
public:
    virtual ~ITilePins() = default;
    // Each create asks the user and returns whether the tile was pinned; it
    // fails (std::runtime_error) when the tile exists already. Each delete
    // fails when there is no such tile.
    virtual QCoro::Task<bool> CreateProfileTile(const ZupoUserModel *user) = 0;
    virtual QCoro::Task<> DeleteProfileTile(const ZupoUserModel *user) = 0;
    virtual bool ProfileTileExists(const ZupoUserModel *user) = 0;
    virtual QCoro::Task<bool> CreateSearchTile(QString searchTerm) = 0;
    virtual QCoro::Task<> DeleteSearchTile(QString searchTerm) = 0;
    virtual bool SearchTileExists(const QString &searchTerm) = 0;
    virtual QCoro::Task<bool> CreateTagTile(QString searchTag, QString title) = 0;
    virtual QCoro::Task<> DeleteTagTile(QString searchTag) = 0;
    virtual bool TagTileExists(const QString &searchTag) = 0;
    virtual QCoro::Task<bool> CreateChannelTile(QString channelId, QString title, int listType) = 0;
    virtual QCoro::Task<> DeleteChannelTile(QString channelId) = 0;
    virtual bool ChannelTileExists(const QString &channelId) = 0;
    virtual QCoro::Task<bool> CreateOnTheRiseTile() = 0;
    virtual QCoro::Task<> DeleteOnTheRiseTile() = 0;
    virtual bool OnTheRiseTileExists() = 0;
    virtual QCoro::Task<bool> CreatePopularNowTile() = 0;
    virtual QCoro::Task<> DeletePopularNowTile() = 0;
    virtual bool PopularNowTileExists() = 0;
};

class TilePins
{
public:
    // The installed helper; nullptr until the background subsystem installs one.
    static ITilePins *Current();
    static void SetCurrent(ITilePins *pins);

    // Tile ids: the kind's name, "-" and the key (a term or tag cleaned to
    // ASCII letters, digits, "." and "_", blanks as "_", at most 64 characters).
    static QString GetProfileTileId(const QString &userId);
    static QString GetChannelTileId(const QString &channelId);
    static QString GetSearchTileId(const QString &searchTerm);
    static QString GetTagTileId(const QString &searchTag);
    static QString SanitizeTileId(const QString &text, int maxLength = 64);
};

} // namespace zupo
