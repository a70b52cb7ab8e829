// A vault that cannot be reached: reported once in the log, and the settings
// store behaves as if it were empty.
#include <QGuiApplication>
#include <QRegularExpression>
#include <QtTest>

#include "settings/ApplicationSettings.h"
#include "models/ZupoAuthToken.h"
#include "platform/security/CredentialVault.h"
#include "platform/storage/LocalSettings.h"
#include "support/TempAppData.h"

using platform::security::VaultResult;

class TestVaultUnreachable : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // before the first libsecret call: a session bus that is not there
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zupo-test-bus");
    }

    void reportedOnceAndEmpty()
    {
        platform::security::SecretServiceVault vault;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^vault: the Secret Service cannot be reached")));
        QCOMPARE(vault.Retrieve(QStringLiteral("Zupo"), QStringLiteral("ZupoSession")).Result, VaultResult::Status::Unavailable);
        // from here on any further report fails the test
        QTest::failOnWarning(QRegularExpression(QStringLiteral("vault")));
        QVERIFY(!vault.Add(QStringLiteral("Zupo"), QStringLiteral("ZupoSession"), QStringLiteral("{\"Key\":\"k\"}")));
        QCOMPARE(vault.Retrieve(QStringLiteral("Zupo"), QStringLiteral("User")).Result, VaultResult::Status::Unavailable);

        platform::storage::LocalSettings container(platform::storage::LocalSettings::DefaultPath());
        zupo::ApplicationSettings settings(&container, &vault);
        QVERIFY(settings.IsNotLoggedIn());
        QVERIFY(!settings.User());
        auto token = std::make_shared<zupo::ZupoAuthToken>();
        token->SetUserId(QStringLiteral("7"));
        settings.SetZupoSession(token); // kept for this run only
        QCOMPARE(settings.UserId(), QStringLiteral("7"));
        zupo::ApplicationSettings nextRun(&container, &vault);
        QVERIFY(nextRun.IsNotLoggedIn());
    }
};

ZUPO_TEST_MAIN(TestVaultUnreachable)
#include "test_vault_unreachable.moc"
