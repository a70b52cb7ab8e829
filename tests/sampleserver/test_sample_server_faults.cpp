// Faults injected through the sample server's control endpoint: each kind
// shows on the wire as a client would meet it, hits only what its pattern
// names, and ends after its count.

#include "SampleHttp.h"
#include "support/SampleServerProcess.h"
#include "support/TempAppData.h"

#include <QJsonArray>
#include <QTest>

using namespace zupo::test;

// Drives one running sample server over HTTP: a test posts a fault rule to /_control/faults, sends
// ordinary requests that the rule's path pattern may match, and checks what the client receives.
// The rules live in the server process, which the test functions share, so a rule left behind
// would hit the next test. For that reason cleanup() deletes them, and two of the tests end by
// reading the rule list back to see that it is empty. The data-driven tests take their fault or
// request body from the matching _data function.
class TestSampleServerFaults : public QObject
{
    Q_OBJECT

    QString Popular() const { return QStringLiteral("/timelines/popular?page=1&size=5"); }

private slots:
    void initTestCase() { QVERIFY2(_server.Start(), qPrintable(_server.ErrorString())); }
    // Qt Test calls this after each data row too, not just after each function. A rule with a
    // count of -1 does not run out, so without this the "dropped" row would break the baseline
    // request of the row after it.
    void cleanup() { SampleHttp(_server.BaseUrl()).Send("DELETE", QStringLiteral("/_control/faults")); }

    void eachKindOfFault_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<int>("status");        // 0: no HTTP answer at all
        QTest::addColumn<QString>("code");      // envelope code, when the body is an envelope
        QTest::addColumn<QString>("body");      // "json", "notJson", "empty", "short"
        QTest::addColumn<int>("minElapsedMs");
        auto f = [](std::initializer_list<QPair<QString, QJsonValue>> fields) {
            QJsonObject o{{QStringLiteral("path"), QStringLiteral("/timelines/*")}};
            for (const auto &[k, v] : fields)
                o[k] = v;
            return o;
        };
        QTest::newRow("status") << f({{QStringLiteral("status"), 503}}) << 503 << QStringLiteral("503") << QStringLiteral("json") << 0;
        QTest::newRow("server code") << f({{QStringLiteral("status"), 401}, {QStringLiteral("code"), QStringLiteral("103")}})
                                     << 401 << QStringLiteral("103") << QStringLiteral("json") << 0;
        // A delay alone leaves the answer as it was, so the expected code is empty, which the
        // check reads as a success envelope.
        QTest::newRow("delay") << f({{QStringLiteral("delayMs"), 400}}) << 200 << QString() << QStringLiteral("json") << 400;
        QTest::newRow("not json") << f({{QStringLiteral("body"), QStringLiteral("notJson")}}) << 200 << QString()
                                  << QStringLiteral("notJson") << 0;
        QTest::newRow("empty body") << f({{QStringLiteral("body"), QStringLiteral("empty")}}) << 200 << QString()
                                    << QStringLiteral("empty") << 0;
        QTest::newRow("truncated") << f({{QStringLiteral("body"), QStringLiteral("truncated")}}) << 200 << QString()
                                   << QStringLiteral("short") << 0;
        // every request, so the client's own retry of a dropped request is dropped too
        QTest::newRow("dropped") << f({{QStringLiteral("drop"), true}, {QStringLiteral("count"), -1}}) << 0 << QString()
                                 << QStringLiteral("empty") << 0;
        QTest::newRow("status after a delay") << f({{QStringLiteral("delayMs"), 300}, {QStringLiteral("status"), 500}})
                                              << 500 << QStringLiteral("500") << QStringLiteral("json") << 300;
    }
    void eachKindOfFault()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(QString, body);
        QFETCH(int, minElapsedMs);
        SampleHttp http(_server.BaseUrl());
        // Taken before the rule exists: it proves the request works without a fault, and its body
        // size is the yardstick for the truncated row.
        const HttpResult normal = http.Get(Popular());
        QCOMPARE(normal.Status, 200);

        QCOMPARE(http.Json("POST", QStringLiteral("/_control/faults"), fault).Status, 200);
        SampleHttp fresh(_server.BaseUrl()); // a new connection, as a new client call would have
        const HttpResult r = fresh.Get(Popular());
        QCOMPARE(r.Status, status);
        // Only a lower bound, since a slow machine may take longer. Rows with 0 make no demand on
        // the time.
        QVERIFY(r.ElapsedMs >= minElapsedMs);
        if (status == 0)
            QVERIFY(r.NetworkError != QNetworkReply::NoError);
        if (body == QLatin1String("json")) {
            // An empty code stands for success, so this branch serves faults and plain answers
            // alike: the "delay" row needs Success() to be true, the "status" row needs code 503
            // and false.
            QCOMPARE(r.Code(), code);
            QCOMPARE(r.Success(), code.isEmpty());
        } else if (body == QLatin1String("notJson")) {
            QVERIFY(!r.Body.isEmpty());
            QVERIFY(QJsonDocument::fromJson(r.Body).isNull());
        } else if (body == QLatin1String("empty")) {
            QVERIFY(r.Body.isEmpty());
        } else {
            // A cut body may reach the client as a network error or just as fewer bytes than
            // normal; both count. What did arrive must not parse as a whole document.
            QVERIFY(r.NetworkError != QNetworkReply::NoError || r.Body.size() < normal.Body.size());
            QVERIFY(QJsonDocument::fromJson(r.Body).isNull());
        }
    }

    // The rule has two hits to spend. The request for another path and the POST come first and
    // must leave the count alone; if either used up a hit, the second GET would already give 200.
    // With the count kept, the GETs give 500, 500, 200, and the spent rule is gone from the list.
    void faultHitsOnlyItsPatternAndMethodForItsCount()
    {
        SampleHttp http(_server.BaseUrl());
        // The pattern has no query string, yet it must match Popular(), which asks for
        // ?page=1&size=5.
        const QJsonObject fault{{QStringLiteral("path"), QStringLiteral("/timelines/popular")},
                                {QStringLiteral("method"), QStringLiteral("GET")},
                                {QStringLiteral("status"), 500},
                                {QStringLiteral("count"), 2}};
        QCOMPARE(http.Json("POST", QStringLiteral("/_control/faults"), fault).Status, 200);
        QCOMPARE(http.Get(QStringLiteral("/timelines/users/trending?page=1&size=5")).Status, 200);
        QCOMPARE(http.Send("POST", QStringLiteral("/timelines/popular")).Status, 404); // other method, normal answer
        QCOMPARE(http.Get(Popular()).Status, 500);
        QCOMPARE(http.Get(Popular()).Status, 500);
        QCOMPARE(http.Get(Popular()).Status, 200);
        QVERIFY(http.Get(QStringLiteral("/_control/faults")).Data()[QStringLiteral("faults")].toArray().isEmpty());
    }

    // A delay holds each request it hits until it answers; a request whose
    // client gave up is no longer held. The rule shows both counts.
    void delayCountsTheRequestsItHolds()
    {
        SampleHttp http(_server.BaseUrl());
        // Three seconds leave time to open three requests, see them held together and abort one
        // before the first is answered. The count of -1 keeps the rule listed after they finish.
        QCOMPARE(http.Json("POST", QStringLiteral("/_control/faults"),
                           {{QStringLiteral("path"), QStringLiteral("/timelines/popular")},
                            {QStringLiteral("delayMs"), 3000},
                            {QStringLiteral("count"), -1}})
                     .Status,
                 200);
        // Reads a counter of the first rule in the list. A missing rule or field gives -1, so it
        // cannot pass for a real count of 0. The rule's path does not cover /_control/faults, so
        // these reads are not delayed.
        const auto held = [&http](const char *count) {
            return http.Get(QStringLiteral("/_control/faults")).Data()[QStringLiteral("faults")][0][QLatin1String(count)].toInt(-1);
        };
        QCOMPARE(held("held"), 0);
        QNetworkAccessManager net;
        QList<QNetworkReply *> replies;
        // get() only starts a request; the replies advance while QTRY_COMPARE runs the event loop.
        for (int i = 0; i < 3; ++i) replies << net.get(QNetworkRequest(QUrl(_server.BaseUrl() + Popular())));
        QTRY_COMPARE(held("held"), 3);
        replies[1]->abort();
        QTRY_COMPARE(held("held"), 2);
        // heldMost is the peak, so it stays at 3 after the abort and after the other two have been
        // answered.
        QCOMPARE(held("heldMost"), 3);
        QTRY_VERIFY_WITH_TIMEOUT(replies[0]->isFinished() && replies[2]->isFinished(), 10000);
        QCOMPARE(replies[0]->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        // Compared at once, without a retry, so the server must have lowered the count by the time
        // the client has its answers.
        QCOMPARE(held("held"), 0);
        QCOMPARE(held("heldMost"), 3);
        qDeleteAll(replies);
    }

    void faultedWriteChangesNothing()
    {
        SampleHttp http(_server.BaseUrl());
        http.SignIn(QStringLiteral("gus@example.com"));
        QJsonObject post;
        // Looks for a post by someone else that gus has not liked yet. Only from liked = 0 can a
        // like that went through in spite of the fault be told from no change.
        for (const auto &p : http.Get(QStringLiteral("/timelines/popular?page=1&size=50")).Data()[QStringLiteral("records")].toArray())
            if (!p[QStringLiteral("liked")].toInt() && p[QStringLiteral("username")].toString() != QLatin1String("gus")) {
                post = p.toObject();
                break;
            }
        QVERIFY(!post.isEmpty());
        const QString id = QString::number(post[QStringLiteral("postId")].toInteger());
        // The * stands in the middle here, in place of the post id. The pattern covers the like
        // request but not the timeline read that checks the post afterwards.
        http.Json("POST", QStringLiteral("/_control/faults"),
                  {{QStringLiteral("path"), QStringLiteral("/posts/*/likes")}, {QStringLiteral("status"), 503}});
        QCOMPARE(http.Send("POST", QStringLiteral("/posts/%1/likes").arg(id)).Status, 503);
        const QJsonObject after = http.Get(QStringLiteral("/timelines/posts/%1").arg(id)).Data()[QStringLiteral("records")][0].toObject();
        QCOMPARE(after[QStringLiteral("liked")].toInt(), 0);
    }

    void badFaultsAreRefused_data()
    {
        // The bodies are raw bytes rather than JSON objects, because the first row must send
        // something that is not JSON.
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not json") << QByteArray("status=500");
        QTest::newRow("no path") << QByteArray("{\"status\": 500}");
        QTest::newRow("relative path") << QByteArray("{\"path\": \"timelines\", \"status\": 500}");
        QTest::newRow("does nothing") << QByteArray("{\"path\": \"/timelines/*\"}");
        QTest::newRow("unknown body") << QByteArray("{\"path\": \"/x\", \"body\": \"garbled\"}");
        QTest::newRow("unknown field") << QByteArray("{\"path\": \"/x\", \"status\": 500, \"sometimes\": true}");
        QTest::newRow("status out of range") << QByteArray("{\"path\": \"/x\", \"status\": 42}");
        QTest::newRow("zero count") << QByteArray("{\"path\": \"/x\", \"status\": 500, \"count\": 0}");
    }
    void badFaultsAreRefused()
    {
        QFETCH(QByteArray, body);
        SampleHttp http(_server.BaseUrl());
        const HttpResult r = http.Send("POST", QStringLiteral("/_control/faults"), body, "application/json");
        QCOMPARE(r.Status, 400);
        QVERIFY(!r.Success());
        // A refused rule must not be stored either.
        QVERIFY(http.Get(QStringLiteral("/_control/faults")).Data()[QStringLiteral("faults")].toArray().isEmpty());
    }

private:
    SampleServerProcess _server;
};

// The moc output is included below because the Q_OBJECT class is defined in this source file;
// without it the class's meta-object code would be missing when linking.
ZUPO_TEST_MAIN(TestSampleServerFaults)
#include "test_sample_server_faults.moc"
