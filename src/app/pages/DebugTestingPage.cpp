/*
 * Resets the stored id of the last notification toast and starts a notification check that runs
 * detached from its caller; with no checker instance, the check ends without doing anything.
 */
#include "app/pages/DebugTestingPage.h"

#include "app/application/App.h"
#include "settings/ApplicationSettings.h"
#include "core/async/Async.h"
#include "app/application/NeighbourServices.h"

namespace zupo {

void DebugTestingPage::ClearLastNotification()
{
    ApplicationSettings::Current().SetLastNotificationToastId(QStringLiteral(""));
}

void DebugTestingPage::CheckNotifications() { RunDetached(CheckNotificationsAsync(), "debug notification check"); }

QCoro::Task<> DebugTestingPage::CheckNotificationsAsync()
{
    if (auto *checker = App::NotificationCheckerInstance()) co_await checker->CheckNotifications(true);
}

} // namespace zupo
