// The follow toggle of a user record as the app installs it: the follow
// endpoints of the web client, the sign-in prompt in the view's popup, the
// following event and the stored user's count.
#include <QGuiApplication>
#include <QSignalSpy>
#include <QtTest>

#include "account/LoginModalParam.h"
#include "app/application/App.h"
#include "settings/ApplicationSettings.h"
#include "core/async/DispatcherEx.h"
#include "core/EventAggregator.h"
#include "core/Events.h"
#include "core/PageTypes.h"
#include "app/navigation/PopupPageManager.h"
#include "app/navigation/ViewContext.h"
#include "models/ZupoAuthToken.h"
#include "models/ZupoUserModel.h"
#include "platform/security/CredentialVault.h"
#include "platform/ui/Frame.h"
#include "platform/ui/PageRegistry.h"
#include "support/Await.h"
#include "support/StubServer.h"
#include "support/TempAppData.h"
#include "support/TestPages.h"

using namespace zupo;
using zupo::test::StubReply;
using zupo::test::StubRequest;
using zupo::test::StubServer;

namespace {
// Subscribed to the main view's bus, it records the IsIncrement flag of each UpdateFollowing in
// order of arrival. The tests can therefore tell a follow (true) from an unfollow (false), and an
// empty list means that no event was published.
class FollowEvents : public QObject, public IEventHandler<UpdateFollowing>
{
public:
    QList<bool> Increments;
    void Handle(const UpdateFollowing &e) override { Increments << e.IsIncrement; }
};

const QByteArray Ok = "{\"code\":\"\",\"error\":\"\",\"success\":true,\"data\":{}}";
// Sent with HTTP status 400, so both the status and the body's "success" report the failure.
const QByteArray Refused = "{\"code\":\"400\",\"error\":\"Not allowed\",\"success\":false,\"data\":{}}";
} // namespace

class TestFollowServices : public QObject
{
    Q_OBJECT
    StubServer _server;
    std::unique_ptr<App> _app;
    FollowEvents _events;
    // The server's handler reads this through its captured `this` at each request, so a test can
    // switch to refusals after the server has started. init() sets it back to false.
    bool _refuse = false;

    // Signing in stores a session and a fresh user record, both for user 42, with a following
    // count of 10. Each test starts from that number whatever an earlier one left behind. Signing
    // out clears both. init() doesn't touch this state, so a test has to call this itself.
    void SignIn(bool on)
    {
        auto &settings = ApplicationSettings::Current();
        if (!on) {
            settings.SetZupoSession(nullptr);
            settings.SetUser(nullptr);
            return;
        }
        auto token = std::make_shared<ZupoAuthToken>();
        token->SetUserId(QStringLiteral("42"));
        token->SetKey(QStringLiteral("session-key"));
        settings.SetZupoSession(token);
        auto me = std::make_shared<ZupoUserModel>();
        me->SetUserId(QStringLiteral("42"));
        me->SetFollowingCount(10);
        settings.SetUser(me);
    }
    // Method and path must both match exactly, so a POST and a DELETE to the same followers path
    // are counted apart. The count runs from the last ClearRequests(), which init() calls before
    // each test.
    int Sent(const QByteArray &method, const QByteArray &path) const
    {
        int n = 0;
        for (const auto &r : _server.Requests())
            if (r.Method == method && r.Path() == path) ++n;
        return n;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_server.Start());
        _server.SetHandler([this](const StubRequest &r) {
            // Matching the end of the path refuses a follow of whichever user, 7 and 8 alike,
            // while other requests still succeed.
            if (r.Path().endsWith("/followers") && _refuse) return StubReply::Json(Refused, 400);
            return StubReply::Json(Ok);
        });
        qputenv("ZUPO_API_URL", _server.BaseUrl().toString().toUtf8());
        qputenv("ZUPO_MEDIA_URL", _server.BaseUrl().toString().toUtf8());
        // The session is kept in memory here, so the test needs no Secret Service. This comes
        // before the first SignIn(), which stores a session.
        platform::security::SetVault(new platform::security::MemoryVault);
        DispatcherEx::SetMainView(this);
        zupo::test::RegisterTestPages();
        // A recording page stands under the sign-in modal's name, so the popup can open it and the
        // test can read the parameter it was given.
        platform::ui::PageRegistry::Register<zupo::test::RecordingPage>(
            QString::fromLatin1(PageTypes::FullScreenLoginModal), QUrl());
        // The app object installs the record's services.
        _app = std::make_unique<App>();
        ViewContext::Main()->Bus()->Subscribe(&_events);
    }
    void init()
    {
        _server.ClearRequests();
        _events.Increments.clear();
        _refuse = false;
    }
    void cleanupTestCase()
    {
        SignIn(false);
        _app.reset();
    }

    // Two counts move together: the followers of user 7 go 3, 4, 3, and the following count of the
    // signed-in user 42 goes 10, 11, 10.
    void followAndUnfollowThroughTheEndpoints()
    {
        SignIn(true);
        ZupoUserModel user;
        user.SetUserId(QStringLiteral("7"));
        user.SetFollowerCount(3);
        zupo::test::Await(user.FollowToggle());
        QCOMPARE(Sent("POST", "/users/7/followers"), 1);
        QVERIFY(user.Following());
        QCOMPARE(user.FollowerCount(), 4);
        QCOMPARE(_events.Increments, QList<bool>{true});
        QCOMPARE(ApplicationSettings::Current().User()->FollowingCount(), 11);

        zupo::test::Await(user.FollowToggle());
        QCOMPARE(Sent("DELETE", "/users/7/followers"), 1);
        QVERIFY(!user.Following());
        QCOMPARE(user.FollowerCount(), 3);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(_events.Increments, (QList<bool>{true, false}));
        QCOMPARE(ApplicationSettings::Current().User()->FollowingCount(), 10);
    }

    void aRefusedFollowIsUndone()
    {
        SignIn(true);
        _refuse = true;
        ZupoUserModel user;
        user.SetUserId(QStringLiteral("7"));
        user.SetFollowerCount(3);
        zupo::test::Await(user.FollowToggle());
        // The request did go out, so the unchanged values below come from handling the refusal and
        // not from a toggle that did nothing.
        QCOMPARE(Sent("POST", "/users/7/followers"), 1);
        QVERIFY(!user.Following());
        QCOMPARE(user.FollowerCount(), 3);
        QVERIFY(_events.Increments.isEmpty());
        QCOMPARE(ApplicationSettings::Current().User()->FollowingCount(), 10);

        // _refuse is still set, so the follow of this private user is refused too.
        ZupoUserModel privateUser;
        privateUser.SetUserId(QStringLiteral("8"));
        privateUser.SetPrivate(true);
        zupo::test::Await(privateUser.FollowToggle());
        QCOMPARE(Sent("POST", "/users/8/followers"), 1);
        QVERIFY(!privateUser.FollowRequested()); // the request failed: no pending request shown
    }

    void signedOutOpensTheSignInModalForTheFollow()
    {
        SignIn(false);
        ZupoUserModel user;
        user.SetUserId(QStringLiteral("7"));
        zupo::test::Await(user.FollowToggle());
        // Await() has returned with nothing sent: the toggle ends once the prompt is up and
        // doesn't wait for a sign-in.
        QVERIFY(_server.Requests().isEmpty());
        auto *popups = ViewContext::Main()->Popups();
        QVERIFY(popups->IsOpen());
        auto *modal = qobject_cast<BasePage *>(popups->Frame()->Content());
        QVERIFY(modal);
        QCOMPARE(modal->TypeName(), QString::fromLatin1(PageTypes::FullScreenLoginModal));
        auto *param = modal->NavigationObjectAs<LoginModalParam>();
        QVERIFY(param);
        QCOMPARE(param->PivotType(), LoginModalPivotTypes::Login);
        QVERIFY(param->LoggedInSuccessAction());
        // The modal carries the interrupted follow with it: the action to take after a sign-in and
        // the id of the user it was meant for.
        QCOMPARE(param->LoggedInSuccessAction()->LoginSuccessAction(), LoginSuccessActions::Follow);
        QCOMPARE(param->LoggedInSuccessAction()->UserId(), QStringLiteral("7"));
        // The popup belongs to the main view's shared context, so it would otherwise stay open
        // after this test.
        popups->CloseAndForget(false);
    }
};

ZUPO_TEST_MAIN(TestFollowServices)
#include "test_follow_services.moc"
