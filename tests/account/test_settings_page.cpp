// The settings page inside the whole app (this process, an offscreen window)
// against the sample server, signed in as a sample user: fields saved when
// their box is left, the colour swatches, the switches with their
// confirmations, the invitation, the legal page and sign-out, each read back
// from the server's request log and the settings store.
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

#include "account/SettingsPage.h"
#include "app/application/App.h"
#include "app/application/AppHost.h"
#include "core/ResourceHelper.h"
#include "models/ZupoAuthToken.h"
#include "models/ZupoUserModel.h"
#include "platform/security/CredentialVault.h"
#include "platform/system/ShareSheet.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Frame.h"
#include "settings/ApplicationSettings.h"
#include "support/EndToEnd.h"
#include "support/SampleServerProcess.h"
#include "support/TempAppData.h"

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

void Click(QQuickWindow *window, QQuickItem *item)
{
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

} // namespace

class TestSettingsPage : public QObject
{
    Q_OBJECT
    QTemporaryDir _dir;
    QString _log;
    std::unique_ptr<test::SampleServerProcess> _server;
    platform::security::MemoryVault _vault;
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
                scroller->setProperty("contentY", std::max(0.0, y));
            }
        }
        return item;
    }
    SettingsPage *Page() const { return qobject_cast<SettingsPage *>(App::RootFrame()->Content()); }

    bool Control(const QByteArray &method, const QJsonObject &fault = {})
    {
        QNetworkAccessManager net;
        QNetworkRequest request(QUrl(_server->BaseUrl() + QStringLiteral("/_control/faults")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        QNetworkReply *reply = method == "DELETE" ? net.deleteResource(request)
                                                  : net.post(request, QJsonDocument(fault).toJson());
        QSignalSpy done(reply, &QNetworkReply::finished);
        const bool ok = done.wait(5000) && reply->error() == QNetworkReply::NoError;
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
        QVERIFY(_dir.isValid());
        _log = _dir.filePath(QStringLiteral("requests.log"));
        _server = std::make_unique<test::SampleServerProcess>(QStringList{QStringLiteral("--request-log"), _log});
        QVERIFY2(_server->Start(), qPrintable(_server->ErrorString()));
        qputenv("ZUPO_API_URL", _server->BaseUrl().toUtf8());
        qputenv("ZUPO_MEDIA_URL", _server->BaseUrl().toUtf8());
        const auto session = test::SignInAtServer(_server->BaseUrl(), QStringLiteral("dev@example.com"));
        QVERIFY(session);
        _session = *session;
        platform::security::SetVault(&_vault);
        auto token = std::make_shared<ZupoAuthToken>();
        token->SetUserId(_session.UserId);
        token->SetKey(_session.Key);
        ApplicationSettings::Current().SetZupoSession(token);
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
        _window->requestActivate();
    }

    void cleanupTestCase()
    {
        _host.reset();
        platform::security::SetVault(nullptr);
    }

    void init()
    {
        QVERIFY(Control("DELETE"));
        _dialogAnswer = 0;
        _dialogs.clear();
        OpenSettings();
    }

    void fieldSaves_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QString>("sent");   // the body of the one PUT, or empty for none
        QTest::addColumn<QString>("error");  // the error line's text key, or empty
        QTest::addColumn<bool>("stored");    // the record holds the new text afterwards
        const QJsonObject none;
        // Every try dropped (the network stack tries a dropped PUT again once).
        const QJsonObject offline{{"path", "/users/*"}, {"method", "PUT"}, {"drop", true}, {"count", -1}};
        const QJsonObject refused{{"path", "/users/*"}, {"method", "PUT"}, {"status", 500}, {"code", "500"}, {"count", 1}};
        QTest::newRow("bio saved") << "BioRichEditBox" << "Loops all day" << none << "description=Loops all day" << "" << true;
        QTest::newRow("location saved") << "LocationRichEditBox" << "Lisbon" << none << "location=Lisbon" << "" << true;
        QTest::newRow("bio offline") << "BioRichEditBox" << "Never sent" << offline << "description=Never sent"
                                     << "error_auth_check_internet_connection" << false;
        QTest::newRow("name refused") << "UsernameRichEditBox" << "dev2" << refused << "username=dev2"
                                      << "API_ERROR_UNKNOWN_ERROR" << false;
    }

    void fieldSaves()
    {
        QFETCH(QString, box);
        QFETCH(QString, text);
        QFETCH(QJsonObject, fault);
        QFETCH(QString, sent);
        QFETCH(QString, error);
        QFETCH(bool, stored);
        if (!fault.isEmpty()) QVERIFY(Control("POST", fault));
        const auto user = ApplicationSettings::Current().User();
        const QString before = box.startsWith(QStringLiteral("Bio")) ? user->Description()
                             : box.startsWith(QStringLiteral("Location")) ? user->Location() : user->Username();
        const int from = int(Log().size());
        QSignalSpy settled(Page(), &SettingsPage::Settled);
        Edit(box, text);
        QVERIFY(settled.wait(10000));
        // One save (a dropped one may go out twice, the same each time).
        const QStringList puts = PutsSince(from);
        QVERIFY2(!puts.isEmpty() && puts.size() <= 2, qPrintable(puts.join('\n')));
        for (const QString &put : puts)
            QCOMPARE(QUrl::fromPercentEncoding(put.section(QLatin1Char(' '), 2).toUtf8()).replace('+', ' '), sent);
        const QString errorProperty = box.left(box.indexOf(QStringLiteral("RichEditBox"))) + QStringLiteral("ErrorMessage");
        const QString shownError = Page()->property(qPrintable(errorProperty)).toString();
        QCOMPARE(shownError, error.isEmpty() ? QString() : ResourceHelper::GetString(error));
        const auto now = ApplicationSettings::Current().User();
        const QString value = box.startsWith(QStringLiteral("Bio")) ? now->Description()
                            : box.startsWith(QStringLiteral("Location")) ? now->Location() : now->Username();
        QCOMPARE(value, stored ? text : before);
        // The box shows what is in force.
        QTRY_COMPARE(Item(box)->property("text").toString(), stored ? text : before);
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
        QSignalSpy settled(Page(), &SettingsPage::Settled);
        Click(_window, Item(QStringLiteral("Swatch_0x33ccbf")));
        QVERIFY(settled.wait(10000));
        QVERIFY(Page()->IsTealOn());
        QCOMPARE(ApplicationSettings::Current().User()->ProfileBackground(), QStringLiteral("0x33ccbf"));
        QCOMPARE(Page()->SecondaryBrush(), QColor(0x33, 0xcc, 0xbf));

        Click(_window, Item(QStringLiteral("Swatch_0x33ccbf")));
        QVERIFY(settled.wait(10000));
        QVERIFY(!Page()->IsTealOn());
        QCOMPARE(Page()->SecondaryBrush(), QColor(0x00, 0xbf, 0x8f));
        QStringList puts = PutsSince(from);
        QCOMPARE(puts.size(), 2);
        QVERIFY2(puts[0].endsWith(QStringLiteral(" profileBackground=0x33ccbf")), qPrintable(puts[0]));
        QVERIFY2(puts[1].endsWith(QStringLiteral(" profileBackground=")), qPrintable(puts[1]));

        QVERIFY(Control("POST", {{"path", "/users/*"}, {"method", "PUT"}, {"status", 500}, {"code", "500"}, {"count", 1}}));
        Click(_window, Item(QStringLiteral("Swatch_0xf279ac")));
        QVERIFY(settled.wait(10000));
        QVERIFY(!Page()->IsPinkOn());
        QCOMPARE(Page()->ProfileColorErrorMessage(), ResourceHelper::GetString(QStringLiteral("API_ERROR_UNKNOWN_ERROR")));
        QVERIFY(ApplicationSettings::Current().User()->ProfileBackground().isEmpty());
    }

    void switches_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("sent"); // the request line's start and body, or empty for none
        QTest::newRow("e-mail discoverability") << "DiscoverableEmailCheckbox" << 0 << "PUT /users/%1/preferences hiddenEmail=1";
        QTest::newRow("sensitive, confirmed") << "SensitivePostsCheckBox" << 0 << "POST /users/%1/explicit";
        QTest::newRow("sensitive, cancelled") << "SensitivePostsCheckBox" << 1 << "";
        QTest::newRow("protect, confirmed") << "ProtectPostsCheckbox" << 0 << "PUT /users/%1 private=1";
    }

    void switches()
    {
        QFETCH(QString, box);
        QFETCH(int, answer);
        QFETCH(QString, sent);
        _dialogAnswer = answer;
        QQuickItem *check = Item(box);
        QVERIFY(check);
        const bool before = check->property("checked").toBool();
        const int from = int(Log().size());
        QSignalSpy settled(Page(), &SettingsPage::Settled);
        Click(_window, check);
        QVERIFY2(settled.wait(10000), qPrintable(_dialogs.join(',')));
        const QStringList puts = PutsSince(from);
        if (sent.isEmpty()) {
            QVERIFY2(puts.isEmpty(), qPrintable(puts.join('\n')));
            QCOMPARE(check->property("checked").toBool(), before);
        } else {
            QCOMPARE(puts.size(), 1);
            QCOMPARE(puts.first(), sent.arg(_session.UserId));
            QCOMPARE(check->property("checked").toBool(), !before);
        }
        if (!box.startsWith(QStringLiteral("Discoverable"))) QCOMPARE(_dialogs.size(), 1);
    }

    // Cancelled, the connected account stays; confirmed, its credentials are
    // overwritten with the unlink value and the row says so.
    void disconnectKwazo()
    {
        QVERIFY(ApplicationSettings::Current().User()->KwazoConnected());
        const int from = int(Log().size());
        QSignalSpy settled(Page(), &SettingsPage::Settled);
        _dialogAnswer = 1;
        Click(_window, Item(QStringLiteral("ButtonKwazoLogin")));
        QVERIFY2(settled.wait(10000), qPrintable(_dialogs.join(',')));
        QVERIFY(PutsSince(from).isEmpty());
        QVERIFY(ApplicationSettings::Current().User()->KwazoConnected());

        _dialogAnswer = 0;
        Click(_window, Item(QStringLiteral("ButtonKwazoLogin")));
        QVERIFY(settled.wait(10000));
        const QStringList puts = PutsSince(from);
        QCOMPARE(puts.size(), 1);
        const QString body = QUrl::fromPercentEncoding(puts.first().section(QLatin1Char(' '), 2).toUtf8());
        QVERIFY2(body.contains(QStringLiteral("kwazoId=\\s")), qPrintable(body));
        QCOMPARE(Page()->KwazoLoginDisplay(), ResourceHelper::GetString(QStringLiteral("NotConnected")));
        QVERIFY(Page()->KwazoErrorMessage().isEmpty());
        QVERIFY(!ApplicationSettings::Current().User()->KwazoConnected());
        QCOMPARE(_dialogs.size(), 2);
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

        Click(_window, Item(QStringLiteral("ButtonLegal")));
        QTRY_VERIFY_WITH_TIMEOUT(Item(QStringLiteral("MyWebView")) != nullptr, 10000);
        QVERIFY(App::RootFrame()->Content()->property("Attributions").toString().contains(QStringLiteral("FFmpeg")));
        QTest::keyClick(_window, Qt::Key_Left, Qt::AltModifier);
        QTRY_VERIFY_WITH_TIMEOUT(Item(QStringLiteral("ScrollViewer")) != nullptr, 10000);
    }

    // Last: the session leaves the vault and the home timeline is the region's.
    void signOut()
    {
        Click(_window, Item(QStringLiteral("ButtonLogout")));
        QTRY_VERIFY_WITH_TIMEOUT(ApplicationSettings::Current().ZupoSession() == nullptr, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(Item(QStringLiteral("ZupoMainList")) != nullptr, 10000);
        // The home page is the signed-out one again.
        QTRY_VERIFY_WITH_TIMEOUT(Item(QStringLiteral("LoggedOutHeader")) != nullptr, 10000);
    }
};

ZUPO_TEST_MAIN(TestSettingsPage)
#include "test_settings_page.moc"
