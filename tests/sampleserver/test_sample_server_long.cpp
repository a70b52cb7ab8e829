// The sample server with many posts (--posts), a request log and a short
// loop-report interval: the home and region timelines page through every post
// once, each post's media are served, and the log holds each request as sent.

#include "SampleHttp.h"
#include "support/SampleServerProcess.h"
#include "support/TempAppData.h"

#include <QFile>
#include <QJsonArray>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace zupo::test;

namespace {
// Posts of one list, which the region test reads without signing in. The caller adds the query
// string.
const QString SignedOutList = QStringLiteral("/timelines/lists/1269437234449403904/posts");
// A missing records field gives an empty array, so a page past the end and an answer without
// records look alike.
QJsonArray Records(const HttpResult &r) { return r.Data().value(QStringLiteral("records")).toArray(); }
} // namespace

// Starts one server with 500 posts and walks its timelines to the end in both paging styles: by
// page number until a page is empty, and by the anchor that one answer hands to the next request.
// The anchor test also reads the server's request log from disk and compares it with the list of
// requests it built while sending. As the tests share that log, it looks only at the lines added
// since it began.
class TestSampleServerLong : public QObject
{
    Q_OBJECT
    QTemporaryDir _dir;
    // Created in initTestCase(), as its arguments need a path inside _dir. Declared after _dir, so
    // it is destroyed before the directory is removed.
    std::unique_ptr<SampleServerProcess> _server;

    // One entry per logged line. A log that cannot be opened gives an empty list, and the newline
    // at the end adds no entry, so the size can serve as an offset.
    QStringList Log() const
    {
        QFile f(_dir.filePath(QStringLiteral("requests.log")));
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private slots:
    void initTestCase()
    {
        _server = std::make_unique<SampleServerProcess>(QStringList{
            QStringLiteral("--posts"), QStringLiteral("500"), QStringLiteral("--request-log"),
            _dir.filePath(QStringLiteral("requests.log")), QStringLiteral("--next-after"), QStringLiteral("2")});
        QVERIFY2(_server->Start(), qPrintable(_server->ErrorString()));
    }

    void regionTimelinePagesThroughEveryPublicPost()
    {
        SampleHttp http(_server->BaseUrl());
        QSet<qint64> seen;
        QJsonObject last;
        int page = 1;
        for (;; ++page) {
            const QJsonArray records = Records(http.Get(SignedOutList + QStringLiteral("?page=%1&size=80").arg(page)));
            if (records.isEmpty()) break;
            for (const auto &v : records) {
                QVERIFY(!seen.contains(v[QStringLiteral("postId")].toInteger()));
                seen.insert(v[QStringLiteral("postId")].toInteger());
                last = v.toObject();
            }
        }
        // 500 posts less the private account's (one in twelve)
        QVERIFY2(seen.size() > 440 && seen.size() < 500, qPrintable(QString::number(seen.size())));
        // The loop stops on the first empty page, one past the last full or partial one. With 458
        // posts that is 1 + 537 / 80 = 7: six pages with posts, then the empty one.
        QCOMPARE(page, 1 + (int(seen.size()) + 79) / 80);
        // a post past the generated clips reuses one of them
        const HttpResult clip = http.Get(last[QStringLiteral("videoUrl")].toString());
        QCOMPARE(clip.Status, 200);
        QVERIFY(clip.Body.size() > 1000);
        QCOMPARE(http.Get(last[QStringLiteral("thumbnailUrl")].toString()).Status, 200);
    }

    void homeTimelinePagesWithAnchorsAndTheLogShowsThem()
    {
        SampleHttp http(_server->BaseUrl());
        http.SignIn(QStringLiteral("ann@example.com"));
        // Taken after signing in, so the sign-in request is not among the lines compared.
        const int from = int(Log().size());
        const HttpResult first = http.Get(QStringLiteral("/timelines/graph?size=80"));
        const int count = first.Data()[QStringLiteral("count")].toInt();
        // More than two pages of 80, so the loop has to follow more than one anchor.
        QVERIFY2(count > 160, qPrintable(QString::number(count)));
        // the first page's promoted card is not one of the timeline's posts
        QJsonArray all = Records(first);
        QCOMPARE(all[0][QStringLiteral("type")].toString(), QStringLiteral("postMosaic"));
        all.removeFirst();
        QString anchor = first.Data()[QStringLiteral("anchorStr")].toString();
        QStringList expected{QStringLiteral("GET /timelines/graph?size=80")};
        while (!anchor.isEmpty()) {
            const QString target = QStringLiteral("/timelines/graph?size=80&anchor=") + anchor;
            expected << QStringLiteral("GET ") + target;
            const HttpResult next = http.Get(target);
            for (const auto &v : Records(next)) all.append(v);
            anchor = next.Data()[QStringLiteral("anchorStr")].toString();
        }
        QCOMPARE(all.size(), count);

        // Written out by hand because the log line must repeat the body byte for byte.
        const QByteArray body = "{\"loops\":[{\"postId\":\"" + QByteArray::number(all[0][QStringLiteral("postId")].toInteger())
                                + "\",\"ts\":1766000000,\"count\":3}]}";
        const HttpResult report = http.Send("POST", QStringLiteral("/loops"), body, "application/json");
        // The 2 comes from the --next-after argument.
        QCOMPARE(report.Data()[QStringLiteral("nextAfter")].toInt(), 2);
        expected << QStringLiteral("POST /loops ") + QString::fromUtf8(body);
        QCOMPARE(Log().mid(from), expected);
    }
};

ZUPO_TEST_MAIN(TestSampleServerLong)
#include "test_sample_server_long.moc"
