// The whole app in this process with an offscreen window, against the
// sample server, signed in as mia: the activity page is kept by the frame, so
// a grouped activity's users opened beside the list, then Home and Back,
// twice, come back with the same rows, selection and pane, and the activity
// is not asked for again, without a warning of a view. Each step is read
// from the server's request log.
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include "app/application/AppHost.h"
#include "models/InteractionModel.h"
#include "people/InteractionModelVM.h"
#include "people/NotificationsPage.h"
#include "support/EndToEnd.h"
#include "support/people/ActivityRows.h"
#include "support/SampleWorld.h"
#include "support/TempAppData.h"

using namespace zupo;

namespace {

using test::LinesFrom;
using test::LogLines;

QQuickItem *FindShown(const QString &name, QQuickWindow **window) { return test::FindShown(name, window, true); }

using test::Click;

using test::ActivityRows;

} // namespace

class TestActivityEndToEnd : public QObject
{
    Q_OBJECT
    test::SampleWorld _world;
    QString _log;
    QString _me;

private slots:
    void initTestCase()
    {
        QVERIFY(_world.Start());
        _log = _world.RequestLog;
        const auto session = _world.StartSignedIn(QStringLiteral("mia@example.com"));
        QVERIFY(session);
        _me = session->UserId;
        test::PrepareAppRun();
    }
    // Any warning of our views fails the case.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("^qrc:/Zupo/.*\\.qml:\\d+"))); }


    // A row's target, then Home and Back, twice.
    void activityKeptAcrossBack()
    {
        AppHost host({});
        QVERIFY(!host.Forwarded());
        QQuickWindow *window = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(FindShown(QStringLiteral("ZupoMainList"), &window) != nullptr, 20000);
        window->requestActivate();
        window->resize(1280, 800); // wide: targets open beside the list
        int from = int(LogLines(_log).size());
        Click(window, FindShown(QStringLiteral("Notifications"), &window));
        const QString feed = QStringLiteral("GET /users/") + _me + QStringLiteral("/notifications/grouped?");
        QTRY_VERIFY_WITH_TIMEOUT(!LinesFrom(_log, from, feed).isEmpty(), 20000);
        auto shownPage = [&]() -> NotificationsPage * {
            QQuickItem *view = FindShown(QStringLiteral("NotificationsPageInstance"), &window);
            return view ? qobject_cast<NotificationsPage *>(view->property("page").value<QObject *>()) : nullptr;
        };
        // the users of a grouped activity: the pane lists them
        auto groupRow = [&]() -> QQuickItem * {
            for (QQuickItem *row : ActivityRows(window))
                if (test::ActivityOf(row)->Type() == QLatin1String("liked")
                    && test::ActivityOf(row)->Link().endsWith(QLatin1String("/userList")))
                    return row;
            return nullptr;
        };
        // the names the pane's list shows
        auto paneUsers = [&]() -> QStringList {
            QStringList names;
            QQuickItem *pane = FindShown(QStringLiteral("RightPane"), &window);
            for (QQuickItem *name : test::FindItems(pane, [](QQuickItem *i) {
                     return i->objectName() == QLatin1String("UserName") && i->isVisible();
                 }))
                names << name->property("text").toString();
            return names;
        };
        QQuickItem *row = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((row = groupRow()) != nullptr, 20000);
        const QString activity = test::ActivityOf(row)->ActivityId();
        Click(window, row);
        QStringList users;
        QTRY_VERIFY_WITH_TIMEOUT(!(users = paneUsers()).isEmpty(), 20000);
        NotificationsPage *page = shownPage();
        QVERIFY(page);
        const int selected = page->SelectedNotificationIndex();
        QVERIFY(selected >= 0);
        const int rows = page->Notifications()->Count();
        from = int(LogLines(_log).size());

        for (int round = 0; round < 2; ++round) {
            QVERIFY(test::ClickShown(QStringLiteral("Home"), &window));
            QTRY_VERIFY_WITH_TIMEOUT(FindShown(QStringLiteral("ZupoMainList"), &window) != nullptr
                                         && FindShown(QStringLiteral("NotificationsPageInstance"), &window) == nullptr,
                                     20000);
            QVERIFY(test::ClickShown(QStringLiteral("BackBtn"), &window));
            QTRY_VERIFY_WITH_TIMEOUT((page = shownPage()) != nullptr, 20000);
            QTRY_VERIFY_WITH_TIMEOUT(page->ActiveNotification()
                                         && page->ActiveNotification()->Model()->ActivityId() == activity,
                                     20000);
            QCOMPARE(page->SelectedNotificationIndex(), selected);
            QCOMPARE(page->Notifications()->Count(), rows);
            QTRY_COMPARE_WITH_TIMEOUT(paneUsers(), users, 20000);
            QVERIFY2(LinesFrom(_log, from, feed).isEmpty(), qPrintable(QStringLiteral("round %1").arg(round)));
        }
    }
};

ZUPO_TEST_MAIN(TestActivityEndToEnd)
#include "test_activity_end_to_end.moc"
