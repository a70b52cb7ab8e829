#pragma once
// A page with two buttons for exercising the notification poller; reached
// only through the pane's Debug tab, which stays hidden.

#include "app/navigation/BasePage.h"

#include <QCoro/QCoroTask>

namespace zupo {

class DebugTestingPage : public BasePage
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit DebugTestingPage(QObject *parent = nullptr) : BasePage(parent) {}

    Q_INVOKABLE void ClearLastNotification();
    Q_INVOKABLE void CheckNotifications();
    QCoro::Task<> CheckNotificationsAsync();
};

} // namespace zupo
