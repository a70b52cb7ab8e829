// The whole app in this process with an offscreen window against the sample
// server and its Kwazo and Facebook stand-ins, signed in as bob (no account
// linked), a scripted browser as the system's: find friends' Connect Kwazo
// (the overlay's Cancel ends a sign-in the user abandoned, then Allow), then
// on the settings page, reached from the own profile, the link shown by its
// screen name, Kwazo unlinked and linked again and Facebook linked and
// unlinked through the browser. Each step is read from the server's request
// log and the settings store.
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtTest>

#include "account/KwazoAuthenticationHelper.h"
#include "account/SettingsPage.h"
#include "app/application/App.h"
#include "app/application/AppHost.h"
#include "core/ResourceHelper.h"
#include "models/FbUserModel.h"
#include "models/ZupoAuthToken.h"
#include "models/ZupoUserModel.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Frame.h"
#include "settings/ApplicationSettings.h"
#include "support/EndToEnd.h"
#include "support/SampleWorld.h"
#include "support/ScriptedBrowser.h"
#include "support/TempAppData.h"
#include "support/TimeoutScale.h"

using namespace zupo;

namespace {
QQuickItem *FindShown(const QString &name, QQuickWindow **window) { return test::FindShown(name, window, true); }
QString T(const char *key) { return ResourceHelper::GetString(QString::fromLatin1(key)); }
} // namespace

class TestConnectionsEndToEnd : public QObject
{
    Q_OBJECT
    test::SampleWorld _world;
    test::SampleSession _bob;
    test::ScriptedBrowser _browser;
    std::unique_ptr<AppHost> _host;
    QQuickWindow *_window = nullptr;
    QStringList _dialogs; // titles of the dialogs shown, each answered with its primary button

    int WaitForLine(const QString &start, int from) { return _world.WaitForLine(start, from); }
    // Scrolls the shown item into view and clicks it, as a user would.
    bool ClickOnPage(const QString &name)
    {
        QQuickItem *item = nullptr;
        if (!test::WaitFor([&] { return (item = FindShown(name, &_window)) != nullptr; }, 20000)) return false;
        if (!test::WaitFor([item] { return test::ScrollIntoView(item); }, 5000)) return false;
        QTest::qWait(100);
        test::Click(_window, item);
        return true;
    }
    // The text of a named label of the page (an empty error line is hidden).
    QString Shown(const QString &name)
    {
        QQuickItem *item = test::FindShown(name, &_window, false);
        return item ? item->property("text").toString() : QStringLiteral("(no %1)").arg(name);
    }
    void Allow(const QString &kwazoUser = {})
    {
        _browser.Reset();
        _browser.Choice = QStringLiteral("allow");
        _browser.Fields.clear();
        if (!kwazoUser.isEmpty())
            _browser.Fields = {{QStringLiteral("username"), kwazoUser}, {QStringLiteral("password"), QStringLiteral("sample-pass")}};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_world.Start());
        QVERIFY(!_world.Server->KwazoUrl().isEmpty() && !_world.Server->FacebookUrl().isEmpty());
        const auto bob = _world.StartSignedIn(QStringLiteral("bob@example.com"));
        QVERIFY(bob);
        _bob = *bob;
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        // The end-of-service notice is closed ("close" is its first button); the
        // disconnect dialogs are confirmed.
        platform::ui::DialogHost::SetTestResponder([this](const platform::ui::DialogRequest &r) {
            _dialogs << r.Title;
            return 0;
        });
        _host = std::make_unique<AppHost>(QStringList{});
        QVERIFY(!_host->Forwarded());
        App::SetLauncher(_browser.Launcher());
        QTRY_VERIFY_WITH_TIMEOUT(ApplicationSettings::Current().User() != nullptr, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(FindShown(QStringLiteral("FindFriends"), &_window) != nullptr, 20000);
        QVERIFY(!ApplicationSettings::Current().User()->KwazoConnected());
        QVERIFY(!ApplicationSettings::Current().User()->FacebookConnected());
    }

    void cleanupTestCase()
    {
        App::SetLauncher({});
        _host.reset();
        platform::ui::DialogHost::SetTestResponder(nullptr);
    }

    void connectKwazoFromFindFriends()
    {
        QVERIFY(test::ClickShown(QStringLiteral("FindFriends"), &_window));

        // The user closes the browser's tab; the overlay's Cancel ends the wait.
        _browser.Choice = QStringLiteral("close");
        QVERIFY(test::ClickShown(QStringLiteral("KwazoFriendsConnect"), &_window));
        QTRY_VERIFY_WITH_TIMEOUT(_browser.Finished, 10000);
        QVERIFY(KwazoAuthenticationHelper::IsAuthenticating());
        QVERIFY(test::ClickShown(QStringLiteral("BrowserSignInCancel"), &_window, 5000));
        QTRY_VERIFY(!KwazoAuthenticationHelper::IsAuthenticating());
        QTRY_VERIFY(!FindShown(QStringLiteral("BrowserSignInOverlay"), &_window));
        QVERIFY(test::FindLine(_world.Lines(), QStringLiteral("PUT /users/") + _bob.UserId) < 0);

        // Again, and Allow as a Kwazo user without a Zupo account.
        Allow(QStringLiteral("newbird"));
        const int before = _world.LineCount();
        QVERIFY(test::ClickShown(QStringLiteral("KwazoFriendsConnect"), &_window));
        const int request = WaitForLine(QStringLiteral("POST /oauth/request_token"), before);
        QVERIFY2(request >= 0, qPrintable(_world.Dump()));
        const int authorize = WaitForLine(QStringLiteral("POST /oauth/authorize"), request);
        QVERIFY2(authorize >= 0, qPrintable(_world.Dump()));
        const int access = WaitForLine(QStringLiteral("POST /oauth/access_token"), authorize);
        QVERIFY2(access >= 0, qPrintable(_world.Dump()));
        const int handed = WaitForLine(QStringLiteral("PUT /users/") + _bob.UserId, access);
        QVERIFY2(handed >= 0, qPrintable(_world.Dump()));
        QTRY_VERIFY(!KwazoAuthenticationHelper::IsAuthenticating());
        QTRY_VERIFY(ApplicationSettings::Current().IsKwazoEnabled());
        QTRY_VERIFY(!FindShown(QStringLiteral("BrowserSignInOverlay"), &_window));
        // The browser came back to the app's own listener.
        QVERIFY(!_browser.Visited.isEmpty());
        QCOMPARE(_browser.Visited.last().host(), QStringLiteral("127.0.0.1"));
        QVERIFY(_browser.Visited.last().port() != QUrl(_world.Server->KwazoUrl()).port());
    }

    // The settings page from the own profile's gear: Kwazo, linked above, is
    // unlinked with the unlink values and linked again through the browser,
    // the row showing the server's record each time.
    void kwazoOnTheSettingsPage()
    {
        QVERIFY(test::ClickShown(QStringLiteral("Me"), &_window));
        QVERIFY(ClickOnPage(QStringLiteral("Settings")));
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<SettingsPage *>(App::RootFrame()->Content()) != nullptr, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(FindShown(QStringLiteral("ButtonKwazoLogin"), &_window) != nullptr, 20000);
        if (const QString shot = qEnvironmentVariable("ZUPO_SETTINGS_SCREENSHOT"); !shot.isEmpty()) {
            _window->resize(1280, 800);
            QTest::qWait(1500); // the avatar arrives
            QVERIFY(_window->grabWindow().save(shot));
        }

        // Linked from find friends: the row names the account its button offers to unlink.
        const QString linked = test::FetchMe(_world.BaseUrl(), _bob).value(QStringLiteral("kwazoScreenname")).toString();
        QVERIFY(!linked.isEmpty());
        QTRY_COMPARE(Shown(QStringLiteral("KwazoLoginDisplay")), QLatin1Char('@') + linked);
        QCOMPARE(ApplicationSettings::Current().User()->KwazoScreenname(), linked);

        _dialogs.clear();
        int from = _world.LineCount();
        QVERIFY(ClickOnPage(QStringLiteral("ButtonKwazoLogin")));
        const int unlink = WaitForLine(QStringLiteral("PUT /users/") + _bob.UserId, from);
        QVERIFY2(unlink >= 0, qPrintable(_world.Dump()));
        QCOMPARE(_dialogs, QStringList{T("DisconnectFromKwazo")});
        QVERIFY2(QUrl::fromPercentEncoding(_world.Lines()[unlink].toUtf8()).contains(QStringLiteral("kwazoId=\\s")),
                 qPrintable(_world.Lines()[unlink]));
        QTRY_COMPARE(Shown(QStringLiteral("KwazoLoginDisplay")), T("NotConnected"));
        QTRY_VERIFY(!ApplicationSettings::Current().IsKwazoEnabled());
        QVERIFY(!test::FetchMe(_world.BaseUrl(), _bob).value(QStringLiteral("kwazoConnected")).toVariant().toBool());

        // Linked again: the browser's way, the credentials handed over, the record read.
        Allow(QStringLiteral("newbird"));
        from = _world.LineCount();
        QVERIFY(ClickOnPage(QStringLiteral("ButtonKwazoLogin")));
        const int access = WaitForLine(QStringLiteral("POST /oauth/access_token"), from);
        QVERIFY2(access >= 0, qPrintable(_world.Dump()));
        const int handed = WaitForLine(QStringLiteral("PUT /users/") + _bob.UserId, access);
        QVERIFY2(handed >= 0, qPrintable(_world.Dump()));
        QVERIFY2(WaitForLine(QStringLiteral("GET /users/profiles/") + _bob.UserId, handed) >= 0, qPrintable(_world.Dump()));
        const QString screenName = test::FetchMe(_world.BaseUrl(), _bob).value(QStringLiteral("kwazoScreenname")).toString();
        QVERIFY(!screenName.isEmpty());
        QTRY_COMPARE(Shown(QStringLiteral("KwazoLoginDisplay")), QLatin1Char('@') + screenName);
        QVERIFY(Shown(QStringLiteral("KwazoErrorLine")).isEmpty());
        QVERIFY(ApplicationSettings::Current().User()->KwazoConnected());
        QCOMPARE(ApplicationSettings::Current().User()->KwazoScreenname(), screenName);
        QCOMPARE(_dialogs.size(), 1); // linking asks nothing
    }

    // Facebook through the browser (the dialog's Allow, the token back through
    // the relay page), then unlinked: the permissions revoked at the Graph,
    // "FbSession" gone, the server's record unlinked. A refusal first.
    void facebookOnTheSettingsPage()
    {
        _browser.Reset();
        _browser.Choice = QStringLiteral("deny");
        int from = _world.LineCount();
        QVERIFY(ClickOnPage(QStringLiteral("ButtonFacebookLogin")));
        QTRY_COMPARE_WITH_TIMEOUT(Shown(QStringLiteral("FacebookErrorLine")), T("error_xauth"), 20000);
        QCOMPARE(Shown(QStringLiteral("FacebookLoginDisplay")), T("NotConnected"));
        QVERIFY(!ApplicationSettings::Current().FbSession());
        QVERIFY(_world.LinesFrom(from, QStringLiteral("PUT /users/")).isEmpty());

        Allow();
        from = _world.LineCount();
        QVERIFY(ClickOnPage(QStringLiteral("ButtonFacebookLogin")));
        QVERIFY2(WaitForLine(QStringLiteral("GET /dialog/oauth"), from) >= 0, qPrintable(_world.Dump()));
        const int handed = WaitForLine(QStringLiteral("PUT /users/") + _bob.UserId, from);
        QVERIFY2(handed >= 0, qPrintable(_world.Dump()));
        QTRY_COMPARE_WITH_TIMEOUT(Shown(QStringLiteral("FacebookLoginDisplay")), T("Connected"), 20000);
        QVERIFY(Shown(QStringLiteral("FacebookErrorLine")).isEmpty());
        const auto session = ApplicationSettings::Current().FbSession();
        QVERIFY(session);
        QVERIFY(ApplicationSettings::Current().IsFacebookEnabled());
        QVERIFY(test::FetchMe(_world.BaseUrl(), _bob).value(QStringLiteral("facebookConnected")).toVariant().toBool());
        // The token came back through the relay page and stays out of the log.
        QVERIFY(_browser.Visited.last().path().endsWith(QLatin1String("/relay")));
        QVERIFY(!_world.Lines().join(QLatin1Char('\n')).contains(session->Token()));

        _dialogs.clear();
        from = _world.LineCount();
        QVERIFY(ClickOnPage(QStringLiteral("ButtonFacebookLogin")));
        const int unlink = WaitForLine(QStringLiteral("PUT /users/") + _bob.UserId, from);
        QVERIFY2(unlink >= 0, qPrintable(_world.Dump()));
        QVERIFY2(WaitForLine(QStringLiteral("DELETE /") + session->Id() + QStringLiteral("/permissions"), unlink) >= 0,
                 qPrintable(_world.Dump()));
        QCOMPARE(_dialogs, QStringList{T("DisconnectFromFacebook")});
        QTRY_COMPARE(Shown(QStringLiteral("FacebookLoginDisplay")), T("NotConnected"));
        QTRY_VERIFY(!ApplicationSettings::Current().FbSession());
        QVERIFY(!ApplicationSettings::Current().IsFacebookEnabled());
        QVERIFY(!test::FetchMe(_world.BaseUrl(), _bob).value(QStringLiteral("facebookConnected")).toVariant().toBool());
    }
};

ZUPO_TEST_MAIN(TestConnectionsEndToEnd)
#include "test_connections_end_to_end.moc"
