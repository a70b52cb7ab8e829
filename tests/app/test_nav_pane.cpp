// The navigation pane: the tab for each page shown, taps, the badge, the
// event records it follows, and sign-in and sign-out.
#include <QGuiApplication>
#include <QSignalSpy>
#include <QtTest>

#include "app/application/App.h"
#include "settings/ApplicationSettings.h"
#include "core/async/DispatcherEx.h"
#include "core/EventAggregator.h"
#include "core/Events.h"
#include "app/window/LeftNavPaneControl.h"
#include "core/PageTypes.h"
#include "app/navigation/RootVisual.h"
#include "app/application/SuspensionManager.h"
#include "app/navigation/ViewContext.h"
#include "models/ZupoAuthToken.h"
#include "platform/security/CredentialVault.h"
#include "platform/ui/Frame.h"
#include "platform/ui/PageRegistry.h"
#include "support/FakeShellServices.h"
#include "support/TempAppData.h"
#include "support/TestPages.h"

using namespace zupo;
using namespace std::chrono_literals;

namespace {
// Runs the navigation pane against a real root frame and the main context's event bus. For each
// test, init signs in and builds a new RootVisual and pane, and cleanup takes them down. The tests
// navigate the frame, publish records or call the tap methods, then read the pane's properties.
// The pane catches up with a new page after its follow delay, or at once when FollowNavigation is
// called. Listener sits on the same bus and notes the scroll and mute records sent out.
class Listener : public QObject, public IEventHandler<ScrollToTop>, public IEventHandler<MuteSettingChanged>
{
public:
    int ScrollToTops = 0;
    QList<bool> Mutes;
    void Handle(const ScrollToTop &) override { ++ScrollToTops; }
    void Handle(const MuteSettingChanged &e) override { Mutes << e.IsMuted; }
};

// Joins the names of the tabs that report themselves active, so comparing with "Home" also proves
// that the other six are off. No active tab gives an empty text.
QString ActiveFlags(const LeftNavPaneControl &p)
{
    QStringList on;
    if (p.IsHomeActive()) on << "Home";
    if (p.IsSearchActive()) on << "Search";
    if (p.IsNotificationsActive()) on << "Notifications";
    if (p.IsMeActive()) on << "Me";
    if (p.IsFriendsActive()) on << "Friends";
    if (p.IsUploadActive()) on << "Upload";
    if (p.IsDebugActive()) on << "Debug";
    return on.join(',');
}

// Stores a session in the settings or clears it. The tests publish LoggedIn and SigningOut
// themselves when the pane is to react.
void SignIn(bool on)
{
    if (on) {
        auto token = std::make_shared<ZupoAuthToken>();
        token->SetUserId(QStringLiteral("42"));
        token->SetKey(QStringLiteral("session-key"));
        ApplicationSettings::Current().SetZupoSession(token);
    } else {
        ApplicationSettings::Current().SetZupoSession(nullptr);
    }
}
} // namespace

class TestNavPane : public QObject
{
    Q_OBJECT
    RootVisual *_rv = nullptr;
    LeftNavPaneControl *_pane = nullptr;
    // One listener serves the whole run; init empties its counters before each test.
    Listener _listener;

    platform::ui::Frame *Root() const { return _rv->RootFrame(); }
    // Navigates and makes the pane look at the page straight away, so the highlighted tab is
    // settled on return. A failed QVERIFY in here leaves this helper, not the test that called it.
    void NavigateAndFollow(const QString &type)
    {
        QSignalSpy tab(_pane, &NotifyPage::PropertyChanged);
        QVERIFY(Root()->Navigate(type));
        _pane->FollowNavigation();
    }

private slots:
    void initTestCase()
    {
        // The settings store outlives the test object; so must its vault.
        platform::security::SetVault(new platform::security::MemoryVault);
        DispatcherEx::SetMainView(this);
        zupo::test::RegisterTestPages();
        // One recording class stands behind all these names, which is enough because the tests
        // look at the type name the frame shows.
        for (const char *t : {PageTypes::SearchPage, PageTypes::NotificationsPage, PageTypes::MePage,
                              PageTypes::FindFriendsPage, PageTypes::UploadStartPage, PageTypes::UploadEditPage,
                              PageTypes::UploadDetailsPage, PageTypes::UploadSharePage, PageTypes::ZupoTimelinePage,
                              PageTypes::ProfilePage})
            platform::ui::PageRegistry::Register<zupo::test::RecordingPage>(QString::fromLatin1(t), QUrl());
        // Subscribed once, not in init, since a second subscription could count a record twice.
        ViewContext::Main()->Bus()->Subscribe(&_listener);
    }
    void init()
    {
        SuspensionManager::ResetForTest();
        // The session has to be there before the pane is built and loaded, as most tests expect it
        // to start signed in.
        SignIn(true);
        _rv = new RootVisual(ViewContext::Main(), this);
        ViewContext::Main()->SetContent(_rv);
        ViewContext::Main()->SetRootFrame(_rv->RootFrame());
        _pane = new LeftNavPaneControl(ViewContext::Main(), _rv);
        // With no delay the pane follows as soon as events run; this is set before loading so that
        // it holds from the first navigation.
        _pane->SetFollowDelay(0ms);
        _pane->OnLoaded();
        // Emptied last, so records published while the pane loads do not count towards the test.
        _listener.ScrollToTops = 0;
        _listener.Mutes.clear();
    }
    void cleanup()
    {
        // The main context outlives the test, so it must give up the view and the frame before
        // they are deleted, or it would keep pointers to freed objects.
        ViewContext::Main()->SetContent(nullptr);
        ViewContext::Main()->SetRootFrame(nullptr);
        delete _rv;
    }

    void tabFollowsThePageShown_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("channel");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("active");
        // Tab values travel as int, so the column needs no metatype for NavTab and the test
        // compares plain numbers.
        auto row = [](const char *name, const char *page, bool channel, NavTab tab, const char *active) {
            QTest::newRow(name) << QString::fromLatin1(page) << channel << int(tab) << QString::fromLatin1(active);
        };
        row("home", PageTypes::HomeTimelinePage, false, NavTab::Home, "Home");
        row("search", PageTypes::SearchPage, false, NavTab::Search, "Search");
        row("activity", PageTypes::NotificationsPage, false, NavTab::Notifications, "Notifications");
        row("me", PageTypes::MePage, false, NavTab::Me, "Me");
        row("friends", PageTypes::FindFriendsPage, false, NavTab::Friends, "Friends");
        row("upload start", PageTypes::UploadStartPage, false, NavTab::Upload, "Upload");
        row("upload edit", PageTypes::UploadEditPage, false, NavTab::Upload, "Upload");
        row("upload details", PageTypes::UploadDetailsPage, false, NavTab::Upload, "Upload");
        row("upload share", PageTypes::UploadSharePage, false, NavTab::Upload, "Upload");
        row("timeline", PageTypes::ZupoTimelinePage, false, NavTab::None, "");
        // Same page type as the row above; the channel flag alone moves it from no tab to Search.
        row("channel timeline", PageTypes::ZupoTimelinePage, true, NavTab::Search, "Search");
        row("other page", PageTypes::ProfilePage, false, NavTab::None, "");
    }
    void tabFollowsThePageShown()
    {
        QFETCH(QString, page);
        QFETCH(bool, channel);
        QFETCH(int, tab);
        QFETCH(QString, active);
        // Both records go out before the navigation, so the pane knows about explore and the
        // channel when it looks at the page.
        ViewContext::Main()->Bus()->Publish(SearchExploreUpdated{true});
        ViewContext::Main()->Bus()->Publish(ChannelTimelineNavigation{channel});
        QVERIFY(Root()->Navigate(page));
        // the pane looks once the page is in place
        QTRY_COMPARE(_pane->CurrentTab(), tab);
        QCOMPARE(ActiveFlags(*_pane), active);
        // explore showing hides the mute toggle on Search, except for a channel
        QCOMPARE(_pane->IsMuteVisible(), !(tab == int(NavTab::Search) && !channel));
        QCOMPARE(_pane->IsFindFriendsVisible(), tab == int(NavTab::Home) || tab == int(NavTab::Friends));
    }

    // Taps the tab that is already active and shows three different answers: Home asks for a
    // scroll to the top, Search opens its page again, and friends does nothing.
    void tapsOnTheActiveTab()
    {
        NavigateAndFollow(QString::fromLatin1(PageTypes::HomeTimelinePage));
        const int depth = Root()->BackStackDepth();
        _pane->TapHome();
        QCOMPARE(_listener.ScrollToTops, 1);
        QCOMPARE(Root()->BackStackDepth(), depth); // no navigation
        NavigateAndFollow(QString::fromLatin1(PageTypes::SearchPage));
        // Kept to compare addresses: the type name is the same after the tap, so a different
        // object is what proves the new navigation.
        auto *before = Root()->Content();
        _pane->TapSearch(); // navigates again
        QVERIFY(Root()->Content() != before);
        QCOMPARE(Root()->Content()->TypeName(), QString::fromLatin1(PageTypes::SearchPage));
        NavigateAndFollow(QString::fromLatin1(PageTypes::FindFriendsPage));
        const int friendsDepth = Root()->BackStackDepth();
        _pane->TapFindFriends(); // nothing
        QCOMPARE(Root()->BackStackDepth(), friendsDepth);
        // Upload is not the active tab here, so the tap simply opens its start page.
        _pane->TapUpload();
        QCOMPARE(Root()->Content()->TypeName(), QString::fromLatin1(PageTypes::UploadStartPage));
    }

    // A tap right after a navigation, before the pane has looked at the new
    // page (it still highlights the tab left), goes by the page shown: it
    // opens its tab's page again instead of scrolling the page left.
    void tapsBeforeThePaneFollows_data()
    {
        QTest::addColumn<QString>("tabPage");
        // The number selects the tap method in the switch of the test.
        QTest::addColumn<int>("tap");
        QTest::newRow("home") << QString::fromLatin1(PageTypes::HomeTimelinePage) << 0;
        QTest::newRow("activity") << QString::fromLatin1(PageTypes::NotificationsPage) << 1;
        QTest::newRow("friends") << QString::fromLatin1(PageTypes::FindFriendsPage) << 2;
    }
    void tapsBeforeThePaneFollows()
    {
        QFETCH(QString, tabPage);
        QFETCH(int, tap);
        NavigateAndFollow(tabPage);
        const QString before = ActiveFlags(*_pane);
        // Without a highlighted tab, the comparison after the next navigation would hold for two
        // empty texts and show nothing.
        QVERIFY(!before.isEmpty());
        // Set after the tab page has been followed, so that the pane is current up to here and
        // stale from the next navigation on.
        _pane->SetFollowDelay(std::chrono::hours(1)); // the pane does not follow within this test
        QVERIFY(Root()->Navigate(QString::fromLatin1(PageTypes::ProfilePage)));
        // Confirms the starting point: the profile page is shown while the pane still highlights
        // the tab left.
        QCOMPARE(ActiveFlags(*_pane), before);
        switch (tap) {
        case 0: _pane->TapHome(); break;
        case 1: _pane->TapNotifications(); break;
        case 2: _pane->TapFindFriends(); break;
        }
        QCOMPARE(Root()->Content()->TypeName(), tabPage);
        // A scroll request would mean that the tap went by the stale highlight.
        QCOMPARE(_listener.ScrollToTops, 0);
    }

    void badge()
    {
        NavigateAndFollow(QString::fromLatin1(PageTypes::NotificationsPage));
        ViewContext::Main()->Bus()->Publish(NotificationCountUpdated{5});
        // The count is 0 already, so a retrying check would pass at once. The wait gives the
        // record time to arrive and be ignored.
        QTest::qWait(20);
        QCOMPARE(_pane->NewNotificationsCount(), 0); // ignored while the activity tab shows
        NavigateAndFollow(QString::fromLatin1(PageTypes::HomeTimelinePage));
        ViewContext::Main()->Bus()->Publish(NotificationCountUpdated{5});
        // The count may change after Publish has returned, so the check retries.
        QTRY_COMPARE(_pane->NewNotificationsCount(), 5);
        QVERIFY(_pane->NewNotificationsAlertVisibility());
        ViewContext::Main()->Bus()->Publish(NotificationCountUpdated{0});
        QTRY_VERIFY(!_pane->NewNotificationsAlertVisibility());
        // Raises the count from 0 again so that the tap below has something to clear.
        ViewContext::Main()->Bus()->Publish(NotificationCountUpdated{3});
        QTRY_COMPARE(_pane->NewNotificationsCount(), 3);
        _pane->TapNotifications(); // opens the activity page and clears the count
        QCOMPARE(Root()->Content()->TypeName(), QString::fromLatin1(PageTypes::NotificationsPage));
        QCOMPARE(_pane->NewNotificationsCount(), 0);
    }

    void signOutHidesTheSignedInTabs()
    {
        NavigateAndFollow(QString::fromLatin1(PageTypes::HomeTimelinePage));
        // The first value offers pinning, the second tells whether the pane is pinned. While
        // signed in, the offer is taken.
        ViewContext::Main()->Bus()->Publish(PinStateChanged{true, false});
        QVERIFY(_pane->IsAuthenticated());
        QVERIFY(_pane->IsUploadVisible());
        QVERIFY(_pane->IsFindFriendsVisible());
        QVERIFY(_pane->IsPinnable());
        // The test leaves the stored session alone, so the record by itself has to bring about the
        // signed-out look. The checks follow without a wait: the pane must have changed when
        // Publish returns.
        ViewContext::Main()->Bus()->Publish(SigningOut{});
        QVERIFY(!_pane->IsAuthenticated()); // Notifications and Me follow it
        QVERIFY(!_pane->IsUploadVisible());
        QVERIFY(!_pane->IsFindFriendsVisible());
        QVERIFY(!_pane->User());
        QCOMPARE(_pane->UserBrush(), QString::fromLatin1(LeftNavPaneControl::ZupoGreenBrush));
        // The same record as before the sign-out, now with the opposite result, because the pane
        // also asks whether someone is signed in.
        ViewContext::Main()->Bus()->Publish(PinStateChanged{true, false});
        QVERIFY(!_pane->IsPinnable()); // the pin toggle too, at the next pin record
    }

    // Takes the pane from signed out to signed in. The fakes have to be in place before LoggedIn
    // is published, as the poller start and the tile reset are counted on them.
    void signInStartsThePollerAndResetsTheTile()
    {
        SignIn(false);
        auto checker = std::make_shared<zupo::test::FakeNotificationChecker>();
        auto tiles = std::make_shared<zupo::test::FakeTileHelper>();
        App::SetNotificationChecker(checker);
        App::SetTileHelper(tiles);
        // init loaded the pane with a session, so this record is needed to put it in the
        // signed-out state first.
        ViewContext::Main()->Bus()->Publish(SigningOut{});
        // The session is stored before LoggedIn goes out, so that it is there when the record is
        // handled.
        SignIn(true);
        ViewContext::Main()->Bus()->Publish(LoggedIn{});
        QTRY_VERIFY(_pane->IsAuthenticated());
        QTRY_COMPARE(checker->Starts, 1);
        // The list must hold exactly one reset, made with true; a second one or a false would not
        // match.
        QTRY_COMPARE(tiles->Resets, QList<bool>{true});
        // App keeps these beyond the test, so the fakes are taken out again for the tests that
        // follow.
        App::SetNotificationChecker(nullptr);
        App::SetTileHelper(nullptr);
    }

    void muteRules()
    {
        NavigateAndFollow(QString::fromLatin1(PageTypes::SearchPage));
        ViewContext::Main()->Bus()->Publish(SearchExploreUpdated{true});
        // A mute record arriving on Search while explore shows must not bring the toggle back.
        ViewContext::Main()->Bus()->Publish(MuteStateChanged{false});
        QVERIFY(!_pane->IsMuteVisible());
        NavigateAndFollow(QString::fromLatin1(PageTypes::HomeTimelinePage));
        ViewContext::Main()->Bus()->Publish(MuteStateChanged{false});
        QVERIFY(_pane->IsMuteVisible()); // on any other tab it stays

        // The setting may hold either value at this point, so the checks compare with what it was
        // instead of a fixed state.
        const bool before = _pane->IsMuted();
        _pane->ToggleMute();
        QCOMPARE(_pane->IsMuted(), !before);
        // The state follows the new value: starting unmuted, the toggle mutes and gives 1;
        // starting muted, it gives 0.
        QCOMPARE(_pane->IsMutedState(), before ? 0 : 1);
        QCOMPARE(ApplicationSettings::Current().IsMuted(), !before);
        // One toggle sends one record, carrying the new value and not the old one.
        QCOMPARE(_listener.Mutes, QList<bool>{!before});
    }

    // While not pinned, entering moves the toggle state from 0 to 6 and leaving takes it back to
    // 0. Once the second value of the pin record is true the state is 1, and entering leaves it
    // there.
    void pinHover()
    {
        ViewContext::Main()->Bus()->Publish(PinStateChanged{true, false});
        _pane->PinPointerEntered();
        QCOMPARE(_pane->PinToggleState(), 6);
        _pane->PinPointerExited();
        QCOMPARE(_pane->PinToggleState(), 0);
        ViewContext::Main()->Bus()->Publish(PinStateChanged{true, true});
        QCOMPARE(_pane->PinButtonState(), 1);
        _pane->PinPointerEntered(); // pressed: no hover look
        QCOMPARE(_pane->PinToggleState(), 1);
    }
};

ZUPO_TEST_MAIN(TestNavPane)
#include "test_nav_pane.moc"
