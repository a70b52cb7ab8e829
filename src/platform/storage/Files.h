#pragma once
// The application's folders and whole-file reads and writes.
// Folders follow XDG through QStandardPaths, so XDG_DATA_HOME, XDG_CACHE_HOME
// and XDG_CONFIG_HOME isolate a run. Writes are atomic: a crash or a full disk
// leaves the old content, never a truncated file.

#include <QByteArray>
#include <QString>
#include <QCoroTask>
#include <functional>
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
// A write or removal still on its way to the disk is what is read.
std::optional<QByteArray> ReadFile(const QString &path);

// Whole-file writes go through one writer thread, as syncing a file to disk
// can take minutes on a busy disk and must never hold the GUI thread. Each
// write replaces the content atomically (QSaveFile: a temporary file, synced,
// then renamed), the writes of one file land in the order they were made,
// and a write not yet begun gives way to a newer one of the same file.
//
// Queued; returns at once. A failure is logged.
void WriteFileLater(const QString &path, const QByteArray &content);
// Queued removal of the file, in order with the writes; a failure is logged.
void RemoveFileLater(const QString &path);
// Queued; completes (on the awaiting thread) once the content is on disk.
// Throws StorageError when it could not be written.
QCoro::Task<void> WriteFileAsync(QString path, QByteArray content);
// Queued, and waits until the content is on disk; false when it failed, with
// a log line. For worker threads only: on the GUI thread it waits for the disk.
bool WriteFileAtomically(const QString &path, const QByteArray &content);
// Waits until every write queued so far is on disk (the process's end).
void FlushFileWrites();
// Run on the writer thread before each write is synced, with its path and content; a
// test holds it there to stand for a slow disk. Empty: none.
void SetBeforeSyncHook(std::function<void(const QString &path, const QByteArray &content)> hook);
// Copies a readable stream into the file while it arrives (awaiting more when
// it has none yet) and replaces the file only once the stream ended well.
// The bytes written; no value when the stream failed (a read gave -1 before
// its end), which leaves the file as it was. Throws StorageError when the
// file cannot be written.
QCoro::Task<std::optional<qint64>> WriteStreamAtomically(QString path, QIODevice *stream);
// The whole stream, read while it arrives; no value when it failed.
QCoro::Task<std::optional<QByteArray>> ReadStreamToEnd(QIODevice *stream);

} // namespace platform::storage
