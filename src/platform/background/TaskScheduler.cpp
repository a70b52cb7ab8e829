#include "platform/background/TaskScheduler.h"

#include "platform/notifications/DesktopEntry.h"
#include "platform/storage/LocalSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtDebug>

namespace platform::background {

namespace {
QMutex g_hostLock;
QString g_host;
constexpr int kSystemctlTimeoutMs = 15000;

using platform::notifications::SystemdUnit;

// The folders and addresses the host must see as the app does.
QStringList EnvironmentAssignments()
{
    QStringList out;
    const auto add = [&out](const QString &name, const QString &value) {
        if (!value.isEmpty()) out << SystemdUnit::Quote(name + u'=' + value);
    };
    add(QStringLiteral("XDG_CONFIG_HOME"), QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    add(QStringLiteral("XDG_DATA_HOME"), QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    add(QStringLiteral("XDG_CACHE_HOME"), QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation));
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QStringList names = env.keys();
    names.sort();
    for (const QString &name : names)
        if (name.startsWith(QLatin1String("ZUPO_"))) add(name, env.value(name));
    return out;
}

bool WriteFile(const QString &path, const QString &text)
{
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == text.toUtf8()) return true;
    existing.close();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(text.toUtf8());
    return file.commit();
}
} // namespace

TaskScheduler::TaskScheduler(QObject *parent) : QObject(parent)
{
    _fallback.setInterval(15 * 60 * 1000);
    connect(&_fallback, &QTimer::timeout, this, &TaskScheduler::RunFallback);
}

TaskScheduler::~TaskScheduler() = default;

QString TaskScheduler::UnitsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/systemd/user");
}

QString TaskScheduler::UnitName(const BackgroundTaskRegistration &task)
{
    QString name = QStringLiteral("zupo-");
    for (const QChar c : task.EntryPoint)
        if (c.isLetterOrNumber() && c.unicode() < 128) name += c.toLower();
    return name;
}

QString TaskScheduler::HostProgram()
{
    QMutexLocker lock(&g_hostLock);
    if (!g_host.isEmpty()) return g_host;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/zupo-background");
}

void TaskScheduler::SetHostProgram(const QString &program)
{
    QMutexLocker lock(&g_hostLock);
    g_host = program;
}

QString TaskScheduler::ServiceUnitText(const BackgroundTaskRegistration &task)
{
    QString text;
    text += QStringLiteral("[Unit]\n");
    text += QStringLiteral("Description=Zupo background task\n\n");
    text += QStringLiteral("[Service]\n");
    text += QStringLiteral("Type=oneshot\n");
    const QStringList env = EnvironmentAssignments();
    if (!env.isEmpty()) text += QStringLiteral("Environment=") + env.join(u' ') + u'\n';
    text += QStringLiteral("ExecStart=") + SystemdUnit::Quote(HostProgram()) + u' '
            + SystemdUnit::Quote(task.EntryPoint) + QStringLiteral(" --scheduled\n");
    return text;
}

QString TaskScheduler::TimerUnitText(const BackgroundTaskRegistration &task)
{
    const int minutes = task.FreshnessMinutes > 0 ? task.FreshnessMinutes : 15;
    QString text;
    text += QStringLiteral("[Unit]\n");
    text += QStringLiteral("Description=Zupo background task timer\n\n");
    text += QStringLiteral("[Timer]\n");
    text += QStringLiteral("OnActiveSec=%1min\n").arg(minutes);
    text += QStringLiteral("OnUnitActiveSec=%1min\n\n").arg(minutes);
    text += QStringLiteral("[Install]\n");
    text += QStringLiteral("WantedBy=timers.target\n");
    return text;
}

bool TaskScheduler::Systemctl(const QStringList &arguments) const
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("systemctl"));
    if (program.isEmpty()) return false;
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, QStringList{QStringLiteral("--user")} + arguments);
    if (!p.waitForFinished(kSystemctlTimeoutMs)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool TaskScheduler::Schedule(const QList<BackgroundTaskRegistration> &tasks)
{
    bool systemd = !QStandardPaths::findExecutable(QStringLiteral("systemctl")).isEmpty()
                   && QDir().mkpath(UnitsFolder());
    for (const BackgroundTaskRegistration &task : tasks) {
        if (!systemd) break;
        const QString base = UnitsFolder() + u'/' + UnitName(task);
        systemd = WriteFile(base + QStringLiteral(".service"), ServiceUnitText(task))
                  && WriteFile(base + QStringLiteral(".timer"), TimerUnitText(task));
    }
    if (systemd) systemd = Systemctl({QStringLiteral("daemon-reload")});
    for (const BackgroundTaskRegistration &task : tasks) {
        if (!systemd) break;
        systemd = Systemctl({QStringLiteral("enable"), QStringLiteral("--now"), UnitName(task) + QStringLiteral(".timer")});
    }
    if (systemd) {
        _fallback.stop();
        _fallbackTasks.clear();
        return true;
    }
    qInfo("background: no systemd user manager; the app runs its background tasks while it is open");
    _fallbackTasks = tasks;
    if (!_fallbackTasks.isEmpty()) _fallback.start();
    return false;
}

void TaskScheduler::Unregister(const BackgroundTaskRegistration &task)
{
    BackgroundTaskRegistry::Current().Unregister(task.TaskId);
    const QString unit = UnitName(task);
    Systemctl({QStringLiteral("disable"), QStringLiteral("--now"), unit + QStringLiteral(".timer")});
    QFile::remove(UnitsFolder() + u'/' + unit + QStringLiteral(".timer"));
    QFile::remove(UnitsFolder() + u'/' + unit + QStringLiteral(".service"));
    Systemctl({QStringLiteral("daemon-reload")});
    _fallbackTasks.removeIf([&task](const BackgroundTaskRegistration &t) { return t.TaskId == task.TaskId; });
    if (_fallbackTasks.isEmpty()) _fallback.stop();
}

QStringList TaskScheduler::FallbackEntryPoints() const
{
    QStringList out;
    for (const BackgroundTaskRegistration &t : _fallbackTasks) out << t.EntryPoint;
    return out;
}

void TaskScheduler::RunFallback()
{
    platform::storage::LocalSettings::Current().Flush(); // the host reads the settings file
    for (const BackgroundTaskRegistration &task : _fallbackTasks) {
        if (!QProcess::startDetached(HostProgram(), {task.EntryPoint, QStringLiteral("--scheduled")}))
            qWarning("background: the host could not be started for a scheduled task");
        emit FallbackRan(task.EntryPoint);
    }
}

} // namespace platform::background
