// The page base and its navigation helper: "Page-N" state keys, the back
// stack requests, back/forward rules, GoBackTo and typed state reads.
#include <QGuiApplication>
#include <QSignalSpy>
#include <QtTest>

#include "app/application/App.h"
#include "app/navigation/NavigationExtensions.h"
#include "app/navigation/PageStateExtensions.h"
#include "app/navigation/PopupPageManager.h"
#include "app/application/SuspensionManager.h"
#include "app/navigation/ViewContext.h"
#include "platform/ui/Frame.h"
#include "support/Await.h"
#include "support/TempAppData.h"
#include "support/TestPages.h"

using namespace zupo;
using zupo::test::RecordingPage;
using platform::ui::Frame;

namespace {
RecordingPage *Shown(Frame *f) { return qobject_cast<RecordingPage *>(f->Content()); }
QStringList BackTypes(Frame *f)
{
    QStringList out;
    for (const auto &e : f->BackStack()) out << e.SourcePageType;
    return out;
}
} // namespace

class TestPageBase : public QObject
{
    Q_OBJECT
    Frame *_frame = nullptr;

private slots:
    void initTestCase() { zupo::test::RegisterTestPages(); }
    void init()
    {
        SuspensionManager::ResetForTest();
        _frame = new Frame(this);
        ViewContext::Main()->SetRootFrame(_frame);
        App::SetClearBackStack(false);
        App::SetClearLastPage(false);
    }
    void cleanup()
    {
        if (ViewContext::Main()->Popups()->IsOpen()) ViewContext::Main()->Popups()->CloseAndForget(false);
        delete _frame;
    }

    void newNavigationRemovesStaleStatesFromItsDepthUp()
    {
        auto state = SuspensionManager::SessionStateForFrame(_frame);
        _frame->Navigate("Test.A");
        _frame->Navigate("Test.B");
        for (int depth : {2, 3, 5}) state->insert(QStringLiteral("Page-%1").arg(depth), StateDictionary{{"k", depth}});
        _frame->Navigate("Test.C"); // depth 2
        QVERIFY(!state->contains("Page-2"));
        QVERIFY(!state->contains("Page-3"));
        QVERIFY(state->contains("Page-5"));
        QVERIFY(!Shown(_frame)->Loads.last().PageState.has_value());
    }

    void stateRoundTripsOnBackAndEmptyStateIsNotNull()
    {
        _frame->Navigate("Test.A", "first");
        Shown(_frame)->ToSave = {{"scroll", 120.5}, {"tab", 2}};
        _frame->Navigate("Test.B");
        _frame->GoBack();
        auto *a = Shown(_frame);
        QCOMPARE(a->Loads.last().Parameter.toString(), QStringLiteral("first"));
        QVERIFY(a->Loads.last().PageState.has_value());
        QCOMPARE(a->Loads.last().PageState->value("scroll").toDouble(), 120.5);
        // B saved nothing: it still gets an empty dictionary back, not none
        _frame->GoForward();
        QVERIFY(Shown(_frame)->Loads.last().PageState.has_value());
        QVERIFY(Shown(_frame)->Loads.last().PageState->isEmpty());
        // after ClearPageState a reload passes no state
        Shown(_frame)->ClearPageState();
        Shown(_frame)->LoadState();
        QVERIFY(Shown(_frame)->Loads.last().IsReload);
        QVERIFY(!Shown(_frame)->Loads.last().PageState.has_value());
    }

    void parameterDecoding()
    {
        BasePage::SetParameterDecoder([](const QString &text) -> std::unique_ptr<QObject> {
            if (text == QLatin1String("{\"$type\":\"Known\"}")) {
                auto o = std::make_unique<QObject>();
                o->setObjectName("decoded");
                return o;
            }
            throw std::runtime_error("unknown type");
        });
        _frame->Navigate("Test.A", "{\"$type\":\"Known\"}");
        auto *page = Shown(_frame);
        QCOMPARE(page->NavigationObject()->objectName(), QStringLiteral("decoded"));
        // plain text keeps the object; a bad "{" text and no parameter clear it
        LoadStateEventArgs plain(QString("plain"), std::nullopt, std::nullopt);
        page->LoadStateForTest(plain);
        QVERIFY(page->NavigationObject());
        LoadStateEventArgs bad(QString("{\"$type\":\"Evil\"}"), std::nullopt, std::nullopt);
        page->LoadStateForTest(bad);
        QVERIFY(!page->NavigationObject());
        _frame->Navigate("Test.B");
        QVERIFY(!Shown(_frame)->NavigationObject());
        QVERIFY(!Shown(_frame)->NavigationParam().isValid());
        BasePage::SetParameterDecoder({});
    }

    void clearBackStackAndClearLastPage()
    {
        _frame->Navigate("Test.A");
        _frame->Navigate("Test.B");
        App::SetClearLastPage(true);
        _frame->Navigate("Test.C");
        QCOMPARE(BackTypes(_frame), (QStringList{"Test.A"}));
        QVERIFY(!App::ClearLastPage());
        _frame->GoBack();
        QCOMPARE(Shown(_frame)->TypeName(), QStringLiteral("Test.A"));

        _frame->Navigate("Test.B");
        App::SetClearBackStack(true);
        App::SetClearLastPage(true); // not looked at when the stack is cleared
        _frame->Navigate("Test.D");
        QCOMPARE(_frame->BackStackDepth(), 0);
        QVERIFY(!App::ClearBackStack());
        QVERIFY(App::ClearLastPage());
    }

    void backRules()
    {
        // first page other than home, nothing behind: back leads home as the only page
        _frame->Navigate("Test.A");
        auto *helper = Shown(_frame)->NavigationHelper();
        QVERIFY(helper->CanGoBack());
        helper->GoBack();
        QCOMPARE(Shown(_frame)->TypeName(), QString::fromLatin1(App::HomeTimelinePageType));
        QCOMPARE(_frame->BackStackDepth(), 0);
        QVERIFY(!Shown(_frame)->NavigationHelper()->CanGoBack());

        // with the popup open, back only closes it and reloads the page under it
        auto *popups = ViewContext::Main()->Popups();
        popups->Frame()->Navigate("Test.E");
        popups->Show();
        auto *home = Shown(_frame);
        const int loads = home->Loads.size();
        QVERIFY(home->NavigationHelper()->CanGoBack());
        home->NavigationHelper()->GoBack();
        QVERIFY(!popups->IsOpen());
        QCOMPARE(Shown(_frame), home);
        QCOMPARE(home->Loads.size(), loads + 1);
        QVERIFY(home->Loads.last().IsReload);
    }

    void goBackTo_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("landsOn");
        QTest::addColumn<QStringList>("remaining");
        QTest::newRow("present") << "Test.B" << "Test.B" << QStringList{"Test.A"};
        QTest::newRow("absent") << "Test.E" << "Test.A" << QStringList{};
    }
    void goBackTo()
    {
        QFETCH(QString, target);
        QFETCH(QString, landsOn);
        QFETCH(QStringList, remaining);
        for (const char *n : {"Test.A", "Test.B", "Test.C", "Test.D", "Test.E"}) _frame->Navigate(n);
        // back stack [A, B, C, D], E shown
        NavigationExtensions::GoBackTo(_frame, target);
        QCOMPARE(Shown(_frame)->TypeName(), landsOn);
        QCOMPARE(BackTypes(_frame), remaining);
    }

    void isActivePageIsFalseForCachedPages()
    {
        _frame->Navigate("Test.A");
        auto *a = Shown(_frame);
        QVERIFY(NavigationExtensions::IsActivePage(a));
        a->SetCacheMode(platform::ui::NavigationCacheMode::Enabled);
        _frame->Navigate("Test.B");
        QVERIFY(_frame->CachedPages().contains(a));
        QVERIFY(!NavigationExtensions::IsActivePage(a));
    }

    void failedRestoreDoesNotLoseTheFrameOnTheNextSave()
    {
        SuspensionManager::RegisterFrame(_frame, QStringLiteral("AppFrame"));
        QFile::remove(SuspensionManager::SessionStateFilePath());
        QVERIFY_THROWS_EXCEPTION(SuspensionManagerException, zupo::test::Await(SuspensionManager::RestoreAsync()));
        _frame->Navigate("Test.A");
        zupo::test::Await(SuspensionManager::SaveAsync());
        QFile f(SuspensionManager::SessionStateFilePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains("\"AppFrame\":{\"$type\""));
        QVERIFY_THROWS_EXCEPTION(std::logic_error, SuspensionManager::RegisterFrame(_frame, QStringLiteral("Again")));
    }

    void typedStateReads()
    {
        LoadStateEventArgs args(QVariant(), StateDictionary{{"b", true},
                                                            {"s", QStringLiteral("true")},
                                                            {"i", 5},
                                                            {"l", qint64(7)}},
                                std::nullopt);
        QCOMPARE(PageStateExtensions::LoadValueOrDefault<bool>(args, "b"), true);
        QCOMPARE(PageStateExtensions::LoadValueOrDefault<bool>(args, "s"), false);
        QCOMPARE(PageStateExtensions::LoadValueOrDefault<bool>(args, "missing"), false);
        QCOMPARE(PageStateExtensions::LoadValueOrDefault<bool>(nullptr, "b"), false);
        QCOMPARE(PageStateExtensions::LoadValueOrDefault<qint64>(args, "i", -1), qint64(-1));
        QCOMPARE(PageStateExtensions::LoadValueOrDefault<qint64>(args, "l", -1), qint64(7));
        QCOMPARE(PageStateExtensions::LoadValueOrDefault<double>(args, "i", 0.5), 0.5);
        LoadStateEventArgs none(QVariant(), std::nullopt, std::nullopt);
        QCOMPARE(PageStateExtensions::LoadValueOrDefault<int>(none, "i", 3), 3);
    }
};

ZUPO_TEST_MAIN(TestPageBase)
#include "test_page_base.moc"
