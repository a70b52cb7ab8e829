/*
 * Finds or creates the app's working folders and the files in them, working on plain path strings.
 * The named getters pass a fixed name to GetChildFolder, which checks the name, reuses what exists
 * and creates what is missing. GetChildFile does the same for files. Both throw StorageError when
 * the name is unfit or creation fails.
 */
#include "core/FolderHelper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/storage/Files.h"

namespace zupo {

using platform::storage::StorageError;

bool FolderHelper::IsPlainName(const QString &name)
{
    // The backslash is refused on each platform, even where it is an ordinary character. Dots are
    // refused only as the whole name, so "a..b" passes.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(u'/') && !name.contains(u'\\') && !name.contains(QChar(0));
}

QString FolderHelper::GetChildFolder(const QString &parentFolder, const QString &name, bool createIfNotExist)
{
    // names come from ids and settings too: never let one leave its parent
    if (!IsPlainName(name)) throw StorageError(QStringLiteral("not a plain folder name: %1").arg(name));
    const QString path = QDir(parentFolder).filePath(name);
    const QFileInfo info(path);
    if (info.isDir()) return path;
    if (info.exists()) throw StorageError(QStringLiteral("%1 exists and is not a folder").arg(path));
    if (!createIfNotExist) return QString();
    // mkpath opens a folder someone else made meanwhile
    if (!QDir().mkpath(path)) throw StorageError(QStringLiteral("cannot create the folder %1").arg(path));
    return path;
}

QString FolderHelper::GetChildFile(const QString &folder, const QString &name)
{
    if (!IsPlainName(name)) throw StorageError(QStringLiteral("not a plain file name: %1").arg(name));
    const QString path = QDir(folder).filePath(name);
    if (QFileInfo(path).isFile()) return path;
    QFile file(path);
    // NewOnly: fails when the file appeared meanwhile, like a create that must not replace
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        // Another creator may win between the check above and this open; its file is then used
        // unchanged.
        if (QFileInfo(path).isFile()) return path;
        throw StorageError(QStringLiteral("cannot create the file %1: %2").arg(path, file.errorString()));
    }
    // The QFile closes as it goes out of scope, leaving an empty file.
    return path;
}

std::optional<qint64> FolderHelper::GetFolderSize(const QString &folder)
{
    const QDir dir(folder);
    // An empty path is refused because QDir would take it as the current directory.
    if (folder.isEmpty() || !dir.exists()) return std::nullopt;
    qint64 total = 0;
    // Hidden files count, subfolders do not: files of 100 and 50 bytes beside a full subfolder
    // give 150.
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &f : files) total += f.size();
    return total;
}

QString FolderHelper::GetSettingsExtFolder()
{
    return GetChildFolder(platform::storage::LocalFolder(), SettingsExtFolder, true);
}

QString FolderHelper::GetVideoFolder() { return GetChildFolder(platform::storage::LocalFolder(), VideoFolder, true); }

QString FolderHelper::GetDraftsFolder() { return GetChildFolder(platform::storage::LocalFolder(), DraftsFolder, true); }

QString FolderHelper::GetCachedZuposFolder()
{
    return GetChildFolder(platform::storage::LocalCacheFolder(), CachedZuposFolder, true);
}

QString FolderHelper::GetCachedContactsFolder()
{
    return GetChildFolder(platform::storage::LocalFolder(), CachedContactsFolder, true);
}

QString FolderHelper::GetActiveRecordingFolder()
{
    // GetDraftsFolder runs first and creates the parent when needed.
    return GetChildFolder(GetDraftsFolder(), ActiveRecordingFolder, true);
}

} // namespace zupo
