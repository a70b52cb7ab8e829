// The launch sequence and its branches, sign-out, suspension, session
// restore and the crash description, headless against fakes.
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QGuiApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include "app/application/App.h"
#include "settings/ApplicationSettings.h"
#include "core/async/DispatcherEx.h"
#include "core/EventAggregator.h"
#include "core/Events.h"
#include "core/FolderHelper.h"
#include "app/application/LaunchParameters.h"
#include "core/PageTypes.h"
#include "core/ResourceHelper.h"
#include "app/navigation/NavigationExtensions.h"
#include "app/navigation/PopupPageManager.h"
#include "app/navigation/RootVisual.h"
#include "app/window/LeftNavPaneControl.h"
#include "core/json/Serialization.h"
#include "app/pages/ShellPages.h"
#include "app/application/SuspensionManager.h"
#include "app/navigation/ViewContext.h"
#include "web/ClientEvents.h"
#include "models/ZupoAuthToken.h"
#include "models/ZupoUserModel.h"
#include "app/pages/SplashPage.h"
#include "models/ZupoModel.h"
#include "platform/storage/Files.h"
#include "platform/appmodel/ShareTarget.h"
#include "platform/background/BackgroundTaskRegistry.h"
#include "platform/security/CredentialVault.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Frame.h"
#include "platform/ui/PageRegistry.h"
#include "platform/ui/WindowService.h"
#include "support/Await.h"
#include "support/FakeShellServices.h"
#include "support/StubServer.h"
#include "support/TempAppData.h"
#include "support/TestPages.h"

using namespace zupo;
using platform::appmodel::ActivationArgs;
using platform::appmodel::ActivationKind;
using platform::appmodel::ApplicationExecutionState;
using namespace std::chrono_literals;

namespace {
// Subscribed by init() to the main view's bus. What is published on another view's bus does not
// reach it, and the share tests use that: a SigningOut sent on the share window's bus must leave
// SigningOuts at 0.
class Events : public QObject, public IEventHandler<SigningOut>, public IEventHandler<UserUpdated>
{
public:
    int SigningOuts = 0, UserUpdates = 0;
    void Handle(const SigningOut &) override { ++SigningOuts; }
    void Handle(const UserUpdated &) override { ++UserUpdates; }
};

// A tile helper whose reset fails, for the test that sign-out gets past a step that throws.
class ThrowingTiles : public zupo::test::FakeTileHelper
{
public:
    QCoro::Task<> ResetMainTile(bool) override
    {
        throw std::runtime_error("tile store unwritable");
        // Never reached, but it makes the function a coroutine. The exception is then kept in the
        // returned task and comes out where the task is awaited; without this line it would be
        // thrown straight at the call, before there was a task.
        co_return;
    }
};

// A page that logs its impression when it loads, as pages do, and keeps the
// section the event carried.
class ImpressionPage : public zupo::BasePage
{
    Q_OBJECT
public:
    // Static because the page registry makes the pages by name and the test holds no instance. It
    // carries over from one data row to the next, so the test clears it before each launch.
    static inline QStringList Sections;

protected:
    void LoadState(QObject *sender, LoadStateEventArgs &e) override
    {
        // The base runs first, so the event is built with the section as it stands once the page
        // has loaded its state.
        BasePage::LoadState(sender, e);
        ViewImpressionEvent event(QStringLiteral("timeline"));
        // The section is read from the serialized event, that is, from what would be sent. A
        // missing "navigation" or "section" gives an empty string, which then shows up as a
        // difference in the compared list.
        Sections << QJsonDocument::fromJson(Serialization::Serialize(&event).toUtf8())
                        .object()[QStringLiteral("navigation")]
                        .toObject()[QStringLiteral("section")]
                        .toString();
    }
};

// Sets the session directly in the settings and does not go through App::SignOut(), so a test can
// choose its starting state without the steps of a real sign-out.
void SignIn(bool on)
{
    if (!on) {
        ApplicationSettings::Current().SetZupoSession(nullptr);
        return;
    }
    auto token = std::make_shared<ZupoAuthToken>();
    token->SetUserId(QStringLiteral("42"));
    token->SetKey(QStringLiteral("k"));
    ApplicationSettings::Current().SetZupoSession(token);
}

// Gives the type name of the page in the view's frame, or an empty string while there is no view,
// frame or page, so it can be polled from the very start of a launch. The default argument is
// evaluated at each call and therefore follows the main view after ViewContext::ResetForTest().
QString Shown(ViewContext *view = ViewContext::Main())
{
    auto *root = view ? view->RootFrame() : nullptr;
    return root && root->Content() ? root->Content()->TypeName() : QString();
}

ActivationArgs Share(const QStringList &files)
{
    ActivationArgs a;
    a.Kind = ActivationKind::ShareTarget;
    a.Files = files;
    // A share reaches an app that already runs; the tests launch the main window before they send
    // one.
    a.PreviousExecutionState = ApplicationExecutionState::Running;
    return a;
}
} // namespace

// Each test, and each data row of it, runs between init() and cleanup() with a fresh App, fresh
// views and fresh fakes. The settings, the vault, the page registry and the static hooks of App
// last for the whole run, so a test that changes one of those puts it back itself or relies on
// init(). The usual path is: set the session, await OnLaunched, wait for the first page behind the
// splash page, then compare frame, bus, dialogs and fakes.
class TestAppLaunch : public QObject
{
    Q_OBJECT
    std::unique_ptr<App> _app;
    // Kept as a plain pointer so a test can make the vault unavailable or look into it; this class
    // does not delete it.
    platform::security::MemoryVault *_vault = nullptr;
    // Shared with the App, which calls the two fakes, while the tests read their counters here.
    std::shared_ptr<zupo::test::FakeNotificationChecker> _checker;
    std::shared_ptr<zupo::test::FakeTileHelper> _tiles;
    QList<QUrl> _launched;
    // The command id the dialog responder returns: 0 and 1 are the notice's two commands, -1
    // stands for no choice.
    int _dialogAnswer = 0;
    Events _events;

    // Builds a plain launch. The previous state matters for the session restore: that test passes
    // Terminated, while the default NotRunning makes an ordinary first start.
    ActivationArgs Launch(const QString &arguments = QString(),
                          ApplicationExecutionState previous = ApplicationExecutionState::NotRunning)
    {
        ActivationArgs a;
        a.Arguments = arguments;
        a.PreviousExecutionState = previous;
        return a;
    }
    // The splash page counts as no page yet. A timeout here fails the test but returns from this
    // helper alone, so the caller's next lines still run.
    void WaitForFirstPage() { QTRY_VERIFY(!Shown().isEmpty() && Shown() != QLatin1String(PageTypes::SplashPage)); }

private slots:
    void initTestCase()
    {
        // The settings store outlives the test object; so must its vault.
        _vault = new platform::security::MemoryVault;
        platform::security::SetVault(_vault);
        DispatcherEx::SetMainView(this);
        ShellPages::Register();
        // nothing leaves the machine: the API host is a port nobody listens on
        qputenv("ZUPO_API_URL", zupo::test::StubServer::ClosedPortUrl().toString().toUtf8());
        // The responder reads _dialogAnswer when a dialog is asked for, not now, so a test sets
        // its answer just before the launch.
        platform::ui::DialogHost::SetTestResponder([this](const platform::ui::DialogRequest &) { return _dialogAnswer; });
        // Collects the addresses the app wants opened, so no browser starts and the test can
        // compare them.
        App::SetLauncher([this](const QUrl &u) { _launched << u; });
        App::SetSignOutTileDelay(0);
        // The import pages of the share window stand in for the upload subsystem's.
        for (const char *t : {PageTypes::ImportSharePage, PageTypes::ImportLoggedOutPage})
            platform::ui::PageRegistry::Register<zupo::test::RecordingPage>(QString::fromLatin1(t), QUrl());
    }
    void init()
    {
        // The views and the session store are reset before the new App is made, so that it starts
        // on fresh ones.
        ViewContext::ResetForTest();
        SuspensionManager::ResetForTest();
        platform::ui::DialogHost::TestLog().clear();
        _launched.clear();
        _dialogAnswer = 0;
        // The settings live longer than a test, so a session left by the one before is removed
        // here; a test that needs one signs in itself.
        SignIn(false);
        _app = std::make_unique<App>();
        _checker = std::make_shared<zupo::test::FakeNotificationChecker>();
        _tiles = std::make_shared<zupo::test::FakeTileHelper>();
        App::SetNotificationChecker(_checker);
        App::SetTileHelper(_tiles);
        // Has to come after the reset above: the main view is a new one with its own bus, and a
        // subscription to the old bus would hear nothing.
        ViewContext::Main()->Bus()->Subscribe(&_events);
        _events.SigningOuts = _events.UserUpdates = 0;
    }
    // The app goes before the next init() resets the views under it. restoreAfterTermination keeps
    // the same order by hand.
    void cleanup() { _app.reset(); }

    void noticeAndItsCommands_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("opensHelp");
        QTest::newRow("close") << 0 << false;
        QTest::newRow("more info") << 1 << true;
        // Dismissed without a choice has to behave like "close": the help page stays shut.
        QTest::newRow("dismissed") << -1 << false;
    }
    void noticeAndItsCommands()
    {
        QFETCH(int, answer);
        QFETCH(bool, opensHelp);
        _dialogAnswer = answer;
        zupo::test::Await(_app->OnLaunched(Launch()));
        const auto &log = platform::ui::DialogHost::TestLog();
        QCOMPARE(log.size(), 1);
        // The notice prints the host and path of this address without the scheme, while the
        // launcher has to receive the whole address.
        const QUrl help(ApplicationSettings::Current().HelpUrl());
        QCOMPARE(log.first().Content,
                 QStringLiteral("Zupo on Windows is no longer supported or available in the Windows App Store from "
                                "January 17, 2017. More here ")
                     + help.host() + help.path() + QStringLiteral("."));
        QCOMPARE(log.first().Commands.size(), 2);
        QCOMPARE(log.first().Commands.at(0).Label, QStringLiteral("close"));
        QCOMPARE(log.first().Commands.at(0).Id, 0);
        QCOMPARE(log.first().Commands.at(1).Label, QStringLiteral("more info"));
        QCOMPARE(log.first().Commands.at(1).Id, 1);
        // Cancelling the dialog means command 0, "close", so it never leads to the help page.
        QCOMPARE(log.first().CancelCommandIndex, 0);
        QCOMPARE(_launched, opensHelp ? QList<QUrl>{help} : QList<QUrl>{});
        WaitForFirstPage();
        QCOMPARE(Shown(), QString::fromLatin1(PageTypes::HomeTimelinePage));
        QCOMPARE(ViewContext::Main()->RootFrame()->BackStackDepth(), 0); // the splash page is gone
        QCOMPARE(ViewContext::Main()->Window()->PreferredMinSize(), QSize(400, 500));
    }

    void backgroundTasksUnlessExactlyTwo_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::newRow("none") << 0 << 2;
        QTest::newRow("one") << 1 << 2;
        QTest::newRow("two") << 2 << 2;
        QTest::newRow("three") << 3 << 3;
    }
    void backgroundTasksUnlessExactlyTwo()
    {
        QFETCH(int, before);
        QFETCH(int, after);
        auto &registry = platform::background::BackgroundTaskRegistry::Current();
        // The registry is shared by the whole process and earlier launches filled it, so it is
        // emptied first for the row's count to hold.
        for (const auto &t : registry.AllTasks()) registry.Unregister(t.TaskId);
        for (int i = 0; i < before; ++i)
            registry.Register(QStringLiteral("Old%1").arg(i), QStringLiteral("Old%1").arg(i), 15, false, std::nullopt);
        zupo::test::Await(_app->OnLaunched(Launch()));
        QStringList names;
        for (const auto &t : registry.AllTasks()) names << t.Name;
        // registered again: the two entry points (the registration helper keeps existing names)
        if (before != 2) {
            // The tasks registered before stay; the launch adds its two beside them and replaces
            // none.
            QVERIFY(names.contains(QStringLiteral("Zupo.Background.ZupoBackgroundTask")));
            QVERIFY(names.contains(QStringLiteral("Zupo.BackgroundCacheCleanup.CacheCleanupBackgroundTask")));
            QCOMPARE(names.size(), before + 2);
        } else {
            // With exactly two tasks present the launch registers nothing, whatever they are
            // called: Old0 and Old1 are enough to keep the app's own tasks out.
            QCOMPARE(names.size(), after);
            QVERIFY(!names.contains(QStringLiteral("Zupo.Background.ZupoBackgroundTask")));
        }
    }

    void pollerOnlyWhenSignedIn_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("signed out") << false;
        QTest::newRow("signed in") << true;
    }
    void pollerOnlyWhenSignedIn()
    {
        QFETCH(bool, signedIn);
        // The session has to be in place before the launch, which decides by it whether to start
        // the poller and clear the tile.
        SignIn(signedIn);
        zupo::test::Await(_app->OnLaunched(Launch()));
        QCOMPARE(_checker->Starts, signedIn ? 1 : 0);
        QCOMPARE(_tiles->Clears, signedIn ? 1 : 0); // periodic tile updates stopped
    }

    void launchArguments_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("firstPage");
        // Text that cannot be parsed must not stop the launch; it ends on the home page as if
        // there were no argument.
        QTest::newRow("broken json") << "{not json" << true << PageTypes::HomeTimelinePage;
        QTest::newRow("unknown link") << "zupo://nowhere/1" << true << PageTypes::HomeTimelinePage;
        QTest::newRow("link, signed out") << "zupo://activity/1" << false << PageTypes::HomeTimelinePage;
        QTest::newRow("stored target")
            << "{\"Type\":\"Zupo.Views.DebugTestingPage\",\"IsAvailableLoggedOut\":true}" << true
            << PageTypes::DebugTestingPage;
        // The same text as in the row above, with only the session different. A launch argument
        // cannot declare its own target open to signed-out users.
        QTest::newRow("flag in the text opens nothing signed out")
            << "{\"Type\":\"Zupo.Views.DebugTestingPage\",\"IsAvailableLoggedOut\":true}" << false
            << PageTypes::HomeTimelinePage;
    }
    void launchArguments()
    {
        QFETCH(QString, argument);
        QFETCH(bool, signedIn);
        QFETCH(QString, firstPage);
        SignIn(signedIn);
        // Puts a leftover target in place before every row. In the signed-in rows that expect the
        // home page, the debug page would open if the launch did not drop it.
        auto stale = std::make_unique<LaunchParameters>();
        stale->SetType(QString::fromLatin1(PageTypes::DebugTestingPage));
        App::SetLaunchParams(std::move(stale)); // an earlier launch's target
        zupo::test::Await(_app->OnLaunched(Launch(argument)));
        WaitForFirstPage();
        QCOMPARE(Shown(), firstPage);
    }

    void secondLaunchWithATargetWhilePageShown()
    {
        zupo::test::Await(_app->OnLaunched(Launch()));
        WaitForFirstPage();
        // The first launch ran signed out; a stored target opens only with a session, so the
        // second one needs the sign-in.
        SignIn(true);
        zupo::test::Await(_app->OnLaunched(Launch(QStringLiteral("{\"Type\":\"Zupo.Views.DebugTestingPage\"}"))));
        // straight there, no splash page
        QCOMPARE(Shown(), QString::fromLatin1(PageTypes::DebugTestingPage));
        // One entry: the home page lies under the debug page, so the launch added to the history
        // and did not start it anew.
        QCOMPARE(ViewContext::Main()->RootFrame()->BackStackDepth(), 1);
        // and the same target again changes nothing
        zupo::test::Await(_app->OnLaunched(Launch(QStringLiteral("{\"Type\":\"Zupo.Views.DebugTestingPage\"}"))));
        QCOMPARE(ViewContext::Main()->RootFrame()->BackStackDepth(), 1);
        // a protocol activation shows no notice
        platform::ui::DialogHost::TestLog().clear();
        // The launches above did show their notice, which is why the log is cleared before this
        // activation and can then be compared with empty.
        ActivationArgs link;
        link.Kind = ActivationKind::Protocol;
        link.Uri = QStringLiteral("zupo://home");
        zupo::test::Await(_app->OnActivated(link));
        QCOMPARE(Shown(), QString::fromLatin1(PageTypes::HomeTimelinePage));
        QVERIFY(platform::ui::DialogHost::TestLog().isEmpty());
        QVERIFY(!ApplicationSettings::Current().AutoPlayZupos());
    }

    // A page's impression carries the section of that page, not of the one
    // before it: the first home impression says "home" (signed out
    // "logged_out"), the search page's "explore".
    void impressionsCarryTheSectionOfTheirPage_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QStringList>("sections");
        QTest::newRow("signed in") << true << QStringList{"home", "explore"};
        // Signed out, the section follows from the missing session and not from the page, so both
        // pages report the same one.
        QTest::newRow("signed out") << false << QStringList{"logged_out", "logged_out"};
    }
    void impressionsCarryTheSectionOfTheirPage()
    {
        QFETCH(bool, signedIn);
        QFETCH(QStringList, sections);
        const QString home = QString::fromLatin1(PageTypes::HomeTimelinePage);
        const QString search = QStringLiteral("Zupo.Views.SearchPage");
        // Replaces the home and search pages by name, so the app's own navigation creates the
        // logging page in their place.
        platform::ui::PageRegistry::Register<ImpressionPage>(home, QUrl());
        platform::ui::PageRegistry::Register<ImpressionPage>(search, QUrl());
        ImpressionPage::Sections.clear();
        SignIn(signedIn);
        zupo::test::Await(_app->OnLaunched(Launch()));
        WaitForFirstPage();
        ViewContext::Main()->RootFrame()->Navigate(search);
        // No wait is needed after Navigate: the page has loaded, and logged its section, by the
        // time the call returns.
        QCOMPARE(ImpressionPage::Sections, sections);
        platform::ui::PageRegistry::Unregister(search);
        platform::ui::PageRegistry::Unregister(home);
        ShellPages::Register();
    }

    void signOut()
    {
        SignIn(true);
        zupo::test::Await(_app->OnLaunched(Launch()));
        WaitForFirstPage();
        // A second page on the stack makes the later depth of 0 mean something: sign-out has to
        // drop the history, not just show the home page.
        ViewContext::Main()->RootFrame()->Navigate(QString::fromLatin1(PageTypes::DebugTestingPage));
        // This value and the contact below are the user's leftovers. They are stored first so that
        // finding them gone afterwards proves sign-out cleared them.
        ApplicationSettings::Current().SetLastNotificationsCheck(123456);
        RecordList<ZupoUserModel> contacts;
        contacts.append(std::make_shared<ZupoUserModel>());
        zupo::test::Await(ApplicationSettings::SaveContactCacheList(contacts));
        // The task starts running at the call and goes on until it first has to wait. Sign-out is
        // therefore already under way here, with SigningOut published, although nothing has
        // awaited it yet.
        auto first = App::SignOut();
        QVERIFY(App::IsSigningOut());
        zupo::test::Await(App::SignOut()); // a second request returns at once
        QCOMPARE(_events.SigningOuts, 1);
        // The task can be moved but not copied, and its result is awaited once.
        zupo::test::Await(std::move(first));
        QVERIFY(!App::IsSigningOut());
        QVERIFY(!ApplicationSettings::Current().ZupoSession());
        QVERIFY(!ApplicationSettings::Current().User());
        QCOMPARE(Shown(), QString::fromLatin1(PageTypes::HomeTimelinePage));
        QCOMPARE(ViewContext::Main()->RootFrame()->BackStackDepth(), 0);
        QCOMPARE(_checker->Stops, 1);
        QCOMPARE(ApplicationSettings::Current().LastNotificationsCheck(), qint64(0));
        // Exactly one reset of the main tile, made with false.
        QCOMPARE(_tiles->Resets, QList<bool>{false});
        platform::storage::FlushFileWrites(); // what the next start reads
        QFile searches(FolderHelper::GetSettingsExtFolder() + QStringLiteral("/RecentSearches"));
        QVERIFY(searches.open(QIODevice::ReadOnly));
        // The file of recent searches stays but holds an empty list.
        QCOMPARE(searches.readAll().trimmed(), QByteArray("[]"));
        bool contactsGone = false;
        try {
            // Reading the contact cache throws when nothing is stored, so here the exception is
            // the expected result.
            zupo::test::Await(ApplicationSettings::GetContactCacheList());
        } catch (const std::exception &) {
            contactsGone = true; // nothing saved any more
        }
        QVERIFY(contactsGone);
    }

    // A reply with code 103 signs the user out. When the keyring refuses the
    // change (locked, unreachable) the user is told that sign-out did not
    // finish, and the next start removes the session before it uses it.
    void aSignOutTheKeyringRefusesFinishesAtTheNextStart()
    {
        zupo::test::StubServer server;
        QVERIFY(server.Start());
        server.SetHandler([](const zupo::test::StubRequest &) {
            return zupo::test::StubReply::Json(R"({"code":"103","error":"session ended","success":false})", 401);
        });
        // The address is held in the environment of the whole process. The closed port is
        // remembered and put back below, so later launches do not call a server that ends with
        // this test.
        const QByteArray closed = qgetenv("ZUPO_API_URL");
        qputenv("ZUPO_API_URL", server.BaseUrl().toString().toUtf8());
        SignIn(true);
        // Only after the sign-in, because the vault has to take the session first. From here on it
        // refuses changes, so sign-out cannot remove the entry.
        _vault->SetAvailable(false);
        zupo::test::Await(_app->OnLaunched(Launch())); // its user refresh is answered with 103
        // Waits for the start before the end. IsSigningOut() is also false before sign-out begins,
        // so waiting for that alone could pass at once.
        QTRY_COMPARE(_events.SigningOuts, 1);
        QTRY_VERIFY(!App::IsSigningOut());
        qputenv("ZUPO_API_URL", closed);
        // Must be reachable again for the check below that the entry is still stored, and for the
        // next start to remove it.
        _vault->SetAvailable(true);
        QVERIFY(!ApplicationSettings::Current().ZupoSession()); // this run is signed out
        const QString notice = ResourceHelper::GetString(QStringLiteral("SignOutNotFinishedMsg"));
        QVERIFY(!notice.isEmpty());
        // Polled, since the message may come after the sign-out flag is cleared, and searched for
        // in the whole log, since the launch notice is in there too.
        QTRY_VERIFY(std::any_of(platform::ui::DialogHost::TestLog().cbegin(), platform::ui::DialogHost::TestLog().cend(),
                                [&](const platform::ui::DialogRequest &r) { return r.Content == notice; }));
        QVERIFY(_vault->Retrieve(QStringLiteral("Zupo"), QStringLiteral("ZupoSession")).Ok()); // the keyring kept it

        // A second settings object over the same vault plays the next start. It must report no
        // session although the entry is still there, and remove that entry.
        ApplicationSettings nextStart;
        QVERIFY(!nextStart.ZupoSession());
        QVERIFY(!nextStart.User());
        QVERIFY(!_vault->Retrieve(QStringLiteral("Zupo"), QStringLiteral("ZupoSession")).Ok());
        // A further start finds nothing either: the session is really gone from the vault and not
        // just skipped once.
        ApplicationSettings startAfter;
        QVERIFY(!startAfter.ZupoSession());
    }

    void aFailingSignOutStepDoesNotBlockTheNext()
    {
        App::SetTileHelper(std::make_shared<ThrowingTiles>());
        zupo::test::Await(App::SignOut());
        // If the failed tile reset left this flag set, the next request would return at once as a
        // repeated one, and SigningOuts would stay at 1 instead of reaching 2.
        QVERIFY(!App::IsSigningOut());
        zupo::test::Await(App::SignOut());
        QCOMPARE(_events.SigningOuts, 2); // the second one ran
    }

    void suspensionCompletesWhenSavingFails()
    {
        zupo::test::Await(_app->OnLaunched(Launch()));
        WaitForFirstPage();
        // Set to true so that finding it false afterwards shows suspension did its other work in
        // spite of the failed save.
        ApplicationSettings::Current().SetAutoPlayZupos(true);
        // a folder where the file should go: the save fails
        QDir().mkpath(SuspensionManager::SessionStateFilePath());
        zupo::test::Await(_app->OnSuspending());
        QCOMPARE(_checker->Stops, 1);
        QVERIFY(!ApplicationSettings::Current().AutoPlayZupos());
        // The path is shared with later tests; with the folder still there, their session state
        // could not be written.
        QDir(SuspensionManager::SessionStateFilePath()).removeRecursively();
    }

    void restoreAfterTermination_data()
    {
        QTest::addColumn<bool>("sameVersion");
        QTest::addColumn<bool>("withTarget");
        QTest::addColumn<bool>("restored");
        QTest::newRow("same version") << true << false << true;
        QTest::newRow("other version") << false << false << false;
        // A launch with a target goes where the target says, even when the saved session would fit
        // the version.
        QTest::newRow("with a target") << true << true << false;
    }
    void restoreAfterTermination()
    {
        QFETCH(bool, sameVersion);
        QFETCH(bool, withTarget);
        QFETCH(bool, restored);
        SignIn(true);
        zupo::test::Await(_app->OnLaunched(Launch()));
        WaitForFirstPage();
        // Home with the debug page on top gives a saved history of one entry, which the restored
        // frame is compared with below.
        ViewContext::Main()->RootFrame()->Navigate(QString::fromLatin1(PageTypes::DebugTestingPage));
        zupo::test::Await(_app->OnSuspending());
        QVERIFY(QFile::exists(SuspensionManager::SessionStateFilePath()));
        auto &settings = ApplicationSettings::Current();
        QCOMPARE(settings.MigrationVersion(), settings.ClientVersion()); // written by the splash page
        // Changed after the state was saved, so the next launch finds a version unlike its own and
        // has to leave the saved history alone.
        if (!sameVersion) settings.SetMigrationVersion(QStringLiteral("0.0.0.1"));

        // a new process: fresh views and session store
        _app.reset();
        ViewContext::ResetForTest();
        SuspensionManager::ResetForTest();
        _app = std::make_unique<App>();
        zupo::test::Await(_app->OnLaunched(Launch(withTarget ? QStringLiteral("zupo://home") : QString(),
                                                  ApplicationExecutionState::Terminated)));
        if (restored) {
            QCOMPARE(Shown(), QString::fromLatin1(PageTypes::DebugTestingPage));
            QCOMPARE(ViewContext::Main()->RootFrame()->BackStackDepth(), 1);
        } else {
            // through the splash page to the home timeline, nothing of the saved history
            WaitForFirstPage();
            QCOMPARE(Shown(), QString::fromLatin1(PageTypes::HomeTimelinePage));
            QCOMPARE(ViewContext::Main()->RootFrame()->BackStackDepth(), 0);
            QCOMPARE(settings.MigrationVersion(), settings.ClientVersion());
        }
    }

    void shareTargetOpensTheImportPageInItsOwnView_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("page");
        QTest::newRow("signed in") << true << PageTypes::ImportSharePage;
        QTest::newRow("signed out") << false << PageTypes::ImportLoggedOutPage;
    }
    void shareTargetOpensTheImportPageInItsOwnView()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, page);
        SignIn(signedIn);
        zupo::test::Await(_app->OnLaunched(Launch()));
        WaitForFirstPage();
        ViewContext *main = ViewContext::Main();
        // The page, the depth and the number of notices are taken before the share, so that the
        // main window can be compared with them afterwards.
        QObject *mainPage = main->RootFrame()->Content();
        const int mainDepth = main->RootFrame()->BackStackDepth();
        const int notices = platform::ui::DialogHost::TestLog().size();

        const QStringList files{QStringLiteral("/tmp/shared clip.mp4")};
        zupo::test::Await(_app->OnShareTargetActivated(Share(files)));
        ViewContext *share = ViewContext::Share();
        QVERIFY(share && share != main);
        QVERIFY(share->IsShareView());
        // it does not become the current view of everything else
        QCOMPARE(ViewContext::Current(), main);
        // its own window content, frame, bus and popup layer
        QVERIFY(share->RootFrame() && share->RootFrame() != main->RootFrame());
        QVERIFY(share->Bus() != main->Bus());
        QVERIFY(share->Popups() != main->Popups());
        QTRY_COMPARE(Shown(share), page);
        QCOMPARE(share->RootFrame()->BackStackDepth(), 0); // the splash page is gone
        auto *rv = RootVisual::Of(share);
        QVERIFY(rv->IsNavHidden());
        QCOMPARE(rv->TitleBarRowHeight(), 0.0);
        QVERIFY(!share->TitleBar());
        auto *operation = App::ShareTargetActivatedArgs();
        QVERIFY(operation);
        QCOMPARE(operation->Files(), files);
        // the main window is left as it was; no notice, nothing published to it
        QCOMPARE(main->RootFrame()->Content(), mainPage);
        QCOMPARE(main->RootFrame()->BackStackDepth(), mainDepth);
        QCOMPARE(platform::ui::DialogHost::TestLog().size(), notices);
        // The test listens on the main bus. A count of 0 shows that a sign-out announced in the
        // share window does not reach the main one.
        share->Bus()->Publish(SigningOut{});
        QCOMPARE(_events.SigningOuts, 0);
        // the session state holds the main window's frame only
        zupo::test::Await(_app->OnSuspending());
        QFile state(SuspensionManager::SessionStateFilePath());
        QVERIFY(state.open(QIODevice::ReadOnly));
        const QJsonObject saved = QJsonDocument::fromJson(state.readAll()).object();
        QVERIFY(saved.contains(QStringLiteral("AppFrame")));
        // A single key with "Frame" in its name: a saved share frame would make it two.
        QCOMPARE(saved.keys().filter(QStringLiteral("Frame")).size(), 1);

        // hiding the share window completes the share once and ends the view's turn
        QSignalSpy completed(operation, &platform::appmodel::ShareOperation::Completed);
        // Shown first, so that hiding is a real change of state. It is the hiding that completes
        // the share.
        share->Window()->SetVisible(true);
        share->Window()->SetVisible(false);
        QCOMPARE(completed.size(), 1);
        QVERIFY(!App::ShareTargetActivatedArgs());
        QCOMPARE(ViewContext::Current(), main);
        // Showing and hiding once more must not complete the same share again, so the count stays
        // 1.
        share->Window()->SetVisible(true);
        share->Window()->SetVisible(false);
        QCOMPARE(completed.size(), 1);

        // the next share gets a fresh view and bus
        QPointer<ViewContext> first(share);
        const auto firstBus = share->Bus();
        zupo::test::Await(_app->OnShareTargetActivated(Share(files)));
        QVERIFY(ViewContext::Share() != first.data());
        QVERIFY(ViewContext::Share()->Bus() != firstBus);
        QTRY_COMPARE(Shown(ViewContext::Share()), page);
    }

    void launchWhileTheShareWindowIsOpenServesTheMainWindow()
    {
        SignIn(true);
        zupo::test::Await(_app->OnLaunched(Launch()));
        WaitForFirstPage();
        zupo::test::Await(_app->OnShareTargetActivated(Share({QStringLiteral("/tmp/a.mp4")})));
        ViewContext *share = ViewContext::Share();
        QTRY_COMPARE(Shown(share), QString::fromLatin1(PageTypes::ImportSharePage));
        // a tile's target, forwarded by a second start, and a link
        zupo::test::Await(_app->OnLaunched(Launch(QStringLiteral("{\"Type\":\"Zupo.Views.DebugTestingPage\"}"),
                                                  ApplicationExecutionState::Running)));
        QCOMPARE(Shown(), QString::fromLatin1(PageTypes::DebugTestingPage));
        QCOMPARE(Shown(share), QString::fromLatin1(PageTypes::ImportSharePage));
        QCOMPARE(share->RootFrame()->BackStackDepth(), 0);
        // One start from each of the two launches, 1 + 1 = 2; the share activation in between adds
        // none.
        QCOMPARE(_checker->Starts, 2); // the launch's poller start too
        // the main window shown again resumes the app: its poller starts as well
        _app->OnResuming();
        // Resuming is not awaited here, so its start is polled for: 2 + 1 = 3.
        QTRY_COMPARE(_checker->Starts, 3);
        ActivationArgs link;
        link.Kind = ActivationKind::Protocol;
        link.Uri = QStringLiteral("zupo://home");
        link.PreviousExecutionState = ApplicationExecutionState::Running;
        zupo::test::Await(_app->OnActivated(link));
        QCOMPARE(Shown(), QString::fromLatin1(PageTypes::HomeTimelinePage));
        QCOMPARE(Shown(share), QString::fromLatin1(PageTypes::ImportSharePage));
        QCOMPARE(ViewContext::Current(), ViewContext::Main()); // the share window took nothing over
    }

    // While the share window is open, the main window's own work stays in the
    // main window: a page it opens hears its bus, its sign-in prompt opens in
    // its popup layer, GoBackTo moves its frame; and so after the share
    // window closed.
    void theMainWindowKeepsItsViewWhileTheShareWindowIsOpen()
    {
        const QString search = QStringLiteral("Zupo.Views.SearchPage");
        const QString login = QString::fromLatin1(PageTypes::FullScreenLoginModal);
        platform::ui::PageRegistry::Register<zupo::test::RecordingPage>(search, QUrl());
        platform::ui::PageRegistry::Register<zupo::test::RecordingPage>(login, QUrl());
        SignIn(true);
        zupo::test::Await(_app->OnLaunched(Launch()));
        WaitForFirstPage();
        ViewContext *main = ViewContext::Main();
        zupo::test::Await(_app->OnShareTargetActivated(Share({QStringLiteral("/tmp/a.mp4")})));
        // Turns null if the view is deleted. The steps below then skip their checks on the share
        // window.
        QPointer<ViewContext> share = ViewContext::Share();
        const QString import = QString::fromLatin1(PageTypes::ImportSharePage);
        QTRY_COMPARE(Shown(share), import);
        // Runs twice, with the share window open and after it was hidden. It ends with the popup
        // closed and the home page shown, so the second run starts from the same state as the
        // first.
        auto actInTheMainWindow = [&] {
            auto *pane = qobject_cast<LeftNavPaneControl *>(RootVisual::Of(main)->property("LeftNavPane").value<QObject *>());
            QVERIFY(pane);
            pane->TapSearch();
            QCOMPARE(Shown(main), search);
            auto *page = qobject_cast<zupo::test::RecordingPage *>(main->RootFrame()->Content());
            QVERIFY(page);
            const int loads = page->Loads.size();
            // The page reacts to AppResuming with one more load. No extra load would mean that it
            // listens to another view's bus.
            main->Bus()->Publish(AppResuming{});
            QCOMPARE(page->Loads.size(), loads + 1); // it hears the main window's bus
            App::ShowLoginDialog();
            QVERIFY(main->Popups()->IsOpen());
            if (share) QVERIFY(!share->Popups()->IsOpen());
            main->Popups()->CloseAndForget(false);
            NavigationExtensions::GoBackTo(main->RootFrame(), QString::fromLatin1(PageTypes::HomeTimelinePage));
            QCOMPARE(Shown(main), QString::fromLatin1(PageTypes::HomeTimelinePage));
            if (share) QCOMPARE(Shown(share), import);
        };
        actInTheMainWindow();
        // A check that fails inside the lambda leaves just the lambda, so the test has to ask and
        // stop by itself.
        if (QTest::currentTestFailed()) return;
        share->Window()->SetVisible(true);
        share->Window()->SetVisible(false);
        actInTheMainWindow();
        platform::ui::PageRegistry::Unregister(search);
        platform::ui::PageRegistry::Unregister(login);
    }

    void splashWarmUpReadsThePostRecords()
    {
        // the warm-up document is read as the post records it holds
        const auto posts = Serialization::DeserializeList<ZupoModel>(SplashPage::ZupoListJson());
        QCOMPARE(int(posts.size()), 16);
        QCOMPARE(posts.front()->PostId(), QStringLiteral("1262843000000000000"));
        QVERIFY(posts.front()->Loops());
        // a failing read is tried again until it works
        int attempts = 0;
        // With 1 ms between tries the two failures cost next to nothing; with the 1000 ms put back
        // below they would take about two seconds.
        SplashPage::SetRetryInterval(std::chrono::milliseconds(1));
        SplashPage::SetWarmUpReader([&attempts](const QString &) {
            // Calls 1 and 2 throw and call 3 returns, so the wait ends with attempts at 3.
            if (++attempts < 3) throw std::runtime_error("not yet");
        });
        SplashPage page;
        zupo::test::Await(page.WaitTilCanDeserialize());
        QCOMPARE(attempts, 3);
        // The reader refers to a local variable and is kept statically, so it has to go before
        // this test returns; later launches show a splash page too.
        SplashPage::SetWarmUpReader(nullptr);
        SplashPage::SetRetryInterval(std::chrono::milliseconds(1000));
    }

    void crashDescription()
    {
        // No launch has happened yet, so there is no page to name and no "Page:" line. The empty
        // message still takes its line, which gives the two line breaks in a row checked below.
        QString d = App::CrashDescription(QStringLiteral("std::runtime_error"), QString(), QStringLiteral("at f()"));
        QVERIFY(!d.contains(QStringLiteral("Page:")));
        QRegularExpression tail(QStringLiteral("\\nProblemHash:[0-9a-f]{40}$"));
        QVERIFY(tail.match(d).hasMatch());
        QVERIFY(d.startsWith(QStringLiteral("std::runtime_error\n\nat f()")));
        const QString text = d.left(d.indexOf(QStringLiteral("\nProblemHash:")));
        // 13 is the length of the marker: one line break, the 11 letters of ProblemHash and the
        // colon. The hash covers all the text before the marker, so equal descriptions get equal
        // hashes.
        QCOMPARE(d.mid(d.indexOf(QStringLiteral("\nProblemHash:")) + 13), App::GetHash(QStringLiteral("SHA1"), text));

        zupo::test::Await(_app->OnLaunched(Launch()));
        WaitForFirstPage();
        // Now a page is shown and gets named, and the blanks around the message are trimmed: "
        // boom  " becomes "boom".
        d = App::CrashDescription(QStringLiteral("E"), QStringLiteral("  boom  "), QStringLiteral("s"));
        QVERIFY(d.startsWith(QStringLiteral("E\nboom\ns\n\nPage: Zupo.Views.HomeTimelinePage\nProblemHash:")));
        const QString path = App::WriteCrashReport(QStringLiteral("E"), QStringLiteral("boom"), QStringLiteral("s"));
        QVERIFY(path.contains(QStringLiteral("/crashReports/")));
        QVERIFY(QFile::exists(path));
    }
};

ZUPO_TEST_MAIN(TestAppLaunch)
#include "test_app_launch.moc"
