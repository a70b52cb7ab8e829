// The whole app in this process with an offscreen window against the sample
// server and its Kwazo stand-in, read from the server's request log: signed
// out, Sign in, the Kwazo choice, a Kwazo account typed with Enter: Kwazo's
// xAuth exchange, the Zupo sign-in with its token, the user read with the new
// session, the signed-in feed. ZUPO_SIGNIN_SCREENSHOT=path saves the sign-in
// modal over the home timeline.
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtTest>

#include "app/application/AppHost.h"
#include "models/ZupoAuthToken.h"
#include "models/ZupoUserModel.h"
#include "platform/security/CredentialVault.h"
#include "settings/ApplicationSettings.h"
#include "support/EndToEnd.h"
#include "support/SampleWorld.h"
#include "support/TempAppData.h"

using namespace zupo;

namespace {
QQuickItem *FindShown(const QString &name, QQuickWindow **window) { return test::FindShown(name, window, true); }
} // namespace

class TestKwazoEndToEnd : public QObject
{
    Q_OBJECT
    test::SampleWorld _world;

    int WaitForLine(const QString &start, int from = 0) { return _world.WaitForLine(start, from); }
    QString Dump() const { return _world.Dump(); }

private slots:
    void initTestCase()
    {
        QVERIFY(_world.Start());
        QVERIFY(!_world.Server->KwazoUrl().isEmpty());
        QQuickStyle::setStyle(QStringLiteral("Basic"));
    }

    void signInWithKwazo()
    {
        AppHost host({});
        QVERIFY(!host.Forwarded());
        QVERIFY2(WaitForLine(QStringLiteral("GET /timelines/")) >= 0, qPrintable(Dump()));
        QQuickWindow *window = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(FindShown(QStringLiteral("Login"), &window) != nullptr, 20000);
        QVERIFY(test::DismissLaunchNotice(window));
        QVERIFY(test::ClickShown(QStringLiteral("Login"), &window));
        if (const QString shot = qEnvironmentVariable("ZUPO_SIGNIN_SCREENSHOT"); !shot.isEmpty()) {
            // The modal over the signed-out home timeline, for the docs.
            QTRY_VERIFY_WITH_TIMEOUT(FindShown(QStringLiteral("EmailBox"), &window) != nullptr, 10000);
            QTest::qWait(1500);
            QVERIFY(window->grabWindow().save(shot));
        }
        QVERIFY(test::ClickShown(QStringLiteral("LoginKwazo"), &window, 10000));

        QQuickItem *username = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((username = FindShown(QStringLiteral("UsernameBox"), &window)) != nullptr, 10000);
        QTRY_VERIFY(username->hasActiveFocus());
        const int before = _world.LineCount();
        for (QChar c : QStringLiteral("ann_kw")) QTest::keyClick(window, c.toLatin1());
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY(FindShown(QStringLiteral("PasswordBox"), &window)->hasActiveFocus());
        for (QChar c : QStringLiteral("sample-pass")) QTest::keyClick(window, c.toLatin1());
        QTest::keyClick(window, Qt::Key_Return);

        const int xauth = WaitForLine(QStringLiteral("POST /oauth/access_token"), before);
        QVERIFY2(xauth >= 0, qPrintable(Dump()));
        const int signIn = WaitForLine(QStringLiteral("POST /users/authenticate/kwazo"), xauth);
        QVERIFY2(signIn >= 0, qPrintable(Dump()));
        const int me = WaitForLine(QStringLiteral("GET /users/me"), signIn);
        QVERIFY2(me >= 0, qPrintable(Dump()));
        const int feed = WaitForLine(QStringLiteral("GET /timelines/graph"), me);
        QVERIFY2(feed >= 0, qPrintable(Dump()));
        QTRY_VERIFY(ApplicationSettings::Current().User());
        QCOMPARE(ApplicationSettings::Current().User()->Username(), QStringLiteral("ann"));
        QTRY_VERIFY(!FindShown(QStringLiteral("UsernameBox"), &window));
        // No Kwazo password or token in the vault.
        QVERIFY(!_world.Vault.Retrieve(QStringLiteral("Zupo"), QStringLiteral("ZupoSession")).Password.contains(QLatin1String("oauth")));
        QVERIFY(!_world.Vault.Retrieve(QStringLiteral("Zupo"), QStringLiteral("User")).Password.contains(QLatin1String("sample-pass")));
        ApplicationSettings::Current().SetZupoSession(nullptr);
        ApplicationSettings::Current().SetUser(nullptr);
    }
};

ZUPO_TEST_MAIN(TestKwazoEndToEnd)
#include "test_kwazo_end_to_end.moc"
