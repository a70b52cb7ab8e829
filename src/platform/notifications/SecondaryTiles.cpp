/*
 * Pins and unpins secondary tiles, each made of an entry in the shared tile store and a desktop
 * entry file that starts the app with the tile's arguments. Add writes the store entry first and
 * the launcher second; Remove takes them away in the same order. Both find the file through
 * LauncherPath, which derives it from the tile id alone. The entries sit in the same "tiles"
 * object that TileUpdater fills with payloads, so a "secondary" flag tells pins from other
 * entries.
 */
#include "platform/notifications/SecondaryTiles.h"

#include "platform/notifications/DesktopEntry.h"
#include "platform/notifications/Notifications.h"
#include "platform/notifications/TileStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtDebug>

namespace platform::notifications {

namespace {
// Guards g_program, which may be set on one thread while another writes a launcher. While
// g_program is empty, LauncherProgram falls back to the app beside this executable.
QMutex g_programLock;
QString g_program;

QJsonObject Tiles() { return TileStore::Current().Read().value(QStringLiteral("tiles")).toObject(); }

// The reverse of what Add stores, so a new field has to be added in both places. Missing keys read
// as empty strings and false, which lets entries without them load.
SecondaryTile FromJson(const QString &id, const QJsonObject &o)
{
    SecondaryTile t;
    t.TileId = id;
    t.DisplayName = o.value(QStringLiteral("displayName")).toString();
    t.Arguments = o.value(QStringLiteral("arguments")).toString();
    const QJsonObject logos = o.value(QStringLiteral("logos")).toObject();
    t.Square150Logo = logos.value(QStringLiteral("square150")).toString();
    t.WideLogo = logos.value(QStringLiteral("wide")).toString();
    t.Square71Logo = logos.value(QStringLiteral("square71")).toString();
    const QJsonObject flags = o.value(QStringLiteral("flags")).toObject();
    t.ShowNameOnSquare150 = flags.value(QStringLiteral("showNameOnSquare150")).toBool();
    t.ShowNameOnWide = flags.value(QStringLiteral("showNameOnWide")).toBool();
    t.ShowNameOnSquare310 = flags.value(QStringLiteral("showNameOnSquare310")).toBool();
    t.BackgroundColor = o.value(QStringLiteral("backgroundColor")).toString();
    return t;
}

// Creates the applications folder if needed and writes the whole file anew, so pinning the same id
// again replaces its launcher.
bool WriteLauncher(const SecondaryTile &tile)
{
    const QString path = SecondaryTiles::LauncherPath(tile.TileId);
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    QString text;
    text += QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Version=1.4\n");
    // The name is outside text, and a raw line break in it would start a new key, so it goes
    // through EscapeValue. An empty name falls back to a fixed one, as a desktop entry must have a
    // Name.
    text += QStringLiteral("Name=") + DesktopEntry::EscapeValue(tile.DisplayName.isEmpty() ? QStringLiteral("Zupo")
                                                                                         : tile.DisplayName)
            + u'\n';
    // The tile's arguments are handed over as one list element after "--args", not split at spaces
    // here.
    text += QStringLiteral("Exec=")
            + DesktopEntry::ExecLine(SecondaryTiles::LauncherProgram(), {QStringLiteral("--args"), tile.Arguments})
            + u'\n';
    text += QStringLiteral("Icon=") + QLatin1String(kDesktopEntry) + u'\n';
    text += QStringLiteral("Terminal=false\n");
    text += QStringLiteral("Categories=Network;\n");
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(text.toUtf8());
    // The result of write needs no check of its own: QSaveFile remembers a failed write, and
    // commit then returns false and leaves any earlier file in place.
    return file.commit();
}
} // namespace

// An entry alone is not enough: TileUpdater makes one for any id it is given a payload for,
// without the "secondary" flag.
bool SecondaryTiles::Exists(const QString &tileId)
{
    const QJsonObject o = Tiles().value(tileId).toObject();
    return !tileId.isEmpty() && o.value(QStringLiteral("secondary")).toBool();
}

QList<SecondaryTile> SecondaryTiles::FindAll()
{
    QList<SecondaryTile> out;
    const QJsonObject tiles = Tiles();
    for (auto it = tiles.begin(); it != tiles.end(); ++it)
        if (it->toObject().value(QStringLiteral("secondary")).toBool()) out << FromJson(it.key(), it->toObject());
    return out;
}

bool SecondaryTiles::Add(const SecondaryTile &tile)
{
    if (tile.TileId.isEmpty()) return false;
    const bool stored = TileStore::Current().Update([&tile](QJsonObject &root) {
        QJsonObject tiles = root.value(QStringLiteral("tiles")).toObject();
        // Starts from the entry already there, so payloads and the queue flag set through
        // TileUpdater survive a new or repeated pin.
        QJsonObject o = tiles.value(tile.TileId).toObject();
        o.insert(QStringLiteral("secondary"), true);
        o.insert(QStringLiteral("displayName"), tile.DisplayName);
        o.insert(QStringLiteral("arguments"), tile.Arguments);
        o.insert(QStringLiteral("logos"), QJsonObject{{QStringLiteral("square150"), tile.Square150Logo},
                                                      {QStringLiteral("wide"), tile.WideLogo},
                                                      {QStringLiteral("square71"), tile.Square71Logo}});
        o.insert(QStringLiteral("flags"), QJsonObject{{QStringLiteral("showNameOnSquare150"), tile.ShowNameOnSquare150},
                                                      {QStringLiteral("showNameOnWide"), tile.ShowNameOnWide},
                                                      {QStringLiteral("showNameOnSquare310"), tile.ShowNameOnSquare310}});
        o.insert(QStringLiteral("backgroundColor"), tile.BackgroundColor);
        o.insert(QStringLiteral("launcher"), QFileInfo(SecondaryTiles::LauncherPath(tile.TileId)).fileName());
        tiles.insert(tile.TileId, o);
        root.insert(QStringLiteral("tiles"), tiles);
    });
    if (!stored) return false;
    if (!WriteLauncher(tile)) {
        qWarning("tiles: the launcher of a pinned tile cannot be written");
        return false;
    }
    return true;
}

bool SecondaryTiles::Remove(const QString &tileId)
{
    // Also keeps entries that hold only payloads from being deleted, as they are not pins.
    if (!Exists(tileId)) return false;
    TileStore::Current().Update([&tileId](QJsonObject &root) {
        QJsonObject tiles = root.value(QStringLiteral("tiles")).toObject();
        tiles.remove(tileId);
        root.insert(QStringLiteral("tiles"), tiles);
    });
    QFile::remove(LauncherPath(tileId));
    return true;
}

// The id becomes hex digits, so "a/b" (bytes 61 2f 62) gives "zupo-tile-612f62.desktop" and its
// slash does not reach the path. A change to this scheme would leave launchers already written out
// of Remove's reach.
QString SecondaryTiles::LauncherPath(const QString &tileId)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/applications/")
           + QLatin1String(kDesktopEntry) + QStringLiteral("-tile-") + TileStore::EncodedName(tileId)
           + QStringLiteral(".desktop");
}

QString SecondaryTiles::LauncherProgram()
{
    QMutexLocker lock(&g_programLock);
    if (!g_program.isEmpty()) return g_program;
    return QCoreApplication::applicationDirPath() + u'/' + QLatin1String(kDesktopEntry);
}

// Takes effect for launchers written from now on; files already on disk keep the program they were
// written with. An empty string brings back the default.
void SecondaryTiles::SetLauncherProgram(const QString &program)
{
    QMutexLocker lock(&g_programLock);
    g_program = program;
}

} // namespace platform::notifications
