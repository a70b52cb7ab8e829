/*
 * Holds one JSON object in a file that several processes share. Update takes a lock file, reads
 * the object, lets the caller's function change it in memory and swaps the new file in, all under
 * one lock, so changes do not overwrite each other. Read takes the same lock but goes ahead
 * without it after the wait. Current gives callers the default store unless SetCurrent has put
 * another in its place.
 */
#include "platform/notifications/TileStore.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtDebug>
#include <atomic>

namespace platform::notifications {

namespace {
std::atomic<TileStore *> g_current{nullptr};
constexpr int kLockWaitMs = 5000;
} // namespace

TileStore &TileStore::Current()
{
    if (TileStore *s = g_current.load()) return *s;
    static TileStore store(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
                           + QStringLiteral("/tiles"));
    return store;
}

// Only the pointer is kept: the caller owns the store and must keep it alive until another, or
// nullptr, is set.
void TileStore::SetCurrent(TileStore *store) { g_current.store(store); }

TileStore::TileStore(QString folder) : _folder(std::move(folder)) {}

QString TileStore::FilePath() const { return _folder + QStringLiteral("/store.json"); }

QString TileStore::EncodedName(const QString &id) { return QString::fromLatin1(id.toUtf8().toHex()); }

bool TileStore::EnsureFolder() const
{
    if (!QDir().mkpath(_folder)) return false;
    // the store can name private thumbnails: the user's alone
    QFile::setPermissions(_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}

QJsonObject TileStore::ReadUnlocked() const
{
    QFile file(FilePath());
    if (!file.exists()) return {};
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("tiles: the store cannot be read; starting empty");
        return {};
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        qWarning("tiles: the store is not valid JSON (%s); starting empty", qPrintable(error.errorString()));
        return {};
    }
    return doc.object();
}

QJsonObject TileStore::Read() const
{
    // Checked before locking because the lock file lives in the same folder, which may not exist
    // before the first Update.
    if (!QFile::exists(FilePath())) return {};
    QLockFile lock(_folder + QStringLiteral("/store.lock"));
    if (!lock.tryLock(kLockWaitMs)) {
        qWarning("tiles: the store is locked by another process; reading without the lock");
        return ReadUnlocked();
    }
    return ReadUnlocked();
}

bool TileStore::Update(const std::function<void(QJsonObject &)> &change)
{
    if (!EnsureFolder()) {
        qWarning("tiles: the folder %s cannot be made", qPrintable(_folder));
        return false;
    }
    QLockFile lock(_folder + QStringLiteral("/store.lock"));
    if (!lock.tryLock(kLockWaitMs)) {
        qWarning("tiles: the store stayed locked; change dropped");
        return false;
    }
    QJsonObject root = ReadUnlocked();
    // Runs with the lock held. A Read or Update of the same store from inside change would wait
    // out the full 5000 ms, so keep such calls outside it.
    change(root);
    QSaveFile file(FilePath());
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning("tiles: the store cannot be written");
        return false;
    }
    // Set before the content is written, so the temporary file is not open to other users
    // meanwhile.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(root).toJson(QJsonDocument::Compact));
    if (!file.commit()) {
        qWarning("tiles: the store cannot be written");
        return false;
    }
    QFile::setPermissions(FilePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

} // namespace platform::notifications
