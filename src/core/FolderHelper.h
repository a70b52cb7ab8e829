#pragma once
// The application's named working folders, each created on first use, and
// the small folder helpers the rest of the app needs. Folders are paths.
// The Async forms are for coroutines; they complete at once.

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

namespace zupo {

class FolderHelper
{
public:
    static inline const QString VideoFolder = QStringLiteral("video");
    static inline const QString SettingsExtFolder = QStringLiteral("settingsExt");
    static inline const QString DraftsFolder = QStringLiteral("drafts");
    static inline const QString CachedZuposFolder = QStringLiteral("zupoCache");
    static inline const QString CachedContactsFolder = QStringLiteral("contactCache");
    static inline const QString ActiveRecordingFolder = QStringLiteral("active");

    // Throw platform::storage::StorageError when the folder can be neither found nor made.
    static QString GetSettingsExtFolder();
    static QString GetVideoFolder();
    static QString GetDraftsFolder();
    static QString GetCachedZuposFolder(); // under the local cache folder
    static QString GetCachedContactsFolder();
    static QString GetActiveRecordingFolder(); // "active" inside "drafts"

    // The child folder; created when missing and createIfNotExist, else a null
    // QString. The name must be a plain name (no separators, not "." or "..").
    static QString GetChildFolder(const QString &parentFolder, const QString &name, bool createIfNotExist);
    // The child file, created empty when missing.
    static QString GetChildFile(const QString &folder, const QString &name);
    // Total bytes of the files directly in the folder; no value when it cannot be measured.
    static std::optional<qint64> GetFolderSize(const QString &folder);

    // True for a name that stays inside its folder.
    static bool IsPlainName(const QString &name);

    static QCoro::Task<QString> GetSettingsExtFolderAsync() { co_return GetSettingsExtFolder(); }
    static QCoro::Task<QString> GetVideoFolderAsync() { co_return GetVideoFolder(); }
    static QCoro::Task<QString> GetDraftsFolderAsync() { co_return GetDraftsFolder(); }
    static QCoro::Task<QString> GetCachedZuposFolderAsync() { co_return GetCachedZuposFolder(); }
    static QCoro::Task<QString> GetCachedContactsFolderAsync() { co_return GetCachedContactsFolder(); }
    static QCoro::Task<QString> GetActiveRecordingFolderAsync() { co_return GetActiveRecordingFolder(); }
    static QCoro::Task<QString> GetChildFolderAsync(QString parentFolder, QString name, bool createIfNotExist)
    {
        co_return GetChildFolder(parentFolder, name, createIfNotExist);
    }
    static QCoro::Task<QString> GetChildFileAsync(QString folder, QString name) { co_return GetChildFile(folder, name); }
    static QCoro::Task<std::optional<qint64>> GetFolderSizeAsync(QString folder) { co_return GetFolderSize(folder); }
};

} // namespace zupo
