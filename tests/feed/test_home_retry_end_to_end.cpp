// The whole app (its real start, AppHost) in this process with an offscreen
// window, against the sample server, signed in: a home feed whose first load
// fails shows its message with "Try again", and while the try runs (the
// server holds it) the message gives way to the busy ring. A process of its
// own: the app starts fresh.
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

#include "app/application/AppHost.h"
#include "settings/ApplicationSettings.h"
#include "support/EndToEnd.h"
#include "support/SampleWorld.h"
#include "support/TempAppData.h"
#include "support/TimeoutScale.h"

using namespace zupo;

using test::FindShown;
using test::LogLines;

class TestHomeRetryEndToEnd : public QObject
{
    Q_OBJECT
    test::SampleWorld _world;
    QString _log;
    std::unique_ptr<test::SampleServerProcess> &_server = _world.Server;

    int WaitForLine(const QString &start, int from = 0, int ms = 30000)
    {
        return test::WaitForLine(_log, start, from, ms);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_world.Start());
        QVERIFY(_world.StartSignedIn(QStringLiteral("ann@example.com")));
        _log = _world.RequestLog;
        QQuickStyle::setStyle(QStringLiteral("Basic"));
    }

    // The home feed that fails to load shows its message with "Try again";
    // while the try runs the message gives way to the busy ring, and the
    // posts come when the server answers.
    void homeFeedTryAgainShowsItTries()
    {
        const auto fault = [this](const QByteArray &json) {
            QNetworkAccessManager net;
            QNetworkRequest request(QUrl(_server->BaseUrl() + QStringLiteral("/_control/faults")));
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
            QNetworkReply *reply = net.post(request, json);
            QSignalSpy done(reply, &QNetworkReply::finished);
            const bool ok = test::WaitForSignal(done, 10000) && reply->error() == QNetworkReply::NoError;
            reply->deleteLater();
            return ok;
        };
        // the first load fails; the try is held a while, then answered
        QVERIFY(fault("[{\"path\": \"/timelines/graph\", \"method\": \"GET\", \"status\": 500, \"count\": 1},"
                      " {\"path\": \"/timelines/graph\", \"method\": \"GET\", \"delayMs\": 1500, \"count\": 1}]"));
        const int before = int(LogLines(_log).size());
        AppHost host({});
        QQuickWindow *window = nullptr;
        QQuickItem *message = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((message = test::FindShown(QStringLiteral("ErrorText"), &window, true)) != nullptr, 20000);
        QCOMPARE(message->property("text").toString(), QStringLiteral("Something went wrong loading these posts."));
        // the end-of-service notice takes the input while it is open: close it
        window->requestActivate();
        if (QQuickItem *notice = test::FindItem(window->contentItem(), QStringLiteral("DialogContent"))) {
            QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible(), 20000);
            QTest::keyClick(window, Qt::Key_Escape);
            QTRY_VERIFY(!notice->isVisible());
        }
        QVERIFY(WaitForLine(QStringLiteral("GET /timelines/graph"), before) >= 0);
        const int tried = int(LogLines(_log).size());
        QVERIFY(test::ClickShown(QStringLiteral("ErrorRetryButton"), &window));
        QVERIFY(WaitForLine(QStringLiteral("GET /timelines/graph"), tried) >= 0);
        // the request is held by the server: the ring turns, the message is gone
        QQuickItem *ring = nullptr;
        QTRY_VERIFY((ring = test::FindShown(QStringLiteral("LoadingRing"), &window, true)) != nullptr);
        QVERIFY(!test::FindShown(QStringLiteral("ErrorText"), &window, true));
        QQuickItem *list = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((list = FindShown(QStringLiteral("ZupoMainList"), &window, true)) != nullptr
                                     && list->property("count").toInt() > 0,
                                 20000);
        QTRY_VERIFY(!test::FindShown(QStringLiteral("LoadingRing"), &window, true));
        QVERIFY(!test::FindShown(QStringLiteral("ErrorText"), &window, true));
    }
};

ZUPO_TEST_MAIN(TestHomeRetryEndToEnd)
#include "test_home_retry_end_to_end.moc"
