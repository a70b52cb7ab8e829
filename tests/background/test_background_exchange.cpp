// What the background host writes and the app reads, and the other way
// round: page parameters with type names, launch targets, entity bodies,
// deep links, count texts and the client's requests.

#include "background/tasks/BackgroundRecords.h"
#include "background/tasks/BackgroundSettings.h"
#include "background/tasks/BackgroundWeb.h"
#include "background/tasks/NotificationTask.h"
#include "background/tasks/TileTemplates.h"
#include "app/application/LaunchParameters.h"
#include "core/EntityText.h"
#include "core/Extensions.h"
#include "models/ZupoTimelinePageParams.h"
#include "models/InteractionModel.h"
#include "models/ProfileNavigationViewModel.h"
#include "platform/security/CredentialVault.h"
#include "support/Await.h"
#include "support/StubServer.h"
#include "support/TempAppData.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <memory>
#include <optional>

using namespace zupo;
using zupo::test::StubReply;

// The same class names occur twice here: those under background:: belong to the background host,
// the unqualified ones to the app. The tests write with one side and read with the other, so a
// change to a record on one side alone shows up as a failure.
class TestBackgroundExchange : public QObject
{
    Q_OBJECT
    platform::security::MemoryVault _vault;

private slots:
    // The vault in memory replaces the real one for both sides. It is a member of this object, so
    // cleanupTestCase() takes the pointer back before the object goes.
    void initTestCase() { platform::security::SetVault(&_vault); }
    void cleanupTestCase() { platform::security::SetVault(nullptr); }
    void init()
    {
        _vault.Remove(QStringLiteral("Zupo"), QStringLiteral("ZupoSession"));
        background::ApplicationSettings::ResetCurrent();
    }

    void timelineParametersReachTheAppsPage()
    {
        const auto target = background::LaunchParametersHelper::SetupDeepLink(QStringLiteral("zupo://posts/123/comments"));
        QCOMPARE(target->Type(), QStringLiteral("Zupo.Views.ZupoTimelinePage"));
        // The type name has to stand first in the text, which is why the raw string is compared
        // and not the parsed object.
        QVERIFY(target->Data().startsWith(
            QStringLiteral("{\"$type\":\"Zupo.Models.ZupoTimelinePageParams, Zupo.Windows\"")));
        // the app's own reader builds its own record from it
        const auto params = Serialization::DeserializeType<ZupoTimelinePageParams>(target->Data());
        QVERIFY(params);
        QCOMPARE(params->Type(), ZupoListTypes::SingleZupo);
        QCOMPARE(params->PostId(), QStringLiteral("123"));
        QVERIFY(params->ShowComments());
        // The value is optional, and the link sets it to false explicitly. That is different from
        // leaving it out, which would read as no value.
        QCOMPARE(params->IsGridMode(), std::optional<bool>(false));
    }

    void profileParametersBothWays()
    {
        // the app's tile parameter read by the host
        ProfileNavigationViewModel app;
        app.SetUserId(QStringLiteral("77"));
        const QString written = Serialization::SerializeType(&app);
        // The app wrote this text under its own record's type name, and the host's reader has to
        // map that name to its own class of the same kind.
        const auto read = background::Serialization::DeserializeType<background::ProfileNavigationViewModel>(written);
        QVERIFY(read);
        QCOMPARE(read->UserId(), QStringLiteral("77"));
        // the host's link parameter, under its newer name, read by the app
        const auto target = background::LaunchParametersHelper::SetupDeepLink(QStringLiteral("zupo://user-id/77"));
        QCOMPARE(target->Type(), QStringLiteral("Zupo.Views.ProfilePage"));
        // The host writes a name under Zupo.ViewModels here, and the app's reader two lines below
        // must accept it for its own record.
        QVERIFY(target->Data().startsWith(
            QStringLiteral("{\"$type\":\"Zupo.ViewModels.ProfileNavigationViewModel, Zupo.Windows\"")));
        const auto profile = Serialization::DeserializeType<ProfileNavigationViewModel>(target->Data());
        QVERIFY(profile);
        QCOMPARE(profile->UserId(), QStringLiteral("77"));
        QCOMPARE(profile->NavigationState(), 0); // "Posts", the first tab
        // a name outside the host's own records is refused
        QVERIFY_THROWS_EXCEPTION(JsonError, background::Serialization::DeserializeType<background::ProfileNavigationViewModel>(
                                                QStringLiteral("{\"$type\":\"Zupo.Views.Evil, Zupo.Windows\"}")));
    }

    void signedInUserLinkOpensTheirOwnPage()
    {
        // The same link gave the ProfilePage in the test before. The only difference is the
        // session, whose UserId 77 equals the id in the link.
        _vault.Add(QStringLiteral("Zupo"), QStringLiteral("ZupoSession"), QStringLiteral("{\"UserId\":\"77\",\"Key\":\"k\"}"));
        QCOMPARE(background::LaunchParametersHelper::SetupDeepLink(QStringLiteral("zupo://user-id/77"))->Type(),
                 QStringLiteral("Zupo.Views.MePage"));
        QCOMPARE(background::ApplicationSettings::Current().ZupoSession()->UserName(), QString());
        // read once, kept while the process lives
        _vault.Remove(QStringLiteral("Zupo"), QStringLiteral("ZupoSession"));
        // The vault entry is gone by now, so the id can only come from what the settings kept
        // after the first read.
        QCOMPARE(background::ApplicationSettings::Current().UserId(), QStringLiteral("77"));
    }

    void deepLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("value");
        const QString timeline = QStringLiteral("Zupo.Views.ZupoTimelinePage");
        QTest::newRow("post") << "zupo://post/55" << timeline << "PostId" << "55";
        // Decoded, the name is "Comedy Gold" with its quotation marks. The quotes belong to the
        // link's form and must not end up in the title.
        QTest::newRow("channel with quoted name")
            << "zupo://channels/55?name=%22Comedy%20Gold%22" << timeline << "Title" << "Comedy Gold";
        // The query with the name is cut off before the id is taken, so 55?name=... gives the id
        // 55.
        QTest::newRow("channel id without the name") << "zupo://channels/55?name=%22x%22" << timeline << "ChannelId"
                                                     << "55";
        // Only the known query is cut off. Any other remains part of the id, which here is the
        // whole of 55?sort=top.
        QTest::newRow("channel with another query keeps it") << "zupo://channels/55?sort=top" << timeline << "ChannelId"
                                                             << "55?sort=top";
        QTest::newRow("timeline path") << "zupo://timelines/popular?title=Hot" << timeline << "TimelinePath" << "popular";
        // The rows without a type are links that lead nowhere: the target still exists, but its
        // type and data are empty. Likes of a post are among them, though comments of a post are
        // not.
        QTest::newRow("likes of a post") << "zupo://posts/123/likes" << "" << "" << "";
        QTest::newRow("other scheme") << "https://zupo.example/post/1" << "" << "" << "";
        QTest::newRow("unknown link") << "zupo://explore" << "" << "" << "";
    }
    void deepLinks()
    {
        QFETCH(QString, link);
        QFETCH(QString, type);
        QFETCH(QString, member);
        QFETCH(QString, value);
        const auto target = background::LaunchParametersHelper::SetupDeepLink(link);
        QCOMPARE(target->Type(), type);
        // A row without a member name expects an empty target, and there is no JSON to look into.
        if (member.isEmpty()) {
            QCOMPARE(target->Data(), QString(""));
            return;
        }
        // Parsed as plain JSON, without either side's reader, so the member names themselves are
        // checked as they are written.
        const QJsonObject data = QJsonDocument::fromJson(target->Data().toUtf8()).object();
        QCOMPARE(data.value(member).toString(), value);
        // A title given in the link has to be marked as such, or the page could not tell it from a
        // default one.
        if (link.contains(QLatin1String("name=")) || link.contains(QLatin1String("title=")))
            QVERIFY(data.value(QStringLiteral("HasCustomTitle")).toBool());
    }

    // The toast's launch text reaches the app's launch parsing.
    void toastTargetOpensInTheApp()
    {
        const auto target = background::LaunchParametersHelper::SetupDeepLink(QStringLiteral("zupo://post/9"));
        target->SetTitle(QStringLiteral("Zupo"));
        // These characters have a meaning in XML or JSON. The message passes through both, as a
        // text of the toast and as part of the serialized target, and has to come out unchanged.
        target->SetMsg(QStringLiteral("a < b & \"c\""));
        const QString json = background::Serialization::Serialize(target.get());
        QDomDocument toast = background::TileTemplates::CreateToast(target->Title(), target->Msg(), json);
        const QString launch = toast.documentElement().attribute(QStringLiteral("launch"));
        QCOMPARE(launch, json);
        // Two layers are unpacked: the launch text gives the page type and a Data string, and that
        // string is itself JSON for the page's parameters.
        const auto app = LaunchParameters::FromJson(launch);
        QCOMPARE(app->Type(), QStringLiteral("Zupo.Views.ZupoTimelinePage"));
        QVERIFY(Serialization::DeserializeType<ZupoTimelinePageParams>(app->Data()));
    }

    void formattedBodyIsOneAlgorithm_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("entities");
        QTest::addColumn<QString>("expected");
        // Ranges count whole characters and leave out their end. The emoji is 0, the blank 1 and x
        // 2, so [2,3] covers just the x. The emoji takes two units in a QString, where index 2
        // would be the blank, so using the range unconverted would replace the wrong one.
        QTest::newRow("emoji before a mention")
            << QStringLiteral("\U0001F600 x liked") << "[{\"type\":\"mention\",\"range\":[2,3],\"title\":\"ann\"}]"
            << QStringLiteral("\U0001F600 ann liked");
        // The type is written with a capital here and must still be recognised, and a tag gets a #
        // before its title: position 4, the t, becomes #fun.
        QTest::newRow("tag") << "see t" << "[{\"type\":\"Tag\",\"range\":[4,5],\"title\":\"fun\"}]" << "see #fun";
        QTest::newRow("empty title uses text") << "hi u" << "[{\"type\":\"user\",\"range\":[3,4],\"text\":\"bob\"}]"
                                               << "hi bob";
        QTest::newRow("no body") << QString() << "[]" << "";
    }
    void formattedBodyIsOneAlgorithm()
    {
        QFETCH(QString, body);
        QFETCH(QString, entities);
        QFETCH(QString, expected);
        QJsonObject json{{QStringLiteral("entities"), QJsonDocument::fromJson(entities.toUtf8()).array()}};
        // A null body is left out of the JSON, so that row tests a missing member and not an empty
        // one.
        if (!body.isNull()) json.insert(QStringLiteral("body"), body);
        const QByteArray text = QJsonDocument(json).toJson();
        background::InteractionModel host;
        // Both models are filled from the same bytes by the same reader, so a difference in the
        // results can only come from the models.
        Serialization::ReadInto(&host, text);
        InteractionModel app;
        Serialization::ReadInto(&app, text);
        QCOMPARE(host.FormattedBody(), expected);
        QCOMPARE(app.FormattedBody(), expected);
    }

    void countTexts_data()
    {
        QTest::addColumn<QString>("languages");
        QTest::addColumn<QString>("text");
        // The languages come as a list in order of preference. The region is dropped before the
        // next entry is tried: fr-CA finds the French text although en follows. The blank at the
        // end is part of the expected text.
        QTest::newRow("fr-CA falls back to fr") << "fr-CA;en" << "Vous avez 3 nouvelles notifications ";
        // A language without a text falls back to English, so the format is not empty even for a
        // single, unsupported entry.
        QTest::newRow("zh-Hant-TW is known but has no text") << "zh-Hant-TW" << "You have 3 new notifications";
        QTest::newRow("en-GB") << "en-GB;en-US" << "You have 3 new notifications";
        QTest::newRow("pt-BR") << "pt-BR" << "Você tem 3 novas notificações";
    }
    void countTexts()
    {
        QFETCH(QString, languages);
        QFETCH(QString, text);
        const QString format = background::NotificationCountText::For(AcceptLanguage::For(languages));
        QCOMPARE(Extensions::FormatInvariant(format, {QStringLiteral("3")}), text);
    }

    void requests_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("counts") << 0 << QByteArray("/users/42/activityCounts?clear=0");
        QTest::newRow("notifications") << 1 << QByteArray("/users/42/notifications/grouped?page=1&size=20&clear=0");
        // The id asked for is 4/2. Its slash has to be escaped as %2F, or the server would see two
        // path segments and a different address.
        QTest::newRow("user: no query") << 2 << QByteArray("/users/profiles/4%2F2");
        QTest::newRow("user timeline") << 3 << QByteArray("/timelines/users/42?page=1&size=4");
    }
    void requests()
    {
        QFETCH(int, op);
        QFETCH(QByteArray, target);
        test::StubServer server;
        QVERIFY(server.Start());
        // Set before the provider is made, so that its requests go to the stub server on this
        // test's port.
        qputenv("ZUPO_API_URL", server.BaseUrl().toString().toUtf8());
        server.Enqueue(StubReply::Json("{\"data\":{}}"));
        background::WebDataProvider api;
        if (op == 0) test::Await(api.GetActivityCounts(QStringLiteral("42")));
        if (op == 1) test::Await(api.GetNotifications(QStringLiteral("42"), 1, 20));
        if (op == 2) test::Await(api.GetUser(QStringLiteral("4/2")));
        if (op == 3) test::Await(api.GetTimelineUser(QStringLiteral("42"), 1, 4));
        const test::StubRequest r = server.LastRequest();
        QCOMPARE(r.Target, target);
        QCOMPARE(r.Method, QByteArray("GET"));
        QCOMPARE(r.Header("X-Zupo-Polling"), QByteArray("true"));
        QVERIFY(r.Header("X-Zupo-Client").startsWith("winphone/"));
        // init() has removed the session, and a signed-out client must leave the header out
        // altogether.
        QVERIFY(!r.HasHeader("zupo-session-id"));
        QVERIFY(!r.HasHeader("Accept-Encoding") || r.Header("Accept-Encoding") != "gzip, deflate");
    }

    void results_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("model");
        QTest::addColumn<bool>("error");
        QTest::newRow("200 envelope") << 200 << QByteArray("{\"data\":{\"notifications\":2}}") << true << false;
        // Model and error are independent: a failed status with a readable envelope gives both, so
        // the caller can still look at the code. The two rows after it have status 200 but no
        // readable envelope, and those count as errors without a model.
        QTest::newRow("500 envelope") << 500 << QByteArray("{\"code\":\"103\",\"data\":{}}") << true << true;
        QTest::newRow("200 empty body") << 200 << QByteArray() << false << true;
        QTest::newRow("200 not json") << 200 << QByteArray("<html>") << false << true;
    }
    void results()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, model);
        QFETCH(bool, error);
        test::StubServer server;
        QVERIFY(server.Start());
        qputenv("ZUPO_API_URL", server.BaseUrl().toString().toUtf8());
        server.Enqueue(StubReply::Json(body, status));
        background::WebDataProvider api;
        const auto result = test::Await(api.GetActivityCounts(QStringLiteral("42")));
        QCOMPARE(bool(result.Model), model);
        QCOMPARE(result.HasError(), error);
        if (status == 200 && model) QCOMPARE(result.Model->Data->Notifications(), 2);
    }

    // The task's provider is a local of its work: it ends as soon as the
    // work's last request resumes it, which is inside that reply's finished
    // or abort. The reply must outlive that call (the sanitizers see it).
    void providerEndsAsItsLastRequestEnds_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("answered") << 0;
        QTest::newRow("larger than the limit, stopped by the provider") << 1;
        QTest::newRow("closed while it waits") << 2;
    }
    void providerEndsAsItsLastRequestEnds()
    {
        QFETCH(int, how);
        test::StubServer server;
        QVERIFY(server.Start());
        qputenv("ZUPO_API_URL", server.BaseUrl().toString().toUtf8());
        StubReply reply = StubReply::Json("{\"data\":{\"notifications\":2}}");
        if (how == 1) {
            // One byte over the limit is enough to be refused. The server sends just the first
            // 1024 bytes, so the provider must stop without having the whole body.
            reply.Body = QByteArray(background::WebDataProvider::MaxRecordBytes + 1, ' ');
            reply.SendOnly = 1024;
        }
        // Four bytes go out and the rest is held back, which keeps the request open until the
        // provider is closed below.
        if (how == 2) reply.SendOnly = 4;
        server.Enqueue(reply);
        auto api = std::make_unique<background::WebDataProvider>();
        std::optional<bool> failed;
        auto task = EndWithRequest(&api, &failed);
        if (how == 2) {
            // Closing waits until the server has seen the request; closing earlier would test a
            // request that was never under way.
            QTRY_COMPARE(server.Requests().size(), 1);
            api->Close();
        }
        // The coroutine sets this value after it has destroyed the provider, so once it is there
        // the pointer checked next is empty.
        QTRY_VERIFY_WITH_TIMEOUT(failed.has_value(), 20000);
        QVERIFY(!api);
        QCOMPARE(*failed, how != 0);
        // the replies let go of are deleted here, after their own calls returned
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private:
    // A coroutine keeps copies of its parameters, here two pointers to the test's locals, which
    // therefore have to outlive the task. The unique_ptr is passed by address so that the
    // coroutine can destroy the provider itself.
    static QCoro::Task<> EndWithRequest(std::unique_ptr<background::WebDataProvider> *api, std::optional<bool> *failed)
    {
        const auto result = co_await (*api)->GetActivityCounts(QStringLiteral("42"));
        // This runs inside the call that resumed the coroutine, with the provider's own request
        // still on the stack below it. The result is a local copy, so it can be read after the
        // provider is gone.
        api->reset();
        *failed = result.HasError();
    }
};

ZUPO_TEST_MAIN(TestBackgroundExchange)
#include "test_background_exchange.moc"
