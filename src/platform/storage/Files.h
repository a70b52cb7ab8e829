#pragma once
// The application's folders and whole-file reads and writes.
// Folders follow XDG through QStandardPaths, so XDG_DATA_HOME, XDG_CACHE_HOME
// and XDG_CONFIG_HOME isolate a run. Writes are atomic: a crash or a full disk
// leaves the old content, never a truncated file.

#include <QByteArray>
#include <QString>
#include <QCoroTask>
#include <optional>

class QIODevice;
#include <stdexcept>

namespace platform::storage {

class StorageError : public std::runtime_error
{
public:
    explicit StorageError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// Each is created when missing; throws StorageError when it cannot be.
QString LocalFolder();       // AppLocalDataLocation
QString LocalCacheFolder();  // CacheLocation
QString TemporaryFolder();   // a folder of this application under TempLocation

// The whole content, or no value when the file is missing or unreadable.
std::optional<QByteArray> ReadFile(const QString &path);
// Replaces the content atomically (QSaveFile); false when it failed, with a log line.
bool WriteFileAtomically(const QString &path, const QByteArray &content);
// Copies a readable stream into the file while it arrives (awaiting more when
// it has none yet) and replaces the file only once the stream ended well.
// The bytes written; no value when the stream failed (a read gave -1 before
// its end), which leaves the file as it was. Throws StorageError when the
// file cannot be written.
QCoro::Task<std::optional<qint64>> WriteStreamAtomically(QString path, QIODevice *stream);
// The whole stream, read while it arrives; no value when it failed.
QCoro::Task<std::optional<QByteArray>> ReadStreamToEnd(QIODevice *stream);

} // namespace platform::storage
