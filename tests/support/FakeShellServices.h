#pragma once
// Fakes of the later subsystems' services the shell calls: the notification
// poller and the tile helper. They count and record what they were asked.

#include "app/application/NeighbourServices.h"

#include <QStringList>

namespace zupo::test {

class FakeNotificationChecker : public INotificationChecker
{
public:
    int Starts = 0, Stops = 0, Checks = 0;
    QStringList *Log = nullptr;
    QCoro::Task<> Start() override
    {
        ++Starts;
        if (Log) Log->append(QStringLiteral("poller start"));
        co_return;
    }
    void Stop() override
    {
        ++Stops;
        if (Log) Log->append(QStringLiteral("poller stop"));
    }
    QCoro::Task<> CheckNotifications(bool) override
    {
        ++Checks;
        co_return;
    }
};

class FakeTileHelper : public ITileHelper
{
public:
    QList<bool> Resets;
    int Clears = 0;
    QCoro::Task<> ResetMainTile(bool signedIn) override
    {
        Resets.append(signedIn);
        co_return;
    }
    void StopPeriodicUpdatesAndClear() override { ++Clears; }

    // Search tiles as a set of pinned queries; the id is the query prefixed.
    QStringList PinnedSearches;
    QString GetSearchTileId(const QString &query) override { return QStringLiteral("search-") + query; }
    bool SecondaryTileExists(const QString &tileId) override
    {
        return tileId.startsWith(QStringLiteral("search-")) && PinnedSearches.contains(tileId.mid(7));
    }
    QCoro::Task<bool> CreateSearchTile(QString query) override
    {
        PinnedSearches.append(query);
        co_return true;
    }
    QCoro::Task<> DeleteSearchTile(QString query) override
    {
        PinnedSearches.removeAll(query);
        co_return;
    }
};

} // namespace zupo::test
