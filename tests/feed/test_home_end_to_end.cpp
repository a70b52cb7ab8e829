// The whole app (its real start, AppHost) in this process with an offscreen
// window, against the sample server, signed in as a sample user, with the
// first post set to play by itself: the home feed's first page, the next page
// after scrolling down with the keyboard, and the loop report of what played,
// all read from the server's request log; and the media cache's list as the
// app leaves it when videos finish caching while it closes.
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

#include <memory>
#include <vector>

#include "app/application/AppHost.h"
#include "settings/ApplicationSettings.h"
#include "core/FolderHelper.h"
#include "core/async/Async.h"
#include "models/ZupoAuthToken.h"
#include "platform/security/CredentialVault.h"
#include "support/EndToEnd.h"
#include "support/SampleServerProcess.h"
#include "support/TempAppData.h"

using namespace zupo;

using test::FindLine;
using test::FindShown;
using test::LogLines;

class TestHomeEndToEnd : public QObject
{
    Q_OBJECT
    QTemporaryDir _dir;
    QString _log;
    std::unique_ptr<test::SampleServerProcess> _server;
    platform::security::MemoryVault _vault;
    QString _userId;
    QString _key;

    int WaitForLine(const QString &start, int from = 0, int ms = 30000)
    {
        return test::WaitForLine(_log, start, from, ms);
    }

    bool SignIn()
    {
        const auto session = test::SignInAtServer(_server->BaseUrl(), QStringLiteral("ann@example.com"));
        if (!session) return false;
        _userId = session->UserId;
        _key = session->Key;
        return true;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_dir.isValid());
        _log = _dir.filePath(QStringLiteral("requests.log"));
        // More posts than one page of the home feed, and a short report interval.
        _server = test::StartSampleServer(
            _log, {QStringLiteral("--posts"), QStringLiteral("400"), QStringLiteral("--next-after"), QStringLiteral("1")});
        QVERIFY(_server);
        QVERIFY(SignIn());

        // The app runs in this process: its vault is this one.
        platform::security::SetVault(&_vault);
        auto token = std::make_shared<ZupoAuthToken>();
        token->SetUserId(_userId);
        token->SetKey(_key);
        ApplicationSettings::Current().SetZupoSession(token);
        ApplicationSettings::Current().SetValue(QStringLiteral("AutoPlayZupos"), true);
        QQuickStyle::setStyle(QStringLiteral("Basic"));
    }

    void cleanupTestCase() { platform::security::SetVault(nullptr); }

    void homeFeedPagesAndReportsLoops()
    {
        const int before = int(LogLines(_log).size()); // the sign-in
        AppHost host({});
        QVERIFY(!host.Forwarded());

        // The signed-in home feed's first page.
        const int first = WaitForLine(QStringLiteral("GET /timelines/graph"), before);
        QVERIFY2(first >= 0, qPrintable(LogLines(_log).join(QLatin1Char('\n'))));
        QCOMPARE(LogLines(_log)[first], QStringLiteral("GET /timelines/graph?size=80"));

        QQuickWindow *window = nullptr;
        QQuickItem *list = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((list = FindShown(QStringLiteral("ZupoMainList"), &window)) != nullptr, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(list->property("count").toInt(), 80, 20000);
        QObject *control = list->parentItem()->property("control").value<QObject *>();
        QVERIFY(control);

        // AutoPlay is on: the first post plays and its first loop goes out.
        QTRY_COMPARE_WITH_TIMEOUT(control->property("ActiveIndex").toInt(), 0, 20000);
        QObject *firstPost = control->property("ActiveZupo").value<QObject *>();
        QVERIFY(firstPost);
        const QString firstPostId = firstPost->property("PostId").toString();
        QVERIFY(!firstPostId.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(firstPost->property("IsPlaying").toBool(), 20000);
        const int report = WaitForLine(QStringLiteral("POST /loops "), first);
        QVERIFY2(report >= 0, qPrintable(LogLines(_log).join(QLatin1Char('\n'))));
        {
            const QString line = LogLines(_log)[report];
            const QJsonObject body =
                QJsonDocument::fromJson(line.mid(line.indexOf(QLatin1Char('{'))).toUtf8()).object();
            const QJsonArray loops = body.value(QStringLiteral("loops")).toArray();
            QVERIFY2(!loops.isEmpty(), qPrintable(line));
            const QJsonObject entry = loops.first().toObject();
            QCOMPARE(entry.value(QStringLiteral("postId")).toString(), firstPostId);
            QVERIFY2(entry.value(QStringLiteral("count")).toInteger() >= 1, qPrintable(line));
            QVERIFY2(entry.value(QStringLiteral("ts")).toInteger() > 0, qPrintable(line));
        }

        // Scroll down with the keyboard, post by post, as a user would, until
        // the list asks for its next page.
        window->requestActivate();
        // The end-of-service notice takes the keys while it is open: close it.
        if (QQuickItem *notice = test::FindItem(window->contentItem(), QStringLiteral("DialogContent"))) {
            QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible(), 20000);
            QTest::keyClick(window, Qt::Key_Escape);
            QTRY_VERIFY(!notice->isVisible());
        }
        // The mouse rests on the list, so the post under it loops: a post left
        // alone plays once and moves on, which on a slow machine raced the keys.
        QTest::mouseMove(window, list->mapToScene(QPointF(list->width() / 2, list->height() / 3)).toPoint());
        const auto activeLoops = [&] {
            auto *active = control->property("ActiveZupo").value<QObject *>();
            return active && active->property("LoopZupo").toBool();
        };
        // Until now the first post was left alone, so it may have moved on.
        QTRY_VERIFY_WITH_TIMEOUT(activeLoops(), 20000);
        int next = -1;
        for (int i = control->property("ActiveIndex").toInt() + 1; i < 80 && next < 0; ++i) {
            QTRY_VERIFY_WITH_TIMEOUT(activeLoops(), 20000);
            QTest::keyClick(window, Qt::Key_Down);
            QTRY_COMPARE_WITH_TIMEOUT(control->property("ActiveIndex").toInt(), i, 10000);
            next = FindLine(LogLines(_log), QStringLiteral("GET /timelines/graph?size=80&anchor="), first + 1);
        }
        // the last key's request may still be on its way to the server's log
        const bool asked = next >= 0 || test::WaitFor([&] {
            return (next = FindLine(LogLines(_log), QStringLiteral("GET /timelines/graph?size=80&anchor="), first + 1)) >= 0;
        });
        QVERIFY2(asked, qPrintable(LogLines(_log).join(QLatin1Char('\n'))));
        // The anchor is the one the first page's reply carried: its position.
        QCOMPARE(LogLines(_log)[next], QStringLiteral("GET /timelines/graph?size=80&anchor=80"));
        QTRY_COMPARE_WITH_TIMEOUT(list->property("count").toInt(), 160, 20000);

        // Let the post now active play to its first marker: its loop is reported
        // (the server asked for one report per second).
        QObject *now = control->property("ActiveZupo").value<QObject *>();
        QVERIFY(now);
        const QString nowId = now->property("PostId").toString();
        QTRY_VERIFY_WITH_TIMEOUT(now->property("IsPlaying").toBool(), 20000);
        QElapsedTimer t;
        t.start();
        bool reported = false;
        while (!reported && t.elapsed() < 30000) {
            const QStringList lines = LogLines(_log);
            for (int i = next + 1; i < lines.size() && !reported; ++i) {
                if (!lines[i].startsWith(QStringLiteral("POST /loops "))) continue;
                const QJsonObject body =
                    QJsonDocument::fromJson(lines[i].mid(lines[i].indexOf(QLatin1Char('{'))).toUtf8()).object();
                for (const auto &v : body.value(QStringLiteral("loops")).toArray())
                    if (v.toObject().value(QStringLiteral("postId")).toString() == nowId
                        && v.toObject().value(QStringLiteral("count")).toInteger() >= 1)
                        reported = true;
            }
            if (!reported) QTest::qWait(50);
        }
        QVERIFY2(reported, qPrintable(LogLines(_log).join(QLatin1Char('\n'))));
    }

    // Videos whose caching ends as the app closes: each file is written, then
    // its entry added and the list saved, each a step on the pool, each save
    // after the one before. All are in the list the next start reads, and the
    // trims of the list have ended with the app (none is left suspended, its
    // frame leaked): more of them than the end's first rounds see through too.
    void videosCachedAsTheAppClosesAreListed_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("two") << 2;
        QTest::newRow("five") << 5;
    }
    void videosCachedAsTheAppClosesAreListed()
    {
        QFETCH(int, count);
        QStringList ids;
        std::vector<std::unique_ptr<QBuffer>> videos;
        {
            AppHost host({});
            QQuickWindow *window = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT(FindShown(QStringLiteral("ZupoMainList"), &window) != nullptr, 20000);
            for (int i = 0; i < count; ++i) {
                ids << QString::number(424242 + 1000 * count + i);
                videos.push_back(std::make_unique<QBuffer>());
                videos.back()->setData(QByteArray(64 * 1024, 'v'));
                videos.back()->open(QIODevice::ReadOnly);
                RunDetached(ApplicationSettings::Current().SetZupoCacheFile(ids.back(), videos.back().get()), "cache a video");
            }
        }
        QVERIFY(!ApplicationSettings::Current().IsTrimmingCache());
        const QDir folder(FolderHelper::GetCachedZuposFolder());
        QFile list(folder.filePath(QStringLiteral("CachedZuposList")));
        QVERIFY(list.open(QIODevice::ReadOnly));
        const QByteArray saved = list.readAll();
        for (const QString &id : ids) {
            QVERIFY2(saved.contains(id.toLatin1()), qPrintable(id + " was lost at exit"));
            QVERIFY(QFile::exists(folder.filePath(id)));
        }
    }
};

ZUPO_TEST_MAIN(TestHomeEndToEnd)
#include "test_home_end_to_end.moc"
