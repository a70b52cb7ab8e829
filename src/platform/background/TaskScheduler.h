#pragma once
// Runs the registered background tasks on their time trigger. Where the user
// has a systemd user manager, each registration becomes a service and a timer
// unit in XDG_CONFIG_HOME/systemd/user that run the background host beside
// the app every interval with the task's entry point and "--scheduled"; the
// host then checks the task's condition itself. Without systemctl or a user
// manager the app's own timer runs the host while the app is open.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <memory>

#include "platform/background/BackgroundTaskRegistry.h"

namespace platform::background {

class TaskScheduler : public QObject
{
    Q_OBJECT
public:
    explicit TaskScheduler(QObject *parent = nullptr);
    ~TaskScheduler() override;

    // Makes sure every registration runs: units written (owner only) and,
    // when they changed, reloaded and enabled on a thread of its own; or the
    // fallback timer started (a running one is left as it is). True when
    // systemd has them.
    QCoro::Task<bool> Schedule(QList<BackgroundTaskRegistration> tasks);
    // Ends the registration: removed from the registry, its timer disabled,
    // its units deleted, and forgotten by the fallback timer.
    void Unregister(const BackgroundTaskRegistration &task);

    bool IsFallbackActive() const { return _fallback.isActive(); }
    int FallbackRemainingMs() const { return _fallback.remainingTime(); }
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
    // systemctl --user with arguments; given up on after a timeout, or as soon as *stop is set.
    static bool Systemctl(const QStringList &arguments, const std::atomic_bool *stop = nullptr);
    static QStringList EntryPointsOf(const QList<BackgroundTaskRegistration> &tasks);
    void RunFallback();
    void StopFallback();

    QTimer _fallback;
    QList<BackgroundTaskRegistration> _fallbackTasks;
    QString _attempted; // the units this process last asked systemd to enable
    std::shared_ptr<std::atomic_bool> _stopping = std::make_shared<std::atomic_bool>(false);
};

} // namespace platform::background
