// The app's notification check against a scripted server: checks never
// overlap, and a failed check is logged while the timer goes on.

#include "background/app/NotificationChecker.h"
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
