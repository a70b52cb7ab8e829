#pragma once
// The periodic notification task: the signed-in user's unread counts, at most
// one toast for new activity, then the live tiles. Signed out it only
// refreshes the tiles; within a minute of the app's own check it does nothing.

#include "background/tasks/BackgroundRecords.h"
#include "platform/notifications/Notifications.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>

namespace zupo::background {

class WebDataProvider;

class ZupoBackgroundTask
{
public:
    static inline const QString EntryPoint = QStringLiteral("Zupo.Background.ZupoBackgroundTask");
    // One run's work.
    static QCoro::Task<> RunAsync(QObject *cut);
};

class BgNotifications
{
public:
    // Up to count notifications of the session's user; at most one toast.
    static QCoro::Task<> GetNotificationsAsync(WebDataProvider &api, int count);
    // The count text for the system's language.
    static QString GetCountsString();
};

class LaunchParametersHelper
{
public:
    // The launch target of a deep link: Type and Data for the links this task
    // maps, both empty for any other.
    static std::unique_ptr<LaunchParameters> SetupDeepLink(const QString &link);
};

class ToastHelper
{
public:
    // The toast of the target: its XML (title, message, the target's JSON as
    // the launch text), the tag and the group "Zupo".
    static platform::notifications::ToastNotification Build(const LaunchParameters &target, const QString &tag);
    // Builds the toast of the target (title, message, its JSON as the launch
    // text) and shows it with the tag and the group "Zupo"; false when no
    // notification server took it.
    static bool Show(const LaunchParameters &target, const QString &tag);
};

} // namespace zupo::background
