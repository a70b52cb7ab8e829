/*
 * Maps random tokens to file paths in one persistent JSON object. Every access to the list holds
 * one process-wide mutex, and changes keep it from load to save, so two threads cannot drop each
 * other's entries. Nothing is cached here between calls.
 */
#include "platform/storage/FutureAccessList.h"

#include "platform/storage/Files.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QUuid>

namespace platform::storage {

namespace {
// Not recursive: Load and Save expect the caller to hold it and must not take it themselves.
QMutex &Lock()
{
    static QMutex lock;
    return lock;
}

QString ListPath() { return LocalFolder() + QStringLiteral("/futureAccessList.json"); }

// Read on every call: the folder follows XDG_DATA_HOME, and another process
// (a restarted app) may have written the list.
QJsonObject Load()
{
    const auto bytes = ReadFile(ListPath());
    // A missing or blank file is an empty list, without a warning.
    if (!bytes || bytes->trimmed().isEmpty()) return {};
    const QJsonDocument doc = QJsonDocument::fromJson(*bytes);
    if (!doc.isObject()) {
        qWarning("storage: the future-access list is unreadable; starting an empty one");
        return {};
    }
    return doc.object();
}

// Queued: the next Load reads it back from the queue until it is on disk.
void Save(const QJsonObject &list) { WriteFileLater(ListPath(), QJsonDocument(list).toJson(QJsonDocument::Compact)); }
} // namespace

QString FutureAccessList::Add(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile()) throw StorageError(QStringLiteral("not a file: %1").arg(path));
    QMutexLocker locker(&Lock());
    QJsonObject list = Load();
    const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Stored absolute, so a later change of working directory does not matter. Adding the same
    // file twice gives two tokens.
    list.insert(token, info.absoluteFilePath());
    Save(list);
    return token;
}

QString FutureAccessList::GetFile(const QString &token)
{
    QMutexLocker locker(&Lock());
    const QJsonValue v = token.isEmpty() ? QJsonValue() : Load().value(token);
    // An empty token, an unknown one and an entry that is not text all end here.
    if (!v.isString()) throw StorageError(QStringLiteral("no file is listed under that token"));
    const QString path = v.toString();
    if (!QFileInfo(path).isFile()) throw StorageError(QStringLiteral("the file has gone: %1").arg(path));
    return path;
}

bool FutureAccessList::ContainsItem(const QString &token)
{
    QMutexLocker locker(&Lock());
    return !token.isEmpty() && Load().contains(token);
}

void FutureAccessList::Remove(const QString &token)
{
    if (token.isEmpty()) return;
    QMutexLocker locker(&Lock());
    QJsonObject list = Load();
    // Returning here avoids queuing a write that changes nothing.
    if (!list.contains(token)) return;
    list.remove(token);
    Save(list);
}

} // namespace platform::storage
