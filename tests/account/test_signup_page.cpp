// The sign-up page in the main view's root frame, its view in a real window:
// typing with the keyboard, Enter from box to box, the checks before any
// request, the account creation on a scripted server, the focus rule for the
// server's refusals, what survives a suspension, and the avatar upload.
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

#include "account/AccountServices.h"
#include "account/SignupPage.h"
#include "app/application/App.h"
#include "app/navigation/ViewContext.h"
#include "core/EventAggregator.h"
#include "core/Events.h"
#include "core/ResourceHelper.h"
#include "core/async/DispatcherEx.h"
#include "core/json/Serialization.h"
#include "models/ZupoAuthToken.h"
#include "models/ZupoUserModel.h"
#include "platform/security/CredentialVault.h"
#include "platform/ui/Frame.h"
#include "settings/ApplicationSettings.h"
#include "support/AccountFixture.h"
#include "support/EndToEnd.h"
#include "support/StubServer.h"
#include "support/TempAppData.h"
#include "support/TestPages.h"

using namespace zupo;
using zupo::test::FindItem;
using zupo::test::StubReply;
using zupo::test::StubRequest;
using zupo::test::StubServer;

namespace {
// Listens on the main view's bus for LoggedIn and keeps what each event carries, so a test can
// wait for the end of a sign-up by counting entries instead of watching the page.
class SignIns : public QObject, public IEventHandler<LoggedIn>
{
public:
    // An entry is null when the sign-in has no follow-up action, so tests count the entries first
    // and look at their content after. init() empties the list, so a size of 1 means one sign-in
    // in the running test.
    QList<std::shared_ptr<LoggedInSuccessActionParam>> Actions;
    void Handle(const LoggedIn &e) override { Actions << e.LoginSuccessAction; }
};

// A crop control that hands out a picture file the test made.
class FakeCrop : public IAvatarCropControl
{
public:
    // Static because the page gets its control from a factory that gives the instance away; the
    // test has no pointer to it and sets the picture's path here instead.
    static inline QString Picture;
    // init() does not clear this list, so a test that compares it has to clear it first.
    static inline QStringList Loaded;
    // Only notes the address and finishes at once, so no picture is fetched from the network.
    QCoro::Task<> LoadAvatarFromUriAsync(QString url) override
    {
        Loaded << url;
        co_return;
    }
    QCoro::Task<QString> GetCroppedImageAsync() override { co_return Picture; }
};

// Expected messages are read from the app's own resources, so rewording a text does not break the
// rows that use it.
QString T(const char *key) { return ResourceHelper::GetString(QString::fromLatin1(key)); }
// The answer to a successful POST /users. Its key has to come back in the session header of the
// next GET /users/me, and its user id is the one in PUT /users/42.
const QByteArray Token = "{\"code\":\"\",\"error\":\"\",\"success\":true,\"data\":{\"userId\":\"42\",\"key\":\"new-key\"}}";
const QByteArray Me = "{\"code\":\"\",\"error\":\"\",\"success\":true,\"data\":{\"userId\":\"42\",\"username\":\"newbie\"}}";
// The address here is a full one, unlike the bare upload key that the page sends, so a test can
// tell that the stored avatar was taken from this answer.
const QByteArray Avatar = "{\"code\":\"\",\"error\":\"\",\"success\":true,\"data\":{\"avatarUrl\":\"http://media.test/avatars/a-1.jpg\"}}";
} // namespace

// One app, one stub server and one window serve all the tests; init() brings the session, the
// request list, the scripted answer and the frame back to a known state before each test and each
// data row.
class TestSignupPage : public QObject
{
    Q_OBJECT
    StubServer _server;
    std::unique_ptr<App> _app;
    SignIns _events;
    platform::ui::Frame _root;
    test::FrameWindow _frames;
    // Bound to a member of _frames, so it has to stay declared after it: members are initialised
    // in the order of their declaration.
    QQuickWindow &_window = _frames.Window;
    QTemporaryDir _dir;
    // The handler reads this when POST /users arrives, so a test can change the answer up to the
    // moment it submits the form.
    StubReply _create;

    // Null while the frame shows another kind of page, which is how the tests wait both for
    // arriving at the sign-up page and for leaving it.
    SignupPage *Page() const { return qobject_cast<SignupPage *>(_root.Content()); }
    QQuickItem *Item(const char *name) const { return FindItem(_frames.View(), QString::fromLatin1(name)); }
    // The path has to match exactly: asking for "/users" does not count "/users/me" or
    // "/users/42". The requests are those since init() cleared the list, in the server's order.
    QList<StubRequest> Sent(const QByteArray &method, const QByteArray &path) const
    {
        QList<StubRequest> out;
        for (const auto &r : _server.Requests())
            if (r.Method == method && r.Path() == path) out << r;
        return out;
    }
    void Open(const SignupPageParams *params = nullptr)
    {
        // The parameter travels as serialized text, so the caller's object is not needed after
        // this call; without one the text is empty.
        _root.Navigate(QString::fromLatin1(SignupPage::TypeName), params ? Serialization::SerializeType(params) : QString());
        QTRY_VERIFY(Page());
        QTRY_VERIFY(Item("UsernameBox"));
        // the page has moved the focus to its first unset box
        QTRY_VERIFY(Focused("UsernameBox") || Focused("EmailBox") || Focused("PasswordBox") || Focused("PhoneNumberBox"));
    }
    void Type(const QString &text)
    {
        // Keys go to the window and land in whichever box has the focus. Only Latin-1 characters
        // can be typed this way.
        for (const QChar c : text) QTest::keyClick(&_window, c.toLatin1());
    }
    bool Focused(const char *name) const { return Item(name) && Item(name)->hasActiveFocus(); }
    // The whole form with the keyboard: Enter moves on, Enter in the last box signs up.
    void FillAndSubmit(const QString &user, const QString &email, const QString &password, const QString &phone)
    {
        // Every step waits for the focus before typing, since a key sent too early would end up in
        // the previous box. The method returns right after the last Enter; waiting for the outcome
        // is left to the caller.
        Item("UsernameBox")->forceActiveFocus();
        QTRY_VERIFY(Focused("UsernameBox"));
        Type(user);
        QTest::keyClick(&_window, Qt::Key_Return);
        QTRY_VERIFY(Focused("EmailBox"));
        Type(email);
        QTest::keyClick(&_window, Qt::Key_Return);
        QTRY_VERIFY(Focused("PasswordBox"));
        Type(password);
        QTest::keyClick(&_window, Qt::Key_Return);
        QTRY_VERIFY(Focused("PhoneNumberBox"));
        Type(phone);
        QTest::keyClick(&_window, Qt::Key_Return);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_server.Start());
        _server.SetHandler([this](const StubRequest &r) {
            if (r.Method == "POST" && r.Path() == "/users") return _create;
            if (r.Path() == "/users/me") return StubReply::Json(Me);
            if (r.Path() == "/upload/avatars/1.3.4.jpg") {
                StubReply reply = StubReply::Json("{}");
                // The page finds the uploaded picture's key in this header, and avatar() checks
                // that the same key is then sent as avatarUrl.
                reply.Headers.append(qMakePair(QByteArray("X-Upload-Key"), QByteArray("avatars/a-1.jpg")));
                return reply;
            }
            if (r.Method == "PUT" && r.Path() == "/users/42") return StubReply::Json(Avatar);
            // Any request not scripted above gets a 404.
            return StubReply::Json("{}", 404);
        });
        _app = test::StartAccountApp(_server.BaseUrl().toString(), this);
        test::RegisterTestPages();
        SignupPage::Register();
        ViewContext::Main()->SetRootFrame(&_root);
        ViewContext::Main()->Bus()->Subscribe(&_events);

        // Show returns an empty text on success, otherwise the reason, which becomes the failure
        // message.
        const QString shown = _frames.Show(&_root, QSize(800, 700));
        QVERIFY2(shown.isEmpty(), qPrintable(shown));

        // A picture bigger than an avatar, not square.
        QImage picture(640, 480, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        FakeCrop::Picture = _dir.filePath(QStringLiteral("crop.png"));
        QVERIFY(picture.save(FakeCrop::Picture));
    }
    void init()
    {
        // Any warning fails the test. Qt forgets the pattern when a test function ends, so it is
        // set here and not in initTestCase().
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        _server.ClearRequests();
        _events.Actions.clear();
        _create = StubReply::Json(Token);
        // Without a factory the page has no avatar chooser, so a test that wants an upload sets
        // its own before Open().
        SignupPage::SetCropControlFactory(nullptr);
        ApplicationSettings::Current().SetZupoSession(nullptr);
        ApplicationSettings::Current().SetUser(nullptr);
        _root.Navigate(QString::fromLatin1(App::HomeTimelinePageType));
        // Navigating home puts the last test's page on the back stack, so the stack can only be
        // cleared afterwards.
        _root.ClearBackStack();
    }
    void cleanupTestCase()
    {
        // The window lets go first, then the frame's pages, then the main context's pointer to the
        // frame; the app goes last, while nothing here still shows its pages.
        _frames.Reset();
        _root.Clear();
        ViewContext::Main()->SetRootFrame(nullptr);
        _app.reset();
    }

    // Opened empty, the user-name box has the focus; the form, typed and sent
    // with Enter, creates the account, signs it in and goes home.
    void signUpWithTheKeyboard()
    {
        Open();
        QTRY_VERIFY(Focused("UsernameBox"));
        FillAndSubmit(QStringLiteral("newbie"), QStringLiteral("newbie@example.com"), QStringLiteral("secret"), QString());
        QTRY_COMPARE(_events.Actions.size(), 1);
        // The page was opened without a parameter, so the event carries no action.
        QVERIFY(!_events.Actions.first());
        QTRY_COMPARE(_root.CurrentEntry().SourcePageType, QString::fromLatin1(App::HomeTimelinePageType));

        const auto created = Sent("POST", "/users");
        QCOMPARE(created.size(), 1);
        const QUrlQuery form(QString::fromUtf8(created.first().Body));
        // The body is form-encoded, where the @ may be sent as %40, so the value is compared fully
        // decoded.
        QCOMPARE(form.queryItemValue(QStringLiteral("email"), QUrl::FullyDecoded), QStringLiteral("newbie@example.com"));
        QCOMPARE(form.queryItemValue(QStringLiteral("username")), QStringLiteral("newbie"));
        QCOMPARE(form.queryItemValue(QStringLiteral("password")), QStringLiteral("secret"));
        // The phone number was left empty, yet its field must still be in the form; only its
        // presence is checked.
        QVERIFY(form.hasQueryItem(QStringLiteral("phoneNumber")));
        QCOMPARE(form.queryItemValue(QStringLiteral("authenticate")), QStringLiteral("true"));
        QCOMPARE(Sent("GET", "/users/me").first().Header("zupo-session-id"), QByteArray("new-key"));
        QCOMPARE(ApplicationSettings::Current().ZupoSession()->Key(), QStringLiteral("new-key"));
        QCOMPARE(ApplicationSettings::Current().User()->Username(), QStringLiteral("newbie"));
        // no avatar chooser, no upload
        QVERIFY(Sent("PUT", "/upload/avatars/1.3.4.jpg").isEmpty());
    }

    // Refused before any request, with the focus in the box to mend; refused
    // by the server, the focus goes to the box its text names.
    void focusRule_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("refusal"); // empty: nothing is sent
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        // Five characters are refused, while the six of "123456" in the other rows pass the page's
        // check and let their own case be reached.
        QTest::newRow("5-character password") << "a@example.com" << "12345" << QByteArray() << T("InvalidPassword") << "PasswordBox";
        QTest::newRow("not an address") << "nobody" << "123456" << QByteArray() << T("InvalidEmailAddress") << "EmailBox";
        // The text names both the e-mail and the password, and the e-mail wins.
        QTest::newRow("server: email") << "a@example.com" << "123456" << QByteArray("That email is in use, password fine") << "That email is in use, password fine" << "EmailBox";
        QTest::newRow("server: password") << "a@example.com" << "123456" << QByteArray("Pick another password") << "Pick another password" << "PasswordBox";
        QTest::newRow("server: phone only") << "a@example.com" << "123456" << QByteArray("That phone number is taken") << "That phone number is taken" << "PhoneNumberBox";
        // With no field named, the focus leaves the boxes for HiddenButton.
        QTest::newRow("server: no field") << "a@example.com" << "123456" << QByteArray("Try later") << "Try later" << "HiddenButton";
    }
    void focusRule()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QByteArray, refusal);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        if (!refusal.isEmpty())
            _create = StubReply::Json("{\"code\":\"400\",\"error\":\"" + refusal + "\",\"success\":false}", 400);
        Open();
        FillAndSubmit(QStringLiteral("someone"), email, password, QStringLiteral("555"));
        QTRY_COMPARE(Page()->ErrorMessage(), message);
        QTRY_VERIFY(!Page()->IsBusy());
        QTRY_VERIFY2(Focused(focus.toLatin1().constData()), qPrintable(focus));
        // An empty refusal marks a row the page must stop by itself. The server would have
        // accepted that account, so the count of 0 is what proves nothing was sent.
        QCOMPARE(Sent("POST", "/users").size(), refusal.isEmpty() ? 0 : 1);
        QVERIFY(!ApplicationSettings::Current().ZupoSession());
        // the form stays filled
        QCOMPARE(Page()->Username(), QStringLiteral("someone"));
        QCOMPARE(Page()->Email(), email);
    }

    // A pre-filled page: the parameter fills the form and the avatar; what the
    // user changed comes back after leaving and returning (the password not).
    void prefillAndPageState()
    {
        SignupPage::SetCropControlFactory([] { return std::make_unique<FakeCrop>(); });
        FakeCrop::Loaded.clear();
        SignupPageParams params;
        params.SetUsername(QStringLiteral("Ann Live"));
        params.SetEmail(QStringLiteral("ann@live.test"));
        params.SetAvatarUrl(QStringLiteral("https://apis.live.test/v5.0/abc/picture"));
        Open(&params);
        QCOMPARE(Page()->Username(), QStringLiteral("Ann Live"));
        // Read from the box itself, so this also checks that the view shows the page's value.
        QCOMPARE(Item("EmailBox")->property("text").toString(), QStringLiteral("ann@live.test"));
        QVERIFY(Page()->PhoneNumber().isEmpty());
        QCOMPARE(FakeCrop::Loaded, QStringList{QStringLiteral("https://apis.live.test/v5.0/abc/picture")});
        // the first unset box: the password
        QTRY_VERIFY(Focused("PasswordBox"));

        Item("UsernameBox")->forceActiveFocus();
        QTRY_VERIFY(Focused("UsernameBox"));
        // End puts the cursor behind the pre-filled text, so the typed "2" makes "Ann Live2". On
        // return that name can only come from the saved state, as the parameter still says "Ann
        // Live".
        QTest::keyClick(&_window, Qt::Key_End);
        Type(QStringLiteral("2"));
        Item("PasswordBox")->forceActiveFocus();
        Type(QStringLiteral("secret"));
        _root.Navigate(QStringLiteral("Test.A"));
        QTRY_VERIFY(!Page());
        _root.GoBack();
        QTRY_VERIFY(Page());
        QCOMPARE(Page()->Username(), QStringLiteral("Ann Live2"));
        QCOMPARE(Page()->Email(), QStringLiteral("ann@live.test"));
        QVERIFY(Page()->Password().isEmpty());
    }

    // The chosen picture goes up as a 200 by 200 JPEG and becomes the stored
    // user's avatar; a picture that cannot be read is skipped, the user is
    // signed in all the same.
    void avatar_data()
    {
        QTest::addColumn<bool>("readable");
        QTest::newRow("picture") << true;
        QTest::newRow("not a picture") << false;
    }
    void avatar()
    {
        QFETCH(bool, readable);
        const QString broken = _dir.filePath(QStringLiteral("broken.png"));
        QFile f(broken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
        f.close();
        const QString picture = FakeCrop::Picture;
        // FakeCrop reads the path when the page asks for the picture, so it has to be changed
        // before the form is sent.
        if (!readable) FakeCrop::Picture = broken;
        SignupPage::SetCropControlFactory([] { return std::make_unique<FakeCrop>(); });
        Open();
        FillAndSubmit(QStringLiteral("newbie"), QStringLiteral("newbie@example.com"), QStringLiteral("secret"), QString());
        QTRY_COMPARE(_events.Actions.size(), 1);
        // Put back before the checks below, since a failing one leaves the function and would hand
        // the broken file to later tests.
        FakeCrop::Picture = picture;
        QVERIFY(ApplicationSettings::Current().ZupoSession());
        const auto uploads = Sent("PUT", "/upload/avatars/1.3.4.jpg");
        if (!readable) {
            QVERIFY(uploads.isEmpty());
            QVERIFY(Sent("PUT", "/users/42").isEmpty());
            return;
        }
        QCOMPARE(uploads.size(), 1);
        QCOMPARE(uploads.first().Header("Content-Type"), QByteArray("image/jpeg"));
        QByteArray body = uploads.first().Body;
        QBuffer buffer(&body);
        QImageReader reader(&buffer);
        // The format is detected from the uploaded bytes. The source was a 640 by 480 PNG, so a
        // 200 by 200 JPEG shows that it was re-encoded and made square.
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        QCOMPARE(reader.size(), QSize(200, 200));
        const auto set = Sent("PUT", "/users/42");
        QCOMPARE(set.size(), 1);
        QCOMPARE(QUrlQuery(QString::fromUtf8(set.first().Body)).queryItemValue(QStringLiteral("avatarUrl"), QUrl::FullyDecoded),
                 QStringLiteral("avatars/a-1.jpg"));
        QCOMPARE(ApplicationSettings::Current().User()->AvatarUrl(), QStringLiteral("http://media.test/avatars/a-1.jpg"));
    }
};

ZUPO_TEST_MAIN(TestSignupPage)
#include "test_signup_page.moc"
