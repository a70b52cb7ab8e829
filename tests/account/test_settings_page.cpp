// The settings page inside the whole app (this process, an offscreen window)
// against the sample server, signed in as a sample user: fields saved when
// their box is left, the colour swatches, the switches with their
// confirmations, the invitation, the legal page and sign-out, each read back
// from the server's request log and the settings store.
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtTest>

#include <algorithm>

#include "account/SettingsPage.h"
#include "app/application/App.h"
#include "app/application/AppHost.h"
#include "core/ResourceHelper.h"
#include "app/navigation/PopupPageManager.h"
#include "core/json/Serialization.h"
#include "models/AccessToken.h"
#include "models/FbUserModel.h"
#include "models/ZupoAuthToken.h"
#include "models/ZupoAuthTokenResult.h"
#include "models/ZupoUserModel.h"
#include "platform/security/CredentialVault.h"
#include "platform/system/ShareSheet.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Frame.h"
#include "settings/ApplicationSettings.h"
#include "web/WebDataProvider.h"
#include "support/EndToEnd.h"
#include "support/SampleWorld.h"
#include "support/TempAppData.h"
#include "support/TimeoutScale.h"

using namespace zupo;

namespace {

struct RecordingShare : platform::system::IShare
{
    QStringList Shared;
    QCoro::Task<> ShowShareSheet(platform::ui::DialogHost *, QString title, QString text) override
    {
        Shared << title << text;
        co_return;
    }
    void SetClipboardText(const QString &) override {}
};

// Stand-ins for the browser sign-ins of the account connections: each does
// what a finished sign-in does (the credentials to the server, the flag on
// the stored user) unless it is told to fail.
bool g_authFails = false;
int g_authRuns = 0;

QCoro::Task<SettingsPage::Authentication> FakeKwazoSignIn()
{
    ++g_authRuns;
    if (g_authFails) co_return SettingsPage::Authentication{};
    AccessToken token;
    token.SetOAuth_Token(QStringLiteral("kw-token"));
    token.SetOAuth_Token_Secret(QStringLiteral("kw-secret"));
    token.SetUser_Id(QStringLiteral("4242"));
    auto put = App::Api().UpdateKwazoCredentials(&token);
    const auto result = co_await std::move(put);
    if (result.HasError()) co_return SettingsPage::Authentication{};
    ApplicationSettings::Current().SetIsKwazoEnabled(true);
    co_return SettingsPage::Authentication{true, QString()};
}

QCoro::Task<SettingsPage::Authentication> FakeFacebookSignIn()
{
    ++g_authRuns;
    if (g_authFails) co_return SettingsPage::Authentication{};
    auto &settings = ApplicationSettings::Current();
    auto put = App::Api().UpdateFacebookCredentials(QStringLiteral("fb-77"), QStringLiteral("fb-token"),
                                                    settings.ZupoSession()->UserId());
    const auto result = co_await std::move(put);
    if (result.HasError()) co_return SettingsPage::Authentication{};
    auto fb = std::make_shared<FbUserModel>();
    fb->SetId(QStringLiteral("fb-77"));
    fb->SetToken(QStringLiteral("fb-token"));
    settings.SetFbSession(fb);
    settings.SetIsFacebookEnabled(true);
    co_return SettingsPage::Authentication{true, QString()};
}

using test::Click;

} // namespace

class TestSettingsPage : public QObject
{
    Q_OBJECT
    test::SampleWorld _world;
    const QString &_log = _world.RequestLog;
    const std::unique_ptr<test::SampleServerProcess> &_server = _world.Server;
    test::SampleSession _session;
    std::unique_ptr<AppHost> _host;
    QQuickWindow *_window = nullptr;
    int _dialogAnswer = 0; // the button the next dialog gets (0: primary)
    QStringList _dialogs;  // titles of the dialogs shown

    QStringList Log() const { return test::LogLines(_log); }
    QStringList PutsSince(int from) const
    {
        QStringList out;
        const QStringList lines = Log();
        for (int i = from; i < lines.size(); ++i)
            if (lines[i].startsWith(QStringLiteral("PUT /users/")) || lines[i].startsWith(QStringLiteral("POST /users/"))
                || lines[i].startsWith(QStringLiteral("DELETE /users/")))
                out << lines[i];
        return out;
    }
    QQuickItem *Item(const QString &name)
    {
        QQuickItem *item = test::FindShown(name, &_window, true);
        // Scroll the page so that the item is in the window, as a user would.
        if (QQuickItem *scroller = test::FindShown(QStringLiteral("ScrollViewer"), &_window, true); item && scroller
            && item != scroller && scroller->isAncestorOf(item)) {
            const QPointF at = item->mapToItem(scroller, QPointF(0, 0));
            if (at.y() < 0 || at.y() + item->height() > scroller->height()) {
                const double y = scroller->property("contentY").toDouble() + at.y() - scroller->height() / 3;
                const double bottom = scroller->property("contentHeight").toDouble() - scroller->height();
                scroller->setProperty("contentY", std::max(0.0, std::min(y, bottom)));
            }
        }
        return item;
    }
    SettingsPage *Page() const { return qobject_cast<SettingsPage *>(App::RootFrame()->Content()); }

    // Clicks the named item and waits until the task it started has finished
    // (a dialog answered at once finishes it within the click).
    bool ClickAndSettle(const QString &name)
    {
        QQuickItem *item = Item(name);
        if (!item) return false;
        QSignalSpy settled(Page(), &SettingsPage::Settled);
        Click(_window, item);
        return !settled.isEmpty() || test::WaitForSignal(settled, 10000);
    }

    bool Control(const QByteArray &method, const QJsonObject &fault = {})
    {
        QNetworkAccessManager net;
        QNetworkRequest request(QUrl(_server->BaseUrl() + QStringLiteral("/_control/faults")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        QNetworkReply *reply = method == "DELETE" ? net.deleteResource(request)
                                                  : net.post(request, QJsonDocument(fault).toJson());
        QSignalSpy done(reply, &QNetworkReply::finished);
        const bool ok = test::WaitForSignal(done, 5000) && reply->error() == QNetworkReply::NoError;
        reply->deleteLater();
        return ok;
    }

    // Leaves the box with Tab, after typing `text` into it (replacing its text).
    void Edit(const QString &box, const QString &text)
    {
        QQuickItem *item = Item(box);
        QVERIFY2(item, qPrintable(box));
        Click(_window, item);
        QTRY_VERIFY(item->hasActiveFocus());
        QTest::keyClick(_window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(_window, Qt::Key_Backspace);
        for (const QChar c : text) QTest::keyClick(_window, c.toLatin1());
        QTest::keyClick(_window, Qt::Key_Tab);
        QTRY_VERIFY(!item->hasActiveFocus());
    }

    void OpenSettings()
    {
        App::RootFrame()->Navigate(QString::fromLatin1(SettingsPage::TypeName));
        QTRY_VERIFY_WITH_TIMEOUT(Page() != nullptr, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(Item(QStringLiteral("ScrollViewer")) != nullptr, 10000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_world.Start());
        // The permission revocation of a Facebook unlink goes to the sample server too.
        qputenv("ZUPO_FACEBOOK_GRAPH_URL", _server->BaseUrl().toUtf8());
        const auto session = _world.StartSignedIn(QStringLiteral("ann@example.com"));
        QVERIFY(session);
        _session = *session;
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        platform::ui::DialogHost::SetTestResponder([this](const platform::ui::DialogRequest &r) {
            // The end-of-service notice at launch is closed; every other dialog gets the test's answer.
            if (r.Content.startsWith(QStringLiteral("Zupo on Windows"))) return 0;
            _dialogs << r.Title;
            return _dialogAnswer;
        });
        _host = std::make_unique<AppHost>(QStringList{});
        QVERIFY(!_host->Forwarded());
        // The signed-in start fetches the user record the page edits.
        QTRY_VERIFY_WITH_TIMEOUT(ApplicationSettings::Current().User() != nullptr, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(Item(QStringLiteral("Home")) != nullptr, 20000);
        // The home feed has come up before the first test leaves it.
        QTRY_VERIFY_WITH_TIMEOUT(Item(QStringLiteral("ZupoMainList")) != nullptr, 20000);
        _window->requestActivate();
    }

    void cleanupTestCase()
    {
        _host.reset();
        platform::security::SetVault(nullptr);
    }

    void init()
    {
        // The settings and legal views load without a warning.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Zupo/Account/(SettingsPage|LegalPage)\\.qml")));
        QVERIFY(Control("DELETE"));
        _dialogAnswer = 0;
        _dialogs.clear();
        OpenSettings();
    }

    void fieldSaves_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("field"); // the user record's property
        QTest::addColumn<QString>("text");
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QString>("sent");  // the body of the one PUT
        QTest::addColumn<QString>("error"); // the error line's text, or empty
        QTest::addColumn<bool>("stored");   // the record holds the new text afterwards
        const QJsonObject none;
        // Every try dropped (the network stack tries a dropped PUT again once).
        const QJsonObject offline{{"path", "/users/*"}, {"method", "PUT"}, {"drop", true}, {"count", -1}};
        const QJsonObject refused{{"path", "/users/*"}, {"method", "PUT"}, {"status", 500}, {"code", "500"}, {"count", 1}};
        const QString connectivity = ResourceHelper::GetString(QStringLiteral("error_auth_check_internet_connection"));
        const QString generic = ResourceHelper::GetString(QStringLiteral("API_ERROR_UNKNOWN_ERROR"));
        QTest::newRow("bio saved") << "BioRichEditBox" << "Description" << "Loops all day" << none
                                   << "description=Loops all day" << "" << true;
        QTest::newRow("location saved") << "LocationRichEditBox" << "Location" << "Porto" << none << "location=Porto"
                                        << "" << true;
        QTest::newRow("bio offline") << "BioRichEditBox" << "Description" << "Never sent" << offline
                                     << "description=Never sent" << connectivity << false;
        QTest::newRow("name refused") << "UsernameRichEditBox" << "Username" << "ann2" << refused << "username=ann2"
                                      << generic << false;
        // The server's own words for a refused address.
        QTest::newRow("e-mail taken") << "EmailRichEditBox" << "Email" << "bob@example.com" << none
                                      << "email=bob@example.com" << "That e-mail address is already in use." << false;
        QTest::newRow("e-mail changed") << "EmailRichEditBox" << "Email" << "ann.two@example.com" << none
                                        << "email=ann.two@example.com" << "" << true;
    }

    void fieldSaves()
    {
        QFETCH(QString, box);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QJsonObject, fault);
        QFETCH(QString, sent);
        QFETCH(QString, error);
        QFETCH(bool, stored);
        if (!fault.isEmpty()) QVERIFY(Control("POST", fault));
        const auto user = ApplicationSettings::Current().User();
        const QString before = user->property(qPrintable(field)).toString();
        // A verified address: a changed one must turn the indicator red at once.
        if (field == QLatin1String("Email")) {
            user->SetVerifiedEmail(true);
            QCOMPARE(Page()->EmailVerifiedFill(), QString::fromLatin1(SettingsPage::GreenFill));
        }
        const int from = int(Log().size());
        QSignalSpy settled(Page(), &SettingsPage::Settled);
        Edit(box, text);
        QVERIFY(test::WaitForSignal(settled, 10000));
        // One save (a dropped one may go out twice, the same each time).
        const QStringList puts = PutsSince(from);
        QVERIFY2(!puts.isEmpty() && puts.size() <= 2, qPrintable(puts.join('\n')));
        for (const QString &put : puts)
            QCOMPARE(QUrl::fromPercentEncoding(put.section(QLatin1Char(' '), 2).toUtf8().replace('+', ' ')), sent);
        const QString errorProperty = box.left(box.indexOf(QStringLiteral("RichEditBox"))) + QStringLiteral("ErrorMessage");
        QCOMPARE(Page()->property(qPrintable(errorProperty)).toString(), error);
        const auto now = ApplicationSettings::Current().User();
        QCOMPARE(now.get(), Page()->User());
        QCOMPARE(now->property(qPrintable(field)).toString(), stored ? text : before);
        // The box shows what is in force.
        QTRY_COMPARE(Item(box)->property("text").toString(), stored ? text : before);
        if (field == QLatin1String("Email")) {
            QCOMPARE(now->VerifiedEmail(), !stored);
            QCOMPARE(Page()->EmailVerifiedFill(), QString::fromLatin1(stored ? SettingsPage::RedFill : SettingsPage::GreenFill));
        }
    }

    void leavingAnUnchangedBoxSendsNothing()
    {
        const int from = int(Log().size());
        QQuickItem *bio = Item(QStringLiteral("BioRichEditBox"));
        Click(_window, bio);
        QTRY_VERIFY(bio->hasActiveFocus());
        QTest::keyClick(_window, Qt::Key_Tab);
        QTest::qWait(300);
        QVERIFY(PutsSince(from).isEmpty());
    }

    // Teal, then teal again (back to the default colour), then a refused
    // change to pink that leaves no swatch marked and the record as it was.
    void colourSwatches()
    {
        const int from = int(Log().size());
        QVERIFY(ClickAndSettle(QStringLiteral("Swatch_0x33ccbf")));
        QVERIFY(Page()->IsTealOn());
        QCOMPARE(ApplicationSettings::Current().User()->ProfileBackground(), QStringLiteral("0x33ccbf"));
        QCOMPARE(Page()->SecondaryBrush(), QColor(0x33, 0xcc, 0xbf));

        QVERIFY(ClickAndSettle(QStringLiteral("Swatch_0x33ccbf")));
        QVERIFY(!Page()->IsTealOn());
        QCOMPARE(Page()->SecondaryBrush(), QColor(0x00, 0xbf, 0x8f));
        QStringList puts = PutsSince(from);
        QCOMPARE(puts.size(), 2);
        QVERIFY2(puts[0].endsWith(QStringLiteral(" profileBackground=0x33ccbf")), qPrintable(puts[0]));
        QVERIFY2(puts[1].endsWith(QStringLiteral(" profileBackground=")), qPrintable(puts[1]));

        QVERIFY(Control("POST", {{"path", "/users/*"}, {"method", "PUT"}, {"status", 500}, {"code", "500"}, {"count", 1}}));
        QVERIFY(ClickAndSettle(QStringLiteral("Swatch_0xf279ac")));
        QVERIFY(!Page()->IsPinkOn());
        QCOMPARE(Page()->ProfileColorErrorMessage(), ResourceHelper::GetString(QStringLiteral("API_ERROR_UNKNOWN_ERROR")));
        QVERIFY(ApplicationSettings::Current().User()->ProfileBackground().isEmpty());
    }

    // What a stored colour shows when the page opens: exactly one of the nine
    // marked, or none and the default colour.
    void storedColours_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("marked"); // the marked swatch's colour, or empty
        QTest::addColumn<QColor>("accent");
        QTest::newRow("pink") << "0xf279ac" << "0xf279ac" << QColor(0xf2, 0x79, 0xac);
        QTest::newRow("not a swatch") << "0x945ECF" << "" << QColor(0x00, 0xbf, 0x8f);
        QTest::newRow("letter case differs") << "0x33CCBF" << "" << QColor(0x00, 0xbf, 0x8f);
        QTest::newRow("none") << "" << "" << QColor(0x00, 0xbf, 0x8f);
    }

    void storedColours()
    {
        QFETCH(QString, stored);
        QFETCH(QString, marked);
        QFETCH(QColor, accent);
        const auto user = ApplicationSettings::Current().User();
        const QString kept = user->ProfileBackground();
        user->SetProfileBackground(stored);
        App::RootFrame()->Navigate(QString::fromLatin1(LegalPage::TypeName));
        OpenSettings();
        user->SetProfileBackground(kept);
        QCOMPARE(Page()->SecondaryBrush(), accent);
        QStringList shown;
        for (const QVariant &colour : Page()->Swatches()) {
            QQuickItem *swatch = Item(QStringLiteral("Swatch_") + colour.toString());
            QVERIFY(swatch);
            if (swatch->property("border").value<QObject *>()->property("width").toInt() > 0) shown << colour.toString();
        }
        QCOMPARE(shown, marked.isEmpty() ? QStringList() : QStringList{marked});
    }

    // A tap on an indicator opens the verification modal only for an address
    // or number that is there and not yet verified; closing it reads the
    // stored record again.
    void verificationTaps_data()
    {
        QTest::addColumn<QString>("indicator");
        QTest::addColumn<QString>("value");  // the record's address or number (empty: none)
        QTest::addColumn<bool>("verified");
        QTest::addColumn<QString>("modal");  // the popup's page type, or empty for none
        QTest::newRow("e-mail unverified") << "EmailVerify" << "ann@example.com" << false
                                           << "Zupo.Views.FullScreenVerifyEmailModal";
        QTest::newRow("e-mail verified") << "EmailVerify" << "ann@example.com" << true << "";
        QTest::newRow("phone unverified") << "PhoneVerify" << "+15550100000" << false
                                          << "Zupo.Views.FullScreenVerifyPhoneModal";
        QTest::newRow("phone empty") << "PhoneVerify" << "" << false << "";
    }

    void verificationTaps()
    {
        QFETCH(QString, indicator);
        QFETCH(QString, value);
        QFETCH(bool, verified);
        QFETCH(QString, modal);
        const auto user = ApplicationSettings::Current().User();
        const bool email = indicator.startsWith(QStringLiteral("Email"));
        const QString keptValue = email ? user->Email() : user->PhoneNumber();
        const bool keptVerified = email ? user->VerifiedEmail() : user->VerifiedPhoneNumber();
        auto set = [&](const QString &v, bool ok) {
            if (email) {
                user->SetEmail(v);
                user->SetVerifiedEmail(ok);
            } else {
                user->SetPhoneNumber(v);
                user->SetVerifiedPhoneNumber(ok);
            }
        };
        set(value, verified);
        PopupPageManager *popups = PopupPageManager::Current();
        QVERIFY(Item(indicator));
        QVERIFY(ClickAndSettle(indicator));
        QCOMPARE(popups->IsOpen(), !modal.isEmpty());
        if (!modal.isEmpty()) {
            QCOMPARE(popups->Frame()->CurrentEntry().SourcePageType, modal);
            // The modal stores the verified record; closing reads it back.
            auto verifiedCopy = std::shared_ptr<ZupoUserModel>(Serialization::DeepCopy(user.get()).release());
            if (email) verifiedCopy->SetVerifiedEmail(true);
            else verifiedCopy->SetVerifiedPhoneNumber(true);
            ApplicationSettings::Current().SetUser(verifiedCopy);
            popups->CloseAndForget(false);
            QTRY_VERIFY(!popups->IsOpen());
            QTRY_COMPARE(Page()->User(), ApplicationSettings::Current().User().get());
            QCOMPARE(email ? Page()->EmailVerifiedFill() : Page()->PhoneVerifiedFill(),
                     QString::fromLatin1(SettingsPage::GreenFill));
        }
        const auto now = ApplicationSettings::Current().User();
        if (email) {
            now->SetEmail(keptValue);
            now->SetVerifiedEmail(keptVerified);
        } else {
            now->SetPhoneNumber(keptValue);
            now->SetVerifiedPhoneNumber(keptVerified);
        }
    }

    void switches_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("answer");   // the dialog button (0: primary)
        QTest::addColumn<bool>("offline"); // every request dropped
        QTest::addColumn<QString>("sent"); // the request line's start and body, or empty for none
        QTest::newRow("e-mail discoverability") << "DiscoverableEmailCheckbox" << 0 << false
                                                << "PUT /users/%1/preferences hiddenEmail=1";
        QTest::newRow("phone discoverability, offline") << "DiscoverablePhoneCheckbox" << 0 << true << "";
        QTest::newRow("sensitive, confirmed") << "SensitivePostsCheckBox" << 0 << false << "POST /users/%1/explicit";
        QTest::newRow("sensitive, cancelled") << "SensitivePostsCheckBox" << 1 << false << "";
        QTest::newRow("unmark sensitive, confirmed") << "SensitivePostsCheckBox" << 0 << false
                                                     << "DELETE /users/%1/explicit";
        QTest::newRow("protect, offline") << "ProtectPostsCheckbox" << 0 << true << "";
        QTest::newRow("protect, confirmed") << "ProtectPostsCheckbox" << 0 << false << "PUT /users/%1 private=1";
    }

    void switches()
    {
        QFETCH(QString, box);
        QFETCH(int, answer);
        QFETCH(bool, offline);
        QFETCH(QString, sent);
        if (offline) QVERIFY(Control("POST", {{"path", "/users/*"}, {"drop", true}, {"count", -1}}));
        _dialogAnswer = answer;
        QQuickItem *check = Item(box);
        QVERIFY(check);
        const bool before = check->property("checked").toBool();
        const int from = int(Log().size());
        QVERIFY2(ClickAndSettle(box), qPrintable(_dialogs.join(',')));
        const QStringList puts = PutsSince(from);
        const bool changed = !sent.isEmpty();
        if (changed) {
            QCOMPARE(puts.size(), 1);
            QCOMPARE(puts.first(), sent.arg(_session.UserId));
        } else if (!offline) {
            QVERIFY2(puts.isEmpty(), qPrintable(puts.join('\n')));
        }
        // The box shows what is in force: changed only when the server took it.
        QTRY_COMPARE(check->property("checked").toBool(), changed ? !before : before);
        const bool privacy = box.startsWith(QStringLiteral("Discoverable"));
        const QString error = privacy ? Page()->PrivacyErrorMessage() : Page()->YourContentErrorMessage();
        QCOMPARE(error, offline ? ResourceHelper::GetString(QStringLiteral("error_auth_check_internet_connection")) : QString());
        if (!privacy) QCOMPARE(_dialogs.size(), 1);
    }

    // Cancelled, the connected account stays; confirmed, its credentials are
    // overwritten with the unlink value and the row says so.
    void disconnectKwazo()
    {
        QVERIFY(ApplicationSettings::Current().User()->KwazoConnected());
        const int from = int(Log().size());
        _dialogAnswer = 1;
        QVERIFY2(ClickAndSettle(QStringLiteral("ButtonKwazoLogin")), qPrintable(_dialogs.join(',')));
        QVERIFY(PutsSince(from).isEmpty());
        QVERIFY(ApplicationSettings::Current().User()->KwazoConnected());

        _dialogAnswer = 0;
        QVERIFY(ClickAndSettle(QStringLiteral("ButtonKwazoLogin")));
        const QStringList puts = PutsSince(from);
        QCOMPARE(puts.size(), 1);
        const QString body = QUrl::fromPercentEncoding(puts.first().section(QLatin1Char(' '), 2).toUtf8());
        QVERIFY2(body.contains(QStringLiteral("kwazoId=\\s")), qPrintable(body));
        QCOMPARE(Page()->KwazoLoginDisplay(), ResourceHelper::GetString(QStringLiteral("NotConnected")));
        QVERIFY(Page()->KwazoErrorMessage().isEmpty());
        QVERIFY(!ApplicationSettings::Current().User()->KwazoConnected());
        QCOMPARE(_dialogs.size(), 2);
    }

    // Linking Kwazo after the unlink above: a failed sign-in, a sign-in whose
    // profile read fails (the stored record stays, now connected), and one
    // that goes through (the server's record replaces it).
    void linkKwazo_data()
    {
        QTest::addColumn<bool>("signInFails");
        QTest::addColumn<bool>("readFails");
        QTest::newRow("sign-in fails") << true << false;
        QTest::newRow("profile read fails") << false << true;
        QTest::newRow("linked") << false << false;
    }

    void linkKwazo()
    {
        QFETCH(bool, signInFails);
        QFETCH(bool, readFails);
        const auto before = ApplicationSettings::Current().User();
        before->SetKwazoConnected(false);
        const QString display = Page()->KwazoLoginDisplay();
        g_authFails = signInFails;
        g_authRuns = 0;
        SettingsPage::SetKwazoAuthenticator(FakeKwazoSignIn);
        if (readFails)
            QVERIFY(Control("POST", {{"path", QStringLiteral("/users/profiles/") + _session.UserId}, {"method", "GET"},
                                     {"status", 500}, {"code", "500"}, {"count", 1}}));
        QVERIFY(ClickAndSettle(QStringLiteral("ButtonKwazoLogin")));
        SettingsPage::SetKwazoAuthenticator({});
        QCOMPARE(g_authRuns, 1);
        const auto now = ApplicationSettings::Current().User();
        QVERIFY(now);
        QCOMPARE(Page()->User(), now.get());
        if (signInFails) {
            QCOMPARE(Page()->KwazoErrorMessage(), ResourceHelper::GetString(QStringLiteral("error_xauth")));
            QCOMPARE(Page()->KwazoLoginDisplay(), display);
            QVERIFY(!now->KwazoConnected());
            return;
        }
        QVERIFY(Page()->KwazoErrorMessage().isEmpty());
        QVERIFY(now->KwazoConnected());
        // The read replaced the record unless it failed.
        QCOMPARE(now == before, readFails);
        if (!readFails) {
            QVERIFY(!now->KwazoScreenname().isEmpty());
            QCOMPARE(Page()->KwazoLoginDisplay(), QLatin1Char('@') + now->KwazoScreenname());
        }
    }

    // Linked through the sign-in, then unlinked: cancelled changes nothing; a
    // failed unlink keeps the session and the cookies; a confirmed one sends
    // the unlink values, drops "FbSession" and the Facebook cookies, and the
    // server's record says unlinked.
    void facebookConnection()
    {
        g_authFails = false;
        SettingsPage::SetFacebookAuthenticator(FakeFacebookSignIn);
        QVERIFY(ClickAndSettle(QStringLiteral("ButtonFacebookLogin")));
        SettingsPage::SetFacebookAuthenticator({});
        QCOMPARE(Page()->FacebookLoginDisplay(), ResourceHelper::GetString(QStringLiteral("Connected")));
        QVERIFY(ApplicationSettings::Current().User()->FacebookConnected());
        QVERIFY(ApplicationSettings::Current().FbSession());

        auto *nam = App::Api().findChild<QNetworkAccessManager *>();
        QVERIFY(nam && nam->cookieJar());
        const QUrl facebook(ApplicationSettings::Current().FacebookWebUrl() + QStringLiteral("/dialog/oauth"));
        QNetworkCookie cookie("c_user", "77");
        cookie.setDomain(facebook.host());
        cookie.setPath(QStringLiteral("/"));
        QVERIFY(nam->cookieJar()->insertCookie(cookie));

        _dialogAnswer = 1;
        QVERIFY(ClickAndSettle(QStringLiteral("ButtonFacebookLogin")));
        QVERIFY(ApplicationSettings::Current().FbSession());

        _dialogAnswer = 0;
        QVERIFY(Control("POST", {{"path", "/users/*"}, {"method", "PUT"}, {"status", 500}, {"code", "500"}, {"count", 1}}));
        QVERIFY(ClickAndSettle(QStringLiteral("ButtonFacebookLogin")));
        QCOMPARE(Page()->FacebookErrorMessage(), ResourceHelper::GetString(QStringLiteral("API_ERROR_UNKNOWN_ERROR")));
        QCOMPARE(Page()->FacebookLoginDisplay(), ResourceHelper::GetString(QStringLiteral("Connected")));
        QVERIFY(ApplicationSettings::Current().FbSession());
        QCOMPARE(nam->cookieJar()->cookiesForUrl(facebook).size(), 1);

        const int from = int(Log().size());
        QVERIFY(ClickAndSettle(QStringLiteral("ButtonFacebookLogin")));
        const QStringList puts = PutsSince(from);
        QCOMPARE(puts.size(), 1);
        QVERIFY2(puts.first().contains(QStringLiteral("facebookId=&")) || puts.first().endsWith(QStringLiteral("facebookId=")),
                 qPrintable(puts.first()));
        QVERIFY(Page()->FacebookErrorMessage().isEmpty());
        QCOMPARE(Page()->FacebookLoginDisplay(), ResourceHelper::GetString(QStringLiteral("NotConnected")));
        QVERIFY(!ApplicationSettings::Current().FbSession());
        QVERIFY(!ApplicationSettings::Current().IsFacebookEnabled());
        QVERIFY(nam->cookieJar()->cookiesForUrl(facebook).isEmpty());
        // The server took the unlink values as unlinking.
        QVERIFY(!test::FetchMe(_server->BaseUrl(), _session).value(QStringLiteral("facebookConnected")).toVariant().toBool());
        QCOMPARE(_dialogs.size(), 3); // the three disconnect dialogs; the sign-in shows none
    }

    // No address: the missing-address dialog and no request; with one: the
    // prompt, then the reset request, and the failure dialog when it fails.
    void passwordReset_data()
    {
        QTest::addColumn<bool>("hasEmail");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QStringList>("dialogs"); // the dialogs' title keys in order
        QTest::addColumn<bool>("sent");
        QTest::newRow("no e-mail") << false << 0 << false << QStringList{"SettingsResetPasswordNoEmailErrorTitle"} << false;
        QTest::newRow("cancelled") << true << 1 << false << QStringList{"ResetPassword"} << false;
        QTest::newRow("sent") << true << 0 << false << QStringList{"ResetPassword"} << true;
        QTest::newRow("failed") << true << 0 << true << QStringList{"ResetPassword", ""} << true;
    }

    void passwordReset()
    {
        QFETCH(bool, hasEmail);
        QFETCH(int, answer);
        QFETCH(bool, fails);
        QFETCH(QStringList, dialogs);
        QFETCH(bool, sent);
        const auto user = ApplicationSettings::Current().User();
        const QString email = user->Email();
        if (!hasEmail) user->SetEmail(QString());
        if (fails)
            QVERIFY(Control("POST", {{"path", "/users/forgotPassword"}, {"status", 500}, {"code", "500"}, {"count", 1}}));
        _dialogAnswer = answer;
        const int from = int(Log().size());
        QVERIFY(ClickAndSettle(QStringLiteral("ButtonResetPassword")));
        user->SetEmail(email);
        QStringList expected;
        for (const QString &key : dialogs)
            expected << (key.isEmpty() ? QStringLiteral("zupo") : ResourceHelper::GetString(key));
        QCOMPARE(_dialogs, expected);
        QStringList resets;
        const QStringList lines = Log();
        for (int i = from; i < lines.size(); ++i)
            if (lines[i].startsWith(QStringLiteral("GET /users/forgotPassword"))) resets << lines[i];
        QCOMPARE(resets.size(), sent ? 1 : 0);
        if (sent) QVERIFY2(resets.first().contains(QStringLiteral("email=") + QString::fromLatin1(QUrl::toPercentEncoding(email))),
                           qPrintable(resets.first()));
    }

    void inviteAndLegal()
    {
        RecordingShare sheet;
        platform::system::SetShare(&sheet);
        Click(_window, Item(QStringLiteral("ButtonInviteFriends")));
        QTRY_COMPARE(sheet.Shared.size(), 2);
        platform::system::SetShare(nullptr);
        QCOMPARE(sheet.Shared.size(), 2);
        QVERIFY2(sheet.Shared[1].contains(_session.UserId), qPrintable(sheet.Shared[1]));
        QVERIFY(!sheet.Shared[1].contains(QStringLiteral("{0}")));

        // The legal page, and back to the place the page was scrolled to.
        QQuickItem *legal = Item(QStringLiteral("ButtonLegal"));
        const double offset = Item(QStringLiteral("ScrollViewer"))->property("contentY").toDouble();
        QVERIFY(offset > 0);
        Click(_window, legal);
        QTRY_VERIFY_WITH_TIMEOUT(Item(QStringLiteral("MyWebView")) != nullptr, 10000);
        QVERIFY(App::RootFrame()->Content()->property("Attributions").toString().contains(QStringLiteral("FFmpeg")));
        QTest::keyClick(_window, Qt::Key_Left, Qt::AltModifier);
        QTRY_VERIFY_WITH_TIMEOUT(Page() != nullptr, 10000);
        // As far as the page reaches now (a cached page may show error lines the new one has not).
        QQuickItem *back = test::FindShown(QStringLiteral("ScrollViewer"), &_window, true);
        auto expected = [back, offset] {
            return std::min(offset, back->property("contentHeight").toDouble() - back->height());
        };
        QTRY_VERIFY(expected() > 0);
        QTRY_COMPARE(back->property("contentY").toDouble(), expected());
    }

    // Last: the session leaves the vault and the home timeline is the region's.
    void signOut()
    {
        Click(_window, Item(QStringLiteral("ButtonLogout")));
        QTRY_VERIFY_WITH_TIMEOUT(ApplicationSettings::Current().ZupoSession() == nullptr, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(Item(QStringLiteral("ZupoMainList")) != nullptr, 10000);
        // The home page is the signed-out one again.
        QTRY_VERIFY_WITH_TIMEOUT(Item(QStringLiteral("LoggedOutHeader")) != nullptr, 10000);
        // The sign-out runs to its end and the region's timeline arrives: the
        // app is torn down with nothing of either still waiting.
        QTRY_VERIFY_WITH_TIMEOUT(!App::IsSigningOut(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(Item(QStringLiteral("ZupoMainList"))->property("count").toInt() > 0, 10000);
    }
};

ZUPO_TEST_MAIN(TestSettingsPage)
#include "test_settings_page.moc"
