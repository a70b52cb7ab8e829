// The Kwazo sign-in page in a real window against a scripted server: the
// keyboard path (Enter from box to box, Enter signs in), the xAuth exchange
// and the Zupo sign-in with its token, the answers of both services with the
// two prompts, the share window's publication, and what survives leaving;
// and the overlay an account connection shows while the browser is open.
#include <QGuiApplication>
#include <QThread>
#include <QUrlQuery>
#include <QtTest>

#include "account/AccountServices.h"
#include "account/BrowserSignIn.h"
#include "app/navigation/PopupPageManager.h"
#include "support/Await.h"
#include "account/KwazoLoginPage.h"
#include "account/KwazoLoginPageParams.h"
#include "account/LoggedInSuccessActionParam.h"
#include "app/navigation/ViewContext.h"
#include "core/EventAggregator.h"
#include "core/Events.h"
#include "core/PageTypes.h"
#include "core/ResourceHelper.h"
#include "core/json/Serialization.h"
#include "models/ZupoAuthToken.h"
#include "models/ZupoUserModel.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Frame.h"
#include "settings/ApplicationSettings.h"
#include "support/AccountFixture.h"
#include "support/StubServer.h"
#include "support/TempAppData.h"
#include "support/TestPages.h"

// Needed for StubReply to serve as a test data column and be fetched with QFETCH. It stands
// outside any namespace, as the macro requires, and before its first use in answers_data.
Q_DECLARE_METATYPE(zupo::test::StubReply)

using namespace zupo;
using zupo::test::StubReply;
using zupo::test::StubRequest;
using zupo::test::StubServer;

namespace {

// Expected texts come from the same resources as the app's, so the tests do not depend on their
// wording.
QString T(const char *key) { return ResourceHelper::GetString(QString::fromLatin1(key)); }
// Builds a refusal in Zupo's format, with the code as a JSON string. Both arguments are pasted in
// unescaped, so they must hold no quotes or backslashes. The HTTP status is given separately, to
// StubReply::Json.
QByteArray Envelope(const QByteArray &code, const QByteArray &error)
{
    return "{\"code\":\"" + code + "\",\"error\":\"" + error + "\",\"success\":false}";
}
// A form-encoded answer, unlike Zupo's JSON. Its user_id 800001, token "800001-at" and secret
// "at-secret" must turn up again as kwazoId, kwazoOauthToken and kwazoOauthSecret in the request
// to Zupo.
const QByteArray KwazoToken = "oauth_token=800001-at&oauth_token_secret=at-secret&user_id=800001&screen_name=newbird";
const QByteArray Token = "{\"code\":\"\",\"error\":\"\",\"success\":true,\"data\":{\"userId\":\"42\",\"key\":\"kw-key\"}}";
const QByteArray Me = "{\"code\":\"\",\"error\":\"\",\"success\":true,\"data\":{\"userId\":\"42\",\"username\":\"newbird\"}}";
} // namespace

// One stub server plays both services, and one app and main frame last for the whole class. Tests
// shape a run by setting the reply members and _answer before signing in, then read the outcome
// from the request log, the dialog log, the settings and the recorders.
class TestKwazoLoginPage : public QObject
{
    Q_OBJECT
    StubServer _server;
    std::unique_ptr<App> _app;
    test::SignInRecorder _main, _share;
    platform::ui::Frame _root;
    test::FrameWindow _frames;
    // Refers into _frames and so has to be declared after it, since members are initialised in the
    // order of declaration.
    QQuickWindow &_window = _frames.Window;
    // Read by the handler at each request and set back to successful replies by init.
    StubReply _kwazo, _zupo, _create, _reactivate, _me;
    // The button index the test responder gives to a prompt: 0 confirms, 1 is Cancel, -1 closes it
    // without a choice.
    int _answer = -1;
    QStringList _followed;

    // Looks in the main frame unless another is given. The result is null while a different page
    // is shown, which tests use as the sign that the form has been left.
    KwazoLoginPage *Page(platform::ui::Frame *frame = nullptr) const
    {
        return qobject_cast<KwazoLoginPage *>((frame ? frame : &_root)->Content());
    }
    // Filters the log by exact method and path, so "/users" does not pick up
    // "/users/authenticate/kwazo". The matches keep the log's order.
    QList<StubRequest> Sent(const QByteArray &method, const QByteArray &path) const
    {
        QList<StubRequest> out;
        for (const auto &r : _server.Requests())
            if (r.Method == method && r.Path() == path) out << r;
        return out;
    }
    // A box that does not exist yet counts as unfocused, so this can be polled while the page is
    // loading.
    bool Focused(const char *name) const { return _frames.Item(name) && _frames.Item(name)->hasActiveFocus(); }
    // Waits for the page and then for its user-name box, because the tests go on to use both
    // without a null check. An empty parameter opens the plain sign-in, with no action or update
    // mode.
    void Open(const QString &parameter = QString())
    {
        _root.Navigate(QString::fromLatin1(KwazoLoginPage::TypeName), parameter);
        QTRY_VERIFY(Page());
        QTRY_VERIFY(_frames.Item("UsernameBox"));
    }
    // Name, Enter, password, Enter: the page's own keyboard path.
    void SignInWith(const QString &name, const QString &password)
    {
        _frames.Item("UsernameBox")->forceActiveFocus();
        QTRY_VERIFY(Focused("UsernameBox"));
        _frames.Type(name);
        QTest::keyClick(&_window, Qt::Key_Return);
        // Enter moves the focus to the second box. Typing before it has moved would put the
        // password into the user-name box.
        QTRY_VERIFY(Focused("PasswordBox"));
        _frames.Type(password);
        // The sign-in has only been started when this returns; the caller waits for its result.
        QTest::keyClick(&_window, Qt::Key_Return);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_server.Start());
        InstallHandler();
        // Kwazo's address is a path on the same stub server, so one handler and one request log
        // cover both services and show their calls together. The variables are set before the app
        // starts, so they are in place whenever it reads them.
        qputenv("ZUPO_KWAZO_API_URL", _server.Url(QStringLiteral("/kwazo")).toUtf8());
        qputenv("ZUPO_KWAZO_CONSUMER_KEY", "test-key");
        qputenv("ZUPO_KWAZO_CONSUMER_SECRET", "test-secret");
        _app = test::StartAccountApp(_server.BaseUrl().toString(), this);
        // Replaces the real follow: it notes the user id and finishes without suspending, so the
        // sign-in flow carries straight on.
        AccountServices::Current().FollowUser = [this](QString userId) -> QCoro::Task<> {
            _followed << userId;
            co_return;
        };
        test::RegisterTestPages();
        platform::ui::PageRegistry::Register<test::RecordingPage>(QString::fromLatin1(PageTypes::ImportSharePage), QUrl());
        KwazoLoginPage::Register();
        ViewContext::Main()->SetRootFrame(&_root);
        ViewContext::Main()->Bus()->Subscribe(&_main);
        // Answers each prompt with the value _answer has at that moment, so a test sets it before
        // the prompt can appear.
        platform::ui::DialogHost::SetTestResponder([this](const platform::ui::DialogRequest &) { return _answer; });
        const QString shown = _frames.Show(&_root, QSize(700, 600));
        QVERIFY2(shown.isEmpty(), qPrintable(shown));
    }
    void init()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        _server.ClearRequests();
        _main.Clear();
        _share.Clear();
        _followed.clear();
        // The answers test compares the number of logged dialogs, so those of earlier rows must be
        // gone.
        platform::ui::DialogHost::TestLog().clear();
        _answer = -1;
        _kwazo = StubReply::Text(KwazoToken);
        _zupo = StubReply::Json(Token);
        _create = StubReply::Json(Token);
        _reactivate = StubReply::Json(Token);
        _me = StubReply::Json(Me);
        ApplicationSettings::Current().SetZupoSession(nullptr);
        ApplicationSettings::Current().SetUser(nullptr);
        // Leaves whatever page the last test ended on and starts from home with no history, so
        // going back or home means the same in each test.
        _root.Navigate(QString::fromLatin1(PageTypes::HomeTimelinePage));
        _root.ClearBackStack();
    }
    void cleanupTestCase()
    {
        // The responder points at this object, so it is taken out before the object goes away.
        platform::ui::DialogHost::SetTestResponder({});
        _frames.Reset();
        _root.Clear();
        // The main view context is told to let go of the frame, a member of this class, before the
        // app is torn down.
        ViewContext::Main()->SetRootFrame(nullptr);
        _app.reset();
    }

    // Opened from a signed-out follow: the user-name box has the focus, the
    // keyboard signs in, Kwazo's token goes to Zupo, the user is read with
    // the new session, the follow runs and home shows; LoggedIn carries the
    // action. A second Enter while busy sends nothing more.
    void keyboardSignInResumesTheAction()
    {
        LoggedInSuccessActionParam action;
        action.SetLoginSuccessAction(LoginSuccessActions::Follow);
        action.SetUserId(QStringLiteral("7"));
        action.SetSource(ZupoListTypes::LoggedOut);
        // Holds back Zupo's answer for 300 ms, which keeps the page busy long enough for the
        // second tap and Enter below.
        _zupo.DelayMs = 300;
        // Page parameters travel as serialised text, so the page has to read the action back from
        // this string.
        Open(Serialization::SerializeType(&action));
        QTRY_VERIFY(Focused("UsernameBox"));
        // The space and the ampersand test the form encoding: an unescaped "&" would end the value
        // at "kw pass", and a space sent as "+" would be read back as "kw+pass&1".
        SignInWith(QStringLiteral("newbird"), QStringLiteral("kw pass&1"));
        QTRY_VERIFY(Page()->IsBusy());
        // Tries both ways in, the button's handler and the key. The request counts of 1 further
        // down show that neither started another exchange.
        Page()->Login_OnTapped();
        QTest::keyClick(&_window, Qt::Key_Return);

        // The checks after this one do not wait. They count on LoggedIn being published after the
        // user has been read, the follow has run and home is showing.
        QTRY_COMPARE(_main.Count.loadAcquire(), 1);
        QCOMPARE(Sent("POST", "/kwazo/oauth/access_token").size(), 1);
        const QUrlQuery xauth(QString::fromUtf8(Sent("POST", "/kwazo/oauth/access_token").first().Body));
        QCOMPARE(xauth.queryItemValue(QStringLiteral("x_auth_username")), QStringLiteral("newbird"));
        QCOMPARE(xauth.queryItemValue(QStringLiteral("x_auth_password"), QUrl::FullyDecoded), QStringLiteral("kw pass&1"));
        const auto signIn = Sent("POST", "/users/authenticate/kwazo");
        QCOMPARE(signIn.size(), 1);
        const QUrlQuery form(QString::fromUtf8(signIn.first().Body));
        QCOMPARE(form.queryItemValue(QStringLiteral("kwazoId")), QStringLiteral("800001"));
        QCOMPARE(form.queryItemValue(QStringLiteral("kwazoOauthToken")), QStringLiteral("800001-at"));
        QCOMPARE(form.queryItemValue(QStringLiteral("kwazoOauthSecret")), QStringLiteral("at-secret"));
        // The user read must already carry the key from the sign-in reply, "kw-key".
        QCOMPARE(Sent("GET", "/users/me").first().Header("zupo-session-id"), QByteArray("kw-key"));
        QCOMPARE(ApplicationSettings::Current().ZupoSession()->Key(), QStringLiteral("kw-key"));
        QCOMPARE(ApplicationSettings::Current().User()->Username(), QStringLiteral("newbird"));
        QCOMPARE(_followed, QStringList{QStringLiteral("7")});
        QVERIFY(_main.Last);
        QCOMPARE(_main.Last->LoginSuccessAction(), LoginSuccessActions::Follow);
        QCOMPARE(_root.CurrentEntry().SourcePageType, QString::fromLatin1(PageTypes::HomeTimelinePage));
        // No Kwazo token stays on the device.
        QVERIFY(!ApplicationSettings::Current().ZupoSession()->Key().contains(QLatin1String("800001-at")));
    }

    // What the two services answer, and the prompts for "101" and "187".
    void answers_data()
    {
        QTest::addColumn<StubReply>("kwazo");
        QTest::addColumn<StubReply>("zupo");
        QTest::addColumn<int>("answer");       // the prompt's button, -1 none shown
        QTest::addColumn<StubReply>("next");    // the creation or reactivation reply
        QTest::addColumn<bool>("meFails");
        QTest::addColumn<QString>("prompt");    // its text, empty: no prompt
        // The one follow-up request a row expects after its prompt; empty means that neither a
        // creation nor a reactivation may be sent.
        QTest::addColumn<QByteArray>("nextPath");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("signedIn");

        const StubReply good = StubReply::Json(Token);
        const StubReply kwazoGood = StubReply::Text(KwazoToken);
        // Kwazo's errors come as an array with numeric codes. The status is 401 for each code, so
        // the different messages for 32 and 231 must come from the code and not from the status.
        const auto kwazoError = [](int code) {
            return StubReply::Json("{\"errors\":[{\"code\":" + QByteArray::number(code) + ",\"message\":\"no\"}]}", 401);
        };
        QTest::newRow("Kwazo: wrong password (32)") << kwazoError(32) << good << -1 << good << false << QString()
                                                    << QByteArray() << T("error_auth_username_pass") << false;
        QTest::newRow("Kwazo: two-step account (231)") << kwazoError(231) << good << -1 << good << false << QString()
                                                       << QByteArray() << T("Kwazo2FactorLoginError") << false;
        // The body holds no token fields, so the exchange counts as failed although no error code
        // came back.
        QTest::newRow("Kwazo: not a form") << StubReply::Text("<html>busy</html>") << good << -1 << good << false
                                           << QString() << QByteArray() << T("error_xauth") << false;
        QTest::newRow("Zupo: other error") << kwazoGood << StubReply::Json(Envelope("400", "Slow down."), 400) << -1 << good
                                           << false << QString() << QByteArray() << QStringLiteral("Slow down.") << false;
        // A reply that claims success but has no data is no sign-in; it gets the same message as
        // an unreadable Kwazo answer.
        QTest::newRow("Zupo: no data") << kwazoGood << StubReply::Json("{\"code\":\"\",\"error\":\"\",\"success\":true}") << -1
                                       << good << false << QString() << QByteArray() << T("error_xauth") << false;
        // Declining is not an error: no message, no creation request, and the form stays.
        QTest::newRow("101, declined") << kwazoGood << StubReply::Json(Envelope("101", "No account."), 401) << 1 << good
                                       << false << T("CreateFromKwazoPrompt") << QByteArray() << QString() << false;
        // Confirming sends the creation, whose token reply then completes the sign-in like an
        // ordinary one.
        QTest::newRow("101, confirmed") << kwazoGood << StubReply::Json(Envelope("101", "No account."), 401) << 0 << good
                                        << false << T("CreateFromKwazoPrompt") << QByteArray("/users") << QString() << true;
        // The creation's own refusal is what the user reads, not the "No account." that led to the
        // prompt.
        QTest::newRow("101, creation refused")
            << kwazoGood << StubReply::Json(Envelope("101", "No account."), 401) << 0
            << StubReply::Json(Envelope("400", "That user name is taken."), 400) << false << T("CreateFromKwazoPrompt")
            << QByteArray("/users") << QStringLiteral("That user name is taken.") << false;
        QTest::newRow("187, confirmed") << kwazoGood << StubReply::Json(Envelope("187", "Deactivated."), 403) << 0 << good
                                        << false << T("settings_activate_account_dialog")
                                        << QByteArray("/users/reactivate/kwazo") << QString() << true;
        // Closing the prompt without a choice counts as a no, just as Cancel does in the declined
        // row.
        QTest::newRow("187, dismissed") << kwazoGood << StubReply::Json(Envelope("187", "Deactivated."), 403) << -1 << good
                                        << false << T("settings_activate_account_dialog") << QByteArray() << QString() << false;
        // Zupo accepts the sign-in here and only the user read fails. The checks for a failed row
        // then require that neither session nor user is left behind.
        QTest::newRow("user fetch fails") << kwazoGood << good << -1 << good << true << QString() << QByteArray()
                                          << T("UnknownAuthenticationError") << false;
    }
    void answers()
    {
        QFETCH(StubReply, kwazo);
        QFETCH(StubReply, zupo);
        QFETCH(int, answer);
        QFETCH(StubReply, next);
        QFETCH(bool, meFails);
        QFETCH(QString, prompt);
        QFETCH(QByteArray, nextPath);
        QFETCH(QString, message);
        QFETCH(bool, signedIn);
        _kwazo = kwazo;
        _zupo = zupo;
        _answer = answer;
        // One reply serves both follow-up requests, since a row expects at most one of them; the
        // counts below tell which was sent.
        _create = next;
        _reactivate = next;
        if (meFails) _me = StubReply::Json(Envelope("500", "Down."), 500);
        Open();
        SignInWith(QStringLiteral("newbird"), QStringLiteral("kw-pass"));
        // Just after Enter the page may not be busy yet, so a request must have been logged before
        // an idle page counts as finished. A page that is gone also counts, because a successful
        // sign-in leaves it.
        QTRY_VERIFY_WITH_TIMEOUT(!_server.Requests().isEmpty() && (!Page() || !Page()->IsBusy()), 10000);
        if (signedIn) QTRY_COMPARE(_main.Count.loadAcquire(), 1);

        const auto &dialogs = platform::ui::DialogHost::TestLog();
        // Rows without a prompt text require that no dialog was shown at all.
        QCOMPARE(dialogs.size(), prompt.isEmpty() ? 0 : 1);
        if (!prompt.isEmpty()) {
            QCOMPARE(dialogs.first().Content, prompt);
            QCOMPARE(dialogs.first().Title, T("NewAccount"));
            QCOMPARE(dialogs.first().Commands.size(), 2);
            // Cancel is the second command, which is why answer 1 declines and 0 confirms.
            QCOMPARE(dialogs.first().Commands.at(1).Label, T("Cancel"));
        }
        const int created = int(Sent("POST", "/users").size());
        const int reactivated = int(Sent("POST", "/users/reactivate/kwazo").size());
        // Exactly one request in the expected case and none otherwise, so both a missing and a
        // repeated one fail.
        QCOMPARE(created, nextPath == "/users" ? 1 : 0);
        QCOMPARE(reactivated, nextPath == "/users/reactivate/kwazo" ? 1 : 0);
        if (created) {
            const QUrlQuery form(QString::fromUtf8(Sent("POST", "/users").first().Body));
            QCOMPARE(form.queryItemValue(QStringLiteral("username")), QStringLiteral("newbird"));
            // The new account must be tied to the Kwazo user from the exchange, 800001, and not
            // just take over the typed name.
            QCOMPARE(form.queryItemValue(QStringLiteral("kwazoId")), QStringLiteral("800001"));
        }
        if (signedIn) {
            QVERIFY(Page() == nullptr); // gone home
            QCOMPARE(ApplicationSettings::Current().ZupoSession()->Key(), QStringLiteral("kw-key"));
            // Page() is null after a successful sign-in, so the checks on the form below cannot
            // run for these rows.
            return;
        }
        QCOMPARE(Page()->ErrorMessage(), message);
        QVERIFY(!ApplicationSettings::Current().ZupoSession());
        QVERIFY(!ApplicationSettings::Current().User());
        QCOMPARE(_main.Count.loadAcquire(), 0);
        // the form stays filled
        QCOMPARE(Page()->Username(), QStringLiteral("newbird"));
        QCOMPARE(Page()->Password(), QStringLiteral("kw-pass"));
    }

    // An empty box: the tap does nothing, nothing is sent.
    void emptyFormDoesNothing()
    {
        Open();
        _frames.Item("UsernameBox")->forceActiveFocus();
        _frames.Type(QStringLiteral("newbird"));
        QVERIFY(_frames.Click("KwazoLogin"));
        // There is no event to wait for when nothing should happen; the pause gives an unwanted
        // request or busy state time to show.
        QTest::qWait(100);
        QVERIFY(!Page()->IsBusy());
        // Stricter than an empty check: a message set to "" would fail as well.
        QVERIFY(Page()->ErrorMessage().isNull());
        QVERIFY(_server.Requests().isEmpty());
    }

    // The user name comes back after leaving and returning; the password not.
    void userNameSurvivesLeaving()
    {
        Open();
        _frames.Item("UsernameBox")->forceActiveFocus();
        _frames.Type(QStringLiteral("newbird"));
        _frames.Item("PasswordBox")->forceActiveFocus();
        _frames.Type(QStringLiteral("kw-pass"));
        _root.Navigate(QStringLiteral("Test.A"));
        // The frame must have left the page before going back, or the next wait could be met by
        // the page being left.
        QTRY_VERIFY(!Page());
        _root.GoBack();
        QTRY_VERIFY(Page());
        QTRY_VERIFY(_frames.Item("UsernameBox"));
        QCOMPARE(Page()->Username(), QStringLiteral("newbird"));
        // Compares the box as well as the page's property, so a name that is restored but not
        // shown would fail.
        QCOMPARE(_frames.Item("UsernameBox")->property("text").toString(), QStringLiteral("newbird"));
        QVERIFY(Page()->Password().isEmpty());
        QCOMPARE(_frames.Item("PasswordBox")->property("text").toString(), QString());
        // A restored name leaves the focus where it was.
        QTest::qWait(50);
        QVERIFY(!Focused("UsernameBox"));
    }

    // The update mode refreshes the credentials on the Zupo account and goes back.
    void updateMode()
    {
        // Updating needs an account that is already signed in. Its user id 42 is the one the
        // handler expects in the path "/users/42".
        ApplicationSettings::Current().SetZupoSession(std::make_shared<ZupoAuthToken>());
        ApplicationSettings::Current().ZupoSession()->SetUserId(QStringLiteral("42"));
        ApplicationSettings::Current().ZupoSession()->SetKey(QStringLiteral("kw-key"));
        auto user = std::make_shared<ZupoUserModel>();
        user->SetUserId(QStringLiteral("42"));
        ApplicationSettings::Current().SetUser(user);
        bool updated = false;
        _server.SetHandler([this, &updated](const StubRequest &r) {
            if (r.Path() == "/kwazo/oauth/access_token") return _kwazo;
            if (r.Method == "PUT" && r.Path() == "/users/42") {
                // Becomes true only if the update carries the token from the Kwazo exchange, so
                // the flag proves both the request and its content.
                updated = QUrlQuery(QString::fromUtf8(r.Body)).queryItemValue(QStringLiteral("kwazoOauthToken")) == QLatin1String("800001-at");
                return StubReply::Json(Token);
            }
            return StubReply::Json("{}", 404);
        });
        KwazoLoginPageParams params;
        params.SetUpdatingKwazoCredentials(true);
        // Puts a page other than home in the history, so that going back to it can be told from
        // the usual move to home.
        _root.Navigate(QStringLiteral("Test.A"));
        Open(Serialization::SerializeType(&params));
        SignInWith(QStringLiteral("newbird"), QStringLiteral("kw-pass"));
        QTRY_COMPARE(_root.CurrentEntry().SourcePageType, QStringLiteral("Test.A"));
        QVERIFY(updated);
        QVERIFY(ApplicationSettings::Current().IsKwazoEnabled());
        // An update is not a sign-in: no LoggedIn event is published and Zupo's Kwazo sign-in is
        // not called.
        QCOMPARE(_main.Count.loadAcquire(), 0);
        QVERIFY(Sent("POST", "/users/authenticate/kwazo").isEmpty());
        // The handler above refers to a local variable and does not know the sign-in routes, so
        // the shared one is put back before the function ends.
        InstallHandler();
    }

    // In the share window with the import action: the share window goes on to
    // the import page, the main window hears of it from the pool, without the
    // action; the share window's own bus hears nothing.
    void shareWindowPublishesOnTheMainBusOnly()
    {
        // Declared outside the block below, so the frame is still alive when ClearShare runs.
        platform::ui::Frame shareFrame;
        ViewContext *share = ViewContext::NewShare();
        share->SetRootFrame(&shareFrame);
        share->Bus()->Subscribe(&_share);
        {
            // The block ends the serving scope and the window before the share view is cleared.
            ViewContext::Serving serving(share);
            test::FrameWindow window;
            QVERIFY(window.Show(&shareFrame, QSize(500, 500)).isEmpty());
            LoggedInSuccessActionParam action;
            action.SetLoginSuccessAction(LoginSuccessActions::Import);
            shareFrame.Navigate(QString::fromLatin1(KwazoLoginPage::TypeName), Serialization::SerializeType(&action));
            QTRY_VERIFY(window.Item("UsernameBox"));
            // Sets the fields directly; the keyboard path has its own test, and this one is about
            // where the result goes.
            Page(&shareFrame)->SetUsername(QStringLiteral("newbird"));
            Page(&shareFrame)->SetPassword(QStringLiteral("kw-pass"));
            QVERIFY(window.Click("KwazoLogin"));
            QTRY_COMPARE(shareFrame.CurrentEntry().SourcePageType, QString::fromLatin1(PageTypes::ImportSharePage));
            QTRY_COMPARE(_main.Count.loadAcquire(), 1);
            QCOMPARE(_main.OnGuiThread.loadAcquire(), 0);
            QCOMPARE(_share.Count.loadAcquire(), 0);
            // The window is reset before the frame drops its pages, the same order as in
            // cleanupTestCase.
            window.Reset();
            shareFrame.Clear();
        }
        ViewContext::ClearShare();
        // The main window hears of the sign-in but must not navigate because of it.
        QCOMPARE(_root.CurrentEntry().SourcePageType, QString::fromLatin1(PageTypes::HomeTimelinePage));
    }

    // While an account connection waits for the browser, the overlay's
    // Cancel ends the wait as cancelled and the overlay closes.
    void browserOverlayCancels()
    {
        BrowserSignInOverlay::Register();
        test::FrameWindow popup;
        QVERIFY(popup.Show(PopupPageManager::Current()->Frame(), QSize(500, 400)).isEmpty());
        // The launcher does nothing, so no browser opens and the URL below is not visited. The
        // one-minute limit is far longer than the test takes, which leaves Cancel to end the wait.
        platform::auth::LoopbackBroker broker([](const QUrl &) {}, std::chrono::minutes(1));
        auto session = broker.Open();
        // Started but not yet awaited. The next line expects the popup to be open already, so Run
        // has to show the overlay before it first suspends.
        auto wait = BrowserSignIn::Run(session.get(), QUrl(QStringLiteral("http://127.0.0.1:9/start")));
        QVERIFY(PopupPageManager::Current()->IsOpen());
        QVERIFY(popup.Click("BrowserSignInCancel"));
        const auto result = test::Await(std::move(wait));
        QCOMPARE(result.ResponseStatus, platform::auth::WebAuthenticationStatus::UserCancel);
        // The result can arrive before the overlay has finished closing, so this is waited for.
        QTRY_VERIFY(!PopupPageManager::Current()->IsOpen());
        popup.Reset();
    }

private:
    // Routes both services to the reply members, read at the time of each request. The paths are
    // compared whole, so their order does not matter; "/users" also checks the method, because
    // only a POST there creates an account. Anything else gets a 404.
    void InstallHandler()
    {
        _server.SetHandler([this](const StubRequest &r) {
            if (r.Path() == "/kwazo/oauth/access_token") return _kwazo;
            if (r.Path() == "/users/authenticate/kwazo") return _zupo;
            if (r.Method == "POST" && r.Path() == "/users") return _create;
            if (r.Path() == "/users/reactivate/kwazo") return _reactivate;
            if (r.Path() == "/users/me") return _me;
            return StubReply::Json("{}", 404);
        });
    }
};

ZUPO_TEST_MAIN(TestKwazoLoginPage)
#include "test_kwazo_login_page.moc"
