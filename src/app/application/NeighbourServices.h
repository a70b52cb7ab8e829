#pragma once
// The services of later subsystems that the shell calls: the in-app
// notification poller, the tile helper and the tile updater, and the
// contracts pages may implement for the pane (pin) and the pull-to-refresh
// control. Their own subsystems build them and install them on App; until
// one is installed the shell leaves the call out.

#include "app/controls/PullToRefreshControl.h" // IPullToRefresh, a refresh target
#include <QCoro/QCoroTask>
#include <QString>

namespace zupo {

class INotificationChecker
{
public:
    virtual ~INotificationChecker() = default;
    // Cancels a running poll timer, checks once now, then every 60 seconds.
    virtual QCoro::Task<> Start() = 0;
    virtual void Stop() = 0;
    virtual QCoro::Task<> CheckNotifications(bool force) = 0;
};

class ITileHelper
{
public:
    virtual ~ITileHelper() = default;
    // Clears the badge and shows the main tile for the signed-in or signed-out state.
    virtual QCoro::Task<> ResetMainTile(bool signedIn) = 0;
    // Stops the main tile's periodic updates and clears it.
    virtual void StopPeriodicUpdatesAndClear() = 0;

    // Search tiles: a launcher that opens the search page with its query.
    // The id is derived from the query; the calls answer for a pinned tile.
    virtual QString GetSearchTileId(const QString &query) = 0;
    virtual bool SecondaryTileExists(const QString &tileId) = 0;
    // True when the tile is pinned afterwards.
    virtual QCoro::Task<bool> CreateSearchTile(QString query) = 0;
    virtual QCoro::Task<> DeleteSearchTile(QString query) = 0;
};

// A page that can be pinned to the launcher: the result tells whether it is
// pinned after the toggle.
class IPinnable
{
public:
    virtual ~IPinnable() = default;
    virtual QCoro::Task<bool> TogglePin() = 0;
};


} // namespace zupo
