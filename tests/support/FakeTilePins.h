/*
 * Stands behind TilePins::Current() while it lives and turns each pin call into an id in one
 * shared set. The create, delete and exists methods of a tile kind build the same id, through
 * TilePins or from a fixed name, so they agree on what is pinned. Creates and deletes end in the
 * two private helpers, which log the call, check for a duplicate or missing id and change the set.
 * No method awaits anything, so the work is done by the time the call returns.
 */
#pragma once
// A stand-in for the tile helper's pin operations, for tests of the pages
// that pin (timeline, profile, search): it keeps the pinned ids in memory,
// answers every pin with `Accept`, fails like the real one on a duplicate
// create or a missing delete, and records the calls.
//
//   zupo::test::FakeTilePins pins;   // installs itself as TilePins::Current()

#include "background/app/TilePins.h"
#include "models/ZupoUserModel.h"

#include <QSet>
#include <QStringList>
#include <stdexcept>

namespace zupo::test {

class FakeTilePins : public ITilePins
{
public:
    // Keep one instance alive at a time: the destructor sets the current pins to null and does not
    // bring back an earlier one.
    FakeTilePins() { TilePins::SetCurrent(this); }
    ~FakeTilePins() override { TilePins::SetCurrent(nullptr); }

    // False acts out a declined pin: the create is logged and returns false, and the id stays
    // unpinned.
    bool Accept = true;
    QSet<QString> Pinned;
    QStringList Calls;

    QCoro::Task<bool> CreateProfileTile(const ZupoUserModel *user) override
    {
        // Without a user there is no id to build, so this returns before anything is logged.
        if (!user) co_return false;
        co_return Create(TilePins::GetProfileTileId(user->UserId()));
    }
    QCoro::Task<> DeleteProfileTile(const ZupoUserModel *user) override
    {
        // A null user still reaches Delete, with an empty id, so unlike the create this attempt is
        // logged.
        Delete(user ? TilePins::GetProfileTileId(user->UserId()) : QString());
        co_return;
    }
    bool ProfileTileExists(const ZupoUserModel *user) override
    {
        return user && Pinned.contains(TilePins::GetProfileTileId(user->UserId()));
    }
    QCoro::Task<bool> CreateSearchTile(QString term) override { co_return Create(TilePins::GetSearchTileId(term)); }
    QCoro::Task<> DeleteSearchTile(QString term) override
    {
        Delete(TilePins::GetSearchTileId(term));
        co_return;
    }
    bool SearchTileExists(const QString &term) override { return Pinned.contains(TilePins::GetSearchTileId(term)); }
    QCoro::Task<bool> CreateTagTile(QString tag, QString) override { co_return Create(TilePins::GetTagTileId(tag)); }
    QCoro::Task<> DeleteTagTile(QString tag) override
    {
        Delete(TilePins::GetTagTileId(tag));
        co_return;
    }
    bool TagTileExists(const QString &tag) override { return Pinned.contains(TilePins::GetTagTileId(tag)); }
    QCoro::Task<bool> CreateChannelTile(QString id, QString, int) override { co_return Create(TilePins::GetChannelTileId(id)); }
    QCoro::Task<> DeleteChannelTile(QString id) override
    {
        Delete(TilePins::GetChannelTileId(id));
        co_return;
    }
    bool ChannelTileExists(const QString &id) override { return Pinned.contains(TilePins::GetChannelTileId(id)); }
    // This tile and the popular one have no parameter, so a fixed id serves, and it is also what a
    // test finds in Calls.
    QCoro::Task<bool> CreateOnTheRiseTile() override { co_return Create(QStringLiteral("TrendingPeople")); }
    QCoro::Task<> DeleteOnTheRiseTile() override
    {
        Delete(QStringLiteral("TrendingPeople"));
        co_return;
    }
    bool OnTheRiseTileExists() override { return Pinned.contains(QStringLiteral("TrendingPeople")); }
    QCoro::Task<bool> CreatePopularNowTile() override { co_return Create(QStringLiteral("PopularNow")); }
    QCoro::Task<> DeletePopularNowTile() override
    {
        Delete(QStringLiteral("PopularNow"));
        co_return;
    }
    bool PopularNowTileExists() override { return Pinned.contains(QStringLiteral("PopularNow")); }

private:
    bool Create(const QString &id)
    {
        // Logged before the check, so a create that throws still shows in Calls. The throw happens
        // inside the calling coroutine and reaches the test when it awaits the task.
        Calls << QStringLiteral("create ") + id;
        if (Pinned.contains(id)) throw std::runtime_error("trying to create a tile that already exists");
        if (Accept) Pinned.insert(id);
        return Accept;
    }
    void Delete(const QString &id)
    {
        Calls << QStringLiteral("delete ") + id;
        // QSet::remove returns false when the id was not there, so one call both checks and
        // unpins.
        if (!Pinned.remove(id)) throw std::runtime_error("trying to delete a tile that does not exists");
    }
};

} // namespace zupo::test
