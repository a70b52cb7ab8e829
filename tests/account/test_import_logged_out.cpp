// The share window's signed-out page: signing in there takes the share window
// on to the import page and tells only the main window, from a pool thread;
// a refused sign-in keeps the form with its message; sign-up goes to the main
// window's deep link and leaves the share window as it is.
#include <QGuiApplication>
#include <QThread>
#include <QtTest>

#include "account/AccountServices.h"
#include "account/ImportLoggedOutPage.h"
#include "app/navigation/ViewContext.h"
#include "core/EventAggregator.h"
#include "core/Events.h"
#include "core/PageTypes.h"
#include "core/ResourceHelper.h"
#include "models/ZupoAuthToken.h"
#include "models/ZupoUserModel.h"
#include "platform/ui/Frame.h"
#include "settings/ApplicationSettings.h"
#include "support/AccountFixture.h"
#include "support/StubServer.h"
#include "support/TempAppData.h"
#include "support/TestPages.h"

using namespace zupo;
using zupo::test::StubReply;
using zupo::test::StubRequest;
using zupo::test::StubServer;

namespace {
// Both replies name user 42; the key "share-key" and the name "ann" are what the successful
// sign-in later has to leave in ApplicationSettings.
const QByteArray Token = "{\"code\":\"\",\"error\":\"\",\"success\":true,\"data\":{\"userId\":\"42\",\"key\":\"share-key\"}}";
const QByteArray Me = "{\"code\":\"\",\"error\":\"\",\"success\":true,\"data\":{\"userId\":\"42\",\"username\":\"ann\"}}";
} // namespace

// One app, one share window and one stub server serve the whole class, built once in initTestCase.
// Before each test init puts back the login reply, the stored session and user, and the signed-out
// page, so a test may change _login without restoring it.
class TestImportLoggedOut : public QObject
{
    Q_OBJECT
    StubServer _server;
    std::unique_ptr<App> _app;
    // The two recorders sit on different buses, which is how a test tells that the main window
    // heard of the sign-in and the share window did not. Their counters are atomics because the
    // event arrives on a pool thread while the test polls.
    test::SignInRecorder _main, _share;
    platform::ui::Frame _shareFrame;
    ViewContext *_shareView = nullptr;
    std::unique_ptr<ViewContext::Serving> _serving;
    test::FrameWindow _frames;
    // The server's handler reads this at each request, so a test sets it before it signs in.
    StubReply _login;
    QList<QUrl> _launched;

    // Null as soon as the frame shows some other page, so it may be dereferenced only while the
    // form is known to be there.
    ImportLoggedOutPage *Page() const { return qobject_cast<ImportLoggedOutPage *>(_shareFrame.Content()); }
    // Drives the form through focus and key events instead of setting properties. It returns right
    // after Enter, with the sign-in still running, so callers have to wait for the outcome.
    void SignInWith(const QString &email, const QString &password)
    {
        QQuickItem *box = _frames.Item("EmailBox");
        QVERIFY(box);
        box->forceActiveFocus();
        _frames.Type(email);
        _frames.Item("PasswordBox")->forceActiveFocus();
        _frames.Type(password);
        QTest::keyClick(&_frames.Window, Qt::Key_Return);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_server.Start());
        _server.SetHandler([this](const StubRequest &r) {
            if (r.Path() == "/users/authenticate") return _login;
            if (r.Path() == "/users/me") return StubReply::Json(Me);
            return StubReply::Json("{}", 404);
        });
        _app = test::StartAccountApp(_server.BaseUrl().toString(), this);
        // A recorder takes the place of the launcher, so the sign-up link ends in _launched, where
        // it can be compared.
        AccountServices::Current().Launch = [this](const QUrl &u) { _launched << u; };
        test::RegisterTestPages();
        // A recording page stands under the import page's name, so the navigation after sign-in
        // has a registered target and can be checked by its type name.
        platform::ui::PageRegistry::Register<test::RecordingPage>(QString::fromLatin1(PageTypes::ImportSharePage), QUrl());
        ImportLoggedOutPage::Register();
        ViewContext::Main()->Bus()->Subscribe(&_main);
        _shareView = ViewContext::NewShare();
        _shareView->SetRootFrame(&_shareFrame);
        _shareView->Bus()->Subscribe(&_share);
        // Held in a member because it has to outlast this function and stay in force until
        // cleanupTestCase.
        _serving = std::make_unique<ViewContext::Serving>(_shareView);
        const QString shown = _frames.Show(&_shareFrame, QSize(600, 600));
        QVERIFY2(shown.isEmpty(), qPrintable(shown));
    }
    void init()
    {
        // The pattern matches any text, so any warning fails the test. It holds for one test
        // function, hence its place in init.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        _server.ClearRequests();
        _launched.clear();
        _login = StubReply::Json(Token);
        // The settings are shared by the whole process and would otherwise carry the session of a
        // successful sign-in into the next test.
        ApplicationSettings::Current().SetZupoSession(nullptr);
        ApplicationSettings::Current().SetUser(nullptr);
        _shareFrame.Navigate(QString::fromLatin1(ImportLoggedOutPage::TypeName));
        QTRY_VERIFY(Page());
        QTRY_VERIFY(_frames.Item("EmailBox"));
    }
    void cleanupTestCase()
    {
        // Teardown runs against the order of setup: the window, the frame's pages, the serving
        // scope, and the app last.
        _frames.Reset();
        _shareFrame.Clear();
        _serving.reset();
        _app.reset();
    }

    void signInGoesOnToImportAndTellsTheMainWindow()
    {
        SignInWith(QStringLiteral("ann@example.com"), QStringLiteral("sample-pass"));
        QTRY_COMPARE(_shareFrame.CurrentEntry().SourcePageType, QString::fromLatin1(PageTypes::ImportSharePage));
        // Waited for separately, because the publication comes from another thread and need not
        // have arrived when the frame has moved on.
        QTRY_COMPARE(_main.Count.loadAcquire(), 1);
        QCOMPARE(_main.OnGuiThread.loadAcquire(), 0); // published from the pool
        QCOMPARE(_main.WithAction.loadAcquire(), 0);
        // Checked after the main window's event has arrived; a zero read earlier would prove
        // little.
        QCOMPARE(_share.Count.loadAcquire(), 0);
        QCOMPARE(ApplicationSettings::Current().ZupoSession()->Key(), QStringLiteral("share-key"));
        QCOMPARE(ApplicationSettings::Current().User()->Username(), QStringLiteral("ann"));
        // init does not reset the recorders, and the refused sign-in that runs next expects a
        // count of 0.
        _main.Clear();
    }

    void refusedSignInKeepsTheForm()
    {
        _login = StubReply::Json("{\"code\":\"101\",\"error\":\"Wrong password.\",\"success\":false}", 401);
        SignInWith(QStringLiteral("ann@example.com"), QStringLiteral("sample-wrong"));
        QTRY_COMPARE(Page()->ErrorMessage(), QStringLiteral("Wrong password."));
        QTRY_VERIFY(!Page()->IsBusy());
        QCOMPARE(_shareFrame.CurrentEntry().SourcePageType, QString::fromLatin1(ImportLoggedOutPage::TypeName));
        QCOMPARE(Page()->Username(), QStringLiteral("ann@example.com"));
        QVERIFY(!ApplicationSettings::Current().ZupoSession());
        QCOMPARE(_main.Count.loadAcquire(), 0);

        // a form the server never sees
        Page()->SetErrorMessage(QString());
        // Drops the refused attempt from the log, so the empty log at the end speaks for the
        // second attempt alone.
        _server.ClearRequests();
        _frames.Item("PasswordBox")->forceActiveFocus();
        // Seven backspaces cut the 12 characters of "sample-wrong" to the 5 of "sampl", which the
        // page itself turns down with its InvalidPassword text.
        QTest::keyClick(&_frames.Window, Qt::Key_Backspace);
        QTest::keyClick(&_frames.Window, Qt::Key_Backspace);
        QTest::keyClick(&_frames.Window, Qt::Key_Backspace);
        QTest::keyClick(&_frames.Window, Qt::Key_Backspace);
        QTest::keyClick(&_frames.Window, Qt::Key_Backspace);
        QTest::keyClick(&_frames.Window, Qt::Key_Backspace);
        QTest::keyClick(&_frames.Window, Qt::Key_Backspace);
        QTest::keyClick(&_frames.Window, Qt::Key_Return);
        QTRY_COMPARE(Page()->ErrorMessage(), ResourceHelper::GetString(QStringLiteral("InvalidPassword")));
        QVERIFY(_server.Requests().isEmpty());
    }

    void signUpOpensTheMainWindowsLink()
    {
        QVERIFY(_frames.Click("SignUp"));
        QTRY_COMPARE(_launched, QList<QUrl>{QUrl(QStringLiteral("zupo://sign-up/"))});
        QCOMPARE(_shareFrame.CurrentEntry().SourcePageType, QString::fromLatin1(ImportLoggedOutPage::TypeName));
    }
};

ZUPO_TEST_MAIN(TestImportLoggedOut)
#include "test_import_logged_out.moc"
