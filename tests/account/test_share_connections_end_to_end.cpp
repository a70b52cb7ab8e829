// The share window of the whole app (this process, offscreen) against the
// sample server and its stand-ins, signed in as ann (Kwazo linked, Facebook
// not), a scripted browser as the system's: the page's share ticks. Facebook
// refused in the browser leaves its tick off; allowed, the account is
// connected and the tick stays; Kwazo, already linked, ticks without a
// browser. Each step is read from the server's request log.
#include <QFile>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtTest>

#include "app/application/App.h"
#include "app/application/AppHost.h"
#include "models/ZupoUserModel.h"
#include "platform/ui/Dialogs.h"
#include "settings/ApplicationSettings.h"
#include "support/EndToEnd.h"
#include "support/ScriptedBrowser.h"
#include "support/TempAppData.h"
#include "support/upload/UploadFixture.h"

using namespace zupo;

namespace {
QQuickItem *FindShown(const QString &name, QQuickWindow **window) { return test::FindShown(name, window, true); }
bool Ticked(QQuickItem *box) { return box->property("checked").toBool(); }
} // namespace

class TestShareConnectionsEndToEnd : public QObject
{
    Q_OBJECT
    test::UploadFixture _world;
    test::ScriptedBrowser _browser;

    QStringList PutsSince(int from) const
    {
        return test::LinesFrom(_world.RequestLog, from, QStringLiteral("PUT /users/") + _world.UserId);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(_world.Start(), _world.Server ? qPrintable(_world.Server->ErrorString()) : "no server");
        _world.Server->ExportEnvironment();
        UploadJob::Api() = nullptr; // the app's own web client
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        platform::ui::DialogHost::SetTestResponder([](const platform::ui::DialogRequest &) { return 0; });
        // The stored record as the server has it: Kwazo linked, Facebook not.
        const QJsonObject me = test::FetchMe(_world.Server->BaseUrl(), {_world.UserId, _world.Key});
        QVERIFY(me.value(QStringLiteral("kwazoConnected")).toVariant().toBool());
        QVERIFY(!me.value(QStringLiteral("facebookConnected")).toVariant().toBool());
        auto user = std::make_shared<ZupoUserModel>();
        user->SetUserId(_world.UserId);
        user->SetUsername(me.value(QStringLiteral("username")).toString());
        user->SetKwazoConnected(true);
        ApplicationSettings::Current().SetUser(user);
    }
    void cleanupTestCase()
    {
        App::SetLauncher({});
        platform::ui::DialogHost::SetTestResponder(nullptr);
    }

    void shareTicksConnectTheAccounts()
    {
        const QString clip = _world.Dir.filePath(QStringLiteral("to share.mp4"));
        QVERIFY(QFile::copy(_world.Clip, clip));
        AppHost host({QStringLiteral("--share"), clip});
        QVERIFY(!host.Forwarded());
        App::SetLauncher(_browser.Launcher());
        QQuickWindow *window = nullptr;
        QQuickItem *facebook = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((facebook = FindShown(QStringLiteral("ShareToFacebook"), &window)) != nullptr, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(facebook->isEnabled(), 20000);
        QQuickItem *kwazo = FindShown(QStringLiteral("ShareToKwazo"), &window);
        QVERIFY(kwazo);
        QVERIFY(!Ticked(facebook) && !Ticked(kwazo));

        // Refused in Facebook's dialog: nothing connected, the tick goes off again.
        _browser.Choice = QStringLiteral("deny");
        int from = int(test::LogLines(_world.RequestLog).size());
        QTRY_VERIFY(test::ScrollIntoView(facebook));
        test::Click(window, facebook);
        QTRY_VERIFY_WITH_TIMEOUT(_browser.Finished, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!Ticked(facebook), 20000);
        QTRY_VERIFY(!FindShown(QStringLiteral("BrowserSignInOverlay"), &window));
        QVERIFY(PutsSince(from).isEmpty());
        QVERIFY(!ApplicationSettings::Current().IsFacebookEnabled());

        // Allowed: the credentials go to the server and the tick stays.
        _browser.Reset();
        _browser.Choice = QStringLiteral("allow");
        from = int(test::LogLines(_world.RequestLog).size());
        QTRY_VERIFY(test::ScrollIntoView(facebook));
        test::Click(window, facebook);
        QVERIFY2(test::WaitForLine(_world.RequestLog, QStringLiteral("PUT /users/") + _world.UserId, from) >= 0,
                 qPrintable(_world.LogText()));
        QTRY_VERIFY_WITH_TIMEOUT(ApplicationSettings::Current().IsFacebookEnabled(), 20000);
        QTRY_VERIFY(!FindShown(QStringLiteral("BrowserSignInOverlay"), &window));
        QVERIFY(Ticked(facebook));
        QVERIFY(test::FetchMe(_world.Server->BaseUrl(), {_world.UserId, _world.Key})
                    .value(QStringLiteral("facebookConnected")).toVariant().toBool());

        // Kwazo is linked already: ticked at once, no browser, no request.
        const int opened = _browser.Opened;
        from = int(test::LogLines(_world.RequestLog).size());
        QTRY_VERIFY(test::ScrollIntoView(kwazo));
        test::Click(window, kwazo);
        QTRY_VERIFY(Ticked(kwazo));
        QTest::qWait(200);
        QVERIFY(Ticked(kwazo));
        QCOMPARE(_browser.Opened, opened);
        QVERIFY(test::LinesFrom(_world.RequestLog, from, QStringLiteral("POST /oauth/")).isEmpty());
    }
};

ZUPO_TEST_MAIN(TestShareConnectionsEndToEnd)
#include "test_share_connections_end_to_end.moc"
