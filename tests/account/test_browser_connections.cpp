// The account connections through the desktop's broker (a loopback listener)
// and a scripted browser, against the sample server's Kwazo and Facebook
// stand-ins: the browser goes back to the app's own listener (Facebook's
// token through the relay page), Deny and Allow-without-publishing, a tab the
// user closes (the time-out), and a stray request to the listener.
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QtTest>

#include "account/AccountServices.h"
#include "account/FacebookAuthenticationHelper.h"
#include "account/KwazoAuthenticationHelper.h"
#include "core/ResourceHelper.h"
#include "models/FbUserModel.h"
#include "models/ZupoAuthToken.h"
#include "models/ZupoUserModel.h"
#include "platform/auth/WebAuthenticationBroker.h"
#include "settings/ApplicationSettings.h"
#include "support/AccountFixture.h"
#include "support/Await.h"
#include "support/SampleServerProcess.h"
#include "support/ScriptedBrowser.h"
#include "support/TempAppData.h"
#include "support/TimeoutScale.h"

using namespace zupo;

namespace {
// Also used in kwazo_data, which works because QtTest calls data functions after initTestCase,
// when the app has been started.
QString T(const char *key) { return ResourceHelper::GetString(QString::fromLatin1(key)); }
} // namespace

// A sign-in here runs from the helper under test to the broker, which opens the scripted browser
// and listens on loopback for its return; the helper then turns the answer into a result and
// stored settings. The sample server runs as its own process, so what reached it is read from its
// request log. Each test installs a broker with the time-out it needs.
class TestBrowserConnections : public QObject
{
    Q_OBJECT
    QTemporaryDir _dir;
    // Handed to the server as its request log and read back by the tests. It lies in the temporary
    // directory and is not emptied between rows.
    QString _log;
    std::unique_ptr<test::SampleServerProcess> _server;
    std::unique_ptr<App> _app;
    test::ScriptedBrowser _browser;
    QString _userId;

    // Replaces the broker for the whole process, so a time-out chosen by one row lasts until the
    // next call. The time-out limits how long a sign-in waits for the browser to come back.
    void UseBroker(std::chrono::milliseconds timeout)
    {
        platform::auth::SetBroker(std::make_shared<platform::auth::LoopbackBroker>(_browser.Launcher(), timeout));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_dir.isValid());
        _log = _dir.filePath(QStringLiteral("requests.log"));
        _server = std::make_unique<test::SampleServerProcess>(QStringList{QStringLiteral("--request-log"), _log});
        QVERIFY2(_server->Start(), qPrintable(_server->ErrorString()));
        // The server's environment is exported before the app starts, so the app runs with it from
        // the beginning.
        _server->ExportEnvironment();
        _app = test::StartAccountApp(_server->BaseUrl(), this);
        // A real sign-in, since the app later sends requests for this user to the sample server
        // and needs an id and key that the server gave out.
        const auto cleo = test::SignInAtServer(_server->BaseUrl(), QStringLiteral("cleo@example.com"));
        QVERIFY(cleo);
        _userId = cleo->UserId;
        auto token = std::make_shared<ZupoAuthToken>();
        token->SetUserId(cleo->UserId);
        token->SetKey(cleo->Key);
        ApplicationSettings::Current().SetZupoSession(token);
        UseBroker(std::chrono::seconds(30));
    }
    // Each row begins with a user that has nothing but an id, and with no Facebook session, so a
    // link found afterwards was made by that row.
    void init()
    {
        _browser.Reset();
        _browser.Fields.clear();
        auto user = std::make_shared<ZupoUserModel>();
        user->SetUserId(_userId);
        ApplicationSettings::Current().SetUser(user);
        ApplicationSettings::Current().SetFbSession(nullptr);
    }
    void cleanupTestCase()
    {
        // The broker holds the launcher of _browser, so it is removed before the app and the
        // members go.
        platform::auth::SetBroker(nullptr);
        _app.reset();
    }

    void kwazo_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("message");
        QTest::newRow("deny") << "deny" << "sample-pass" << false << T("error_unknown");
        // Kwazo shows its form again; the user gives up and the wait times out.
        QTest::newRow("wrong password, tab closed") << "allow" << "wrong" << false << QString();
        QTest::newRow("allow") << "allow" << "sample-pass" << true << QString();
    }
    void kwazo()
    {
        QFETCH(QString, choice);
        QFETCH(QString, password);
        QFETCH(bool, success);
        QFETCH(QString, message);
        // A row that gets an answer, Allow or Deny, has a generous 30 seconds and ends as soon as
        // the answer comes. The wrong password never brings the browser back, so that row sits out
        // its whole time-out, kept to 1.5 seconds.
        UseBroker(success || choice == QLatin1String("deny") ? std::chrono::milliseconds(30000) : std::chrono::milliseconds(1500));
        _browser.Choice = choice;
        _browser.Fields = {{QStringLiteral("username"), QStringLiteral("newbird")}, {QStringLiteral("password"), password}};
        const AuthenticationResult result = test::Await(KwazoAuthenticationHelper::AuthenticateAsync());
        QCOMPARE(result.Success, success);
        // A time-out gives no message, whereas Deny gives the "error_unknown" text. A null and an
        // empty QString compare as equal.
        QCOMPARE(result.ErrorMessage, message);
        // The mark of a running sign-in must be gone after a failure too, not just after success.
        QVERIFY(!KwazoAuthenticationHelper::IsAuthenticating());
        QCOMPARE(ApplicationSettings::Current().IsKwazoEnabled(), success);
        // One attempt opens the browser once, even when the form is shown again after the wrong
        // password.
        QCOMPARE(_browser.Opened, 1);
        if (success) {
            // The way back went to our own listener with the verifier.
            QCOMPARE(_browser.Visited.last().host(), QStringLiteral("127.0.0.1"));
            QVERIFY(_browser.Visited.last().query().contains(QLatin1String("oauth_verifier=")));
            // FindLine gives the index of the line, negative when there is none. The PUT shows
            // that the link was handed to the server for this user and not merely noted in the
            // app.
            QVERIFY(test::FindLine(test::LogLines(_log), QStringLiteral("PUT /users/") + _userId) >= 0);
        }
    }

    void facebook_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<bool>("success");
        QTest::newRow("deny") << "deny" << false;
        // Allowing without the right to publish counts as a failure: no session is stored and
        // Facebook stays disabled, just as after Deny.
        QTest::newRow("allow without publishing") << "allow_read_only" << false;
        QTest::newRow("allow") << "allow" << true;
    }
    void facebook()
    {
        QFETCH(QString, choice);
        QFETCH(bool, success);
        UseBroker(std::chrono::seconds(30));
        _browser.Choice = choice;
        const AuthenticationResult result = test::Await(FacebookAuthenticationHelper::AuthenticateAsync());
        QCOMPARE(result.Success, success);
        // Both branches are empty strings and compare as equal, so a refusal is expected to carry
        // no message either.
        QCOMPARE(result.ErrorMessage, QString(success ? QString() : QString(QLatin1String(""))));
        const auto stored = ApplicationSettings::Current().FbSession();
        QCOMPARE(bool(stored), success);
        QCOMPARE(ApplicationSettings::Current().IsFacebookEnabled(), success);
        // After a refusal stored is null, so the checks below, which read from it, are for the
        // successful row only.
        if (!success) return;
        QCOMPARE(stored->Name(), QStringLiteral("Sam Sample"));
        QCOMPARE(stored->UserName(), QStringLiteral("sam.sample"));
        QVERIFY(stored->Token().startsWith(QLatin1String("EAA")));
        // The token came back through the relay page, as a browser keeps a fragment to itself.
        QVERIFY(_browser.Visited.last().path().endsWith(QLatin1String("/relay")));
        // The Graph token is not in the server's log.
        QVERIFY(!test::LogLines(_log).join(QLatin1Char('\n')).contains(stored->Token()));
    }

    // Requests on another path, or from a browser that comes back with nothing,
    // do not end the wait; the way back does, once.
    void listenerTakesOneMatchingRequest()
    {
        // The launcher does nothing: the test plays the browser itself and sends the requests by
        // hand. For the same reason nothing ever connects to the start address given to
        // AuthenticateAsync.
        platform::auth::LoopbackBroker broker([](const QUrl &) {}, std::chrono::seconds(20));
        auto session = broker.Open();
        const QUrl callback = session->CallbackUri();
        QCOMPARE(callback.host(), QStringLiteral("127.0.0.1"));
        QVERIFY(callback.path().size() > 20);
        auto wait = session->AuthenticateAsync(QUrl(QStringLiteral("http://127.0.0.1:9/start")));
        QNetworkAccessManager net;
        // Waits for the reply and returns its HTTP status, or 0 when there was no HTTP answer at
        // all, such as a refused connection. deleteLater puts the deletion off to the event loop,
        // so the attribute can still be read after it.
        const auto get = [&net](const QUrl &url) {
            QNetworkReply *reply = net.get(QNetworkRequest(url));
            QSignalSpy done(reply, &QNetworkReply::finished);
            test::WaitForSignal(done, 5000);
            reply->deleteLater();
            return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        };
        QUrl other = callback;
        other.setPath(QStringLiteral("/favicon.ico"));
        QCOMPARE(get(other), 404);
        QUrl guessed = callback;
        // A path of 32 hex digits with a query that looks like an answer. It still gets 404, so a
        // plausible query does not help when the path is not this session's own.
        guessed.setPath(QStringLiteral("/0123456789abcdef0123456789abcdef/"));
        guessed.setQuery(QStringLiteral("oauth_token=x"));
        QCOMPARE(get(guessed), 404);
        QUrl answer = callback;
        answer.setQuery(QStringLiteral("code=1"));
        QCOMPARE(get(answer), 200);
        // The wait was started before the two stray requests and is still pending after them; only
        // the request to the callback path completes it. The result carries the whole address the
        // browser came back to, query included.
        const auto result = test::Await(std::move(wait));
        QCOMPARE(result.ResponseStatus, platform::auth::WebAuthenticationStatus::Success);
        QCOMPARE(result.ResponseData, callback.toString() + QStringLiteral("?code=1"));
        // Closed after the one answer.
        QCOMPARE(get(answer), 0);
    }
};

ZUPO_TEST_MAIN(TestBrowserConnections)
#include "test_browser_connections.moc"
