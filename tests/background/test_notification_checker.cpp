// The app's notification check against a scripted server: checks never
// overlap, and a failed check is logged while the timer goes on.

#include "background/app/NotificationChecker.h"
#include "core/EventAggregator.h"
#include "core/Events.h"
#include "support/FakeNotificationServer.h"
#include "models/ZupoAuthToken.h"
#include "platform/security/CredentialVault.h"
#include "platform/storage/LocalSettings.h"
#include "settings/ApplicationSettings.h"
#include "support/Await.h"
#include "support/StubServer.h"
#include "support/TempAppData.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QtTest>

using namespace zupo;
using zupo::test::StubReply;
using zupo::test::StubRequest;

namespace {
QByteArray Envelope(const QJsonValue &data)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("data"), data}})
        .toJson(QJsonDocument::Compact);
}
const StubReply kCounts = StubReply::Json(Envelope(QJsonObject{{QStringLiteral("notifications"), 1}}));
const StubReply kPage = StubReply::Json(Envelope(QJsonObject{{QStringLiteral("records"), QJsonArray()}}));
// A handler on the main view's bus that throws what is not a std::exception.
class ThrowingHandler : public QObject, public IEventHandler<NotificationCountUpdated>
{
public:
    int Throws = 1;
    void Handle(const NotificationCountUpdated &) override
    {
        if (Throws-- > 0) throw 42;
    }
};
} // namespace

class TestNotificationChecker : public QObject
{
    Q_OBJECT
    platform::security::MemoryVault _vault;
    test::StubServer _server;
    qint64 _ticks = 638'400'000'000'000'000LL;

    QList<QByteArray> Paths() const
    {
        QList<QByteArray> out;
        for (const StubRequest &r : _server.Requests()) out << r.Path();
        return out;
    }

private slots:
    void initTestCase()
    {
        platform::security::SetVault(&_vault);
        QVERIFY(_server.Start());
        qputenv("ZUPO_API_URL", _server.BaseUrl().toString().toUtf8());
        auto token = std::make_shared<ZupoAuthToken>();
        token->SetUserId(QStringLiteral("42"));
        token->SetKey(QStringLiteral("k"));
        ApplicationSettings::Current().SetZupoSession(token);
    }
    void init()
    {
        _server.ClearRequests();
        platform::storage::LocalSettings::Current().Remove(QStringLiteral("LastNotificationsCheck"));
    }
    void cleanupTestCase() { platform::security::SetVault(nullptr); }

    // Two checks asked at once: the second starts when the first has ended.
    void checksNeverOverlap()
    {
        StubReply slow = kCounts;
        slow.DelayMs = 200; // the first check is still waiting when the second is asked
        _server.SetHandler([&](const StubRequest &r) {
            return r.Path().endsWith("/activityCounts") ? slow : kPage;
        });
        NotificationChecker checker;
        checker.Now = [this] { return DateTime::FromTicks(_ticks); };
        QSignalSpy checked(&checker, &NotificationChecker::Checked);
        auto first = checker.CheckNotifications(true);
        auto second = checker.CheckNotifications(true);
        QTRY_COMPARE_WITH_TIMEOUT(checked.size(), 2, 20000);
        const QByteArray counts = "/users/42/activityCounts", page = "/users/42/notifications/grouped";
        QCOMPARE(Paths(), (QList<QByteArray>{counts, page, counts, page}));
    }

    // A check that throws something other than a std::exception still lets
    // the next one run (it held the checks' turn for good).
    void aCheckThatThrowsAnythingLetsTheNextOneRun()
    {
        _server.SetHandler([](const StubRequest &r) { return r.Path().endsWith("/activityCounts") ? kCounts : kPage; });
        NotificationChecker checker;
        checker.Now = [this] { return DateTime::FromTicks(_ticks); };
        ThrowingHandler thrower;
        EventAggregator::GetMainViewEventAggregator()->Subscribe(&thrower);
        QTest::ignoreMessage(QtWarningMsg, "notification check failed");
        test::Await(checker.CheckNotifications(true));
        QCOMPARE(thrower.Throws, 0);
        _server.ClearRequests();
        QSignalSpy checked(&checker, &NotificationChecker::Checked);
        auto next = checker.CheckNotifications(true);
        QTRY_COMPARE_WITH_TIMEOUT(checked.size(), 1, 20000);
        QVERIFY(Paths().contains("/users/42/activityCounts"));
        EventAggregator::GetMainViewEventAggregator()->Unsubscribe(&thrower);
    }

    // The timer's ticks and the one-minute rule read different clocks. Here
    // the rule's runs 3 % slow, so every tick comes a little under a minute
    // after the last check by the rule's clock: each tick still checks.
    void everyTickChecksThoughTheClocksDiffer()
    {
        const StubReply none = StubReply::Json(Envelope(QJsonObject{{QStringLiteral("notifications"), 0}}));
        _server.SetHandler([&](const StubRequest &r) { return r.Path().endsWith("/activityCounts") ? none : kPage; });
        NotificationChecker checker;
        // 50 ms of the timer are a minute of the rule's clock, less 3 %
        checker.SetPeriodMs(50);
        QElapsedTimer real;
        real.start();
        const qint64 base = _ticks;
        checker.Now = [&] { return DateTime::FromTicks(base + real.nsecsElapsed() / 100 * 1200 * 97 / 100); };
        QSignalSpy checked(&checker, &NotificationChecker::Checked);
        test::Await(checker.Start());
        QTRY_VERIFY_WITH_TIMEOUT(checked.size() >= 6, 30000);
        const qsizetype checks = checked.size();
        const qsizetype asked = Paths().count("/users/42/activityCounts");
        checker.Stop();
        // every check that ended asked the server: none was a skipped tick
        QVERIFY2(asked >= checks, qPrintable(QStringLiteral("%1 checks, %2 asked").arg(checks).arg(asked)));
        test::Await(checker.CheckNotifications(true));
    }

    // A text with characters XML cannot hold is shown without them, and the
    // id is kept only once the toast is built.
    void aTextXmlCannotHoldIsToastedWithoutThem()
    {
        test::FakeNotificationServer notifications;
        QVERIFY(notifications.Register());
        const QJsonObject record{{QStringLiteral("activityId"), QStringLiteral("77")},
                                 {QStringLiteral("type"), QStringLiteral("liked")},
                                 {QStringLiteral("isNew"), 1},
                                 {QStringLiteral("body"), QStringLiteral("ann\u0001 liked \uFFFFit")},
                                 {QStringLiteral("link"), QStringLiteral("zupo://post/5")}};
        const StubReply page =
            StubReply::Json(Envelope(QJsonObject{{QStringLiteral("records"), QJsonArray{record}}}));
        _server.SetHandler([&](const StubRequest &r) { return r.Path().endsWith("/activityCounts") ? kCounts : page; });
        platform::storage::LocalSettings::Current().Remove(QStringLiteral("LastNotificationToastId"));
        NotificationChecker checker;
        checker.Now = [this] { return DateTime::FromTicks(_ticks); };
        test::Await(checker.CheckNotifications(true));
        QTRY_COMPARE(notifications.Received().size(), 1);
        QCOMPARE(notifications.Received().first().Body, QStringLiteral("ann liked it"));
        QCOMPARE(ApplicationSettings::Current().LastNotificationToastId(), QStringLiteral("77"));
    }

    // A tick whose check fails is logged; the timer goes on and the next tick checks again.
    void aFailedCheckIsLoggedAndTheTimerGoesOn()
    {
        int calls = 0;
        _server.SetHandler([&](const StubRequest &r) {
            if (!r.Path().endsWith("/activityCounts")) return kPage;
            return ++calls == 1 ? StubReply::Json("{\"code\":\"500\"}", 500) : kCounts;
        });
        NotificationChecker checker;
        // each check finds the last one a minute and more behind it
        checker.Now = [this] { return DateTime::FromTicks(_ticks += 61 * DateTime::TicksPerSecond); };
        checker.SetPeriodMs(20);
        QTest::ignoreMessage(QtInfoMsg, "activity counts request failed");
        QSignalSpy checked(&checker, &NotificationChecker::Checked);
        test::Await(checker.Start());
        QCOMPARE(calls, 1);
        QVERIFY(checker.IsPolling());
        QTRY_VERIFY_WITH_TIMEOUT(calls >= 2, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(Paths().contains("/users/42/notifications/grouped"), 20000);
        QVERIFY(checker.IsPolling());
        checker.Stop();
        // The checks the timer started end before the checker goes: a forced
        // one waits in line behind them.
        test::Await(checker.CheckNotifications(true));
    }
};

ZUPO_TEST_MAIN(TestNotificationChecker)
#include "test_notification_checker.moc"
