#include "platform/background/TaskScheduler.h"

#include "platform/notifications/DesktopEntry.h"
#include "platform/storage/Files.h"
#include "platform/storage/LocalSettings.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QPointer>
#include <QThread>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtDebug>
#include <QDeadlineTimer>
#include <coroutine>
#include <utility>

namespace platform::background {

namespace {
QMutex g_hostLock;
QString g_host;
constexpr int kSystemctlTimeoutMs = 15000;

using platform::notifications::SystemdUnit;

// What the host must see as the app does: its folders and the address of the
// web API it reads. Nothing else of the app's environment goes into the unit
// (the unit files are not the place for the app's other settings, secrets
// among them).
QStringList EnvironmentAssignments()
{
    QStringList out;
    const auto add = [&out](const QString &name, const QString &value) {
        if (!value.isEmpty()) out << SystemdUnit::Quote(name + u'=' + value);
    };
    add(QStringLiteral("XDG_CONFIG_HOME"), QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    add(QStringLiteral("XDG_DATA_HOME"), QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    add(QStringLiteral("XDG_CACHE_HOME"), QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation));
    add(QStringLiteral("ZUPO_API_URL"), qEnvironmentVariable("ZUPO_API_URL"));
    return out;
}

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Writes the file (owner only) unless it already holds the text; changed
// tells whether it did.
bool WriteFile(const QString &path, const QString &text, bool &changed)
{
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == text.toUtf8()) {
        existing.close();
        return (existing.permissions() & ~kOwnerOnly) == QFileDevice::Permissions() || existing.setPermissions(kOwnerOnly);
    }
    existing.close();
    changed = true;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.setPermissions(kOwnerOnly);
    file.write(text.toUtf8());
    return file.commit();
}

// co_await Gone(object): continues when object is destroyed, from its
// destruction. Shared state, as the awaiter may be copied into co_await.
class Gone
{
public:
    explicit Gone(QObject *object) : _state(std::make_shared<State>())
    {
        QObject::connect(object, &QObject::destroyed, [state = _state] {
            state->gone = true;
            if (const auto waiting = std::exchange(state->waiting, {})) waiting.resume();
        });
    }
    bool await_ready() const noexcept { return _state->gone; }
    void await_suspend(std::coroutine_handle<> handle) const noexcept { _state->waiting = handle; }
    void await_resume() const noexcept {}

private:
    struct State
    {
        bool gone = false;
        std::coroutine_handle<> waiting;
    };
    std::shared_ptr<State> _state;
};

// The last unit texts systemd took, so an unchanged set is not enabled again.
const QString kEnabledKey = QStringLiteral("BackgroundUnitsEnabled");
} // namespace

TaskScheduler::TaskScheduler(QObject *parent) : QObject(parent)
{
    _fallback.setInterval(15 * 60 * 1000);
    connect(&_fallback, &QTimer::timeout, this, &TaskScheduler::RunFallback);
}

TaskScheduler::~TaskScheduler()
{
    // A systemctl still running is ended, so no thread outlives the app and
    // no call of it is left behind; the wait in Schedule ends with this object.
    _stopping->store(true);
    for (QThread *worker : findChildren<QThread *>(Qt::FindDirectChildrenOnly)) worker->wait();
}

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
    // the run's toasts outlive it: their watcher, and the app a click on one
    // starts, stay when the run ends
    text += QStringLiteral("KillMode=process\n");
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

bool TaskScheduler::Systemctl(const QStringList &arguments, const std::atomic_bool *stop)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("systemctl"));
    if (program.isEmpty()) return false;
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, QStringList{QStringLiteral("--user")} + arguments);
    const QDeadlineTimer deadline(kSystemctlTimeoutMs);
    // in short steps, so an app that quits does not wait out the timeout
    while (!p.waitForFinished(50)) {
        if (p.state() == QProcess::NotRunning) break;
        if ((stop && stop->load()) || deadline.hasExpired()) {
            p.kill();
            p.waitForFinished();
            return false;
        }
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QCoro::Task<bool> TaskScheduler::Schedule(QList<BackgroundTaskRegistration> tasks)
{
    QPointer<TaskScheduler> self(this);
    bool systemd = !QStandardPaths::findExecutable(QStringLiteral("systemctl")).isEmpty()
                   && QDir().mkpath(UnitsFolder());
    bool changed = false;
    QByteArray texts;
    QStringList timers;
    for (const BackgroundTaskRegistration &task : tasks) {
        if (!systemd) break;
        const QString base = UnitsFolder() + u'/' + UnitName(task);
        const QString service = ServiceUnitText(task), timer = TimerUnitText(task);
        systemd = WriteFile(base + QStringLiteral(".service"), service, changed)
                  && WriteFile(base + QStringLiteral(".timer"), timer, changed);
        texts += service.toUtf8() + timer.toUtf8();
        timers << UnitName(task) + QStringLiteral(".timer");
    }
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(texts, QCryptographicHash::Sha1).toHex());
    auto &settings = platform::storage::LocalSettings::Current();
    if (systemd && !changed && settings.Value(kEnabledKey).toString() == digest) {
        // systemd has these units already: nothing to reload or enable
        StopFallback();
        co_return true;
    }
    if (systemd && !changed && _attempted == digest) {
        // this process already asked systemd for these units and it failed
        systemd = false;
    } else if (systemd) {
        // systemctl may wait long for a busy or hung user manager; it runs
        // on a thread of its own so the window never waits for it
        _attempted = digest;
        auto ok = std::make_shared<bool>(false);
        QThread *worker = QThread::create([ok, timers, stopping = _stopping] {
            *ok = Systemctl({QStringLiteral("daemon-reload")}, stopping.get());
            for (const QString &timer : timers) {
                if (!*ok) break;
                *ok = Systemctl({QStringLiteral("enable"), QStringLiteral("--now"), timer}, stopping.get());
            }
        });
        worker->setParent(this);
        // The wait ends when this marker goes: after the worker's end, on this
        // thread, or with this object (its destructor ends the worker first).
        auto *pending = new QObject(this);
        QObject::connect(worker, &QThread::finished, pending, &QObject::deleteLater);
        QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
        const Gone gone(pending);
        worker->start();
        co_await gone;
        if (!self) co_return *ok;
        systemd = *ok;
        if (systemd) settings.SetValue(kEnabledKey, digest);
        else settings.Remove(kEnabledKey);
    }
    if (systemd) {
        StopFallback();
        co_return true;
    }
    qInfo("background: no systemd user manager; the app runs its background tasks while it is open");
    // a launch does not start the timer again: frequent launches would put the run off for ever
    const bool same = _fallback.isActive() && FallbackEntryPoints() == EntryPointsOf(tasks);
    _fallbackTasks = tasks;
    if (_fallbackTasks.isEmpty()) _fallback.stop();
    else if (!same) _fallback.start();
    co_return false;
}

void TaskScheduler::StopFallback()
{
    _fallback.stop();
    _fallbackTasks.clear();
}

QStringList TaskScheduler::EntryPointsOf(const QList<BackgroundTaskRegistration> &tasks)
{
    QStringList out;
    for (const BackgroundTaskRegistration &t : tasks) out << t.EntryPoint;
    return out;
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

QStringList TaskScheduler::FallbackEntryPoints() const { return EntryPointsOf(_fallbackTasks); }

void TaskScheduler::RunFallback()
{
    platform::storage::LocalSettings::Current().Flush(); // the host reads the settings file
    platform::storage::FlushFileWrites(); // and the settings files
    for (const BackgroundTaskRegistration &task : _fallbackTasks) {
        if (!QProcess::startDetached(HostProgram(), {task.EntryPoint, QStringLiteral("--scheduled")}))
            qWarning("background: the host could not be started for a scheduled task");
        emit FallbackRan(task.EntryPoint);
    }
}

} // namespace platform::background
