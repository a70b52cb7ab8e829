// The sign-in modal as a user meets it: opened by the app's sign-in hook in
// the main view's popup layer, its view shown through a frame view in a real
// window, typed into and answered by a scripted server. What it stores in the
// vault, what it publishes, and what it shows when something goes wrong.
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

#include "account/AccountServices.h"
#include "account/FullScreenLoginModal.h"
#include "account/LoggedInSuccessActionParam.h"
#include "account/SignupPage.h"
#include "app/application/App.h"
#include "app/navigation/PopupPageManager.h"
#include "app/navigation/ViewContext.h"
#include "core/EventAggregator.h"
#include "core/Events.h"
#include "core/ResourceHelper.h"
#include "core/async/DispatcherEx.h"
#include "models/ZupoAuthToken.h"
#include "models/ZupoUserModel.h"
#include "platform/security/CredentialVault.h"
#include "platform/security/OnlineId.h"
#include "platform/ui/Frame.h"
#include "platform/ui/WindowService.h"
#include "settings/ApplicationSettings.h"
#include "support/AccountFixture.h"
#include "support/EndToEnd.h"
#include "support/StubServer.h"
#include "support/TempAppData.h"

using namespace zupo;
using zupo::test::StubReply;
using zupo::test::StubRequest;
using zupo::test::StubServer;

namespace {
// Subscribed once for the whole run and emptied by init(), so both counts start at zero in each
// test. A sign-in adds an entry even when its action pointer is null, so the size of SignIns
// counts sign-ins whether or not the modal was opened for an action.
class Recorder : public QObject, public IEventHandler<LoggedIn>, public IEventHandler<LoginModalClosed>
{
public:
    QList<std::shared_ptr<LoggedInSuccessActionParam>> SignIns;
    int Closes = 0;
    void Handle(const LoggedIn &e) override { SignIns << e.LoginSuccessAction; }
    void Handle(const LoginModalClosed &) override { ++Closes; }
};

using test::FindItem;

// Expected messages are looked up in the app's own resources, so a reworded text does not break
// the tests; a test still tells one key from another as long as their texts differ.
QString T(const char *key) { return ResourceHelper::GetString(QString::fromLatin1(key)); }

// A platform account prompt that hands out one ticket, and what it was asked.
class TicketPrompt : public platform::security::IOnlineIdAuthenticator
{
public:
    QStringList Asked;
    QCoro::Task<platform::security::OnlineIdIdentity> AuthenticateUserAsync(QString scopes, QString policy) override
    {
        // Scopes and policy are joined with a bar into one entry per call, so a single list
        // comparison checks both the arguments and the number of prompts.
        Asked << scopes + QLatin1Char('|') + policy;
        // The task completes without suspending, so the prompt adds no wait of its own.
        co_return platform::security::OnlineIdIdentity{{platform::security::OnlineIdTicket{QStringLiteral("fake-ticket")}}};
    }
};

// The reply to a good sign-in. Its key is what the tests later look for in the stored session and
// in the zupo-session-id header of the user fetch.
const QByteArray Token = R"({"code":"","error":"","success":true,"data":{"userId":"42","key":"fresh-key"}})";
const QByteArray Me = R"({"code":"","error":"","success":true,"data":{"userId":"42","username":"ann"}})";
} // namespace

// One server, one app and one window serve all the tests; the modal is opened anew by each. The
// test functions run in the order they are declared, so whatever one changes in the shared
// settings, the environment or the window size has to be put back by itself or by init().
class TestLoginModal : public QObject
{
    Q_OBJECT
    StubServer _server;
    // Created in initTestCase() rather than with the object, because it needs the address of a
    // server that is already running.
    std::unique_ptr<App> _app;
    Recorder _events;
    test::FrameWindow _frames;
    // A reference into _frames, which is why it is declared after it: members are initialised in
    // the order of declaration.
    QQuickWindow &_window = _frames.Window;
    // What the next sign-in and user fetch answer.
    StubReply _login;
    StubReply _me;

    // Null when the popup frame holds nothing or another kind of page, so the tests wait on it
    // both for the modal to appear and for it to be gone.
    FullScreenLoginModal *Modal() const
    {
        return qobject_cast<FullScreenLoginModal *>(PopupPageManager::Current()->Frame()->Content());
    }
    QQuickItem *Item(const char *name) const { return FindItem(_frames.View(), QString::fromLatin1(name)); }
    // Counts the requests since init() last cleared them. The path is compared whole and without
    // the query, which a request gives separately through Query().
    int Sent(const QByteArray &path) const
    {
        int n = 0;
        for (const auto &r : _server.Requests())
            if (r.Path() == path) ++n;
        return n;
    }
    // Types into a box with the keyboard, as a user does.
    void Type(const char *box, const QString &text)
    {
        QQuickItem *item = Item(box);
        QVERIFY(item);
        item->forceActiveFocus();
        // Key events sent to a window go to the item with active focus, so typing before the focus
        // has arrived would lose the first letters.
        QTRY_VERIFY(item->hasActiveFocus());
        // The character form of keyClick keeps the letter's case, which the upper-case address
        // rows depend on. Only Latin-1 text can be typed this way.
        for (const QChar c : text) QTest::keyClick(&_window, c.toLatin1());
    }
    // Waits for two things in turn: the page in the popup frame, then its e-mail box in the shown
    // view. After that the fields can be typed into.
    void OpenModal(std::shared_ptr<LoggedInSuccessActionParam> action = nullptr)
    {
        App::ShowLoginDialog(std::move(action));
        QTRY_VERIFY(Modal());
        QTRY_VERIFY(Item("EmailBox"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_server.Start());
        // The handler reads _login and _me when a request arrives, not when it is installed, so a
        // test changes an answer just by assigning the member before it signs in. Paths not listed
        // get a 404 with an empty object.
        _server.SetHandler([this](const StubRequest &r) {
            if (r.Path() == "/users/authenticate") return _login;
            if (r.Path() == "/users/me") return _me;
            if (r.Path() == "/v5.0/me")
                return StubReply::Json(R"({"id":"a1b2","name":"Ann Live","emails":{"preferred":"ann@live.example"}})");
            return StubReply::Json("{}", 404);
        });
        // Profile reads go to the stub server too. The variable is set before the app starts.
        qputenv("ZUPO_LIVE_API_URL", _server.BaseUrl().toString().toUtf8());
        _app = test::StartAccountApp(_server.BaseUrl().toString(), this);
        FullScreenLoginModal::Register();
        SignupPage::Register();
        ViewContext::Main()->Bus()->Subscribe(&_events);

        // Show() returns a text that is empty on success; otherwise it becomes the failure
        // message.
        const QString shown = _frames.Show(PopupPageManager::Current()->Frame(), QSize(1024, 720));
        QVERIFY2(shown.isEmpty(), qPrintable(shown));
        // Ties the view's window service to the test window, so that its Width() follows a resize;
        // layout() waits for exactly that.
        ViewContext::Main()->Window()->AttachWindow(&_window);
    }
    void init()
    {
        // Makes any warning, QML ones included, fail the test. Qt Test drops the pattern after
        // each test function, so it has to be set here and not once in initTestCase().
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        _server.ClearRequests();
        _events.SignIns.clear();
        _events.Closes = 0;
        _login = StubReply::Json(Token);
        _me = StubReply::Json(Me);
        // A successful sign-in leaves a session and a user in the settings. Without this reset the
        // failure tests, which check that neither exists, would see those of an earlier test.
        ApplicationSettings::Current().SetZupoSession(nullptr);
        ApplicationSettings::Current().SetUser(nullptr);
    }
    // Runs after a failed test too, when the modal may still be open. Waiting until it is gone
    // keeps the next OpenModal() from taking the old modal for its own.
    void cleanup()
    {
        if (PopupPageManager::Current()->IsOpen()) PopupPageManager::Current()->CloseAndForget(false);
        QTRY_VERIFY(!Modal());
    }
    void cleanupTestCase()
    {
        // The window shows the popup manager's frame, so it is taken down before the app is.
        _frames.Reset();
        _app.reset();
    }

    // Typed address and password, Enter: the form's verdict; nothing is sent
    // for a refused form.
    void validation_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message"); // empty: valid, sent to the server
        const QString badEmail = T("InvalidEmailAddress"), badPassword = T("InvalidPassword");
        // This row and the next mark the password's limit: "sample" with 6 characters is sent,
        // "sampl" with 5 is refused.
        QTest::newRow("lower-case address, 6 characters") << "ann@example.com" << "sample" << "";
        QTest::newRow("5 characters") << "ann@example.com" << "sampl" << badPassword;
        QTest::newRow("no password") << "ann@example.com" << "" << badPassword;
        // Of the three rows with an upper-case letter only this one is refused: the capital is the
        // first letter after the @. In "Ann@" and "coM" a capital at either end of the address
        // passes.
        QTest::newRow("domain starts upper-case") << "ann@Example.com" << "sample-pass" << badEmail;
        QTest::newRow("first letter upper-case") << "Ann@example.com" << "sample-pass" << "";
        QTest::newRow("last letter upper-case") << "ann@example.coM" << "sample-pass" << "";
        // An address somewhere inside the text is enough; the whole text need not be one.
        QTest::newRow("words around the address") << "mail me at ann@example.com please" << "sample-pass" << "";
        QTest::newRow("no @") << "ann.example.com" << "sample-pass" << badEmail;
        QTest::newRow("blank address") << "   " << "sample-pass" << badEmail;
        QTest::newRow("both empty: nothing shown") << "" << "" << "";
    }
    void validation()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, message);
        OpenModal();
        Type("EmailBox", email);
        Type("PasswordBox", password);
        QTest::keyClick(&_window, Qt::Key_Return);
        // An empty message has two meanings in the table: the form is sent, or, when both fields
        // are empty, it is neither sent nor complained about. This flag separates them.
        const bool bothEmpty = email.isEmpty() && password.isEmpty();
        if (message.isEmpty() && !bothEmpty) {
            QTRY_COMPARE(Sent("/users/authenticate"), 1);
            // Waiting for the sign-in to finish, not just for the request, keeps its replies from
            // arriving in the middle of the next row.
            QTRY_COMPARE(_events.SignIns.size(), 1);
            return;
        }
        // That nothing is sent cannot be waited for, so a wrongly sent request gets a moment to
        // show up before the count is checked.
        QTest::qWait(50);
        QCOMPARE(Modal()->LoginModel()->ErrorMessage(), message);
        QCOMPARE(Sent("/users/authenticate"), 0);
        QVERIFY(PopupPageManager::Current()->IsOpen());
    }

    // A good sign-in stores the session and the user, sends the user fetch
    // with the new session, publishes the action it was opened for and closes.
    void signInStoresSessionAndResumes()
    {
        auto action = std::make_shared<LoggedInSuccessActionParam>();
        action->SetLoginSuccessAction(LoginSuccessActions::Like);
        action->SetZupoId(QStringLiteral("9001"));
        action->SetSource(ZupoListTypes::LoggedOut);
        OpenModal(action);
        Type("EmailBox", QStringLiteral("ann@example.com"));
        Type("PasswordBox", QStringLiteral("sample-pass"));
        auto *confirm = Item("ConfirmLogin");
        QVERIFY(confirm);
        // Item positions are mapped to the scene because the mouse click takes window coordinates;
        // (5, 5) lies just inside the button's top left corner.
        QTest::mouseClick(&_window, Qt::LeftButton, {}, confirm->mapToScene(QPointF(5, 5)).toPoint());

        QTRY_COMPARE(_events.SignIns.size(), 1);
        QTRY_VERIFY(!PopupPageManager::Current()->IsOpen());
        QCOMPARE(_events.Closes, 1);
        const auto carried = _events.SignIns.first();
        QVERIFY(carried);
        QCOMPARE(carried->LoginSuccessAction(), LoginSuccessActions::Like);
        QCOMPARE(carried->ZupoId(), QStringLiteral("9001"));

        auto session = ApplicationSettings::Current().ZupoSession();
        QVERIFY(session);
        QCOMPARE(session->Key(), QStringLiteral("fresh-key"));
        QVERIFY(ApplicationSettings::Current().User());
        QCOMPARE(ApplicationSettings::Current().User()->Username(), QStringLiteral("ann"));

        const auto &requests = _server.Requests();
        // Exactly two requests in this order: the sign-in, then the user fetch. The first cannot
        // carry a session yet; the second must carry "fresh-key", the key the first reply handed
        // out.
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0].Method, QByteArray("POST"));
        // The body is form-encoded, so the @ of the address arrives as %40.
        QCOMPARE(requests[0].Body, QByteArray("username=ann%40example.com&password=sample-pass"));
        QVERIFY(!requests[0].HasHeader("zupo-session-id"));
        QCOMPARE(requests[1].Path(), QByteArray("/users/me"));
        QCOMPARE(requests[1].Header("zupo-session-id"), QByteArray("fresh-key"));
    }

    // Failures keep the modal open with the form filled and one message; a
    // failed user fetch leaves no session behind.
    void signInFailures_data()
    {
        // The kind selects which reply signInFailures() spoils: 0, 1 and 4 change the sign-in's
        // answer, 2 points the app at a closed port, and 3 lets the sign-in succeed but fails the
        // user fetch.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("server's own text") << 0 << "That e-mail address and password do not match an account.";
        QTest::newRow("reply not JSON") << 1 << T("UnknownAuthenticationError");
        QTest::newRow("no server") << 2 << T("error_auth_check_internet_connection");
        QTest::newRow("user fetch fails") << 3 << T("UnknownAuthenticationError");
        // "187" is Kwazo's duplicate post in the shared table; from the sign-in it is the account.
        QTest::newRow("account deactivated") << 4 << T("AccountDeactivatedError");
    }
    void signInFailures()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        if (kind == 0)
            _login = StubReply::Json(R"({"code":"101","error":"That e-mail address and password do not match an account.","success":false})", 401);
        if (kind == 1) _login = StubReply::Text("<html>busy</html>", 502);
        if (kind == 2) qputenv("ZUPO_API_URL", StubServer::ClosedPortUrl().toString().toUtf8());
        if (kind == 3) _me = StubReply::Json(R"({"code":"500","error":"","success":false})", 500);
        if (kind == 4)
            _login = StubReply::Json(R"({"code":"187","error":"This Zupo account is deactivated.","success":false})", 403);
        OpenModal();
        Type("EmailBox", QStringLiteral("ann@example.com"));
        Type("PasswordBox", QStringLiteral("sample-pass"));
        QTest::keyClick(&_window, Qt::Key_Return);
        // Busy has to be seen first. Waiting only for it to end would pass at once if the sign-in
        // had not begun, and the message would be checked too early.
        QTRY_VERIFY(Modal()->LoginModel()->IsBusy());
        QTRY_VERIFY_WITH_TIMEOUT(!Modal()->LoginModel()->IsBusy(), 15000);
        // Put back before the comparisons, since a failed one returns from the function and would
        // leave the following tests talking to the closed port.
        qputenv("ZUPO_API_URL", _server.BaseUrl().toString().toUtf8());

        QCOMPARE(Modal()->LoginModel()->ErrorMessage(), message);
        // The model's message and the text on screen are checked separately, so a broken binding
        // in the view is caught as well.
        QCOMPARE(Item("ErrorMessage")->property("text").toString(), message);
        QCOMPARE(Modal()->LoginModel()->Username(), QStringLiteral("ann@example.com"));
        QVERIFY(PopupPageManager::Current()->IsOpen());
        QVERIFY(_events.SignIns.isEmpty());
        // Matters most for kind 3: there the server did hand out "fresh-key", yet no session may
        // remain once the user fetch answers 500.
        QVERIFY(!ApplicationSettings::Current().ZupoSession());
        QVERIFY(!ApplicationSettings::Current().User());
        // Shows that the failure came from the second request and not from the sign-in before it.
        if (kind == 3) QCOMPARE(Sent("/users/me"), 1);
    }

    // Escape clears the fields and closes; the backdrop closes, the dialog
    // does not; each close is announced once.
    void closing()
    {
        OpenModal();
        Type("EmailBox", QStringLiteral("ann@exa"));
        QTest::keyClick(&_window, Qt::Key_Escape);
        QTRY_VERIFY(!PopupPageManager::Current()->IsOpen());
        QCOMPARE(_events.Closes, 1);
        QVERIFY(_events.SignIns.isEmpty());

        OpenModal();
        QQuickItem *container = Item("LoginModalContainer");
        QVERIFY(container);
        // Four pixels below the container's top edge, at half its width: inside the dialog, so the
        // click must not count as one on the backdrop.
        QTest::mouseClick(&_window, Qt::LeftButton, {}, container->mapToScene(QPointF(container->width() / 2, 4)).toPoint());
        QTest::qWait(50);
        QVERIFY(PopupPageManager::Current()->IsOpen());
        QCOMPARE(Modal()->LoginModel()->Username(), QString()); // a fresh modal: nothing kept
        // The window's corner, outside the dialog, is backdrop.
        QTest::mouseClick(&_window, Qt::LeftButton, {}, QPoint(3, 3));
        QTRY_VERIFY(!PopupPageManager::Current()->IsOpen());
        // Two in all, one for Escape and one for the backdrop; the click on the dialog added none.
        QCOMPARE(_events.Closes, 2);
    }

    // The layout follows the window: logo by height, margins and the Kwazo
    // button's width by width.
    void layout_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("logo");
        QTest::addColumn<double>("kwazoWidth");
        QTest::addColumn<double>("loginLeft");
        QTest::addColumn<double>("signUpLeft");
        // The rows lie on both sides of each switch. Between widths 640 and 650 the button goes
        // from 200 to 305 and the left margins from 20 and 4 to 70; between heights 599 and 700
        // the logo appears.
        QTest::newRow("640 x 700") << QSize(640, 700) << true << 200.0 << 20.0 << 4.0;
        QTest::newRow("650 x 599") << QSize(650, 599) << false << 305.0 << 70.0 << 70.0;
        QTest::newRow("1024 x 720") << QSize(1024, 720) << true << 305.0 << 70.0 << 70.0;
    }
    void layout()
    {
        QFETCH(QSize, size);
        QFETCH(bool, logo);
        QFETCH(double, kwazoWidth);
        QFETCH(double, loginLeft);
        QFETCH(double, signUpLeft);
        _window.resize(size);
        // The modal is opened only once the window service reports the new width, so its first
        // layout is already for this size.
        QTRY_COMPARE(ViewContext::Main()->Window()->Width(), double(size.width()));
        OpenModal();
        FullScreenLoginModal *m = Modal();
        QCOMPARE(m->ZupoLogoVisibility(), logo);
        QCOMPARE(Item("ZupoLogo")->isVisible(), logo);
        QCOMPARE(m->KwazoLoginWidth(), kwazoWidth);
        QCOMPARE(Item("LoginKwazo")->width(), kwazoWidth);
        QCOMPARE(m->LoginInnerMargin().Left, loginLeft);
        // The bottom margin here and the top margin below are the same for every size; only the
        // sides follow the width.
        QCOMPARE(m->LoginInnerMargin().Bottom, 40.0);
        QCOMPARE(m->SignUpInnerMargin().Left, signUpLeft);
        QCOMPARE(m->SignUpInnerMargin().Top, 65.0);
        // a resize while open adapts at once
        _window.resize(1024, 720);
        QTRY_COMPARE(m->KwazoLoginWidth(), 305.0);
        QTRY_VERIFY(m->ZupoLogoVisibility());
    }

    // The Microsoft account choice needs the platform's account prompt: this
    // desktop has none, so it is not offered. Where one is (a fake handing
    // out a ticket), a click reads the account's profile with the ticket and
    // opens the sign-up page filled from it.
    void microsoftAccountPrefill()
    {
        App::ShowSignupDialog();
        QTRY_VERIFY(Modal());
        QTRY_VERIFY(Item("SignUpEmail") && Item("SignUpEmail")->isVisible());
        QVERIFY(Item("SignUpMicrosoftAccount"));
        QVERIFY(!Item("SignUpMicrosoftAccount")->isVisible());
        // ZUPO_SIGNUP_SHOTS=folder: the sign-up tab at a usual and the smallest window (under Xvfb).
        if (const QString shots = qEnvironmentVariable("ZUPO_SIGNUP_SHOTS"); !shots.isEmpty()) {
            for (const QSize size : {QSize(1024, 720), QSize(400, 500)}) {
                _window.resize(size);
                QTRY_COMPARE(ViewContext::Main()->Window()->Width(), double(size.width()));
                QTest::qWait(300); // the dialog centres itself
                QVERIFY(_window.grabWindow().save(
                    QStringLiteral("%1/signup-%2x%3.png").arg(shots).arg(size.width()).arg(size.height())));
            }
            _window.resize(1024, 720);
        }
        // The dialog opened without a prompt is closed first, so the next one is opened with the
        // fake already in place.
        PopupPageManager::Current()->CloseAndForget(false);
        QTRY_VERIFY(!Modal());

        auto prompt = std::make_shared<TicketPrompt>();
        platform::security::SetOnlineIdAuthenticator(prompt);
        // The window's root frame, where the sign-up page opens.
        platform::ui::Frame root;
        ViewContext::Main()->SetRootFrame(&root);
        // Declared after root, so it runs before root is destroyed, and also when a check returns
        // early. Otherwise the view would keep a pointer to a dead frame and later tests would
        // still find the fake prompt.
        auto restore = qScopeGuard([] {
            platform::security::SetOnlineIdAuthenticator(nullptr);
            ViewContext::Main()->SetRootFrame(nullptr);
        });
        App::ShowSignupDialog();
        QTRY_VERIFY(Modal());
        QQuickItem *choice = nullptr;
        // The item is looked up again on each try and must have a width, since a click on an item
        // not yet laid out would miss it.
        QTRY_VERIFY((choice = Item("SignUpMicrosoftAccount")) && choice->isVisible() && choice->width() > 0);
        QTest::qWait(100); // the dialog centres itself
        QTest::mouseClick(&_window, Qt::LeftButton, {}, choice->mapToScene(QPointF(choice->width() / 2, 5)).toPoint());

        QTRY_COMPARE(Sent("/v5.0/me"), 1);
        // Comparing the whole list also proves that one click asked just once.
        QCOMPARE(prompt->Asked, QStringList{QStringLiteral("wl.basic wl.emails|DELEGATION")});
        for (const auto &r : _server.Requests())
            if (r.Path() == "/v5.0/me") QCOMPARE(r.Query(), QByteArray("access_token=fake-ticket"));
        QTRY_VERIFY(!PopupPageManager::Current()->IsOpen());
        SignupPage *signup = nullptr;
        QTRY_VERIFY((signup = qobject_cast<SignupPage *>(root.Content())) != nullptr);
        const SignupPageParams *params = signup->NavigationParameter();
        QVERIFY(params);
        QCOMPARE(params->Username(), QStringLiteral("Ann Live"));
        QCOMPARE(params->Email(), QStringLiteral("ann@live.example"));
        // The picture's address is built from the profile's id: "a1b2" gives /v5.0/a1b2/picture on
        // the same server.
        QCOMPARE(params->AvatarUrl(), _server.BaseUrl().toString() + QStringLiteral("/v5.0/a1b2/picture"));
        // The modal may already be gone from the popup frame or still be its content; if it is
        // there, it must show no message.
        QVERIFY(Modal() == nullptr || Modal()->LoginModel()->ErrorMessage().isEmpty());
    }

    // The sign-up hook opens the sign-up tab; switching tabs clears the message.
    void tabs()
    {
        App::ShowSignupDialog();
        QTRY_VERIFY(Modal());
        QVERIFY(Modal()->LoginModel()->ShowSignup());
        QTRY_VERIFY(Item("SignUpEmail") && Item("SignUpEmail")->isVisible());
        QVERIFY(!Item("EmailBox")->isVisible());
        // A message is planted so that there is something for the tab switch to clear.
        Modal()->LoginModel()->SetErrorMessage(QStringLiteral("x"));
        auto *tab = Item("ShowLoginTab");
        QTRY_VERIFY(tab->isVisible() && tab->width() > 0);
        QTest::qWait(100); // the message grew the dialog, which centres itself again
        QTest::mouseClick(&_window, Qt::LeftButton, {}, tab->mapToScene(QPointF(5, 5)).toPoint());
        QTRY_VERIFY(Modal()->LoginModel()->ShowLogin());
        // Stricter than an empty check: the message must be a null string, not merely one without
        // text.
        QVERIFY(Modal()->LoginModel()->ErrorMessage().isNull());
        QTRY_VERIFY(Item("EmailBox")->isVisible());
    }
};

ZUPO_TEST_MAIN(TestLoginModal)
#include "test_login_modal.moc"
