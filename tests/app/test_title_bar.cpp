// The title bar: which inputs become back and forward, Escape and the popup,
// the back button's look, the second frame's commands, the title-bar row.
#include <QGuiApplication>
#include <QSignalSpy>
#include <QtTest>

#include "app/application/App.h"
#include "app/window/CustomTitleBarControl.h"
#include "app/navigation/PopupPageManager.h"
#include "app/navigation/RootVisual.h"
#include "app/application/SuspensionManager.h"
#include "app/navigation/ViewContext.h"
#include "platform/ui/Frame.h"
#include "platform/ui/Popup.h"
#include "platform/ui/WindowService.h"
#include "support/TempAppData.h"
#include "support/TestPages.h"

using namespace zupo;
using zupo::test::RecordingPage;

// Calls the title bar's key, pointer and caption handlers directly and judges them by their return
// value and by the page the root frame then shows. Before each test or data row init() builds a
// new RootVisual with history on both sides of the shown page, so a step back and a step forward
// are both possible and land on different pages. The view context, with its window and popup
// services, comes from ViewContext::Main() and is shared, so cleanup() detaches what init()
// attached. init() resets the window's size but not full screen, so a test that enters full screen
// has to leave it.
class TestTitleBar : public QObject
{
    Q_OBJECT
    RootVisual *_rv = nullptr;
    // Borrowed from ViewContext::Main() and not deleted here, unlike _rv, which cleanup() deletes.
    ViewContext *_ctx = nullptr;

    // Reads the root frame only, so a command that went to the second frame or just closed the
    // popup leaves this value unchanged.
    QString Shown() const { return _rv->RootFrame()->Content()->TypeName(); }

private slots:
    // Navigate() takes pages by name, such as Test.A, so the types are registered once before the
    // first init().
    void initTestCase() { zupo::test::RegisterTestPages(); }
    void init()
    {
        SuspensionManager::ResetForTest();
        _ctx = ViewContext::Main();
        // At 1280 back and forward go to the root frame; secondFrameTakesTheCommandsWhenNarrow()
        // narrows the window to change that. The height of 800 is what the popup's sums start
        // from.
        _ctx->Window()->SetSize(1280, 800);
        _rv = new RootVisual(_ctx, this);
        _ctx->SetContent(_rv);
        _ctx->SetRootFrame(_rv->RootFrame());
        // Shown last, when the context already has the content and the root frame that the bar's
        // commands act on.
        CustomTitleBarControl::Show(_ctx);
        // history: A, B shown, C ahead
        _rv->RootFrame()->Navigate("Test.A");
        _rv->RootFrame()->Navigate("Test.B");
        _rv->RootFrame()->Navigate("Test.C");
        // Stepping back from C is what creates a forward entry; without it the rows that expect
        // Test.C would have nowhere to go.
        _rv->RootFrame()->GoBack();
    }
    void cleanup()
    {
        // A test that fails halfway returns early and can leave its popup open, so it is closed
        // here while the context still has its content and root frame.
        if (_ctx->Popups()->IsOpen()) _ctx->Popups()->CloseAndForget(false);
        _ctx->SetContent(nullptr);
        _ctx->SetRootFrame(nullptr);
        // Deleted only after the context has dropped both pointers to it, and by hand because its
        // parent, the test object, lives on through all the rows.
        delete _rv;
        CustomTitleBarControl::ResetForTest();
    }

    // Every row starts on Test.B. Handled rows end on A or C and refused ones stay on B, so the
    // returned flag and the navigation check each other. The modifiers must match exactly: Alt
    // with Shift contains Alt and is still refused.
    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<QString>("shown");
        // Plain ints, so that alt | shift stays an int and fits the column; combining the Qt enum
        // values directly would give a flags object.
        const int alt = Qt::AltModifier, ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
        QTest::newRow("alt+left") << int(Qt::Key_Left) << alt << true << "Test.A";
        QTest::newRow("alt+shift+left") << int(Qt::Key_Left) << (alt | shift) << false << "Test.B";
        QTest::newRow("left alone") << int(Qt::Key_Left) << 0 << false << "Test.B";
        QTest::newRow("alt+right") << int(Qt::Key_Right) << alt << true << "Test.C";
        QTest::newRow("alt+ctrl+right") << int(Qt::Key_Right) << (alt | ctrl) << false << "Test.B";
        QTest::newRow("browser back") << int(Qt::Key_Back) << 0 << true << "Test.A";
        QTest::newRow("browser back with ctrl") << int(Qt::Key_Back) << ctrl << false << "Test.B";
        QTest::newRow("browser forward") << int(Qt::Key_Forward) << 0 << true << "Test.C";
    }
    void keys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, handled);
        QFETCH(QString, shown);
        QCOMPARE(CustomTitleBarControl::Current()->KeyDown(key, modifiers), handled);
        QCOMPARE(Shown(), shown);
    }

    // The press is refused, and the release counts only when its last argument is false. The
    // refused calls come first, so Test.B still being shown proves that neither of them navigated.
    void backspaceOnKeyUpOutsideTextInput()
    {
        auto *bar = CustomTitleBarControl::Current();
        QVERIFY(!bar->KeyDown(Qt::Key_Backspace, 0));
        QVERIFY(!bar->KeyUp(Qt::Key_Backspace, 0, true)); // the text box keeps it
        QCOMPARE(Shown(), QStringLiteral("Test.B"));
        QVERIFY(bar->KeyUp(Qt::Key_Backspace, 0, false));
        QCOMPARE(Shown(), QStringLiteral("Test.A"));
    }

    void pointerButtons_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<QString>("shown");
        QTest::newRow("first extra") << int(Qt::BackButton) << true << "Test.A";
        QTest::newRow("second extra") << int(Qt::ForwardButton) << true << "Test.C";
        // The argument is the whole set of pressed buttons. Back is 8 and forward is 16, so both
        // together arrive as 24, which is neither of the two accepted values.
        QTest::newRow("both extras") << int(Qt::BackButton | Qt::ForwardButton) << false << "Test.B";
        QTest::newRow("extra with left") << int(Qt::BackButton | Qt::LeftButton) << false << "Test.B";
        QTest::newRow("left") << int(Qt::LeftButton) << false << "Test.B";
    }
    void pointerButtons()
    {
        QFETCH(int, buttons);
        QFETCH(bool, handled);
        QFETCH(QString, shown);
        QCOMPARE(CustomTitleBarControl::Current()->PointerPressed(buttons), handled);
        QCOMPARE(Shown(), shown);
    }

    // Escape is sent twice with the same arguments and only the popup's state differs. Going back
    // is possible throughout, since A lies behind B, so staying on B proves that Escape was not
    // taken as back.
    void escapeClosesOnlyAnOpenPopup()
    {
        auto *bar = CustomTitleBarControl::Current();
        QVERIFY(!bar->KeyUp(Qt::Key_Escape, 0, false));
        _ctx->Popups()->Frame()->Navigate("Test.E");
        _ctx->Popups()->Show();
        QVERIFY(bar->KeyUp(Qt::Key_Escape, 0, false));
        QVERIFY(!_ctx->Popups()->IsOpen());
        QCOMPARE(Shown(), QStringLiteral("Test.B")); // no navigation
    }

    void systemBackRequest()
    {
        auto *bar = CustomTitleBarControl::Current();
        QVERIFY(!bar->SystemBackRequested(true)); // already handled elsewhere
        QVERIFY(bar->SystemBackRequested(false));
        QCOMPARE(Shown(), QStringLiteral("Test.A"));
    }

    void backButtonShowsWhatTheCommandAllows()
    {
        auto *bar = CustomTitleBarControl::Current();
        QVERIFY(bar->IsBackButtonVisible());
        QVERIFY(!bar->IsIconVisible());
        // home with nothing behind it: the icon
        _rv->RootFrame()->ClearBackStack();
        _rv->RootFrame()->Navigate(QString::fromLatin1(App::HomeTimelinePageType));
        // Navigating pushed Test.B onto the stack that had just been emptied, so a second clear is
        // needed to leave home with nothing behind it.
        _rv->RootFrame()->ClearBackStack();
        // Asks for the refresh by hand, so the check does not depend on the bar noticing that the
        // stack was cleared.
        bar->UpdateBackButtonVisual();
        QVERIFY(!bar->IsBackButtonVisible());
        QVERIFY(bar->IsIconVisible());
        // any other first page can go "back" home
        _rv->RootFrame()->Navigate("Test.D");
        // Drops the home entry that Navigate just pushed; left in place it would make the button
        // visible for the ordinary reason and the check would prove nothing.
        _rv->RootFrame()->ClearBackStack();
        bar->UpdateBackButtonVisual();
        QVERIFY(bar->IsBackButtonVisible());
    }

    void secondFrameTakesTheCommandsWhenNarrow()
    {
        auto *bar = CustomTitleBarControl::Current();
        // D and then E gives the second frame one step of its own, so a back command that lands
        // there shows as E turning into D.
        _rv->SecondaryFrame()->Navigate("Test.D");
        _rv->SecondaryFrame()->Navigate("Test.E");
        // At 1000 the back key goes to the second frame, at 1100 to the root frame. The switch
        // lies between these widths and its exact value is not pinned here.
        _ctx->Window()->SetSize(1000, 800);
        bar->KeyDown(Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(_rv->SecondaryFrame()->Content()->TypeName(), QStringLiteral("Test.D"));
        QCOMPARE(Shown(), QStringLiteral("Test.B"));
        _ctx->Window()->SetSize(1100, 800);
        bar->KeyDown(Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(Shown(), QStringLiteral("Test.A"));
    }

    void titleBarFollowsFullScreen()
    {
        auto *bar = CustomTitleBarControl::Current();
        QVERIFY(bar->IsVisible());
        QCOMPARE(_rv->TitleBarRowHeight(), 32.0);
        _ctx->Window()->SetFullScreen(true);
        QVERIFY(!bar->IsVisible());
        QCOMPARE(bar->ActualHeight(), 0.0);
        QCOMPARE(_rv->TitleBarRowHeight(), 0.0);
        _ctx->Window()->SetFullScreen(false);
        QCOMPARE(bar->ActualHeight(), 32.0);
        // After HideNavPanel the row must stay at 0, even though the same trip into full screen
        // and out gave the 32 back above.
        _rv->HideNavPanel();
        _ctx->Window()->SetFullScreen(true);
        _ctx->Window()->SetFullScreen(false);
        QCOMPARE(_rv->TitleBarRowHeight(), 0.0); // stays 0 after HideNavPanel
        QCOMPARE(_rv->LeftColumnWidth(), 0.0);
    }

    void captionOfTheFramelessWindow()
    {
        QWindow window;
        window.resize(1000, 700);
        window.show();
        // The checks below read flags, states and visibility from a real window, so it has to be
        // on screen before it is attached.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *service = _ctx->Window();
        service->AttachWindow(&window);
        auto *bar = CustomTitleBarControl::Current();
        // shown: the content takes the title-bar area and the caption has the bar's colours
        QVERIFY(service->ExtendsViewIntoTitleBar());
        QVERIFY(window.flags() & Qt::FramelessWindowHint);
        const platform::ui::TitleBarColors colors = service->Colors();
        QCOMPARE(colors.BackgroundColor, QColor(0x22, 0x22, 0x22));
        QCOMPARE(colors.InactiveBackgroundColor, QColor(0x22, 0x22, 0x22));
        QCOMPARE(colors.ButtonBackgroundColor, QColor(0x22, 0x22, 0x22));
        QCOMPARE(colors.ButtonInactiveBackgroundColor, QColor(0x22, 0x22, 0x22));
        QCOMPARE(colors.ForegroundColor, QColor(Qt::white));
        QCOMPARE(colors.ButtonForegroundColor, QColor(Qt::white));
        QCOMPARE(colors.ButtonHoverForegroundColor, QColor(Qt::white));
        QCOMPARE(colors.InactiveForegroundColor, QColor(0x7F, 0x7F, 0x7F));
        QCOMPARE(colors.ButtonInactiveForegroundColor, QColor(0x7F, 0x7F, 0x7F));
        QCOMPARE(colors.ButtonHoverBackgroundColor, QColor(0x38, 0x38, 0x38));
        // pressed buttons keep the defaults
        QCOMPARE(colors.ButtonPressedBackgroundColor, platform::ui::DefaultTitleBarColors().ButtonPressedBackgroundColor);
        QCOMPARE(colors.ButtonPressedForegroundColor, platform::ui::DefaultTitleBarColors().ButtonPressedForegroundColor);

        QSignalSpy state(service, &platform::ui::WindowService::WindowStateChanged);
        // The button and the double click both toggle and can undo each other: the four calls give
        // maximised, restored, maximised, restored. It must end restored, because the full-screen
        // part then asserts that the window is not maximised.
        bar->MaximizeClicked();
        QVERIFY(service->IsMaximized());
        QVERIFY(!state.isEmpty());
        QVERIFY(!service->StartSystemResize(Qt::LeftEdge)); // no edge resize while maximised
        bar->CaptionDoubleClicked();
        QVERIFY(!service->IsMaximized());
        bar->CaptionDoubleClicked();
        QVERIFY(service->IsMaximized());
        bar->MaximizeClicked();
        QVERIFY(!service->IsMaximized());
        service->SetFullScreen(true);
        bar->CaptionDoubleClicked(); // full screen is left alone
        QVERIFY(service->IsFullScreen());
        QVERIFY(!service->IsMaximized());
        service->SetFullScreen(false);
        bar->MinimizeClicked();
        QVERIFY(window.windowStates() & Qt::WindowMinimized);
        // Brought back from minimised, so that closing starts from a window on show.
        window.showNormal();
        bar->CloseClicked();
        QTRY_VERIFY(!window.isVisible());
        // The window is a local that dies on return, while the service belongs to the shared
        // context, so it has to let go of the window here.
        service->AttachWindow(nullptr);
    }

    // The popup gets what the bar leaves: it starts at 32 and is 800 - 32 = 768 high, then 568
    // when the window shrinks to 600. In full screen the bar is gone, so the offset is 0 and the
    // height the full 600. It stays open throughout, so the same object must follow each change.
    void popupLiesBelowTheTitleBar()
    {
        auto *popups = _ctx->Popups();
        popups->Frame()->Navigate("Test.E");
        popups->Show();
        auto *popup = qobject_cast<platform::ui::Popup *>(popups->PopupObject());
        QCOMPARE(popup->VerticalOffset(), 32.0);
        QCOMPARE(popup->Height(), 800.0 - 32.0);
        _ctx->Window()->SetSize(900, 600);
        QCOMPARE(popup->Width(), 900.0);
        QCOMPARE(popup->Height(), 600.0 - 32.0);
        _ctx->Window()->SetFullScreen(true);
        QCOMPARE(popup->VerticalOffset(), 0.0);
        QCOMPARE(popup->Height(), 600.0);
        _ctx->Window()->SetFullScreen(false);
    }

    void closingHandlersAreOneShot()
    {
        auto *popups = _ctx->Popups();
        int calls = 0;
        // Registered once although the popup closes twice: the first close runs it and the second
        // must not. It refers to the local counter, so it must not outlive this method.
        popups->add_OnClosing([&](PopupPageManager *) { ++calls; });
        popups->Frame()->Navigate("Test.E");
        popups->Show();
        auto *under = qobject_cast<RecordingPage *>(_rv->RootFrame()->Content());
        // Counted after Show(), so a load caused by opening the popup is not mistaken for one
        // caused by closing it.
        const int loads = under->Loads.size();
        popups->CloseAndForget(false);
        QCOMPARE(calls, 1);
        QCOMPARE(under->Loads.size(), loads); // reload false: page underneath untouched
        popups->Frame()->Navigate("Test.E");
        popups->Show();
        popups->CloseAndForget(true);
        QCOMPARE(calls, 1);
        QCOMPARE(under->Loads.size(), loads + 1);
    }
};

ZUPO_TEST_MAIN(TestTitleBar)
#include "test_title_bar.moc"
