// zupo-background: runs one background task by its entry point, within the
// task's time budget, and exits.
//   zupo-background Zupo.Background.ZupoBackgroundTask [--scheduled]
//   zupo-background Zupo.BackgroundCacheCleanup.CacheCleanupBackgroundTask [--scheduled]

#include "background/tasks/TaskHost.h"
#include "platform/security/CredentialVault.h"
#include "platform/storage/Files.h"
#include "platform/storage/LocalSettings.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zupo"));
    QCoreApplication::setOrganizationName(QStringLiteral("zupo"));
    // never asks the user to unlock a keyring: a locked one reads as signed out
    static platform::security::SecretServiceVault vault(platform::security::SecretServiceVault::Unlocking::WithoutPrompt);
    platform::security::SetVault(&vault);
    const int code = zupo::background::TaskHost::Main(QCoreApplication::arguments().mid(1));
    platform::storage::LocalSettings::Current().Flush(); // the app reads what the task wrote
    platform::storage::FlushFileWrites();
    return code;
}
