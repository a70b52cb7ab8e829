#pragma once
// A desktop notification server on the test's private session bus
// (org.freedesktop.Notifications), recording every Notify, and a listener
// for the launcher's badge signal (com.canonical.Unity.LauncherEntry).
// The bus is the one tests/support/with-secret-service starts, so the name
// is free and nothing reaches a real desktop.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace zupo::test {

struct ReceivedNotification
{
    QString AppName;
    uint ReplacesId = 0;
    QString AppIcon;
    QString Summary;
    QString Body;
    QStringList Actions;
    QVariantMap Hints;
    uint Id = 0;
};

class FakeNotificationServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit FakeNotificationServer(QStringList capabilities = {QStringLiteral("actions"), QStringLiteral("body")},
                                    QObject *parent = nullptr);
    ~FakeNotificationServer() override;
    // Takes the name on the session bus; false when that fails.
    bool Register();

    const QList<ReceivedNotification> &Received() const { return _received; }
    // Sends ActionInvoked for a notification, as a click would.
    void Click(uint id, const QString &action = QStringLiteral("default"));

public slots:
    uint Notify(const QString &app_name, uint replaces_id, const QString &app_icon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int expire_timeout);
    QStringList GetCapabilities();
    void CloseNotification(uint id);
    QString GetServerInformation(QString &vendor, QString &version, QString &spec_version);

signals:
    void ActionInvoked(uint id, const QString &action_key);
    void NotificationClosed(uint id, uint reason);

private:
    QStringList _capabilities;
    QList<ReceivedNotification> _received;
    uint _next = 1;
    bool _registered = false;
};

// Records the launcher's count updates.
class BadgeListener : public QObject
{
    Q_OBJECT
public:
    explicit BadgeListener(QObject *parent = nullptr);
    struct Update
    {
        QString AppUri;
        QVariantMap Properties;
    };
    const QList<Update> &Updates() const { return _updates; }

private slots:
    void OnUpdate(const QString &appUri, const QVariantMap &properties);

private:
    QList<Update> _updates;
};

} // namespace zupo::test
