// The whole app in this process (offscreen) against the sample server, ended
// while a page of its popup layer is open: the sign-in modal a sign-up link
// opens over the signed-out home feed, or the end-of-service notice. When the
// app goes, every window it made and every view in them goes with it, while
// the application object is whole: what outlived it crashed the process at
// its end (a view bound to a page of the popup layer laid itself out again
// after the windowing system had gone) and held its pictures and fonts past
// the end. The process of this test ends cleanly only when that holds.
#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include "app/application/AppHost.h"
#include "support/EndToEnd.h"
#include "support/SampleWorld.h"
#include "support/TempAppData.h"

using namespace zupo;

class TestAppExitEndToEnd : public QObject
{
    Q_OBJECT
    test::SampleWorld _world;

private slots:
    void initTestCase()
    {
        QVERIFY(_world.Start());
        test::PrepareAppRun();
    }

    void theAppEndsWithItsWindows_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("shown"); // an item of the page left open
        QTest::newRow("sign-up modal open") << QStringList{QStringLiteral("zupo://sign-up/")}
                                            << QStringLiteral("SignUpEmail");
        QTest::newRow("home feed") << QStringList{} << QStringLiteral("ZupoMainList");
    }
    void theAppEndsWithItsWindows()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, shown);
        QList<QPointer<QWindow>> windows;
        QPointer<QQuickItem> item;
        {
            AppHost host(args);
            QVERIFY(!host.Forwarded());
            QQuickWindow *window = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((item = test::FindShown(shown, &window, true)) != nullptr, 30000);
            for (QWindow *w : QGuiApplication::topLevelWindows()) windows << w;
            QVERIFY(windows.contains(window));
        }
        // Gone at once, not queued for an event loop that no longer turns at the end.
        QVERIFY(item.isNull());
        for (const QPointer<QWindow> &w : windows) QVERIFY(w.isNull());
        QVERIFY(QGuiApplication::topLevelWindows().isEmpty());
    }
};

ZUPO_TEST_MAIN(TestAppExitEndToEnd)
#include "test_app_exit_end_to_end.moc"
