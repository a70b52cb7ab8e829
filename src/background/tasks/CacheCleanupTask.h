#pragma once
// The cache-cleanup task: at most once every 11 hours, when the app's video
// cache ("zupoCache" in the local cache folder) holds more than 101 files,
// the whole local cache folder is emptied; then the time is stored.

#include "core/json/DateTime.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

namespace zupo::cachecleanup {

class ApplicationSettings
{
public:
    static ApplicationSettings &Current();
    // Ticks read back as UTC; none when never stored. A stored value of
    // another type throws SettingTypeError.
    std::optional<DateTime> LastTimeCacheCleared() const;
    void SetLastTimeCacheCleared(const std::optional<DateTime> &value);
};

class FolderHelper
{
public:
    static inline const QString CachedZuposFolder = QStringLiteral("zupoCache");
    // The app's local cache folder (CacheLocation); never "/", never home.
    static QString LocalCacheFolder();
    // "zupoCache" in it, or none when it does not exist (never created here).
    static std::optional<QString> GetCachedZuposFolder();
};

class CacheCleanupBackgroundTask
{
public:
    static inline const QString EntryPoint = QStringLiteral("Zupo.BackgroundCacheCleanup.CacheCleanupBackgroundTask");
    static QCoro::Task<> RunAsync();
    // Removes everything inside the local cache folder (not the folder
    // itself), following no links. False when the folder is not one this
    // app may empty or something could not be removed.
    static bool ClearLocalCache();
};

} // namespace zupo::cachecleanup
