#pragma once
// The app's own check for new activity while it runs: at once, then every
// 60 seconds. It publishes the unread count on the main view's bus (the
// navigation pane shows it) and raises a toast for new activity by the same
// rules as the background task; "LastNotificationsCheck" tells the task the
// app has just looked. Checks never overlap: a tick that finds one running
// waits for it (and then usually ends at the one-minute rule).

#include "app/application/NeighbourServices.h"
#include "core/async/AsyncSemaphore.h"
#include "core/json/DateTime.h"
#include "platform/notifications/Notifications.h"

#include <QObject>
#include <QTimer>
#include <functional>

namespace zupo {

class NotificationChecker : public QObject, public INotificationChecker
{
    Q_OBJECT
public:
    explicit NotificationChecker(QObject *parent = nullptr);

    QCoro::Task<> Start() override;
    void Stop() override;
    QCoro::Task<> CheckNotifications(bool force) override;

    // The count text for the app's language.
    static QString GetCountsString();

    bool IsPolling() const { return _polling; }
    // The poll period; tests shorten it.
    void SetPeriodMs(int ms) { _periodMs = ms; }
    // The current UTC time; replaceable (tests).
    std::function<DateTime()> Now = [] { return DateTime::UtcNow(); };

signals:
    // A check ended (whatever it did).
    void Checked();

private:
    QCoro::Task<> CheckOnce(bool force);
    void OnTick();
    QCoro::Task<> TickCheck();

    // one shot per period, started again when the tick's check has ended
    QTimer _periodicTimer;
    bool _polling = false;
    int _periodMs = 60000;
    AsyncSemaphore _oneAtATime{1};
};

// The app's toasts: title, message and a launch target of a page type and
// its data, tag given, group "Zupo".
class ToastHelper
{
public:
    // The toast's XML, tag and group, not shown yet.
    static platform::notifications::ToastNotification Build(const QString &title, const QString &message,
                                                            const QString &type, const QString &tag,
                                                            const QString &data);
    static bool Show(const QString &title, const QString &message, const QString &type, const QString &tag,
                     const QString &data);
};

} // namespace zupo
