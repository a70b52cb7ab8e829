// The verification modals and the comment restriction modal as the user meets
// them: opened in the main view's popup layer, their views in a real window,
// answered by a scripted server.
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QUrlQuery>
#include <QtTest>

#include "account/AccountServices.h"
#include "account/FullScreenRestrictCommentsModal.h"
#include "account/FullScreenVerifyModal.h"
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
#include "platform/ui/Dialogs.h"
#include "platform/ui/Frame.h"
#include "settings/ApplicationSettings.h"
#include "support/AccountFixture.h"
#include "support/EndToEnd.h"
#include "support/StubServer.h"
#include "support/TempAppData.h"

using namespace zupo;
using zupo::test::FindItem;
using zupo::test::StubReply;
using zupo::test::StubRequest;
using zupo::test::StubServer;

namespace {
// Keeps a record of each comment setting announced on the main view's bus. It is subscribed once
// for the whole run and emptied before each row, so the list holds just that row's announcements,
// and one sent twice would show as two entries.
class Changes : public QObject, public IEventHandler<CommentSettingsChange>
{
public:
    QStringList Settings;
    void Handle(const CommentSettingsChange &e) override { Settings << e.CommentSetting; }
};
// Reply bodies only. The HTTP status is given separately to StubReply::Json, so the same refusal
// body serves with status 400 in one test and 500 in another.
const QByteArray Ok = "{\"code\":\"\",\"error\":\"\",\"success\":true}";
const QByteArray WrongCode = "{\"code\":\"400\",\"error\":\"That code is not right.\",\"success\":false}";
} // namespace

// One server, app and window serve all the tests. A test opens a modal through its static Open,
// waits until it is the popup frame's content, clicks items by name, and then reads the modal's
// properties, the server's requests and the stored settings. init puts back the state that tests
// change, and cleanup makes sure no modal is left for the next row.
class TestAccountModals : public QObject
{
    Q_OBJECT
    StubServer _server;
    std::unique_ptr<App> _app;
    Changes _changes;
    test::FrameWindow _frames;
    // A reference into _frames, so it has to stay declared below it: members are initialised in
    // the order of their declaration.
    QQuickWindow &_window = _frames.Window;
    // The reply to whatever request comes next, on any path. The server's handler reads it at each
    // request, so a test changes the answer by assigning here before it clicks.
    StubReply _answer;

    // Null while no modal is shown. qobject_cast turns null, or content of another type, into
    // null, so the tests can wait on the cast until the right modal is there.
    QObject *Modal() const { return PopupPageManager::Current()->Frame()->Content(); }
    QQuickItem *Item(const char *name) const { return FindItem(_frames.View(), QString::fromLatin1(name), true); }
    // QVERIFY2 returns from this helper only: after a failed click the row is marked as failed,
    // but the calling test goes on with its next line.
    void Click(const char *name) { QVERIFY2(_frames.Click(name), name); }
    // Matches the path exactly, so requests the app makes elsewhere do not disturb the counts. The
    // result may be empty, and a caller must know that a request was made before it takes first()
    // or last().
    QList<StubRequest> Sent(const QByteArray &path) const
    {
        QList<StubRequest> out;
        for (const auto &r : _server.Requests())
            if (r.Path() == path) out << r;
        return out;
    }

private slots:
    void initTestCase()
    {
        // The server has to be started first, because the app is given its address when it starts.
        QVERIFY(_server.Start());
        _server.SetHandler([this](const StubRequest &) { return _answer; });
        _app = test::StartAccountApp(_server.BaseUrl().toString(), this);
        FullScreenVerifyModal::Register();
        FullScreenRestrictCommentsModal::Register();
        ViewContext::Main()->Bus()->Subscribe(&_changes);

        // Show returns an error text, empty on success. The size matters to sendAndBackdrop, which
        // clicks near the corner and needs backdrop there, not dialog.
        const QString shown = _frames.Show(PopupPageManager::Current()->Frame(), QSize(900, 700));
        QVERIFY2(shown.isEmpty(), qPrintable(shown));
    }
    void init()
    {
        // The pattern matches any text, so a single warning, for instance from a QML binding,
        // fails the row. Qt drops the pattern after each test function, which is why it is set
        // here and not once in initTestCase.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        _server.ClearRequests();
        _changes.Settings.clear();
        _answer = StubReply::Json(Ok);
        platform::ui::DialogHost::TestLog().clear();
        // Answers any dialog at once, since nobody is there to press a button; the refused row of
        // restrict would otherwise be left with an open dialog.
        platform::ui::DialogHost::SetTestResponder([](const platform::ui::DialogRequest &) { return 0; });
        auto session = std::make_shared<ZupoAuthToken>();
        session->SetUserId(QStringLiteral("42"));
        session->SetKey(QStringLiteral("k"));
        ApplicationSettings::Current().SetZupoSession(session);
        // A new user for each row. verification marks the stored user as verified and also checks
        // that the other flag is still false, so a user kept from the e-mail row would fail the
        // phone row.
        auto me = std::make_shared<ZupoUserModel>();
        me->SetUserId(QStringLiteral("42"));
        me->SetEmail(QStringLiteral("ann@example.com"));
        me->SetPhoneNumber(QStringLiteral("+1 555 0100"));
        // The source of the modal's SecondaryBrush: 0x33ccbf splits into red 0x33, green 0xcc and
        // blue 0xbf, the colour verification compares with.
        me->SetProfileBackground(QStringLiteral("0x33ccbf"));
        ApplicationSettings::Current().SetUser(me);
    }
    void cleanup()
    {
        // Needed when a test failed halfway and left its modal open; after a passed test the popup
        // is closed already. The wait below lets the content go before the next row looks for its
        // own modal.
        if (PopupPageManager::Current()->IsOpen()) PopupPageManager::Current()->CloseAndForget(false);
        QTRY_VERIFY(!Modal());
        platform::ui::DialogHost::SetTestResponder({});
    }
    void cleanupTestCase()
    {
        // The window shows the app's popup frame, so it is let go before the app is destroyed.
        _frames.Reset();
        _app.reset();
    }

    void verification_data()
    {
        QTest::addColumn<bool>("phone");
        QTest::newRow("e-mail") << false;
        QTest::newRow("phone") << true;
    }
    // Step one names the address; "I have a code" goes on without a request;
    // a wrong code, and no server at all, keep the modal open with one
    // message and the code; the right one closes it and marks the stored user.
    void verification()
    {
        // The one flag chooses the request path, the kind of modal, the address expected in the
        // text and which verified flag must change.
        QFETCH(bool, phone);
        const QByteArray path = phone ? "/users/verifyPhoneNumber" : "/users/verifyEmail";
        FullScreenVerifyModal::Open(phone ? FullScreenVerifyModal::Kind::Phone : FullScreenVerifyModal::Kind::Email);
        QTRY_VERIFY(qobject_cast<FullScreenVerifyModal *>(Modal()));
        auto *modal = qobject_cast<FullScreenVerifyModal *>(Modal());
        QVERIFY(modal->ConfirmationDescription().contains(phone ? QStringLiteral("+1 555 0100") : QStringLiteral("ann@example.com")));
        QCOMPARE(modal->SecondaryBrush(), QColor(0x33, 0xcc, 0xbf));

        Click("EnterCode");
        QTRY_VERIFY(modal->IsStepTwo());
        QVERIFY(!modal->IsStepOne());
        QVERIFY(_server.Requests().isEmpty());

        _answer = StubReply::Json(WrongCode, 400);
        QQuickItem *box = Item("ConfirmationRichEditBox");
        QVERIFY(box);
        // Key events sent to the window go to the item with focus, so without this the digits
        // would not reach the box.
        box->forceActiveFocus();
        for (QChar c : QStringLiteral("111111")) QTest::keyClick(&_window, c.toLatin1());
        Click("Submit");
        // The user sees the app's own text, not the "That code is not right." of the reply.
        // Waiting for IsLoading to end as well makes sure the first attempt is over before the
        // next click on Submit.
        QTRY_COMPARE(modal->ErrorMsg(), ResourceHelper::GetString(QStringLiteral("IncorrectVerificationCode")));
        QTRY_VERIFY(!modal->IsLoading());
        // The body is form-encoded, so it can be read as a URL query; the typed code travels as
        // "t".
        QCOMPARE(QUrlQuery(QString::fromUtf8(Sent(path).last().Body)).queryItemValue(QStringLiteral("t")), QStringLiteral("111111"));
        QVERIFY(PopupPageManager::Current()->IsOpen());
        QCOMPARE(box->property("text").toString(), QStringLiteral("111111"));

        // no server: the same message
        qputenv("ZUPO_API_URL", StubServer::ClosedPortUrl().toString().toUtf8());
        // Without clearing it, the message of the first attempt would satisfy the next comparison
        // at once, before the second attempt had failed.
        modal->SetErrorMsg(QString());
        Click("Submit");
        QTRY_COMPARE(modal->ErrorMsg(), ResourceHelper::GetString(QStringLiteral("IncorrectVerificationCode")));
        QTRY_VERIFY(!modal->IsLoading());
        qputenv("ZUPO_API_URL", _server.BaseUrl().toString().toUtf8());

        _answer = StubReply::Json(Ok);
        // The box still holds 111111. The same code is sent again and only the server's answer
        // differs, so acceptance rests on the reply alone.
        Click("Submit");
        QTRY_VERIFY(!PopupPageManager::Current()->IsOpen());
        auto user = ApplicationSettings::Current().User();
        QCOMPARE(phone ? user->VerifiedPhoneNumber() : user->VerifiedEmail(), true);
        // The other flag must stay untouched: in the phone row VerifiedPhoneNumber is true and
        // VerifiedEmail false.
        QCOMPARE(phone ? user->VerifiedEmail() : user->VerifiedPhoneNumber(), false);
    }

    // Send asks for a code (even a refused request shows step two); the
    // dialog itself keeps the modal, the backdrop closes it.
    void sendAndBackdrop()
    {
        _answer = StubReply::Json(WrongCode, 500);
        FullScreenVerifyModal::Open(FullScreenVerifyModal::Kind::Email);
        QTRY_VERIFY(qobject_cast<FullScreenVerifyModal *>(Modal()));
        auto *modal = qobject_cast<FullScreenVerifyModal *>(Modal());
        Click("SendSMS");
        QTRY_VERIFY(modal->IsStepTwo());
        QCOMPARE(Sent("/users/verifyEmail").size(), 1);
        // Asking for a code and submitting one use the same path; the missing "t" is what tells
        // them apart.
        QVERIFY(!QUrlQuery(QString::fromUtf8(Sent("/users/verifyEmail").first().Body)).hasQueryItem(QStringLiteral("t")));
        Click("VerifyModalContainer");
        // That something does not happen cannot be polled for, so the popup gets a moment in which
        // a wrong close would show.
        QTest::qWait(50);
        QVERIFY(PopupPageManager::Current()->IsOpen());
        QTest::mouseClick(&_window, Qt::LeftButton, {}, QPoint(3, 3));
        QTRY_VERIFY(!PopupPageManager::Current()->IsOpen());
    }

    // The current setting is checked; the choice the user clicks is sent and
    // announced; nothing checked closes without a request; a refusal shows
    // the error dialog, announces nothing and still closes.
    void restrict_data()
    {
        // The options map to the values sent as AnyoneCanComment to "enabled", OnlyFollowing to
        // "private" and OnlyMe to "disabled". The row "enabled to only me" thus starts with the
        // first option checked, clicks OnlyMe, and expects one PUT with v=disabled and one
        // announcement of "disabled".
        QTest::addColumn<QString>("active");
        QTest::addColumn<QString>("click");  // option clicked, empty: none
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("sent");   // empty: no request
        QTest::newRow("private unchanged") << "private" << "" << 200 << "private";
        QTest::newRow("enabled to only me") << "enabled" << "OnlyMe" << 200 << "disabled";
        QTest::newRow("disabled to anyone") << "disabled" << "AnyoneCanComment" << 200 << "enabled";
        // "sometimes" is none of the three known values, so no option is checked and Submit has
        // nothing to send.
        QTest::newRow("unknown, nothing chosen") << "sometimes" << "" << 200 << "";
        QTest::newRow("refused") << "enabled" << "OnlyFollowing" << 403 << "private";
    }
    void restrict()
    {
        QFETCH(QString, active);
        QFETCH(QString, click);
        QFETCH(int, status);
        QFETCH(QString, sent);
        if (status != 200)
            _answer = StubReply::Json("{\"code\":\"403\",\"error\":\"Not your post.\",\"success\":false}", status);
        RestrictCommentsParam param;
        param.SetZupoId(QStringLiteral("9001"));
        param.SetActiveSetting(active);
        FullScreenRestrictCommentsModal::Open(param);
        QTRY_VERIFY(qobject_cast<FullScreenRestrictCommentsModal *>(Modal()));
        auto *modal = qobject_cast<FullScreenRestrictCommentsModal *>(Modal());
        auto *vm = modal->ViewModel();
        QCOMPARE(vm->IsAnyoneCanCommentChecked(), active == QLatin1String("enabled"));
        QCOMPARE(vm->IsOnlyFollowingChecked(), active == QLatin1String("private"));
        QCOMPARE(vm->IsOnlyMeChecked(), active == QLatin1String("disabled"));
        // The modal object can be there before its view is, so the clicks wait until the button
        // can be found.
        QTRY_VERIFY(Item("Submit"));
        if (!click.isEmpty()) Click(click.toLatin1().constData());
        Click("Submit");
        QTRY_VERIFY(!PopupPageManager::Current()->IsOpen());
        const auto requests = Sent("/posts/9001/commentSettings");
        if (sent.isEmpty()) {
            QVERIFY(requests.isEmpty());
            // Checked only after the popup has closed, when a request or an announcement would
            // have been due.
            QVERIFY(_changes.Settings.isEmpty());
            return;
        }
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().Method, QByteArray("PUT"));
        QCOMPARE(QUrlQuery(QString::fromUtf8(requests.first().Body)).queryItemValue(QStringLiteral("v")), sent);
        if (status == 200) {
            QCOMPARE(_changes.Settings, QStringList{sent});
            QVERIFY(platform::ui::DialogHost::TestLog().isEmpty());
        } else {
            QVERIFY(_changes.Settings.isEmpty());
            QCOMPARE(platform::ui::DialogHost::TestLog().size(), 1);
            // Unlike the verification modals, this one passes the server's own error text on to
            // the user.
            QCOMPARE(platform::ui::DialogHost::TestLog().first().Content, QStringLiteral("Not your post."));
            QCOMPARE(platform::ui::DialogHost::TestLog().first().Title, ResourceHelper::GetString(QStringLiteral("ErrorCaption")));
        }
    }
};

ZUPO_TEST_MAIN(TestAccountModals)
#include "test_account_modals.moc"
