/*
 * Answers desktop notification calls over the session bus and keeps what arrives for the test to
 * read. Register has to succeed before clients can reach the server; from then on Notify stores
 * each call and hands back an id, which the test can pass to Click to send the action signal back.
 * The badge listener is separate: it subscribes in its constructor and appends each update it
 * receives.
 */
#include "FakeNotificationServer.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

namespace zupo::test {

FakeNotificationServer::FakeNotificationServer(QStringList capabilities, QObject *parent)
    : QObject(parent), _capabilities(std::move(capabilities))
{
}

FakeNotificationServer::~FakeNotificationServer()
{
    if (!_registered) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
}

bool FakeNotificationServer::Register()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    // The object is exported before the name is claimed, so a client that finds the name also
    // finds the object behind it. Register and Click are not slots and so stay off the bus.
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals))
        return false;
    _registered = bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
    return _registered;
}

uint FakeNotificationServer::Notify(const QString &app_name, uint replaces_id, const QString &app_icon,
                                    const QString &summary, const QString &body, const QStringList &actions,
                                    const QVariantMap &hints, int)
{
    ReceivedNotification n{app_name, replaces_id, app_icon, summary, body, actions, hints, 0};
    // A replacement keeps the id it replaces and uses up no new one: a first call gets 1, a call
    // replacing 1 gets 1 again, and the next new one gets 2. All three stay in the list as
    // separate entries.
    n.Id = replaces_id ? replaces_id : _next++;
    _received.append(n);
    return n.Id;
}

QStringList FakeNotificationServer::GetCapabilities() { return _capabilities; }

// Reason 3 is the specification's code for a notification closed by this call.
void FakeNotificationServer::CloseNotification(uint id) { emit NotificationClosed(id, 3); }

// The return value is the server name; Qt D-Bus sends the reference parameters after it as further
// reply values, in this order.
QString FakeNotificationServer::GetServerInformation(QString &vendor, QString &version, QString &spec_version)
{
    vendor = QStringLiteral("test");
    version = QStringLiteral("1");
    spec_version = QStringLiteral("1.2");
    return QStringLiteral("fake");
}

void FakeNotificationServer::Click(uint id, const QString &action) { emit ActionInvoked(id, action); }

BadgeListener::BadgeListener(QObject *parent) : QObject(parent)
{
    // The empty service and path match a signal from any sender and any object.
    QDBusConnection::sessionBus().connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                          QStringLiteral("Update"), this, SLOT(OnUpdate(QString, QVariantMap)));
}

void BadgeListener::OnUpdate(const QString &appUri, const QVariantMap &properties)
{
    _updates.append({appUri, properties});
}

} // namespace zupo::test
