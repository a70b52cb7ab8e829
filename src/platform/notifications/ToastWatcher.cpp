/*
 * Listens for clicks on toasts that another process raised, so they still open something after
 * that process stops listening. Start loads the toasts stored under the given mark, connects to
 * the notification server and takes a bus name built from the mark; HandOver, on the other side,
 * starts the program and waits for that name. Each toast leaves _launches when it is clicked,
 * closed or replaced by another raiser. Once none are left, Check emits Finished.
 */
#include "platform/notifications/ToastWatcher.h"

#include "platform/notifications/Notifications.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>
#include <QtDebug>

namespace platform::notifications {

namespace {
const QString kNotifyService = QStringLiteral("org.freedesktop.Notifications");
const QString kNotifyPath = QStringLiteral("/org/freedesktop/Notifications");
} // namespace

ToastWatcher::ToastWatcher(QString mark, std::function<void(const QString &)> open, QObject *parent)
    : QObject(parent), _mark(std::move(mark)), _open(std::move(open))
{
    _check.setInterval(CheckIntervalMs);
    connect(&_check, &QTimer::timeout, this, &ToastWatcher::Check);
    _lifetime.setSingleShot(true);
    _lifetime.setInterval(LifetimeMs);
    // The time limit ends the watch through the same path as the last toast: with the map emptied,
    // Check stops the timers and emits Finished.
    connect(&_lifetime, &QTimer::timeout, this, [this] {
        _launches.clear();
        Check();
    });
}

ToastWatcher::~ToastWatcher()
{
    if (!_server) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(BusName(_mark));
}

// A part of a bus name may not begin with a digit, hence the "w": the mark "3f-a1" ends as
// "w3fa1". Both sides must use the same mark to meet at one name.
QString ToastWatcher::BusName(const QString &mark)
{
    QString element;
    for (const QChar c : mark)
        if (c.isLetterOrNumber() && c.unicode() < 128) element += c;
    return QStringLiteral("example.zupo.Zupo.ToastWatcher.w") + element;
}

// False means there is nothing to watch or nobody to listen to. No timer is started then, so the
// caller should not wait for Finished.
bool ToastWatcher::Start()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return false;
    _launches = ToastNotifier::RaisedBy(_mark);
    if (_launches.isEmpty()) return false;
    if (!bus.interface()->isServiceRegistered(kNotifyService)) return false;
    bus.connect(kNotifyService, kNotifyPath, kNotifyService, QStringLiteral("ActionInvoked"), this,
                SLOT(OnActionInvoked(uint, QString)));
    bus.connect(kNotifyService, kNotifyPath, kNotifyService, QStringLiteral("NotificationClosed"), this,
                SLOT(OnClosed(uint, uint)));
    // a server that goes away takes its notifications with it
    _server = new QDBusServiceWatcher(kNotifyService, bus,
                                      QDBusServiceWatcher::WatchForUnregistration | QDBusServiceWatcher::WatchForOwnerChange,
                                      this);
    connect(_server, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
        _launches.clear();
        Check();
    });
    connect(_server, &QDBusServiceWatcher::serviceOwnerChanged, this, [this] {
        _launches.clear();
        Check();
    });
    // the name says the watcher listens: the host ends once it is taken
    bus.registerService(BusName(_mark));
    _check.start();
    _lifetime.start();
    return true;
}

// Blocks the calling thread, asking about every 20 ms until the name appears or the time is up.
// False after a timeout does not mean the program failed to start; it may still be running.
bool ToastWatcher::HandOver(const QString &program, const QStringList &arguments, const QString &mark, int timeoutMs)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return false;
    if (!QProcess::startDetached(program, arguments)) return false;
    const QString name = BusName(mark);
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (bus.interface()->isServiceRegistered(name)) return true;
        QThread::msleep(20);
    }
    return false;
}

void ToastWatcher::OnActionInvoked(uint id, const QString &actionKey)
{
    if (actionKey != QLatin1String("default")) return;
    const auto it = _launches.constFind(id);
    if (it == _launches.cend()) return; // not one of ours
    const QString launch = *it;
    // raised anew by the app or a later run: the click is theirs
    if (ToastNotifier::StillRaisedBy(id, _mark) && _open) _open(launch);
    // Dropped after the first click, whoever it belonged to, so a second signal for the same id
    // opens nothing.
    Drop(id);
}

void ToastWatcher::OnClosed(uint id, uint) { Drop(id); }

void ToastWatcher::Drop(uint id)
{
    _launches.remove(id);
    Check();
}

// The timer calls this too, because a toast replaced by another process may bring no signal here;
// the store shows it. _finished makes sure Finished is emitted only once, however many paths lead
// here.
void ToastWatcher::Check()
{
    for (auto it = _launches.begin(); it != _launches.end();) {
        if (ToastNotifier::StillRaisedBy(it.key(), _mark)) ++it;
        else it = _launches.erase(it);
    }
    if (!_launches.isEmpty() || _finished) return;
    _finished = true;
    _check.stop();
    _lifetime.stop();
    emit Finished();
}

} // namespace platform::notifications
