#pragma once
// The application's folders and whole-file reads and writes.
// Folders follow XDG through QStandardPaths, so XDG_DATA_HOME, XDG_CACHE_HOME
// and XDG_CONFIG_HOME isolate a run. Writes are atomic: a crash or a full disk
// leaves the old content, never a truncated file.

#include <QByteArray>
#include <QString>
#include <optional>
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

} // namespace platform::storage
