#pragma once
// Where tiles, the badge and shown toasts are kept between runs, shared by the
// app and the background host: one JSON file, "tiles/store.json" in the local
// data folder, readable by the user alone. Every change is a read, change and
// atomic rewrite under a lock file, so two processes never lose each other's
// writes and a killed writer leaves the previous file whole. A missing,
// truncated or unreadable file reads as empty and is rewritten at the next
// change.

#include <QJsonObject>
#include <QString>
#include <functional>

namespace platform::notifications {

class TileStore
{
public:
    // The store of this application (AppLocalDataLocation/tiles).
    static TileStore &Current();
    // Replaces the store Current() returns (tests); nullptr restores it.
    static void SetCurrent(TileStore *store);

    explicit TileStore(QString folder);

    QString Folder() const { return _folder; }
    QString FilePath() const;

    // The whole store; empty when there is none yet or it cannot be read.
    QJsonObject Read() const;
    // Applies change to the stored object and writes it back. False (and
    // logged) when the lock or the write fails; the file is then unchanged.
    bool Update(const std::function<void(QJsonObject &)> &change);

    // A file name inside the folder for outside text (an id): its UTF-8 bytes
    // as hexadecimal digits, so no separator or dot can reach the path.
    static QString EncodedName(const QString &id);

private:
    QJsonObject ReadUnlocked() const;
    bool EnsureFolder() const;
    QString _folder;
};

} // namespace platform::notifications
