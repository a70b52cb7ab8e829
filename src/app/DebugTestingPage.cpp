/*
 * Offers two debug actions: blanking the stored id of the last toast, and running a notification
 * check as a detached coroutine.
 */
#include "app/DebugTestingPage.h"

#include "app/App.h"
#include "app/ApplicationSettings.h"
#include "app/Async.h"
#include "app/NeighbourServices.h"

namespace zupo {

void DebugTestingPage::ClearLastNotification()
{
    ApplicationSettings::Current().SetLastNotificationToastId(QStringLiteral(""));
}

void DebugTestingPage::CheckNotifications() { RunDetached(CheckNotificationsAsync(), "debug notification check"); }

QCoro::Task<> DebugTestingPage::CheckNotificationsAsync()
{
    // Without a checker the coroutine simply ends.
    if (auto *checker = App::NotificationCheckerInstance()) co_await checker->CheckNotifications(true);
}

} // namespace zupo
