/*
 * Gives typed access to the application's settings by adding keys, types and defaults to the base
 * class's plain values, vault entries and files. Plain getters go through Read, which turns a
 * stored value of the wrong type into the default. User, ZupoSession and FbSession first finish a
 * sign-out left over from an earlier run; UserId, IsNotLoggedIn and the Kwazo and Facebook
 * switches build on them. DeviceId and ClientVersion are made once under a shared lock, and
 * service addresses are looked up through ServiceSettings.
 */
#include "settings/ApplicationSettings.h"
#include "settings/SecurePrefetch.h"

#include <QCoreApplication>
#include <QLocale>
#include <QUuid>
#include <QtDebug>

#include "models/ZupoRecentSearch.h"
#include "models/FbUserModel.h"
#include "models/ZupoAuthToken.h"
#include "models/ZupoUserModel.h"
#include "platform/storage/LocalSettings.h"

#ifndef ZUPO_VERSION
#define ZUPO_VERSION "0.0.0"
#endif

namespace zupo {

namespace {
// These strings are the stored names themselves, so changing one cuts the application off from
// data already saved under it. kUser, kZupoSession and kFbSession name vault entries,
// kRecentSearches names a file, and the rest are plain values.
const QString kApplicationName = QStringLiteral("ApplicationName");
const QString kDeviceId = QStringLiteral("DeviceId");
const QString kMigrationVersion = QStringLiteral("MigrationVersion");
const QString kMCC = QStringLiteral("MCC");
const QString kMNC = QStringLiteral("MNC");
const QString kZupoCacheSize = QStringLiteral("ZupoCacheSize");
const QString kIsMuted = QStringLiteral("IsMuted");
const QString kIsNewUser = QStringLiteral("IsNewUser");
const QString kIsLastZupoTimelineInGrid = QStringLiteral("IsLastZupoTimelineInGrid");
const QString kLastNotificationsCheck = QStringLiteral("LastNotificationsCheck");
const QString kLastNotificationToastId = QStringLiteral("LastNotificationToastId");
const QString kAutoPlayZupos = QStringLiteral("AutoPlayZupos");
const QString kPendingSignOut = QStringLiteral("PendingSignOut");
const QString kIsAddressBookEnabled = QStringLiteral("IsAddressBookEnabled");
const QString kUser = QStringLiteral("User");
const QString kZupoSession = QStringLiteral("ZupoSession");
const QString kFbSession = QStringLiteral("FbSession");
const QString kRecentSearches = QStringLiteral("RecentSearches");
} // namespace

ApplicationSettings &ApplicationSettings::Current()
{
    // made on first use; thread-safe by the language's rules for statics
    static ApplicationSettings current;
    return current;
}

ApplicationSettings::ApplicationSettings(platform::storage::LocalSettings *settings,
                                         platform::security::ICredentialVault *vault, QObject *parent)
    : ApplicationSettingsBase(settings, vault, parent)
{
    // GeographicCode takes the first match and falls back to the first entry, so the list must not
    // be empty and US has to stay in front to remain the default. QLocale reports the United
    // Kingdom as GB.
    _locations = {
        {QStringLiteral("US"), QStringLiteral("1269437234449403904")},
        {QStringLiteral("UK"), QStringLiteral("1276635793905414144")},
        {QStringLiteral("GB"), QStringLiteral("1276635793905414144")},
        {QStringLiteral("JP"), QStringLiteral("1273753577114456064")},
    };
    RegionCode = [] { return QLocale::territoryToCode(QLocale::system().territory()); };
}

// A plain value of the wrong type (a hand-edited or foreign settings file)
// gives the default with a log line instead of failing the caller.
template <typename T>
T ApplicationSettings::Read(const QString &key, const T &defaultValue) const
{
    try {
        // T picks the GetValue overload, which is why callers write qint64(0) and not a bare 0: an
        // int matches none of them exactly. A wrong-typed value stays stored until a setter
        // overwrites it.
        return GetValue(key, defaultValue);
    } catch (const SettingTypeError &e) {
        qWarning("settings: %s; using the default", e.what());
        return defaultValue;
    }
}

// ---------------------------------------------------------------- plain values

QString ApplicationSettings::ApplicationName() const { return Read(kApplicationName, QStringLiteral("Zupo")); }
void ApplicationSettings::SetApplicationName(const QString &value) { SetValue(kApplicationName, value); }

QString ApplicationSettings::DeviceId()
{
    // Held from the read to the write, so two threads cannot each make an id and return different
    // ones. ClientVersion takes the same lock and QMutex is not recursive, so neither method may
    // call the other.
    QMutexLocker locker(&_lock);
    QString id = Read(kDeviceId, QString());
    // Null covers a missing id and also one stored with the wrong type, because Read gives the
    // null default for both; either way a new id replaces it.
    if (id.isNull()) {
        id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
        SetValue(kDeviceId, id);
    }
    return id;
}

QString ApplicationSettings::MigrationVersion() const { return Read(kMigrationVersion, QString()); }
void ApplicationSettings::SetMigrationVersion(const QString &value) { SetValue(kMigrationVersion, value); }
QString ApplicationSettings::MCC() const { return Read(kMCC, QStringLiteral("")); }
void ApplicationSettings::SetMCC(const QString &value) { SetValue(kMCC, value); }
QString ApplicationSettings::MNC() const { return Read(kMNC, QStringLiteral("")); }
void ApplicationSettings::SetMNC(const QString &value) { SetValue(kMNC, value); }
qint64 ApplicationSettings::ZupoCacheSize() const { return Read(kZupoCacheSize, qint64(0)); }
void ApplicationSettings::SetZupoCacheSize(qint64 value) { SetValue(kZupoCacheSize, value); }
bool ApplicationSettings::IsMuted() const { return Read(kIsMuted, false); }
void ApplicationSettings::SetIsMuted(bool value) { SetValue(kIsMuted, value); }
bool ApplicationSettings::IsNewUser() const { return Read(kIsNewUser, true); }
void ApplicationSettings::SetIsNewUser(bool value) { SetValue(kIsNewUser, value); }
bool ApplicationSettings::IsLastZupoTimelineInGrid() const { return Read(kIsLastZupoTimelineInGrid, false); }
void ApplicationSettings::SetIsLastZupoTimelineInGrid(bool value) { SetValue(kIsLastZupoTimelineInGrid, value); }
qint64 ApplicationSettings::LastNotificationsCheck() const { return Read(kLastNotificationsCheck, qint64(-1)); }
void ApplicationSettings::SetLastNotificationsCheck(qint64 value) { SetValue(kLastNotificationsCheck, value); }
QString ApplicationSettings::LastNotificationToastId() const { return Read(kLastNotificationToastId, QString()); }
void ApplicationSettings::SetLastNotificationToastId(const QString &value) { SetValue(kLastNotificationToastId, value); }
bool ApplicationSettings::AutoPlayZupos() const { return Read(kAutoPlayZupos, false); }
void ApplicationSettings::SetAutoPlayZupos(bool value) { SetValue(kAutoPlayZupos, value); }
bool ApplicationSettings::IsAddressBookEnabled() const { return Read(kIsAddressBookEnabled, false); }
void ApplicationSettings::SetIsAddressBookEnabled(bool value) { SetValue(kIsAddressBookEnabled, value); }

// ---------------------------------------------------------------- secure objects

std::shared_ptr<ZupoUserModel> ApplicationSettings::User()
{
    // Has to come before the read: otherwise a user whose removal the vault refused last time
    // would be loaded from it and cached as signed in.
    FinishPendingSignOut();
    return GetSecureObject<ZupoUserModel>(kUser);
}
bool ApplicationSettings::SetUser(std::shared_ptr<ZupoUserModel> value) { return SetSecureObject(kUser, std::move(value)); }
std::shared_ptr<ZupoAuthToken> ApplicationSettings::ZupoSession()
{
    FinishPendingSignOut();
    return GetSecureObject<ZupoAuthToken>(kZupoSession);
}
// Starts both vault reads in the background; the first ZupoSession and User calls then collect the
// results instead of asking the vault themselves. If a pending sign-out is found first, its
// removals discard these reads.
void PrefetchSignedInUser() { PrefetchSecureObjects(ApplicationSettings::Current(), {kZupoSession, kUser}); }

bool ApplicationSettings::SetZupoSession(std::shared_ptr<ZupoAuthToken> value)
{
    return SetSecureObject(kZupoSession, std::move(value));
}
std::shared_ptr<FbUserModel> ApplicationSettings::FbSession()
{
    FinishPendingSignOut();
    return GetSecureObject<FbUserModel>(kFbSession);
}
bool ApplicationSettings::SetFbSession(std::shared_ptr<FbUserModel> value)
{
    return SetSecureObject(kFbSession, std::move(value));
}

bool ApplicationSettings::ForgetSignedInUser()
{
    _pendingSignOutChecked = true; // what is forgotten now is not read back first
    // Each removal is tried whatever the one before did.
    const bool user = SetUser(nullptr);
    const bool session = SetZupoSession(nullptr);
    const bool facebook = SetFbSession(nullptr);
    const bool removed = user && session && facebook;
    try {
        // A null QVariant removes the marker. If user and facebook are true but session is false,
        // removed is false and the marker is stored, so the next start tries all three removals
        // again.
        SetValue(kPendingSignOut, removed ? QVariant() : QVariant(true));
    } catch (const std::exception &e) {
        qWarning("settings: the pending sign-out could not be noted: %s", e.what());
    }
    if (!removed) qWarning("settings: the vault could not be changed; sign-out finishes at the next start");
    return removed;
}

void ApplicationSettings::FinishPendingSignOut()
{
    // Once per process, before the stored session is first used.
    if (_pendingSignOutChecked.exchange(true)) return;
    if (!Read(kPendingSignOut, false)) return;
    qInfo("settings: finishing the sign-out of the last run");
    // This uses the setters, which do not call back into this method, so there is no recursion. If
    // the vault refuses again, the marker is written again for the next start.
    ForgetSignedInUser();
}

// ---------------------------------------------------------------- settings files

QCoro::Task<RecordList<ZupoRecentSearch>> ApplicationSettings::GetRecentSearches()
{
    co_return co_await GetFileList<ZupoRecentSearch>(kRecentSearches);
}
QCoro::Task<void> ApplicationSettings::SetRecentSearches(RecordList<ZupoRecentSearch> list)
{
    co_await SetFileList(kRecentSearches, std::move(list));
}

// ---------------------------------------------------------------- computed

QString ApplicationSettings::FormatClientVersion(const QVersionNumber &version)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(version.segmentAt(0))
        .arg(version.segmentAt(1))
        .arg(version.segmentAt(2))
        .arg(version.segmentAt(3));
}

QString ApplicationSettings::ClientVersion()
{
    QMutexLocker locker(&_lock);
    // Null means not made yet. The text is kept from then on, so an application version set after
    // the first call is not picked up.
    if (_clientVersion.isNull()) {
        const QString app = QCoreApplication::applicationVersion();
        _clientVersion = FormatClientVersion(QVersionNumber::fromString(app.isEmpty() ? QStringLiteral(ZUPO_VERSION) : app));
    }
    return _clientVersion;
}

QString ApplicationSettings::GeographicCode() const
{
    // An unset RegionCode function counts as no region. The comparison is exact: "JP" returns
    // 1273753577114456064, while "FR", "jp" or a null code falls through to the US id.
    const QString code = RegionCode ? RegionCode() : QString();
    for (const auto &entry : _locations)
        if (entry.first == code && !entry.second.isEmpty()) return entry.second;
    // no region, or one without a timeline of its own
    return _locations.front().second;
}

QString ApplicationSettings::UserId()
{
    // Goes through ZupoSession, so the first call may finish an old sign-out and wait for the
    // vault; later ones are answered from memory. Without a session the id is a null string.
    const auto session = ZupoSession();
    return session ? session->UserId() : QString();
}

// An unreadable session entry or a vault that cannot be reached also gives null here, so both
// count as not logged in.
bool ApplicationSettings::IsNotLoggedIn() { return ZupoSession() == nullptr; }

bool ApplicationSettings::IsKwazoEnabled()
{
    const auto user = User();
    return user && user->KwazoConnected();
}

void ApplicationSettings::SetIsKwazoEnabled(bool value)
{
    auto user = User();
    if (!user) return;
    // User returns the cached object itself, so this change is visible at once to whoever holds
    // the pointer. SetUser then writes the whole record to the vault; without it the change would
    // not outlast the process.
    user->SetKwazoConnected(value);
    SetUser(user);
}

bool ApplicationSettings::IsFacebookEnabled()
{
    const auto user = User();
    return user && user->FacebookConnected();
}

void ApplicationSettings::SetIsFacebookEnabled(bool value)
{
    auto user = User();
    if (!user) return;
    // Edited in place and then saved whole, as in SetIsKwazoEnabled.
    user->SetFacebookConnected(value);
    SetUser(user);
}

// ---------------------------------------------------------------- services

const QList<ApplicationSettings::ServiceSetting> &ApplicationSettings::ServiceSettings() { return zupo::ServiceSettings::All(); }

// Passing *this lets the lookup use the settings stored in this object, also when it was made over
// its own container.
QString ApplicationSettings::Service(const char *key) const { return zupo::ServiceSettings::Value(*this, key); }

QString ApplicationSettings::ApiUrl() const { return Service("ApiUrl"); }
QString ApplicationSettings::PasswordResetUrl() const { return Service("PasswordResetUrl"); }
QString ApplicationSettings::FacebookWebUrl() const { return Service("FacebookWebUrl"); }
QString ApplicationSettings::MediaUrl() const { return Service("MediaUrl"); }
QString ApplicationSettings::KwazoApiUrl() const { return Service("KwazoApiUrl"); }
QString ApplicationSettings::KwazoConsumerKey() const { return Service("KwazoConsumerKey"); }
QString ApplicationSettings::KwazoConsumerSecret() const { return Service("KwazoConsumerSecret"); }
QString ApplicationSettings::KwazoCallbackUrl() const { return Service("KwazoCallbackUrl"); }
QString ApplicationSettings::FacebookGraphUrl() const { return Service("FacebookGraphUrl"); }
QString ApplicationSettings::FacebookAppId() const { return Service("FacebookAppId"); }
QString ApplicationSettings::LiveApiUrl() const { return Service("LiveApiUrl"); }
QString ApplicationSettings::HelpUrl() const { return Service("HelpUrl"); }
QString ApplicationSettings::WebUrl() const { return Service("WebUrl"); }
QString ApplicationSettings::CrashAppId() const { return Service("CrashAppId"); }

} // namespace zupo
