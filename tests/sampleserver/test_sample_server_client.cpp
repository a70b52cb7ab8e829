// The app's own web client against the sample server: the two were written
// apart from the same formats, so a reply one of them misreads fails here.

#include <QtTest>

#include <qcoro/qcorotask.h>

#include "models/BaseZupoResponseModel.h"
#include "models/ZupoAuthToken.h"
#include "models/ZupoUserModel.h"
#include "support/FakeWebSettings.h"
#include "support/SampleServerProcess.h"
#include "support/TempAppData.h"
#include "web/WebDataProvider.h"

using namespace zupo;
using namespace zupo::test;

class TestSampleServerClient : public QObject
{
    Q_OBJECT

    SampleServerProcess _server;

private slots:
    void initTestCase() { QVERIFY2(_server.Start(), qPrintable(_server.ErrorString())); }

    void signInReadMeAndAStaleSession()
    {
        auto settings = FakeWebSettings::Install({QUrl(_server.BaseUrl())});
        WebDataProvider api;
        int signOuts = 0;
        api.SetSignOutHandler([&signOuts]() -> QCoro::Task<void> {
            ++signOuts;
            co_return;
        });

        ParameterCollection wrong;
        wrong.Add(QStringLiteral("username"), QStringLiteral("ann@example.com"));
        wrong.Add(QStringLiteral("password"), QStringLiteral("not it"));
        const auto refused = QCoro::waitFor(api.Post<BaseZupoResponseModel<ZupoAuthToken>>(
            _server.BaseUrl() + QStringLiteral("/users/authenticate"), wrong, WebPlatform::Zupo));
        QVERIFY(refused.HasError());
        QCOMPARE(refused.Model->Code(), QStringLiteral("101"));
        QVERIFY(!refused.GetErrorMessage(QStringLiteral("default")).isEmpty());

        ParameterCollection p;
        p.Add(QStringLiteral("username"), QStringLiteral("ann@example.com"));
        p.Add(QStringLiteral("password"), QStringLiteral("sample-pass"));
        const auto login = QCoro::waitFor(api.Post<BaseZupoResponseModel<ZupoAuthToken>>(
            _server.BaseUrl() + QStringLiteral("/users/authenticate"), p, WebPlatform::Zupo));
        QVERIFY(!login.HasError());
        const QString userId = login.Model->Data->UserId();
        QCOMPARE(userId.size(), 19); // the 19-digit number kept exact as text
        QVERIFY(!login.Model->Data->Key().isEmpty());

        settings->SignIn(userId, login.Model->Data->Key());
        const auto me = QCoro::waitFor(api.Get<BaseZupoResponseModel<ZupoUserModel>>(
            _server.BaseUrl() + QStringLiteral("/users/me"), std::nullopt, WebPlatform::Zupo));
        QVERIFY(!me.HasError());
        QVERIFY(me.Model->Success());
        QCOMPARE(me.Model->Data->KwazoConnected(), true);   // sent as 1
        QCOMPARE(me.Model->Data->FacebookConnected(), false); // sent as 0

        // a large reply comes gzipped; the client expands it itself
        const auto popular = QCoro::waitFor(api.Get<BaseZupoResponseModel<>>(
            _server.BaseUrl() + QStringLiteral("/timelines/popular?page=1&size=40"), std::nullopt, WebPlatform::Zupo));
        QVERIFY(!popular.HasError());

        settings->SignIn(userId, QStringLiteral("stale-key"));
        const auto stale = QCoro::waitFor(api.Get<BaseZupoResponseModel<ZupoUserModel>>(
            _server.BaseUrl() + QStringLiteral("/users/me"), std::nullopt, WebPlatform::Zupo));
        QVERIFY(stale.HasError());
        QCOMPARE(stale.Model->Code(), QStringLiteral("103"));
        QTRY_COMPARE(signOuts, 1);
    }
};

ZUPO_TEST_MAIN(TestSampleServerClient)
#include "test_sample_server_client.moc"
