#pragma once
// The background host's settings: the same settings container and vault
// entry as the app's store, read by the same keys and encodings, reduced to
// what the tasks use. The host never writes the vault and reads it without
// ever asking the user to unlock a keyring: a locked one reads as signed out.

#include "background/tasks/BackgroundRecords.h"
#include "core/json/DateTime.h"
#include "settings/ApplicationSettingsBase.h"

#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace zupo::background {

class ApplicationSettings
{
public:
    static inline const QString SecureResourceAppKey = QStringLiteral("Zupo");

    static ApplicationSettings &Current();
    // A fresh store (tests: a new "process"); the old one is dropped.
    static void ResetCurrent();

    // The stored session, read from the vault until one is found, then kept.
    std::shared_ptr<ZupoAuthToken> ZupoSession();
    QString UserId();
    bool IsNotLoggedIn() { return !ZupoSession(); }
    // The session is stored but out of reach: in a keyring that is locked.
    bool IsSessionLocked();

    QString ClientVersion() const;
    // The list id of the signed-out timeline of the device's region ("US" when
    // the region has none).
    QString GeographicCode() const;
    const QList<QPair<QString, QString>> &Locations() const { return _locations; }
    std::function<QString()> RegionCode;

    // A stored value of another type throws SettingTypeError.
    qint64 LastNotificationsCheck() const;
    // Null when none is stored.
    QString LastNotificationToastId() const;
    void SetLastNotificationToastId(const QString &id);
    QString ApplicationName() const;

    // The web API's base address (ZUPO_API_URL, the stored "ApiUrl", or the default).
    QString ApiUrl() const;

    ApplicationSettingsBase &Store() { return _store; }

    // The current UTC time; replaceable (tests).
    static DateTime Now();
    static void SetClock(std::function<DateTime()> clock);

private:
    ApplicationSettings();

    ApplicationSettingsBase _store;
    std::shared_ptr<ZupoAuthToken> _zupoSession;
    QList<QPair<QString, QString>> _locations;
};

} // namespace zupo::background
