/*
 * Empties the app's local cache folder when too many files have gathered in one of its subfolders.
 * RunAsync first compares the stored time with the present one, then counts the files, and only
 * then lets ClearLocalCache check the folder and pass it to the recursive EmptyFolder. The
 * settings class here holds no state of its own: it reads and writes one key in the store of
 * background::ApplicationSettings, and that key is what links one run to the next.
 */
#include "background/tasks/CacheCleanupTask.h"

#include "background/tasks/BackgroundSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtDebug>

namespace zupo::cachecleanup {

namespace {
const QString kLastTimeCacheCleared = QStringLiteral("LastTimeCacheCleared");
constexpr qint64 kElevenHours = 11LL * 3600 * DateTime::TicksPerSecond;
constexpr int kMaxFiles = 101;

// Removes what is inside dir; a link is removed as a link, its target stays.
bool EmptyFolder(const QString &dir)
{
    // Each removal stands on the left of && below, so it is still tried after an earlier one
    // failed; ok only remembers the failure.
    bool ok = true;
    QDir folder(dir);
    const QFileInfoList entries =
        folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // The link test is needed because isDir() follows links: a link to a folder would
        // otherwise be entered and its target emptied.
        if (entry.isSymLink() || !entry.isDir()) {
            ok = QFile::remove(entry.absoluteFilePath()) && ok;
        } else {
            // The subfolder is emptied first, since rmdir removes only an empty folder.
            ok = EmptyFolder(entry.absoluteFilePath()) && ok;
            ok = folder.rmdir(entry.fileName()) && ok;
        }
    }
    return ok;
}
} // namespace

ApplicationSettings &ApplicationSettings::Current()
{
    static ApplicationSettings current;
    return current;
}

std::optional<DateTime> ApplicationSettings::LastTimeCacheCleared() const
{
    const std::optional<qint64> ticks =
        background::ApplicationSettings::Current().Store().GetValue(kLastTimeCacheCleared, std::optional<qint64>());
    if (!ticks) return std::nullopt;
    return DateTime::FromTicks(*ticks, DateTime::Kind::Utc);
}

void ApplicationSettings::SetLastTimeCacheCleared(const std::optional<DateTime> &value)
{
    background::ApplicationSettings::Current().Store().SetDateTime(kLastTimeCacheCleared, value);
}

QString FolderHelper::LocalCacheFolder() { return QStandardPaths::writableLocation(QStandardPaths::CacheLocation); }

std::optional<QString> FolderHelper::GetCachedZuposFolder()
{
    const QString path = LocalCacheFolder() + u'/' + CachedZuposFolder;
    const QFileInfo info(path);
    if (!info.isDir() || info.isSymLink()) return std::nullopt;
    return path;
}

bool CacheCleanupBackgroundTask::ClearLocalCache()
{
    const QString folder = QDir::cleanPath(FolderHelper::LocalCacheFolder());
    const QFileInfo info(folder);
    // only the app's own cache folder, as the platform names it
    const bool canonical = !folder.isEmpty() && folder != QLatin1String("/") && folder != QDir::homePath()
                           && info.isDir() && !info.isSymLink() && info.isAbsolute()
                           && QFileInfo(folder).fileName() == QCoreApplication::applicationName();
    if (!canonical) {
        qWarning("cache cleanup: the local cache folder is not one this app may empty");
        return false;
    }
    return EmptyFolder(folder);
}

QCoro::Task<> CacheCleanupBackgroundTask::RunAsync()
{
    ApplicationSettings &settings = ApplicationSettings::Current();
    const DateTime now = background::ApplicationSettings::Now();
    const std::optional<DateTime> last = settings.LastTimeCacheCleared();
    // A gap of exactly eleven hours still counts as too early.
    if (last && now.UtcTicks() - last->UtcTicks() <= kElevenHours) co_return;
    if (const auto cache = FolderHelper::GetCachedZuposFolder()) {
        const QFileInfoList files = QDir(*cache).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
        // Only files directly in the subfolder count: 101 leave the cache alone, 102 empty it. The
        // throw comes before the time is stored, so a failed cleanup does not hold back the next
        // run.
        if (files.size() > kMaxFiles && !ClearLocalCache())
            throw std::runtime_error("the local cache could not be emptied");
    }
    // Also reached when there was too little to clean or no subfolder at all, so the next count is
    // again eleven hours away.
    settings.SetLastTimeCacheCleared(background::ApplicationSettings::Now());
}

} // namespace zupo::cachecleanup
