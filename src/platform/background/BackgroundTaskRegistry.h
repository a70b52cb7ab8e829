#pragma once
// The background tasks registered for the application: name, entry point (the
// task's type name, which the background host runs), a repeating time trigger
// and an optional condition. The registry lives in the settings container's
// file, in its own group, so the app and the background host see the same
// list and a registration outlives the process. Running the tasks is the
// host's business, not this file's.

#include <QList>
#include <QSettings>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace platform::background {

// Whether the desktop lets the app work in the background. The numbers are
// fixed: 3 means denied.
enum class BackgroundAccessStatus {
    Unspecified = 0,
    Allowed = 1,
    AllowedLimited = 2,
    Denied = 3,
};

// A condition that must hold for a triggered task to run.
enum class SystemConditionType {
    UserNotPresent,
};

struct BackgroundTaskRegistration
{
    QString TaskId; // unique, made at registration
    QString Name;
    QString EntryPoint;
    int FreshnessMinutes = 15; // the time trigger's interval
    bool OneShot = false;      // false: repeats
    std::optional<SystemConditionType> Condition;

    friend bool operator==(const BackgroundTaskRegistration &, const BackgroundTaskRegistration &) = default;
};

// The registry could not be written (settings file not writable).
class BackgroundRegistryError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class BackgroundTaskRegistry
{
public:
    // The registry in the application's settings file ("settings.ini" in the
    // config folder, group "BackgroundTasks").
    static BackgroundTaskRegistry &Current();
    static QString DefaultPath();

    explicit BackgroundTaskRegistry(const QString &iniPath);
    ~BackgroundTaskRegistry();

    // What the desktop allows; Allowed unless an answer was set.
    static BackgroundAccessStatus RequestAccess();
    // Sets the answer RequestAccess gives (tests; desktops that forbid
    // background work); an empty function restores the default.
    static void SetAccessAnswer(std::function<BackgroundAccessStatus()> answer);

    // The tasks registered for the application, in registration order. Entries
    // that cannot be read (no name or entry point) are left out and logged.
    QList<BackgroundTaskRegistration> AllTasks() const;

    // Adds a registration (a new task id; duplicates by name are the caller's
    // concern) and returns it. Throws BackgroundRegistryError when it cannot
    // be stored.
    BackgroundTaskRegistration Register(const QString &name, const QString &entryPoint, int freshnessMinutes,
                                        bool oneShot, std::optional<SystemConditionType> condition);
    // Removes the registration; false when there is none with that id.
    bool Unregister(const QString &taskId);

private:
    std::unique_ptr<QSettings> _settings;
};

} // namespace platform::background
