// Every view of the shell loads without a QML warning, bound to real objects;
// the window shows the root visual, the pane, the title bar and the page.
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

#include "app/application/App.h"
#include "settings/ApplicationSettings.h"
#include "models/ZupoAuthToken.h"
#include "core/BitmapImageSource.h"
#include "app/window/CustomTitleBarControl.h"
#include "app/pages/DebugTestingPage.h"
#include "app/controls/ErrorControl.h"
#include "app/controls/ExtensionsForUi.h"
#include "app/window/LeftNavPaneControl.h"
#include "app/window/RadioNavButton.h"
#include "app/application/MemoryDiagnosticsHelper.h"
#include "app/application/NeighbourServices.h"
#include "app/controls/PullToRefreshControl.h"
#include "core/ResourceHelper.h"
#include "app/navigation/RootVisual.h"
#include "app/pages/ShellPages.h"
#include "app/pages/SplashPage.h"
#include "app/controls/Styles.h"
#include "app/application/SuspensionManager.h"
#include "app/navigation/ViewContext.h"
#include "platform/storage/FilePicker.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Frame.h"
#include "platform/ui/WindowService.h"
#include "models/InteractionModel.h"
#include "models/ZupoUserModel.h"
#include "support/Await.h"
#include "support/FakeInteractionVM.h"
#include "support/TempAppData.h"

using namespace zupo;
using namespace std::chrono_literals;

namespace {
// A refresh target whose task ends with an exception on each call. Its text, "offline", comes back
// as the tail of the warning that the pull test expects, and Calls shows how often the control
// asked.
class FailingRefresh : public IPullToRefresh
{
public:
    int Calls = 0;
    QCoro::Task<> PullToRefresh() override
    {
        ++Calls;
        throw std::runtime_error("offline");
        // Control does not get this far, but the keyword makes the function a coroutine. Without
        // it the throw would leave the call itself; with it the exception is kept in the returned
        // task and comes out where the control awaits that task.
        co_return;
    }
};
} // namespace

// The tests share one QML engine and load one view each, or a few, onto C++ objects made on the
// stack. Such an object has to be declared before the view bound to it, so that the view is
// destroyed first.
class TestViews : public QObject
{
    Q_OBJECT
    QQmlEngine *_engine = nullptr;

    // The properties are handed over at creation, so the bindings find their objects from their
    // first evaluation. A file that cannot be created gives null, and the warning with the error
    // text fails the running test by itself, because init() turns warnings into failures. The
    // caller owns the result.
    std::unique_ptr<QObject> Load(const QString &file, const QVariantMap &properties)
    {
        QQmlComponent c(_engine, QUrl(QStringLiteral("qrc:/Zupo/App/") + file));
        std::unique_ptr<QObject> obj(c.createWithInitialProperties(properties));
        if (!obj) qWarning() << c.errorString();
        return obj;
    }

    // The main window as the app makes it: root visual, pane, title bar.
    struct MainWindow
    {
        ViewContext *ctx = ViewContext::Main();
        RootVisual *rv = nullptr;
        std::unique_ptr<QObject> win;
        QQuickWindow *Window() const { return qobject_cast<QQuickWindow *>(win.get()); }
        // The context is only borrowed, so it must let go of the root visual and frame before they
        // are deleted. The window goes next, since its QML is still bound to the root visual, and
        // the root visual last.
        ~MainWindow()
        {
            ctx->SetContent(nullptr);
            ctx->SetRootFrame(nullptr);
            win.reset();
            delete rv;
            CustomTitleBarControl::ResetForTest();
        }
    };
    // Builds from the inside out: the root visual first, then the pane that needs it, then the
    // title bar, and the QML window when the objects it binds to exist. It checks nothing itself;
    // after a failed load m.Window() is null, so callers test that.
    void OpenMainWindow(MainWindow &m)
    {
        SuspensionManager::ResetForTest();
        m.rv = new RootVisual(m.ctx, m.ctx);
        m.ctx->SetContent(m.rv);
        m.ctx->SetRootFrame(m.rv->RootFrame());
        m.rv->SetLeftNavPane(new LeftNavPaneControl(m.ctx, m.rv));
        CustomTitleBarControl::Show(m.ctx);
        m.win = Load(QStringLiteral("MainWindow.qml"), {{"view", QVariant::fromValue<QObject *>(m.ctx)},
                                                        {"rootVisual", QVariant::fromValue<QObject *>(m.rv)}});
        if (m.Window()) m.ctx->Window()->AttachWindow(m.Window());
    }

private slots:
    // Runs once, before the first init(), so what is logged here is not yet under the rule that a
    // warning fails the test. Moving these first reads into a test would make their messages count
    // against that test.
    void initTestCase()
    {
        ShellPages::Register();
        // The vault says once when it cannot be reached; that is no view's warning.
        ApplicationSettings::Current().ZupoSession();
        // So do the string tables about their own entries, when first read.
        ResourceHelper::GetString(QStringLiteral("zupo"));
        _engine = new QQmlEngine(this);
        // An import of a module such as Zupo.App is then searched for under qrc:/Zupo/App, in the
        // program's own resources.
        _engine->addImportPath(QStringLiteral("qrc:/"));
    }
    // Qt Test drops this setting when a test function ends, which is why it is set here for each
    // one and not once in initTestCase(). A message announced with ignoreMessage() is let through.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void frameViewShowsThePageView()
    {
        platform::ui::Frame frame;
        auto item = Load(QStringLiteral("FrameView.qml"), {{"frame", QVariant::fromValue<QObject *>(&frame)}});
        QVERIFY(item);
        QVERIFY(frame.Navigate(QString::fromLatin1(App::HomeTimelinePageType)));
        auto *root = qobject_cast<QQuickItem *>(item.get());
        // The view follows the frame through the event loop, so its child and the child's loaded
        // item are waited for, not expected at once.
        QTRY_VERIFY(!root->childItems().isEmpty());
        auto *loader = root->childItems().first();
        QTRY_VERIFY(loader->property("item").value<QObject *>());
        // It is not enough that some page view appeared: its "page" has to be the very object the
        // frame holds as content, not another page of the same type.
        QCOMPARE(loader->property("item").value<QObject *>()->property("page").value<QObject *>(), frame.Content());
    }

    void pageViews_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("splash") << "SplashPage.qml";
        QTest::newRow("placeholder") << "PlaceholderPage.qml";
        QTest::newRow("debug") << "DebugTestingPage.qml";
    }
    void pageViews()
    {
        QFETCH(QString, file);
        // Each row gets a SplashPage, also the placeholder and debug views. The test therefore
        // shows that the file loads with a page object, not that it shows the data of its own page
        // class.
        SplashPage page;
        auto item = Load(file, {{"page", QVariant::fromValue<QObject *>(&page)}});
        QVERIFY(item);
    }

    void splashViewReportsItsLoad()
    {
        SplashPage page;
        auto item = Load(QStringLiteral("SplashPage.qml"), {{"page", QVariant::fromValue<QObject *>(&page)}});
        // No event loop runs between the load and this check, so the view has to report to its
        // page while it is being created.
        QVERIFY(page.IsViewLoaded());
    }

    void controls()
    {
        ErrorControl error;
        error.SetIsActive(true);
        error.SetErrorMessage(QStringLiteral("<b>not bold</b>"));
        // The view is a temporary and is destroyed at the end of this statement, before the
        // control it is bound to.
        QVERIFY(Load(QStringLiteral("ErrorControl.qml"), {{"control", QVariant::fromValue<QObject *>(&error)}}));
        platform::ui::DialogHost dialogs;
        QVERIFY(Load(QStringLiteral("DialogLayer.qml"), {{"host", QVariant::fromValue<QObject *>(&dialogs)}}));
        QVERIFY(Load(QStringLiteral("BlankHoverButton.qml"), {}));
    }

    // The pull area starts scrolled away; pulling to the top spins the ring;
    // a refresh that fails stops it and scrolls the pull area away again.
    void pullToRefreshView()
    {
        FailingRefresh target;
        PullToRefreshControl control;
        control.RefreshControl = &target;
        // Short timings keep the spinning and the way back well inside the time the QTRY checks
        // wait.
        control.SetTimings(30ms, 10ms);
        QSignalSpy finished(&control, &PullToRefreshControl::RefreshFinished);
        auto view = Load(QStringLiteral("PullToRefreshControl.qml"),
                         {{"control", QVariant::fromValue<QObject *>(&control)}, {"width", 300}, {"height", 400}});
        QVERIFY(view);
        auto *root = qobject_cast<QQuickItem *>(view.get());
        QQuickItem *scroll = VisualTreeExtensions::FindByName(root, QStringLiteral("ScrollView"));
        QQuickItem *ring = VisualTreeExtensions::FindByName(root, QStringLiteral("ProgressRing"));
        QQuickItem *pull = VisualTreeExtensions::FindByName(root, QStringLiteral("PullDownVisual"));
        QQuickItem *content = VisualTreeExtensions::FindByName(root, QStringLiteral("Content"));
        QVERIFY(scroll && ring && pull && content);
        // An offset of 100 is the rest position: the pull area lies above the visible part, and
        // the content begins right at the top edge.
        QCOMPARE(scroll->property("contentY").toDouble(), 100.0);
        QCOMPARE(content->height(), 400.0); // the content fills the viewport
        QCOMPARE(control.PullingGridWidth(), 300.0);

        // Has to be announced before the pull, or init()'s rule would fail the test on it. It also
        // works as a check: if the warning does not come, the test fails.
        QTest::ignoreMessage(QtWarningMsg, "refresh failed: offline"); // logged, not shown
        // Half a pixel from the top already counts as pulled; the offset need not reach 0 exactly.
        // The two checks that follow do not wait, so the ring starts and the pull hint disappears
        // within this very property change.
        scroll->setProperty("contentY", 0.5);
        QVERIFY(ring->property("running").toBool());
        QVERIFY(!pull->isVisible());
        QTRY_COMPARE(finished.count(), 1);
        // The signal's argument tells whether the refresh succeeded. A throwing target must still
        // produce the signal, once and with false, or the ring would go on spinning.
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QCOMPARE(target.Calls, 1);
        QVERIFY(!ring->property("running").toBool());
        QVERIFY(pull->isVisible());
        // The way back to 100 may take some time after the signal, so this value is waited for
        // while the ring and the hint are not.
        QTRY_COMPARE(scroll->property("contentY").toDouble(), 100.0);
    }

    void memoryCounterView()
    {
        InstanceCountPopupControl counter;
        // The counter is the entry's parent and deletes it. The view is declared after the counter
        // and so is gone before either.
        auto *entry = new MemoryObject(QStringLiteral("ZupoViewModel"), &counter);
        entry->SetInstanceCount(4);
        counter.InstanceCounts().insert(entry->Type(), entry);
        counter.Open();
        auto view = Load(QStringLiteral("InstanceCountPopupControl.qml"),
                         {{"control", QVariant::fromValue<QObject *>(&counter)}});
        QVERIFY(view);
        auto *root = qobject_cast<QQuickItem *>(view.get());
        QVERIFY(root->isVisible());
        QQuickItem *dropDown = VisualTreeExtensions::FindByName(root, QStringLiteral("DropDown"));
        QVERIFY(dropDown && !dropDown->isVisible());
        counter.CreateDropDown();
        QVERIFY(dropDown->isVisible());
        counter.ListItemOnTapped(entry);
        QVERIFY(!dropDown->isVisible());
        auto *line = VisualTreeExtensions::FindByName(root, QStringLiteral("TextBlock"));
        // The line is put together from the entry's two values, the count 4 and the type name,
        // with one blank between them.
        QCOMPARE(line->property("text").toString(), QStringLiteral("4 ZupoViewModel"));
    }

    void avatarEllipseView()
    {
        ZupoUserModel user;
        InteractionModel item;
        item.SetUser(&user);
        test::FakeInteractionVM vm;
        // The view reaches the picture through this chain: the fake view model holds the item, and
        // the item holds the user. All three are locals that outlive the view.
        vm.Model = &item;
        auto view = Load(QStringLiteral("AvatarEllipse.qml"), {{"styles", QVariant::fromValue<QObject *>(Styles::Instance())},
                                                               {"dataContext", QVariant::fromValue<QObject *>(&vm)}});
        QVERIFY(view);
        QCOMPARE(view->property("fill").value<QObject *>(), user.AvatarBitmapSource());
        // Destroying the view must empty the picture's source. The source object stays with the
        // user and can still be asked afterwards.
        view.reset();
        QVERIFY(user.AvatarBitmapSource()->Source().isEmpty()); // released with the circle
    }

    // A dialog whose host goes away (its window closed) ends as dismissed for
    // whoever awaits it, also when an answer was given just before.
    void dialogOfAClosedViewIsDismissed_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::newRow("open") << false;
        QTest::newRow("answered, then closed") << true;
    }
    void dialogOfAClosedViewIsDismissed()
    {
        QFETCH(bool, answered);
        auto *host = new platform::ui::DialogHost;
        platform::ui::MessageDialog dialog(QStringLiteral("going away"));
        // Both calls start at once and use the same dialog and host. The first opens, the second
        // waits for its turn, so deleting the host has to end one task that is showing and one
        // that has not been shown.
        auto shown = dialog.ShowAsync(host);
        auto waiting = dialog.ShowAsync(host); // queued behind the first
        QTRY_VERIFY(host->IsOpen());
        // No event loop runs between the answer and the delete, so the host can go away while the
        // answer is still on its way to the awaiting task.
        if (answered) host->Choose(0);
        delete host;
        QTRY_VERIFY(shown.isReady());
        QTRY_VERIFY(waiting.isReady());
        // An answer already given survives the host: the first task then ends with 0. Unanswered
        // it ends with no value, and so does the queued one in both rows, as nobody chose anything
        // for it.
        QCOMPARE(zupo::test::Await(std::move(shown)), answered ? std::optional<int>(0) : std::nullopt);
        QCOMPARE(zupo::test::Await(std::move(waiting)), std::nullopt);
    }

    // A file picker that goes away with its dialog open (its page closed)
    // answers "nothing picked" instead of leaving whoever awaits it suspended.
    void pickerOfAClosedPageAnswersNothing()
    {
        auto *picker = new platform::storage::FilePicker;
        auto picked = picker->PickSingleFileAsync({QStringLiteral(".mp4")});
        QVERIFY(picker->IsOpen());
        // The task was started by the call above and is suspended here. The destructor has to
        // complete it; otherwise the wait below runs into its timeout.
        delete picker;
        QTRY_VERIFY(picked.isReady());
        QCOMPARE(zupo::test::Await(std::move(picked)), std::nullopt);
    }

    // The inner radio button's click runs the owner's handler with the radio
    // as sender; the checked state follows the owner only; the 64-bit count
    // shows all its digits.
    void radioNavButtonView()
    {
        RadioNavButton button;
        // 5000000000 is above 4294967295, the largest 32-bit number, so a count that passes
        // through an int on its way to the text would show other digits.
        button.SetCount(5000000000LL);
        button.SetCountLabel(QStringLiteral("loops"));
        button.SetFillColor(QColor(Qt::green));
        int clicks = 0;
        QObject *sender = nullptr;
        button.SetClick([&](QObject *s, const QVariant &) {
            ++clicks;
            sender = s;
        });
        QQuickWindow window;
        window.resize(240, 60);
        auto view = Load(QStringLiteral("RadioNavButton.qml"), {{"control", QVariant::fromValue<QObject *>(&button)}});
        QVERIFY(view);
        auto *item = qobject_cast<QQuickItem *>(view.get());
        // This places the item in the window's scene but does not hand over ownership. The view
        // pointer still deletes it, before the window declared above it.
        item->setParentItem(window.contentItem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QQuickItem *radio = VisualTreeExtensions::FindByName(item, QStringLiteral("RadioButton"));
        QVERIFY(radio);
        QCOMPARE(VisualTreeExtensions::FindByName(item, QStringLiteral("Count"))->property("text").toString(),
                 QStringLiteral("5000000000"));
        QCOMPARE(VisualTreeExtensions::FindByName(item, QStringLiteral("CountLabel"))->property("text").toString(),
                 QStringLiteral("loops"));
        QCOMPARE(radio->property("checked").toBool(), false); // no value yet
        button.SetIsChecked(true);
        QCOMPARE(radio->property("checked").toBool(), true);
        // The click goes to the window, so the middle of the radio is first turned from its own
        // coordinates into the scene's.
        QTest::mouseClick(&window, Qt::LeftButton, {}, radio->mapToScene(QPointF(radio->width() / 2, radio->height() / 2)).toPoint());
        QCOMPARE(clicks, 1);
        // The handler must be given the inner radio button, not the RadioNavButton that the
        // handler was set on.
        QCOMPARE(sender, radio);
        button.SetIsChecked(false);
        QCOMPARE(radio->property("checked").toBool(), false);
        // A radio button would normally check itself when clicked. Here the handler runs but
        // leaves the owner's value at false, and the radio has to stay with that value.
        QTest::mouseClick(&window, Qt::LeftButton, {}, radio->mapToScene(QPointF(radio->width() / 2, radio->height() / 2)).toPoint());
        QCOMPARE(clicks, 2);
        QCOMPARE(radio->property("checked").toBool(), false); // a click alone does not check it
    }

    // Holding Backspace repeats its releases; the window goes back once, on
    // the real release.
    void holdingBackspaceGoesBackOnce()
    {
        MainWindow m;
        OpenMainWindow(m);
        QQuickWindow *w = m.Window();
        QVERIFY(w);
        w->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(w));
        platform::ui::Frame *root = m.rv->RootFrame();
        // Four navigations leave three entries to go back to, since the first page has none before
        // it: Home, Debug, Home are stacked and Debug is showing.
        for (const char *page : {App::HomeTimelinePageType, "Zupo.Views.DebugTestingPage", App::HomeTimelinePageType,
                                 "Zupo.Views.DebugTestingPage"})
            QVERIFY(root->Navigate(QString::fromLatin1(page)));
        QCOMPARE(root->BackStackDepth(), 3);
        auto key = [w](QEvent::Type type, bool repeat) {
            QKeyEvent e(type, Qt::Key_Backspace, Qt::NoModifier, QString(), repeat);
            QCoreApplication::sendEvent(w, &e);
        };
        key(QEvent::KeyPress, false);
        // This is how a held key can arrive: pairs of release and press, all marked as
        // auto-repeat. Going back on each release would empty the stack of three within these four
        // rounds.
        for (int i = 0; i < 4; ++i) {
            key(QEvent::KeyRelease, true);
            key(QEvent::KeyPress, true);
        }
        QCOMPARE(root->BackStackDepth(), 3); // still held
        key(QEvent::KeyRelease, false);
        // One step back takes the depth from 3 to 2 and brings up the third page visited, which is
        // Home again.
        QCOMPARE(root->BackStackDepth(), 2);
        QCOMPARE(root->Content()->TypeName(), QString::fromLatin1(App::HomeTimelinePageType));
    }

    void window()
    {
        MainWindow m;
        OpenMainWindow(m);
        QVERIFY(m.win);
        auto *w = m.Window();
        QVERIFY(w);
        ViewContext *ctx = m.ctx;
        RootVisual *rv = m.rv;
        rv->RootFrame()->Navigate(QString::fromLatin1(App::HomeTimelinePageType));
        auto *content = w->contentItem();
        QTRY_VERIFY(VisualTreeExtensions::FindByName(content, QStringLiteral("Home")));
        QVERIFY(VisualTreeExtensions::FindByName(content, QStringLiteral("ZupoText")));
        // a developer's memory sampler shows its counter over the window
        MemoryDiagnosticsHelper::Start(std::chrono::hours(1), false);
        QTRY_VERIFY(VisualTreeExtensions::FindByName(content, QStringLiteral("TextBlock")));
        MemoryDiagnosticsHelper::Stop();
        // The context outlives this test's window, so the counter is taken off it here and not
        // left for the next test.
        ctx->SetMemoryCounter(nullptr);
        // the dialog shows plain text
        platform::ui::MessageDialog dialog(QStringLiteral("<i>text</i>"));
        auto shown = dialog.ShowAsync(ctx->Dialogs());
        QTRY_VERIFY(ctx->Dialogs()->IsOpen());
        auto *text = VisualTreeExtensions::FindByName(content, QStringLiteral("DialogContent"));
        QVERIFY(text);
        // With any other format the tags would be read as markup and the word shown in italics; a
        // message is to appear exactly as written.
        QCOMPARE(text->property("textFormat").toInt(), int(Qt::PlainText));
        ctx->Dialogs()->Cancel();
        QTRY_VERIFY(shown.isReady()); // the answer reaches whoever showed it
        // A picture of the window is saved only when this variable names a file. The short wait
        // gives the window time to draw its state after the dialog has closed.
        const QString shot = qEnvironmentVariable("ZUPO_VIEWS_SCREENSHOT");
        if (!shot.isEmpty()) {
            QTest::qWait(300);
            w->grabWindow().save(shot);
        }
    }
};

ZUPO_TEST_MAIN(TestViews)
#include "test_views.moc"
