// The whole app in this process with an offscreen window against the sample
// server and its Kwazo stand-in, read from the server's request log: signed
// in without Kwazo, find friends' Connect Kwazo through a scripted browser:
// the overlay's Cancel ends a sign-in the user abandoned, then Allow on
// Kwazo's authorize page connects the account.
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

#include "account/KwazoAuthenticationHelper.h"
#include "app/application/App.h"
#include "app/application/AppHost.h"
#include "models/ZupoAuthToken.h"
#include "models/ZupoUserModel.h"
#include "platform/security/CredentialVault.h"
#include "settings/ApplicationSettings.h"
#include "support/EndToEnd.h"
#include "support/SampleServerProcess.h"
#include "support/ScriptedBrowser.h"
#include "support/TempAppData.h"

using namespace zupo;

namespace {
using test::FindLine;
using test::LogLines;
QQuickItem *FindShown(const QString &name, QQuickWindow **window) { return test::FindShown(name, window, true); }
} // namespace

class TestKwazoConnectEndToEnd : public QObject
{
    Q_OBJECT
    QTemporaryDir _dir;
    QString _log;
    std::unique_ptr<test::SampleServerProcess> _server;
    platform::security::MemoryVault _vault;

    int WaitForLine(const QString &start, int from = 0, int ms = 30000) { return test::WaitForLine(_log, start, from, ms); }
    QString Dump() const { return LogLines(_log).join(QLatin1Char('\n')) + QStringLiteral("\n--- server:\n") + _server->Log(); }

private slots:
    void initTestCase()
    {
        QVERIFY(_dir.isValid());
        _log = _dir.filePath(QStringLiteral("requests.log"));
        _server = std::make_unique<test::SampleServerProcess>(QStringList{QStringLiteral("--request-log"), _log});
        QVERIFY2(_server->Start(), qPrintable(_server->ErrorString()));
        QVERIFY(!_server->KwazoUrl().isEmpty());
        _server->ExportEnvironment();
        platform::security::SetVault(&_vault);
        QQuickStyle::setStyle(QStringLiteral("Basic"));
    }
    void cleanupTestCase() { platform::security::SetVault(nullptr); }

    void connectKwazoFromFindFriends()
    {
        const auto bob = test::SignInAtServer(_server->BaseUrl(), QStringLiteral("bob@example.com"));
        QVERIFY(bob);
        auto token = std::make_shared<ZupoAuthToken>();
        token->SetUserId(bob->UserId);
        token->SetKey(bob->Key);
        ApplicationSettings::Current().SetZupoSession(token);
        auto user = std::make_shared<ZupoUserModel>();
        user->SetUserId(bob->UserId);
        user->SetUsername(QStringLiteral("bob"));
        ApplicationSettings::Current().SetUser(user);

        AppHost host({});
        QVERIFY(!host.Forwarded());
        test::ScriptedBrowser browser;
        App::SetLauncher(browser.Launcher());
        QQuickWindow *window = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(FindShown(QStringLiteral("FindFriends"), &window) != nullptr, 20000);
        QTest::qWait(200);
        QTest::keyClick(window, Qt::Key_Escape);
        QVERIFY(test::ClickShown(QStringLiteral("FindFriends"), &window));

        // The user closes the browser's tab; the overlay's Cancel ends the wait.
        browser.Choice = QStringLiteral("close");
        QVERIFY(test::ClickShown(QStringLiteral("KwazoFriendsConnect"), &window));
        QTRY_VERIFY_WITH_TIMEOUT(browser.Finished, 10000);
        QVERIFY(KwazoAuthenticationHelper::IsAuthenticating());
        QVERIFY(test::ClickShown(QStringLiteral("BrowserSignInCancel"), &window, 5000));
        QTRY_VERIFY(!KwazoAuthenticationHelper::IsAuthenticating());
        QTRY_VERIFY(!FindShown(QStringLiteral("BrowserSignInOverlay"), &window));
        QVERIFY(FindLine(LogLines(_log), QStringLiteral("PUT /users/") + bob->UserId) < 0);

        // Again, and Allow as a Kwazo user without a Zupo account.
        browser.Reset();
        browser.Choice = QStringLiteral("allow");
        browser.Fields = {{QStringLiteral("username"), QStringLiteral("newbird")},
                          {QStringLiteral("password"), QStringLiteral("sample-pass")}};
        const int before = int(LogLines(_log).size());
        QVERIFY(test::ClickShown(QStringLiteral("KwazoFriendsConnect"), &window));
        const int request = WaitForLine(QStringLiteral("POST /oauth/request_token"), before);
        QVERIFY2(request >= 0, qPrintable(Dump()));
        const int authorize = WaitForLine(QStringLiteral("POST /oauth/authorize"), request);
        QVERIFY2(authorize >= 0, qPrintable(Dump()));
        const int access = WaitForLine(QStringLiteral("POST /oauth/access_token"), authorize);
        QVERIFY2(access >= 0, qPrintable(Dump()));
        const int handed = WaitForLine(QStringLiteral("PUT /users/") + bob->UserId, access);
        QVERIFY2(handed >= 0, qPrintable(Dump()));
        QTRY_VERIFY(!KwazoAuthenticationHelper::IsAuthenticating());
        QTRY_VERIFY(ApplicationSettings::Current().IsKwazoEnabled());
        QTRY_VERIFY(!FindShown(QStringLiteral("BrowserSignInOverlay"), &window));
        // The browser came back to the app's own listener.
        QVERIFY(!browser.Visited.isEmpty());
        QCOMPARE(browser.Visited.last().host(), QStringLiteral("127.0.0.1"));
        QVERIFY(browser.Visited.last().port() != QUrl(_server->KwazoUrl()).port());
        App::SetLauncher({});
        ApplicationSettings::Current().SetZupoSession(nullptr);
        ApplicationSettings::Current().SetUser(nullptr);
    }

};

ZUPO_TEST_MAIN(TestKwazoConnectEndToEnd)
#include "test_kwazo_connect_end_to_end.moc"
