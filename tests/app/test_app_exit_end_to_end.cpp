// The whole app in this process (offscreen) against the sample server, ended
// while a page of its popup layer is open: the sign-in modal a sign-up link
// opens over the signed-out home feed, or the end-of-service notice; or, signed
// in, while the caption box of a post being made shows its suggestions. When the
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
#include "platform/storage/FilePicker.h"
#include "support/EndToEnd.h"
#include "support/MediaFixtures.h"
#include "support/SampleWorld.h"
#include "support/TempAppData.h"

using namespace zupo;

class TestAppExitEndToEnd : public QObject
{
    Q_OBJECT
    test::SampleWorld _world;
    QString _clip;

    // Signed in, from the Upload tab with a clip to the caption box, "@b" typed.
    void OpenCaptionSuggestions()
    {
        QQuickItem *item = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((item = test::FindShown(QStringLiteral("Upload"))) != nullptr, 30000);
        test::Click(item);
        QTRY_VERIFY_WITH_TIMEOUT((item = test::FindShown(QStringLiteral("ChooseAFileButton"))) != nullptr, 20000);
        test::Click(item);
        QTRY_VERIFY_WITH_TIMEOUT((item = test::FindShown(QStringLiteral("ThumbnailListView"))) != nullptr, 20000);
        QTRY_VERIFY_WITH_TIMEOUT((item = test::FindShown(QStringLiteral("Next"))) && item->isEnabled(), 20000);
        test::Click(item);
        QTRY_VERIFY_WITH_TIMEOUT((item = test::FindShown(QStringLiteral("TextInputBox"))) != nullptr, 20000);
        item->forceActiveFocus();
        QTRY_VERIFY(item->hasActiveFocus());
        for (const char c : QByteArray("@b")) QTest::keyClick(item->window(), c);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_world.Start());
        test::PrepareAppRun();
        _clip = _world.Dir.filePath(QStringLiteral("clip.mp4"));
        QVERIFY(test::MakeClip(_clip, test::CountingClip(320, 240, 3.0)));
        platform::storage::FilePicker::SetTestResponder([this](const QStringList &) { return std::optional(_clip); });
    }
    void cleanupTestCase() { platform::storage::FilePicker::SetTestResponder(nullptr); }

    void theAppEndsWithItsWindows_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("shown"); // an item of the page left open
        QTest::addColumn<bool>("caption"); // signed in, the caption box's suggestions open
        QTest::newRow("sign-up modal open") << QStringList{QStringLiteral("zupo://sign-up/")}
                                            << QStringLiteral("SignUpEmail") << false;
        QTest::newRow("home feed") << QStringList{} << QStringLiteral("ZupoMainList") << false;
        // the list is a popup of the window's overlay, its rows the editor's suggestions
        QTest::newRow("caption suggestions open") << QStringList{} << QStringLiteral("Suggestion0") << true;
    }
    void theAppEndsWithItsWindows()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, shown);
        QFETCH(bool, caption);
        if (caption) QVERIFY(_world.StartSignedIn(QStringLiteral("ann@example.com")));
        QList<QPointer<QWindow>> windows;
        QPointer<QQuickItem> item;
        {
            AppHost host(args);
            QVERIFY(!host.Forwarded());
            if (caption) OpenCaptionSuggestions();
            if (QTest::currentTestFailed()) return;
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
