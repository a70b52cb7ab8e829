#pragma once
// Secondary tiles: pins of a page on the desktop. Each is an entry in the
// tile store (name, arguments, logos, flags, payloads) plus a launcher, a
// desktop entry in XDG_DATA_HOME/applications that runs the app with the
// tile's arguments ("zupo --args TEXT"), so the desktop's menus and docks
// can start it. Asking the user is the caller's business (an awaitable
// prompt); Add is what happens once they accepted.

#include <QList>
#include <QString>

namespace platform::notifications {

struct SecondaryTile
{
    QString TileId;
    QString DisplayName;
    QString Arguments;
    QString Square150Logo;
    QString WideLogo;
    QString Square71Logo;
    bool ShowNameOnSquare150 = false;
    bool ShowNameOnWide = false;
    bool ShowNameOnSquare310 = false;
    QString BackgroundColor; // "#rrggbb"; empty: the default
};

class SecondaryTiles
{
public:
    static bool Exists(const QString &tileId);
    static QList<SecondaryTile> FindAll();
    // Stores the tile and writes its launcher; false when either fails.
    static bool Add(const SecondaryTile &tile);
    // Removes the tile, its payloads and its launcher; false when there was none.
    static bool Remove(const QString &tileId);

    // XDG_DATA_HOME/applications/zupo-tile-<hex of the id>.desktop
    static QString LauncherPath(const QString &tileId);
    // The program launchers run: the app beside this executable unless set.
    static QString LauncherProgram();
    static void SetLauncherProgram(const QString &program);
};

} // namespace platform::notifications
