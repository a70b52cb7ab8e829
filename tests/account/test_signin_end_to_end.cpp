// The whole app in this process with an offscreen window, signed out, against
// the sample server: the signed-out header's Sign in opens the modal, a sample
// account typed and Enter signs in, the user is read with the new session and
// the home page turns into the signed-in feed; a "103" from the server later
// signs the user out again, and Sign up makes a new account that lands on its
// feed. All read from the server's request log.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

#include "app/application/AppHost.h"
#include "models/ZupoAuthToken.h"
#include "models/ZupoUserModel.h"
#include "platform/security/CredentialVault.h"
#include "settings/ApplicationSettings.h"
#include "support/EndToEnd.h"
#include "support/SampleServerProcess.h"
#include "support/TempAppData.h"
#include "support/TimeoutScale.h"

using namespace zupo;

namespace {
using test::FindLine;
using test::LogLines;
// Only shown items count: the signed-out header stays in the tree, hidden.
QQuickItem *FindShown(const QString &name, QQuickWindow **window) { return test::FindShown(name, window, true); }

using test::Click;
} // namespace

class TestSignInEndToEnd : public QObject
{
    Q_OBJECT
    QTemporaryDir _dir;
    QString _log;
    std::unique_ptr<test::SampleServerProcess> _server;
    platform::security::MemoryVault _vault;

    int WaitForLine(const QString &start, int from = 0, int ms = 30000)
    {
        return test::WaitForLine(_log, start, from, ms);
    }
    QString Dump() const { return LogLines(_log).join(QLatin1Char('\n')); }
    void Post(const QString &path, const QByteArray &json)
    {
        QNetworkAccessManager net;
        QNetworkRequest request(QUrl(_server->BaseUrl() + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        QNetworkReply *reply = net.post(request, json);
        QSignalSpy done(reply, &QNetworkReply::finished);
        QVERIFY(test::WaitForSignal(done, 10000));
        reply->deleteLater();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_dir.isValid());
        _log = _dir.filePath(QStringLiteral("requests.log"));
        _server = test::StartSampleServer(_log);
        QVERIFY(_server);
        platform::security::SetVault(&_vault);
        QQuickStyle::setStyle(QStringLiteral("Basic"));
    }
    void cleanupTestCase() { platform::security::SetVault(nullptr); }

    void signInFromTheHeaderTurnsHomeIntoTheFeed()
    {
        AppHost host({});
        QVERIFY(!host.Forwarded());
        // Signed out: the region's timeline under the signed-out header.
        const int regionTimeline = WaitForLine(QStringLiteral("GET /timelines/"));
        QVERIFY2(regionTimeline >= 0, qPrintable(Dump()));
        QVERIFY2(FindLine(LogLines(_log), QStringLiteral("GET /timelines/graph")) < 0, qPrintable(Dump()));

        QQuickWindow *window = nullptr;
        QQuickItem *login = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((login = FindShown(QStringLiteral("Login"), &window)) != nullptr, 20000);
        QVERIFY(test::DismissLaunchNotice(window));
        Click(window, login);

        QQuickItem *email = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((email = FindShown(QStringLiteral("EmailBox"), &window)) != nullptr, 10000);
        email->forceActiveFocus();
        QTRY_VERIFY(email->hasActiveFocus());
        for (QChar c : QStringLiteral("ann@example.com")) QTest::keyClick(window, c.toLatin1());
        QQuickItem *password = FindShown(QStringLiteral("PasswordBox"), &window);
        QVERIFY(password);
        password->forceActiveFocus();
        QTRY_VERIFY(password->hasActiveFocus());
        for (QChar c : QStringLiteral("sample-pass")) QTest::keyClick(window, c.toLatin1());
        const int before = int(LogLines(_log).size());
        QTest::keyClick(window, Qt::Key_Return);

        // The sign-in, the user read with the new session, then the home feed.
        const int signIn = WaitForLine(QStringLiteral("POST /users/authenticate"), before);
        QVERIFY2(signIn >= 0, qPrintable(Dump()));
        const int me = WaitForLine(QStringLiteral("GET /users/me"), signIn);
        QVERIFY2(me >= 0, qPrintable(Dump()));
        const int feed = WaitForLine(QStringLiteral("GET /timelines/graph"), me);
        QVERIFY2(feed >= 0, qPrintable(Dump()));

        auto session = ApplicationSettings::Current().ZupoSession();
        QVERIFY(session);
        QVERIFY(!session->Key().isEmpty());
        QVERIFY(ApplicationSettings::Current().User());
        QCOMPARE(ApplicationSettings::Current().User()->Email(), QStringLiteral("ann@example.com"));
        // The modal is gone and the header with it.
        QTRY_VERIFY(!FindShown(QStringLiteral("EmailBox"), &window));
        QTRY_VERIFY(!FindShown(QStringLiteral("Login"), &window));

        // The server later drops the session: the next read signs the user out.
        Post(QStringLiteral("/_control/faults"), "{\"path\": \"/timelines/\x2a\", \"method\": \"GET\", \"code\": \"103\", \"status\": 401, \"count\": -1}");
        QQuickItem *list = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((list = FindShown(QStringLiteral("ZupoMainList"), &window)) != nullptr, 20000);
        QObject *control = list->parentItem()->property("control").value<QObject *>();
        QVERIFY(control);
        QMetaObject::invokeMethod(control, "PullToRefreshRequested");
        QTRY_VERIFY_WITH_TIMEOUT(!ApplicationSettings::Current().ZupoSession(), 20000);
        QVERIFY(!ApplicationSettings::Current().User());
        QTRY_VERIFY_WITH_TIMEOUT(FindShown(QStringLiteral("Login"), &window) != nullptr, 20000);

        // Signed out again, the faults cleared: Sign up, the e-mail choice, the
        // form typed with Enter from box to box: the account is made and signed
        // in, and home is its feed.
        {
            QNetworkAccessManager net;
            QNetworkReply *reply = net.deleteResource(QNetworkRequest(QUrl(_server->BaseUrl() + QStringLiteral("/_control/faults"))));
            QSignalSpy done(reply, &QNetworkReply::finished);
            QVERIFY(test::WaitForSignal(done, 10000));
            reply->deleteLater();
        }
        QQuickItem *signUp = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((signUp = FindShown(QStringLiteral("SignUp"), &window)) != nullptr, 20000);
        QTest::qWait(200);
        Click(window, signUp);
        QQuickItem *emailChoice = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((emailChoice = FindShown(QStringLiteral("SignUpEmail"), &window)) != nullptr, 10000);
        QTest::qWait(100);
        Click(window, emailChoice);
        QQuickItem *username = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((username = FindShown(QStringLiteral("UsernameBox"), &window)) != nullptr, 10000);
        QTRY_VERIFY(username->hasActiveFocus());
        const int beforeSignUp = int(LogLines(_log).size());
        const auto type = [window](const QString &text) {
            for (QChar c : text) QTest::keyClick(window, c.toLatin1());
            QTest::keyClick(window, Qt::Key_Return);
        };
        type(QStringLiteral("newcomer"));
        type(QStringLiteral("newcomer@example.com"));
        type(QStringLiteral("secret-pass"));
        type(QString()); // no phone number: Enter signs up

        const int created = WaitForLine(QStringLiteral("POST /users"), beforeSignUp);
        QVERIFY2(created >= 0, qPrintable(Dump()));
        const int meAgain = WaitForLine(QStringLiteral("GET /users/me"), created);
        QVERIFY2(meAgain >= 0, qPrintable(Dump()));
        const int feedAgain = WaitForLine(QStringLiteral("GET /timelines/graph"), meAgain);
        QVERIFY2(feedAgain >= 0, qPrintable(Dump()));
        QTRY_VERIFY(ApplicationSettings::Current().User());
        QCOMPARE(ApplicationSettings::Current().User()->Username(), QStringLiteral("newcomer"));
    }
};

ZUPO_TEST_MAIN(TestSignInEndToEnd)
#include "test_signin_end_to_end.moc"
