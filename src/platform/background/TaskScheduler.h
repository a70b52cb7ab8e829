#pragma once
// Runs the registered background tasks on their time trigger. Where the user
// has a systemd user manager, each registration becomes a service and a timer
// unit in XDG_CONFIG_HOME/systemd/user that run the background host beside
// the app every interval with the task's entry point and "--scheduled"; the
// host then checks the task's condition itself. Without systemctl or a user
// manager the app's own timer runs the host while the app is open.

#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "platform/background/BackgroundTaskRegistry.h"

namespace platform::background {

class TaskScheduler : public QObject
{
    Q_OBJECT
public:
    explicit TaskScheduler(QObject *parent = nullptr);
    ~TaskScheduler() override;

    // Makes sure every registration runs: units written and enabled, or the
    // fallback timer started. True when systemd took them.
    bool Schedule(const QList<BackgroundTaskRegistration> &tasks);
    // Ends the registration: removed from the registry, its timer disabled,
    // its units deleted, and forgotten by the fallback timer.
    void Unregister(const BackgroundTaskRegistration &task);

    bool IsFallbackActive() const { return _fallback.isActive(); }
    QStringList FallbackEntryPoints() const;

    // XDG_CONFIG_HOME/systemd/user
    static QString UnitsFolder();
    // "zupo-" and the entry point's letters and digits, lower case.
    static QString UnitName(const BackgroundTaskRegistration &task);
    // The texts written (outside values escaped for systemd).
    static QString ServiceUnitText(const BackgroundTaskRegistration &task);
    static QString TimerUnitText(const BackgroundTaskRegistration &task);

    // The host the units and the fallback run: zupo-background beside this
    // executable unless set.
    static QString HostProgram();
    static void SetHostProgram(const QString &program);

signals:
    // The fallback timer started the host for this entry point.
    void FallbackRan(const QString &entryPoint);

private:
    bool Systemctl(const QStringList &arguments) const;
    void RunFallback();

    QTimer _fallback;
    QList<BackgroundTaskRegistration> _fallbackTasks;
};

} // namespace platform::background
