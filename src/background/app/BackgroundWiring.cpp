/*
 * Registers the background services with the app once per process, then resends the badge and
 * turns toast clicks into launches.
 */
#include "background/app/BackgroundWiring.h"

#include "app/application/App.h"
#include "background/app/NotificationChecker.h"
#include "background/app/TileHelper.h"
#include "platform/notifications/Notifications.h"

#include <QCoreApplication>
#include <QProcess>

namespace zupo {

void InitializeBackground()
{
    // Set before the work; a second pass would connect the toast handler again, and one click
    // would start two processes.
    static bool done = false;
    if (done) return;
    done = true;
    App::SetNotificationChecker(std::make_shared<NotificationChecker>());
    auto tiles = std::make_shared<TileHelper>();
    // TilePins keeps a bare pointer, so the helper must stay alive through shared ownership.
    TilePins::SetCurrent(tiles.get());
    App::SetTileHelper(tiles);
    platform::notifications::BadgeUpdater::Resend();
    // the launch goes through the single-instance forwarding, as a tile's does
    QObject::connect(&platform::notifications::ToastNotifier::Current(),
                     &platform::notifications::ToastNotifier::Activated, qApp, [](const QString &launch) {
                         QProcess::startDetached(QCoreApplication::applicationFilePath(), {QStringLiteral("--args"), launch});
                     });
}

} // namespace zupo
