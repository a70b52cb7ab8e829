/*
 * Gives the background tasks one shared settings object, built on first use, that joins stored
 * values, the vault's session record and a few computed values. The session is cached after the
 * first successful read, while stored settings are fetched through the store at each call. The
 * replaceable clock is static and has its own mutex, so it outlives a reset of the settings
 * object. The instance and the cached session have no lock, so their callers must not race each
 * other.
 */
#include "background/tasks/BackgroundSettings.h"

#include "platform/security/CredentialVault.h"
#include "settings/ServiceSettings.h"

#include <QLocale>
#include <QMutex>
#include <QtDebug>

#ifndef ZUPO_VERSION
#define ZUPO_VERSION "0.0.0"
#endif

namespace zupo::background {

namespace {
std::unique_ptr<ApplicationSettings> &Instance()
{
    // Built at the first call, so it does not depend on the order in which static objects of other
    // files are set up.
    static std::unique_ptr<ApplicationSettings> current;
    return current;
}
QMutex g_clockLock;
std::function<DateTime()> g_clock;

const QString kZupoSession = QStringLiteral("ZupoSession");
const QString kLastNotificationsCheck = QStringLiteral("LastNotificationsCheck");
const QString kLastNotificationToastId = QStringLiteral("LastNotificationToastId");
const QString kApplicationName = QStringLiteral("ApplicationName");
} // namespace

ApplicationSettings &ApplicationSettings::Current()
{
    auto &current = Instance();
    if (!current) current.reset(new ApplicationSettings());
    return *current;
}

// References obtained from Current() dangle after this; a session already handed out lives on
// through its shared_ptr.
void ApplicationSettings::ResetCurrent() { Instance().reset(new ApplicationSettings()); }

ApplicationSettings::ApplicationSettings()
{
    _locations = {
        {QStringLiteral("US"), QStringLiteral("1269437234449403904")},
        {QStringLiteral("UK"), QStringLiteral("1276635793905414144")},
        {QStringLiteral("GB"), QStringLiteral("1276635793905414144")},
        {QStringLiteral("JP"), QStringLiteral("1273753577114456064")},
    };
    // Kept as a function so that it can be replaced, and asked again at each GeographicCode call.
    RegionCode = [] { return QLocale::territoryToCode(QLocale::system().territory()); };
}

std::shared_ptr<ZupoAuthToken> ApplicationSettings::ZupoSession()
{
    // Once cached, the session is not compared with the vault again, so a later change there shows
    // only after ResetCurrent.
    if (_zupoSession) return _zupoSession;
    // read anew each time while none is found; nothing cached below this
    const platform::security::VaultResult stored =
        platform::security::Vault().Retrieve(SecureResourceAppKey, kZupoSession);
    if (!stored.Ok() || zupo::Serialization::IsBlank(stored.Password)) return nullptr;
    try {
        _zupoSession = std::shared_ptr<ZupoAuthToken>(Serialization::Deserialize<ZupoAuthToken>(stored.Password));
    } catch (const JsonError &) {
        qWarning("settings: the stored session is not readable; signed out");
        // Nothing is cached on this path, so the next call reads the vault and parses again.
        return nullptr;
    }
    return _zupoSession;
}

bool ApplicationSettings::IsSessionLocked()
{
    // Asks the vault directly because ZupoSession returns null both for a locked keyring and for a
    // missing entry.
    return platform::security::Vault().Retrieve(SecureResourceAppKey, kZupoSession).Result
           == platform::security::VaultResult::Status::Locked;
}

QString ApplicationSettings::UserId()
{
    const auto session = ZupoSession();
    return session ? session->UserId() : QString();
}

QString ApplicationSettings::ClientVersion() const
{
    const QStringList parts = QString::fromLatin1(ZUPO_VERSION).split(u'.');
    QStringList four;
    for (int i = 0; i < 4; ++i) four << QString::number(parts.value(i).toInt());
    return four.join(u'.');
}

QString ApplicationSettings::GeographicCode() const
{
    const QString code = RegionCode ? RegionCode() : QString();
    QString us;
    // The US id is remembered on the way as the fallback: "JP" passes US, UK and GB and returns
    // its own id, while "FR" matches nothing and gets the US one.
    for (const auto &entry : _locations) {
        if (entry.first == code && !entry.second.isEmpty()) return entry.second;
        if (entry.first == QLatin1String("US")) us = entry.second;
    }
    return us;
}

// Returns -1 when nothing is stored, which keeps "no check yet" apart from a stored 0.
qint64 ApplicationSettings::LastNotificationsCheck() const { return _store.GetValue(kLastNotificationsCheck, qint64(-1)); }

QString ApplicationSettings::LastNotificationToastId() const { return _store.GetValue(kLastNotificationToastId, QString()); }

void ApplicationSettings::SetLastNotificationToastId(const QString &id) { _store.SetValue(kLastNotificationToastId, id); }

QString ApplicationSettings::ApplicationName() const { return _store.GetValue(kApplicationName, QStringLiteral("Zupo")); }

QString ApplicationSettings::ApiUrl() const { return ServiceSettings::Value(_store, "ApiUrl"); }

DateTime ApplicationSettings::Now()
{
    // The lock is held while the clock function runs and QMutex is not recursive, so that function
    // must not call Now or SetClock.
    QMutexLocker lock(&g_clockLock);
    return g_clock ? g_clock() : DateTime::UtcNow();
}

void ApplicationSettings::SetClock(std::function<DateTime()> clock)
{
    QMutexLocker lock(&g_clockLock);
    g_clock = std::move(clock);
}

} // namespace zupo::background
