// The whole app in this process against the sample server, signed in as ann,
// opened on a page while the server is down: the home feed, another user's
// profile, a post's likers. Each page shows its offline message with "Try
// again"; a try while the server is still down brings the message back; once
// the server is up again (on its port, with its state) a try shows that it
// runs (the message gives way to a busy ring while the server holds the
// request) and the page recovers.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

#include "app/application/AppHost.h"
#include "support/EndToEnd.h"
#include "support/PointerProbe.h"
#include "support/SampleWorld.h"
#include "support/TempAppData.h"
#include "support/TimeoutScale.h"

using namespace zupo;
using test::WhyNotPressable;

namespace {

QQuickItem *Shown(const QString &name)
{
    QQuickWindow *w = nullptr;
    return test::FindShown(name, &w, true);
}

// The item named `name` that is shown, inside the window and takes a press
// at its centre, once there is one; the pointer is moved onto it meanwhile, as
// a user's hand goes (a tooltip left by the pointer elsewhere gives way).
QQuickItem *Pressable(const QString &name, int ms = 30000)
{
    QQuickItem *item = nullptr;
    return test::WaitFor([&] {
               if (!(item = Shown(name))) return false;
               QTest::mouseMove(item->window(), item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
               return WhyNotPressable(item).isEmpty();
           }, ms)
               ? item
               : nullptr;
}

// The page's content, loaded: shown, and when it is a list, with rows.
bool Loaded(const QString &name)
{
    QQuickItem *item = Shown(name);
    return item && (!item->property("count").isValid() || item->property("count").toInt() > 0);
}

} // namespace

class TestErrorRetryEndToEnd : public QObject
{
    Q_OBJECT
    test::SampleWorld _world;
    QTemporaryDir _data; // the server's state, kept over its restarts
    QString _bob;
    QString _likedPost; // a post of ann's that someone liked

private slots:
    void initTestCase()
    {
        QVERIFY(_data.isValid());
        QVERIFY(_world.Start({QStringLiteral("--data"), _data.path()}));
        const auto ann = _world.StartSignedIn(QStringLiteral("ann@example.com"));
        QVERIFY(ann);
        const auto bob = test::SignInAtServer(_world.BaseUrl(), QStringLiteral("bob@example.com"));
        QVERIFY(bob);
        _bob = bob->UserId;
        QNetworkAccessManager net;
        QNetworkRequest request(QUrl(_world.BaseUrl() + QStringLiteral("/timelines/users/") + ann->UserId));
        request.setRawHeader("zupo-session-id", ann->Key.toUtf8());
        QNetworkReply *reply = net.get(request);
        QSignalSpy done(reply, &QNetworkReply::finished);
        QVERIFY(test::WaitForSignal(done, 10000));
        const QJsonArray records = QJsonDocument::fromJson(reply->readAll())
                                       .object()[QStringLiteral("data")].toObject()[QStringLiteral("records")].toArray();
        reply->deleteLater();
        for (const QJsonValue &r : records)
            if (r[QStringLiteral("likes")][QStringLiteral("count")].toInteger() > 0 && _likedPost.isEmpty())
                _likedPost = QString::number(r[QStringLiteral("postId")].toInteger());
        QVERIFY(!_likedPost.isEmpty());
        test::PrepareAppRun();
    }

    void anOfflinePageRecoversThroughItsRetry_data()
    {
        QTest::addColumn<QString>("link");    // what the app opens ("": the home feed)
        QTest::addColumn<QString>("message"); // the offline message's item
        QTest::addColumn<QString>("text");    // what it says
        QTest::addColumn<QString>("retry");   // its "Try again"
        QTest::addColumn<QString>("held");    // the request the server holds on the try that works
        QTest::addColumn<QString>("busy");    // the ring shown meanwhile
        QTest::addColumn<QString>("content"); // an item of the page loaded
        QTest::newRow("home feed") << QString() << QStringLiteral("ErrorText")
                                   << QStringLiteral("No connection. Check your network and try again.")
                                   << QStringLiteral("ErrorRetryButton") << QStringLiteral("/timelines/graph")
                                   << QStringLiteral("LoadingRing") << QStringLiteral("ZupoMainList");
        QTest::newRow("profile") << QStringLiteral("zupo://user-id/%1").arg(_bob) << QStringLiteral("MessageText")
                                 << QStringLiteral("You appear to be offline. Check your connection and try again.")
                                 << QStringLiteral("MessageRetryButton") << QStringLiteral("/users/profiles/") + _bob
                                 << QStringLiteral("ProfileBusyRing") << QStringLiteral("ProfileThumbnail");
        QTest::newRow("likers") << QStringLiteral("zupo://posts/%1/likes").arg(_likedPost) << QStringLiteral("MessageText")
                                << QStringLiteral("You appear to be offline. Check your connection and try again.")
                                << QStringLiteral("MessageRetryButton") << QStringLiteral("/posts/%1/likes").arg(_likedPost)
                                << QStringLiteral("PageBusyRing") << QStringLiteral("UserName");
    }
    void anOfflinePageRecoversThroughItsRetry()
    {
        QFETCH(QString, link);
        QFETCH(QString, message);
        QFETCH(QString, text);
        QFETCH(QString, retry);
        QFETCH(QString, held);
        QFETCH(QString, busy);
        QFETCH(QString, content);
        _world.Server->Stop();
        AppHost host(link.isEmpty() ? QStringList{} : QStringList{link});
        QVERIFY(!host.Forwarded());
        QQuickItem *shown = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((shown = Shown(message)), 30000);
        QCOMPARE(shown->property("text").toString(), text);
        shown->window()->requestActivate();
        QVERIFY(!Loaded(content));

        // a try while the server is still down ends in the same message, with its Try again
        QQuickItem *button = Pressable(retry);
        QVERIFY2(button, qPrintable(Shown(retry) ? WhyNotPressable(Shown(retry)) : retry + QStringLiteral(" not shown")));
        test::Click(button);
        QTRY_VERIFY_WITH_TIMEOUT((shown = Shown(message)) && shown->property("text").toString() == text, 30000);
        QVERIFY(!Loaded(content));

        // the server is back; it holds the next request of the page a while
        QVERIFY2(_world.Server->Restart(), qPrintable(_world.Server->ErrorString()));
        QVERIFY(_world.AddFault(QStringLiteral("{\"path\": \"%1\", \"method\": \"GET\", \"delayMs\": 2000, \"count\": 1}")
                                    .arg(held).toUtf8()));
        const int from = _world.LineCount();
        QVERIFY((button = Pressable(retry)));
        test::Click(button);
        QVERIFY2(_world.WaitForLine(QStringLiteral("GET ") + held, from) >= 0, qPrintable(_world.Dump()));
        QTRY_VERIFY(Shown(busy));
        QVERIFY(!Shown(message));
        QTRY_VERIFY_WITH_TIMEOUT(Loaded(content), 30000);
        QTRY_VERIFY(!Shown(busy));
        QVERIFY(!Shown(message));
    }
};

ZUPO_TEST_MAIN(TestErrorRetryEndToEnd)
#include "test_error_retry_end_to_end.moc"
