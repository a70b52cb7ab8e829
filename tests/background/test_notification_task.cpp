// The notification task and the live tiles in this process, against a
// scripted server, a vault in memory, a fixed clock and a notification
// server on the test's private bus.

#include "core/async/Async.h"
#include "background/tasks/BackgroundSettings.h"
#include "background/tasks/LiveTiles.h"
#include "background/tasks/NotificationTask.h"
#include "background/tasks/TaskHost.h"
#include "background/tasks/TileTemplates.h"
#include "platform/notifications/Notifications.h"
#include "platform/notifications/SecondaryTiles.h"
#include "platform/notifications/TileStore.h"
#include "platform/security/CredentialVault.h"
#include "platform/storage/LocalSettings.h"
#include "support/Await.h"
#include "support/FakeNotificationServer.h"
#include "support/StubServer.h"
#include "support/TempAppData.h"

#include <QCoroTimer>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <QtTest>

using namespace zupo;
using namespace zupo::background;
using zupo::test::StubReply;
using zupo::test::StubRequest;

namespace {

// The one instant the tasks see once initTestCase has set the clock. No real time passes between
// storing a last check and reading it, so a check set 60 s back is exactly 60 s old and the edge
// of the one-minute rule can be tested.
const DateTime kNow = DateTime::FromTicks(638'400'000'000'000'000LL);

// Builds one record as the server sends it. The activity and notification ids get the same value,
// so the tests can name a record by one id, and isNew goes out as the number 1 or 0, not as a
// boolean.
QJsonObject Record(const QString &id, const QString &type, bool isNew, const QString &body = QStringLiteral("body"),
                   const QString &thumb = QString(), const QString &link = QString())
{
    QJsonObject o{{QStringLiteral("activityId"), id},
                  {QStringLiteral("notificationId"), id},
                  {QStringLiteral("type"), type},
                  {QStringLiteral("isNew"), isNew ? 1 : 0},
                  {QStringLiteral("body"), body},
                  {QStringLiteral("entities"), QJsonArray()}};
    // An empty thumbnail or link leaves its key out of the object, so the task meets a missing
    // member rather than an empty text.
    if (!thumb.isEmpty()) o.insert(QStringLiteral("thumbnailUrl"), thumb);
    if (!link.isEmpty()) o.insert(QStringLiteral("link"), link);
    return o;
}

// Wraps the data as the body of a successful answer. The HTTP status is set apart from it, so a
// test can send a body that says success with a failing status.
QByteArray Envelope(const QJsonValue &data)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("code"), QString()},
                                     {QStringLiteral("success"), true},
                                     {QStringLiteral("error"), QString()},
                                     {QStringLiteral("data"), data}})
        .toJson(QJsonDocument::Compact);
}

QJsonObject Page(const QJsonArray &records) { return QJsonObject{{QStringLiteral("records"), records}}; }

// Makes n posts, newest first: for i = 0 the day is 09, for i = 5 it is 04. The day is one digit
// made from 9 - i, so n may be at most 9. The prefix goes into both the id and the thumbnail
// address, which shows in the tiles what request a post came from.
QJsonArray Posts(int n, const QString &prefix = QStringLiteral("p"))
{
    QJsonArray posts;
    for (int i = 0; i < n; ++i)
        posts.append(QJsonObject{{QStringLiteral("postId"), prefix + QString::number(i)},
                                 {QStringLiteral("thumbnailUrl"), QStringLiteral("https://media.example/%1%2.jpg").arg(prefix).arg(i)},
                                 {QStringLiteral("created"), QStringLiteral("2024-01-0%1T10:00:00").arg(9 - i)}});
    return posts;
}

// The expected text of an image tile, made by the same template code the task uses. The tests
// therefore check which tiles are queued and in what order, not the template's own XML. An indent
// of -1 adds no white space, which the exact text comparison with Payloads() depends on.
QString ImageTile(const QString &url)
{
    return TileTemplates::CreateImageOnlyNotification(url, QStringLiteral("Zupo")).toString(-1);
}
QString ActivityTile(const QString &body) { return TileTemplates::CreateActivityNotification(body).toString(-1); }

} // namespace

// Each test fills _replies and the vault, calls Run(), then reads what the run left behind: the
// requests the server got, the toasts on the bus, the tile queue, the badge and the stored
// settings. The servers and the vault live for the whole class; init() puts the replies, the
// requests, the session and the settings back, but not the list of received toasts, so tests
// compare it with its size from before the run.
class TestNotificationTask : public QObject
{
    Q_OBJECT
    platform::security::MemoryVault _vault;
    // Keeps the requests it got until ClearRequests(), so a test with several runs sees them added
    // up unless it clears them in between.
    test::StubServer _server;
    std::unique_ptr<test::FakeNotificationServer> _notifications;
    // replies by path; a missing path answers 404
    QHash<QByteArray, StubReply> _replies;
    // Called with each request before its reply is looked up, so a test can change the vault or
    // the replies while the task is still waiting. Empty means no hook.
    std::function<void(const StubRequest &)> _onRequest;

    // Puts a session in the vault under the names init() removes. The key given here is the text
    // the tests later look for in the zupo-session-id header, and must not find in addresses or
    // files.
    void SignIn(const QString &userId = QStringLiteral("42"))
    {
        _vault.Add(QStringLiteral("Zupo"), QStringLiteral("ZupoSession"),
                   QStringLiteral("{\"UserId\":\"%1\",\"Key\":\"secret-key\"}").arg(userId));
    }
    // Sets the counts for user 42 only; after a sign-in with another id the request would get the
    // 404 of a missing path. A second call replaces the first reply.
    void Counts(int notifications, int messages = 0)
    {
        _replies.insert("/users/42/activityCounts",
                        StubReply::Json(Envelope(QJsonObject{{QStringLiteral("notifications"), notifications},
                                                             {QStringLiteral("messages"), messages}})));
    }
    // Replies are found by path alone, so the whole list comes back whatever page and size the
    // task asks for. Tests that care about the size check the query of the request.
    void Notifications(const QJsonArray &records)
    {
        _replies.insert("/users/42/notifications/grouped", StubReply::Json(Envelope(Page(records))));
    }
    // Finds requests by their exact path without the query, in the order the server keeps them.
    QList<StubRequest> RequestsTo(const QByteArray &path) const
    {
        QList<StubRequest> out;
        for (const StubRequest &r : _server.Requests())
            if (r.Path() == path) out << r;
        return out;
    }
    // Runs the task to its end before it returns, so the checks after it need no waiting. The
    // object handed over is what a budget would destroy to cut the work; here it outlives the
    // wait.
    void Run()
    {
        QObject cut; // never cut here
        test::Await(ZupoBackgroundTask::RunAsync(&cut));
    }

private slots:
    void initTestCase()
    {
        // The vault in memory comes first, so that no run reads or changes the user's real
        // keyring.
        platform::security::SetVault(&_vault);
        QVERIFY(_server.Start());
        qputenv("ZUPO_API_URL", _server.BaseUrl().toString().toUtf8());
        // The hook runs first and the reply is chosen after it. A reply a hook inserts therefore
        // already counts for the request that set it off.
        _server.SetHandler([this](const StubRequest &r) {
            if (_onRequest) _onRequest(r);
            return _replies.value(r.Path(), StubReply::Json("{\"code\":\"404\"}", 404));
        });
        _notifications = std::make_unique<test::FakeNotificationServer>();
        QVERIFY(_notifications->Register());
        // Fixes the clock for all the tests; init() does not set it again.
        ApplicationSettings::SetClock([] { return kNow; });
    }

    // Qt Test calls this before each test and before each row of a data table, so rows do not see
    // each other's session, settings or tiles.
    void init()
    {
        _replies.clear();
        _onRequest = nullptr;
        _server.ClearRequests();
        // Each test starts signed out; those that need a session call SignIn().
        _vault.Remove(QStringLiteral("Zupo"), QStringLiteral("ZupoSession"));
        auto &values = platform::storage::LocalSettings::Current();
        values.Remove(QStringLiteral("LastNotificationsCheck"));
        values.Remove(QStringLiteral("LastNotificationToastId"));
        // The tile queue is kept in a file, so removing the file empties it. Without this the
        // tiles of one test would show up in the payloads of the next.
        QFile::remove(platform::notifications::TileStore::Current().FilePath());
        ApplicationSettings::ResetCurrent();
        // Both timelines answer by default, with six posts each, one more than the five tiles the
        // tests expect. The prefixes differ, p for the signed-in timeline and o for the list shown
        // when signed out, so a tile tells which one it came from.
        _replies.insert("/timelines/graph", StubReply::Json(Envelope(Page(Posts(6)))));
        _replies.insert("/timelines/lists/1269437234449403904/posts", StubReply::Json(Envelope(Page(Posts(6, "o")))));
    }

    // The vault is a member of this object, so the global pointer to it is taken back before the
    // object goes.
    void cleanupTestCase() { platform::security::SetVault(nullptr); }

    // The one-minute rule against the app's last check.
    void skipsWithinAMinuteOfTheAppsCheck_data()
    {
        QTest::addColumn<qint64>("ago"); // seconds; -1: never checked
        QTest::addColumn<bool>("runs");
        QTest::newRow("30 s ago") << qint64(30) << false;
        // Whole seconds cannot hold 59.9, so -2 marks this row and the test works out the time
        // itself. Together with the next row it pins the edge: 59.9 s is still skipped, 60 s
        // already runs.
        QTest::newRow("59.9 s ago") << qint64(-2) << false;
        QTest::newRow("exactly 1 min ago") << qint64(60) << true;
        QTest::newRow("never") << qint64(-1) << true;
    }
    void skipsWithinAMinuteOfTheAppsCheck()
    {
        QFETCH(qint64, ago);
        QFETCH(bool, runs);
        SignIn();
        Counts(0);
        Notifications({});
        qint64 stored = -1;
        // 599 tenths of a second back from now. Multiplying before dividing by ten keeps the sum
        // in whole ticks.
        if (ago == -2) stored = kNow.UtcTicks() - 599 * DateTime::TicksPerSecond / 10;
        else if (ago >= 0) stored = kNow.UtcTicks() - ago * DateTime::TicksPerSecond;
        // For the row "never" the setting stays absent, as init() left it, instead of holding a
        // made-up old time.
        if (stored != -1) platform::storage::LocalSettings::Current().SetValue(QStringLiteral("LastNotificationsCheck"), stored);
        Run();
        QCOMPARE(!RequestsTo("/users/42/activityCounts").isEmpty(), runs);
        // A skipped run leaves out the tiles as well as the counts, so the timeline must not be
        // asked either.
        QCOMPARE(!RequestsTo("/timelines/graph").isEmpty(), runs);
        // the task never writes the app's check time
        QCOMPARE(platform::storage::LocalSettings::Current().Value(QStringLiteral("LastNotificationsCheck")).isValid(),
                 stored != -1);
    }

    // With no session in the vault the task asks for nothing that belongs to a user; it fills the
    // main tile from a public list and the badge stays at 0.
    void signedOutRefreshesOnlyTheTiles()
    {
        Run();
        QVERIFY(RequestsTo("/users/42/activityCounts").isEmpty());
        QVERIFY(RequestsTo("/users/42/notifications/grouped").isEmpty());
        const auto lists = RequestsTo("/timelines/lists/1269437234449403904/posts");
        QCOMPARE(lists.size(), 1);
        QCOMPARE(lists.first().Query(), QByteArray("page=1&size=6"));
        // The list is asked without a session header, but still marked as polling.
        QVERIFY(!lists.first().HasHeader("zupo-session-id"));
        QCOMPARE(lists.first().Header("X-Zupo-Polling"), QByteArray("true"));
        QStringList expected;
        // Six posts are asked for and sent, but the queue holds five tiles: o0 to o4 in the
        // server's order, and o5 is left out.
        for (int i = 0; i < 5; ++i) expected << ImageTile(QStringLiteral("https://media.example/o%1.jpg").arg(i));
        QCOMPARE(platform::notifications::TileUpdater().Payloads(), expected);
        QCOMPARE(platform::notifications::BadgeUpdater::Count(), 0);
    }

    // Which records raise a toast, what it says and opens, and the id kept.
    void toastsTheNewestUnseenActivity_data()
    {
        // A null storedBefore leaves the setting unset, an empty summaryBody means no toast is
        // expected, and an empty launchType means the page is not checked.
        QTest::addColumn<QJsonArray>("records");
        QTest::addColumn<QString>("storedBefore");
        QTest::addColumn<QString>("summaryBody"); // empty: no toast
        QTest::addColumn<QString>("launchType");
        QTest::addColumn<QString>("storedAfter");
        const QString likes = QStringLiteral("liked");
        // With more than one new record the toast gives their number and opens the notifications
        // page. The id kept is that of the first record, 9.
        QTest::newRow("three new: the count text")
            << QJsonArray{Record("9", likes, true), Record("8", "followed", true), Record("7", "reposted", true)}
            << QString() << QStringLiteral("Zupo|You have 3 new notifications")
            << QStringLiteral("Zupo.Views.NotificationsPage") << QStringLiteral("9");
        QTest::newRow("same newest id again: no toast")
            << QJsonArray{Record("9", likes, true), Record("8", likes, true)} << QStringLiteral("9") << QString()
            << QString() << QStringLiteral("9");
        // A kind the task does not know raises no toast and does not move the stored id, so 1
        // stays.
        QTest::newRow("unknown kinds only: nothing stored")
            << QJsonArray{Record("9", "dance party", true)} << QStringLiteral("1") << QString() << QString()
            << QStringLiteral("1");
        // The stored id and the toasted record can differ: 9 is the newest and is kept although it
        // was seen, while 8 is the only new one. A single new record is shown with its own text
        // and opens the page its link leads to.
        QTest::newRow("newest seen, one older new: stored first, toasted alone")
            << QJsonArray{Record("9", likes, false), Record("8", likes, true, "ann liked it", QString(), "zupo://post/123")}
            << QString() << QStringLiteral("Zupo|ann liked it") << QStringLiteral("Zupo.Views.ZupoTimelinePage")
            << QStringLiteral("9");
        QTest::newRow("nothing new: the id is still stored")
            << QJsonArray{Record("9", likes, false)} << QString() << QString() << QString() << QStringLiteral("9");
        // Record 10 has an empty kind and is passed over before the newest is picked, so 9 counts
        // as the newest and as the only new one.
        QTest::newRow("unknown newest skipped before the id is taken")
            << QJsonArray{Record("10", "", true), Record("9", likes, true, "solo")} << QString()
            << QStringLiteral("Zupo|solo") << QString() << QStringLiteral("9");
    }
    void toastsTheNewestUnseenActivity()
    {
        QFETCH(QJsonArray, records);
        QFETCH(QString, storedBefore);
        QFETCH(QString, summaryBody);
        QFETCH(QString, launchType);
        QFETCH(QString, storedAfter);
        SignIn();
        Counts(int(records.size()));
        Notifications(records);
        // The test is for null, not for empty, because a null text is how a row says that nothing
        // was stored before.
        if (!storedBefore.isNull())
            platform::storage::LocalSettings::Current().SetValue(QStringLiteral("LastNotificationToastId"), storedBefore);
        // The notification server lives through all tests and its list is not cleared, so only the
        // growth of the list counts.
        const qsizetype before = _notifications->Received().size();
        Run();
        const auto requests = RequestsTo("/users/42/notifications/grouped");
        QVERIFY(!requests.isEmpty());
        // The page size is the unread count the server gave: with three records the query is
        // page=1&size=3&clear=0.
        QCOMPARE(requests.first().Query(), QByteArray("page=1&size=") + QByteArray::number(records.size()) + "&clear=0");
        QCOMPARE(requests.first().Header("zupo-session-id"), QByteArray("secret-key"));
        QCOMPARE(platform::storage::LocalSettings::Current().Value(QStringLiteral("LastNotificationToastId")).toString(),
                 storedAfter);
        const auto &received = _notifications->Received();
        // Rows without a toast end here, since the checks below read the last toast received,
        // which would be an older row's.
        if (summaryBody.isEmpty()) {
            QCOMPARE(received.size(), before);
            return;
        }
        QCOMPARE(received.size(), before + 1);
        const test::ReceivedNotification &n = received.last();
        QCOMPARE(n.Summary + u'|' + n.Body, summaryBody);
        QCOMPARE(n.Hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("zupo"));
        QVERIFY(n.Actions.contains(QStringLiteral("default")));
        // The launch text does not travel in the notification; it is read back from what the
        // notifier stored for this tag and group.
        const QJsonObject launch = QJsonDocument::fromJson(
            platform::notifications::ToastNotifier::StoredLaunch(QStringLiteral("notifications"), QStringLiteral("Zupo"))
                .toUtf8()).object();
        if (!launchType.isEmpty()) QCOMPARE(launch.value(QStringLiteral("Type")).toString(), launchType);
        // the toast's launch text names every member, nulls included
        const QStringList keys{QStringLiteral("Type"), QStringLiteral("Data"), QStringLiteral("Title"),
                               QStringLiteral("Msg"), QStringLiteral("ConversationId"),
                               QStringLiteral("ConversationViewModel")};
        // Equal size and every key present together mean that the launch text has exactly these
        // members and no others.
        QCOMPARE(launch.keys().size(), keys.size());
        for (const QString &k : keys) QVERIFY2(launch.contains(k), qPrintable(k));
        // A missing member would read as undefined, for which isNull() is false, so this holds
        // only when the null is really written out.
        QVERIFY(launch.value(QStringLiteral("ConversationViewModel")).isNull());
    }

    // A text with characters XML cannot hold: the toast shows without them,
    // the id is kept, the badge and the tiles are refreshed; the rest of
    // the text, tabs, line ends and characters beyond the first plane stay.
    void textsXmlCannotHoldAreCleaned_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("shown");
        QTest::newRow("U+0001") << QStringLiteral("ann\u0001 liked your post") << QStringLiteral("ann liked your post");
        // The texts hold a NUL, so their lengths are given: 7 units go in, and 5 are left once NUL
        // and escape are dropped. DEL is allowed in XML 1.0 and stays.
        QTest::newRow("NUL, escape, DEL kept")
            << QString::fromUtf16(u"a\u0000b\u001bc\u007fd", 7) << QString::fromUtf16(u"abc\u007fd", 5);
        QTest::newRow("U+FFFE and U+FFFF") << QStringLiteral("x\uFFFEy\uFFFFz") << QStringLiteral("xyz");
        // The angle brackets and the ampersand must come out as plain text, and the emoji, a
        // surrogate pair in UTF-16, must survive the removal of the control characters on both
        // sides of it.
        QTest::newRow("markup and an emoji")
            << QStringLiteral("<b>&\u0002\U0001F600\u000B") << QStringLiteral("<b>&\U0001F600");
        // XML reads a carriage return as a line feed
        QTest::newRow("tab and line ends stay") << QStringLiteral("a\tb\nc\rd") << QStringLiteral("a\tb\nc\nd");
    }
    void textsXmlCannotHoldAreCleaned()
    {
        QFETCH(QString, body);
        QFETCH(QString, shown);
        SignIn();
        Counts(1);
        Notifications({Record("31", "liked", true, body, QString(), "zupo://post/5")});
        const qsizetype before = _notifications->Received().size();
        Run();
        QCOMPARE(_notifications->Received().size(), before + 1);
        QCOMPARE(_notifications->Received().last().Body, shown);
        QCOMPARE(platform::storage::LocalSettings::Current().Value(QStringLiteral("LastNotificationToastId")).toString(),
                 QStringLiteral("31"));
        // The badge is written in the same run as the toast, so a body with bad characters must
        // not stop the steps after the toast either.
        QCOMPARE(platform::notifications::BadgeUpdater::Count(), 1);
        // the activity tile with the cleaned text, then the timeline's thumbnails
        const QStringList payloads = platform::notifications::TileUpdater().Payloads();
        // The record has no thumbnail, so it gives one tile; four of the six timeline posts fill
        // the other places.
        QCOMPARE(payloads.size(), 5);
        QCOMPARE(payloads.first(), ActivityTile(shown));
        // Reading the payload back as XML proves that it is well formed, which comparing two texts
        // made by the same template would not show.
        QDomDocument doc;
        QVERIFY(doc.setContent(payloads.first()));
        QCOMPARE(doc.elementsByTagName(QStringLiteral("text")).at(0).toElement().text(), shown);
    }

    // The second run has a new newest id, 6 after 5, because the same id would raise no toast at
    // all. Both runs happen at the same fixed time and neither is skipped, as the task does not
    // store a check time.
    void secondToastOfTheTagReplacesTheFirst()
    {
        SignIn();
        Counts(2);
        Notifications({Record("5", "liked", true), Record("4", "liked", true)});
        Run();
        Notifications({Record("6", "liked", true), Record("5", "liked", true)});
        Run();
        const auto &received = _notifications->Received();
        QVERIFY(received.size() >= 2);
        // The server gives each toast an id, and the second names the first one's id as the one it
        // replaces.
        QCOMPARE(received.last().ReplacesId, received[received.size() - 2].Id);
    }

    // A click on the toast while this process lives hands its target on;
    // another program's notification or another action does not.
    void aClickOnTheToastOpensItsTarget()
    {
        SignIn();
        Counts(1);
        Notifications({Record("7", "liked", true, "clicked")});
        Run();
        QVERIFY(!_notifications->Received().isEmpty());
        const uint id = _notifications->Received().last().Id;
        QSignalSpy activated(&platform::notifications::ToastNotifier::Current(),
                             &platform::notifications::ToastNotifier::Activated);
        // The two clicks that must be ignored, a foreign id and another action, go out before the
        // real one. If either were taken as a click on the toast, the signal would be counted more
        // than once.
        _notifications->Click(id + 1000);
        _notifications->Click(id, QStringLiteral("other"));
        _notifications->Click(id);
        QTRY_VERIFY(!activated.isEmpty());
        // a round trip through the bus: every click sent before it has come back
        QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
        QCoreApplication::processEvents();
        QCOMPARE(activated.size(), 1);
        QCOMPARE(activated.first().first().toString(),
                 platform::notifications::ToastNotifier::StoredLaunch(QStringLiteral("notifications"), QStringLiteral("Zupo")));
        // Two empty texts would be equal as well, so the comparison above proves something only
        // with this check.
        QVERIFY(!activated.first().first().toString().isEmpty());
    }

    // The session goes away after the counts were read but before the records arrive. The reply
    // itself is good, so only a second look at the session can keep the toast and the id from
    // being written.
    void signOutDuringTheCheckStopsItsWrites()
    {
        SignIn();
        Counts(1);
        Notifications({Record("9", "liked", true, "late")});
        // the app signs out while the notifications request is on its way
        _onRequest = [this](const StubRequest &r) {
            if (r.Path() == "/users/42/notifications/grouped")
                _vault.Remove(QStringLiteral("Zupo"), QStringLiteral("ZupoSession"));
        };
        const qsizetype before = _notifications->Received().size();
        Run();
        QCOMPARE(_notifications->Received().size(), before);
        // init() removed this setting, so a valid value here could only come from this run.
        QVERIFY(!platform::storage::LocalSettings::Current().Value(QStringLiteral("LastNotificationToastId")).isValid());
    }

    void failedCountsLeaveEverythingAsItWas_data()
    {
        QTest::addColumn<int>("kind"); // 0: 500 with an envelope, 1: not JSON, 2: closed port
        QTest::newRow("500") << 0;
        QTest::newRow("not json") << 1;
        QTest::newRow("closed port") << 2;
    }
    void failedCountsLeaveEverythingAsItWas()
    {
        QFETCH(int, kind);
        SignIn();
        // A tile from before gives the queue something to lose: a run that cleared it or filled it
        // anew would show, which an empty queue could not tell apart.
        platform::notifications::TileUpdater().Update(
            TileTemplates::CreateImageOnlyNotification(QStringLiteral("https://old/1.jpg"), QStringLiteral("Zupo")));
        // The body says success and 3 notifications, so the failing status alone has to stop the
        // run.
        if (kind == 0)
            _replies.insert("/users/42/activityCounts", StubReply::Json(Envelope(QJsonObject{{QStringLiteral("notifications"), 3}}), 500));
        if (kind == 1) _replies.insert("/users/42/activityCounts", StubReply::Text("<html>oops</html>"));
        if (kind == 2) qputenv("ZUPO_API_URL", test::StubServer::ClosedPortUrl().toString().toUtf8());
        Run();
        // Put back before the checks, because a failed QVERIFY leaves the function at once and the
        // next tests would then ask the closed port.
        qputenv("ZUPO_API_URL", _server.BaseUrl().toString().toUtf8());
        QVERIFY(RequestsTo("/users/42/notifications/grouped").isEmpty());
        QCOMPARE(platform::notifications::TileUpdater().Payloads(), QStringList{ImageTile(QStringLiteral("https://old/1.jpg"))});
    }

    // The main tile's queue: activity and thumbnails first, then the timeline.
    void mainTileQueue_data()
    {
        QTest::addColumn<int>("unread");
        QTest::addColumn<QStringList>("queue");
        QTest::addColumn<QByteArray>("timelineQuery"); // empty: no timeline request
        const auto t = [](int i) { return ImageTile(QStringLiteral("https://media.example/t%1.jpg").arg(i)); };
        const auto a = [](int i) { return ActivityTile(QStringLiteral("body %1").arg(i)); };
        const auto p = [](int i) { return ImageTile(QStringLiteral("https://media.example/p%1.jpg").arg(i)); };
        // Two records with thumbnails take four of the five places and the timeline fills the
        // last. Its size is one more than the free places: 2 for one place here, 6 for five in the
        // last row.
        QTest::newRow("2 unread") << 2 << QStringList{a(0), t(0), a(1), t(1), p(0)} << QByteArray("page=1&size=2");
        // The queue is full after the third text, so the thumbnail t(2) no longer fits and the
        // timeline is not asked at all.
        QTest::newRow("7 unread: no timeline") << 7 << QStringList{a(0), t(0), a(1), t(1), a(2)} << QByteArray();
        QTest::newRow("0 unread: the timeline alone")
            << 0 << QStringList{p(0), p(1), p(2), p(3), p(4)} << QByteArray("page=1&size=6");
    }
    void mainTileQueue()
    {
        QFETCH(int, unread);
        QFETCH(QStringList, queue);
        QFETCH(QByteArray, timelineQuery);
        SignIn();
        Counts(unread);
        QJsonArray records;
        // The ids fall from 100, so the first record is the newest, in the order the server sends
        // them.
        for (int i = 0; i < unread; ++i)
            records.append(Record(QString::number(100 - i), "liked", true, QStringLiteral("body %1").arg(i),
                                  QStringLiteral("https://media.example/t%1.jpg").arg(i)));
        Notifications(records);
        Run();
        QCOMPARE(platform::notifications::TileUpdater().Payloads(), queue);
        // The badge shows the full unread count, 7 in the second row, although the queue stops at
        // five tiles.
        QCOMPARE(platform::notifications::BadgeUpdater::Count(), unread);
        const auto timeline = RequestsTo("/timelines/graph");
        QCOMPARE(timeline.isEmpty(), timelineQuery.isEmpty());
        if (!timeline.isEmpty()) QCOMPARE(timeline.first().Query(), timelineQuery);
    }

    // A private post's thumbnail needs the session key, but a tile must not hold it. The task
    // fetches the image itself with the key in a header, stores it in a local file and points the
    // tile at that file.
    void privateThumbnailsNeverCarryTheKey()
    {
        SignIn();
        Counts(0);
        Notifications({});
        QJsonArray posts = Posts(1);
        QJsonObject post = posts[0].toObject();
        post.insert(QStringLiteral("private"), 1);
        // The image is served by the test's own server, so the request for it can be counted and
        // its headers read.
        post.insert(QStringLiteral("thumbnailUrl"), _server.Url(QStringLiteral("/thumbs/private.jpg")));
        _replies.insert("/timelines/graph", StubReply::Json(Envelope(Page({post}))));
        StubReply image;
        image.Body = "JPEGDATA";
        image.ContentType = "image/jpeg";
        _replies.insert("/thumbs/private.jpg", image);
        Run();
        const auto fetched = RequestsTo("/thumbs/private.jpg");
        QCOMPARE(fetched.size(), 1);
        QCOMPARE(fetched.first().Header("zupo-session-id"), QByteArray("secret-key"));
        // The address must be free of the key too, since an address can end up in a tile or a log.
        QVERIFY(!fetched.first().Target.contains("secret-key"));
        const QStringList payloads = platform::notifications::TileUpdater().Payloads();
        QCOMPARE(payloads.size(), 1);
        QDomDocument doc;
        QVERIFY(doc.setContent(payloads.first()));
        const QUrl src(doc.elementsByTagName(QStringLiteral("image")).at(0).toElement().attribute(QStringLiteral("src")));
        QVERIFY(src.isLocalFile());
        QFile file(src.toLocalFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("JPEGDATA"));
        // Neither the group nor others may read the file; masking with both bits has to leave
        // nothing.
        QCOMPARE(file.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
        QFile store(platform::notifications::TileStore::Current().FilePath());
        QVERIFY(store.open(QIODevice::ReadOnly));
        QVERIFY(!store.readAll().contains("secret-key"));
        store.close();

        // the next run shows another private post: the first one's file goes
        // with the tile that showed it, the new one's stays
        post.insert(QStringLiteral("postId"), QStringLiteral("p-next"));
        _replies.insert("/timelines/graph", StubReply::Json(Envelope(Page({post}))));
        Run();
        QVERIFY(!QFile::exists(src.toLocalFile()));
        const QStringList next = platform::notifications::TileUpdater().Payloads();
        QCOMPARE(next.size(), 1);
        QVERIFY(doc.setContent(next.first()));
        const QUrl nextSrc(doc.elementsByTagName(QStringLiteral("image")).at(0).toElement().attribute(QStringLiteral("src")));
        QVERIFY(nextSrc != src);
        QVERIFY(QFile::exists(nextSrc.toLocalFile()));
        // signed out, no tile shows a private thumbnail: none is left
        _vault.Remove(QStringLiteral("Zupo"), QStringLiteral("ZupoSession"));
        ApplicationSettings::ResetCurrent();
        Run();
        QVERIFY(!QFile::exists(nextSrc.toLocalFile()));
        // A look at the whole folder, not just the two known paths, so a thumbnail left by either
        // run would be found.
        QCOMPARE(QDir(platform::notifications::TileStore::Current().Folder())
                     .entryList({QStringLiteral("thumb-*")}, QDir::Files).size(), 0);
    }

    // A keyring that stays locked: the session is there but out of reach.
    // The badge and the tiles stay as the last run left them; nothing is asked.
    void aLockedSessionLeavesBadgeAndTilesAlone()
    {
        SignIn();
        Counts(3);
        Notifications({Record("41", "liked", true, "one"), Record("40", "liked", true, "two"),
                       Record("39", "liked", true, "three")});
        Run();
        QCOMPARE(platform::notifications::BadgeUpdater::Count(), 3);
        // Three texts without thumbnails and two timeline posts make the five tiles that have to
        // survive the locked run unchanged.
        const QStringList payloads = platform::notifications::TileUpdater().Payloads();
        QCOMPARE(payloads.size(), 5);
        // Without this the requests of the first run would still be listed and the check for no
        // requests at all would fail.
        _server.ClearRequests();
        _vault.SetLocked(true);
        ApplicationSettings::ResetCurrent();
        Run();
        // Unlocked before the checks, which may leave the function early; the vault is shared with
        // the tests that follow.
        _vault.SetLocked(false);
        QVERIFY(_server.Requests().isEmpty());
        QCOMPARE(platform::notifications::BadgeUpdater::Count(), 3);
        QCOMPARE(platform::notifications::TileUpdater().Payloads(), payloads);
    }

    void profileTilesGetAvatarThenPostsOldestFirst()
    {
        SignIn();
        Counts(0);
        Notifications({});
        platform::notifications::SecondaryTile tile;
        tile.TileId = QStringLiteral("Profile-77");
        tile.DisplayName = QStringLiteral("bob");
        // what the app writes: its profile parameter with a tab number
        tile.Arguments = QStringLiteral(
            "{\"Type\":\"Zupo.Views.ProfilePage\",\"Data\":\"{\\\"$type\\\":\\\"Zupo.Models.ProfileNavigationViewModel, "
            "Zupo.Windows\\\",\\\"NavigationState\\\":0,\\\"CurrentZupoID\\\":null,\\\"UserId\\\":\\\"77\\\"}\","
            "\"IsAvailableLoggedOut\":false}");
        QVERIFY(platform::notifications::SecondaryTiles::Add(tile));
        _replies.insert("/users/profiles/77",
                        StubReply::Json(Envelope(QJsonObject{{QStringLiteral("userId"), 77},
                                                             {QStringLiteral("username"), QStringLiteral("bob")},
                                                             {QStringLiteral("avatarUrl"), QStringLiteral("https://a/bob.jpg")}})));
        // b0 is dated 9 January and b1 8 January, as the days fall with the index.
        _replies.insert("/timelines/users/77", StubReply::Json(Envelope(Page(Posts(2, "b")))));
        Run();
        QCOMPARE(RequestsTo("/timelines/users/77").first().Query(), QByteArray("page=1&size=4"));
        const auto profile = [](const QString &image) {
            return TileTemplates::CreateProfileNotification(QStringLiteral("bob"), image, QStringLiteral("Zupo")).toString(-1);
        };
        // b0 is the newer post (created later), so b1 comes first
        QCOMPARE(platform::notifications::TileUpdater(tile.TileId).Payloads(),
                 (QStringList{profile(QStringLiteral("https://a/bob.jpg")), profile(QStringLiteral("https://media.example/b1.jpg")),
                              profile(QStringLiteral("https://media.example/b0.jpg"))}));
        // init() does not remove secondary tiles; if this one stayed, later runs would go on
        // asking for user 77.
        QVERIFY(platform::notifications::SecondaryTiles::Remove(tile.TileId));
    }

    // Work still running at the budget is cut: its pause on the object it was
    // handed ends there, and the work has ended when the run completes. A
    // run of the real task cut while its request waits for a slow reply ends
    // the same way, with nothing sent after it.
    void workIsCutAtTheBudget()
    {
        bool ended = false;
        bool cutFirst = false;
        // A coroutine lambda keeps its captures in the lambda object, not in its own frame, so
        // that object has to live until the work has ended. Await returns only when the run is
        // over, and slow outlives it.
        TaskHost::Work slow = [&ended, &cutFirst](QObject *cut) -> QCoro::Task<> {
            // Turns null when the object is destroyed, which is how the work can tell after its
            // pause whether it was cut or simply waited to the end.
            QPointer<QObject> alive(cut);
            DelayFor pause(cut, 60000);
            co_await pause;
            cutFirst = !alive;
            ended = true;
        };
        // False means that the budget ran out. The work pauses for 60 s with a budget of 50 ms, so
        // only the cut can have ended it this soon.
        QCOMPARE(test::Await(TaskHost::RunWithBudget(slow, 50)), false);
        QVERIFY(ended);
        QVERIFY(cutFirst);
        TaskHost::Work failing = [](QObject *) -> QCoro::Task<> {
            throw std::runtime_error("boom");
            // Never reached, but it makes the lambda a coroutine. Without it the exception would
            // leave the call itself instead of being held in the task.
            co_return;
        };
        // Work that throws has still ended within its budget, so the result is true and the
        // exception does not reach the caller.
        QCOMPARE(test::Await(TaskHost::RunWithBudget(failing, 60000)), true);

        SignIn();
        Counts(1);
        StubReply late = _replies.value("/users/42/activityCounts");
        late.DelayMs = 120000; // far beyond any wait here
        _replies.insert("/users/42/activityCounts", late);
        Notifications({});
        // The real entry point gets 300 ms while its first reply is held for two minutes, so the
        // cut comes in the middle of a request.
        QCOMPARE(test::Await(TaskHost::RunWithBudget(TaskHost::WorkOf(ZupoBackgroundTask::EntryPoint), 300)), false);
        // The one request shows that the task had really begun; the empty lists below show that it
        // did not go on to the next steps after the cut.
        QCOMPARE(RequestsTo("/users/42/activityCounts").size(), 1);
        QVERIFY(RequestsTo("/users/42/notifications/grouped").isEmpty());
        QVERIFY(RequestsTo("/timelines/graph").isEmpty());
    }
};

// The include after it brings in the meta-object code moc makes for the class, which is needed
// because Q_OBJECT stands in a source file and not in a header.
ZUPO_TEST_MAIN(TestNotificationTask)
#include "test_notification_task.moc"
