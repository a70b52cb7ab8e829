// The app's own web client against the sample server: the two were written
// apart from the same formats, so a reply one of them misreads fails here.

#include <QtTest>

#include <qcoro/qcorotask.h>

#include "SampleHttp.h"
#include "models/BaseZupoResponseModel.h"
#include "models/InteractionMetaModel.h"
#include "models/ZupoTimelineMetaData.h"
#include "models/ZupoAuthToken.h"
#include "models/ZupoUserModel.h"
#include "support/FakeWebSettings.h"
#include "support/SampleServerProcess.h"
#include "support/TempAppData.h"
#include "web/WebDataProvider.h"

using namespace zupo;
using namespace zupo::test;

// Signs in to a sample server through the client's WebDataProvider and checks that the replies
// decode into the client's models. Both tests install FakeWebSettings with the address of the one
// server started in initTestCase, and the session reaches the client through those settings, not
// through call arguments. The first test takes one user through a refusal, a sign-in, signed-in
// requests and a stale key. The second fetches the same pages as plain JSON through SampleHttp and
// again through the client, then compares them item by item.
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
        // waitFor runs an event loop until the task is done, so the coroutine call can be written
        // like a blocking one.
        const auto refused = QCoro::waitFor(api.Post<BaseZupoResponseModel<ZupoAuthToken>>(
            _server.BaseUrl() + QStringLiteral("/users/authenticate"), wrong, WebPlatform::Zupo));
        QVERIFY(refused.HasError());
        // A refusal still carries a decoded model, so its code can be read although HasError() is
        // true. A wrong password gives 101 here, a stale key 103 further down.
        QCOMPARE(refused.Model->Code(), QStringLiteral("101"));
        QVERIFY(!refused.GetErrorMessage(QStringLiteral("default")).isEmpty());

        ParameterCollection p;
        p.Add(QStringLiteral("username"), QStringLiteral("ann@example.com"));
        p.Add(QStringLiteral("password"), QStringLiteral("sample-pass"));
        const auto login = QCoro::waitFor(api.Post<BaseZupoResponseModel<ZupoAuthToken>>(
            _server.BaseUrl() + QStringLiteral("/users/authenticate"), p, WebPlatform::Zupo));
        QVERIFY(!login.HasError());
        const QString userId = login.Model->Data->UserId();
        // Above 2^53 (9007199254740992, 16 digits) a double can't hold all integers, so an id that
        // passed through one could come back with its last digits changed.
        QCOMPARE(userId.size(), 19); // the 19-digit number kept exact as text
        QVERIFY(!login.Model->Data->Key().isEmpty());

        // The provider was built before this sign-in, so the requests below depend on it picking
        // up session changes from the settings later on.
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
        // The handler is a coroutine and may run after the reply has been handed back, so this
        // keeps the event loop going and retries until the count is 1 or the timeout passes.
        QTRY_COMPARE(signOuts, 1);
    }

    // The same replies read raw and through the client's records agree.
    void timelineAndActivityDecodeAsSent()
    {
        auto settings = FakeWebSettings::Install({QUrl(_server.BaseUrl())});
        // The raw reader and the client use the same user and key, so fields that depend on the
        // viewer, such as liked, can be compared.
        SampleHttp raw(_server.BaseUrl());
        const QJsonObject token = raw.SignIn(QStringLiteral("ann@example.com"));
        const QString me = QString::number(token[QStringLiteral("userId")].toInteger());
        settings->SignIn(me, token[QStringLiteral("key")].toString());
        WebDataProvider api;

        const QString home = QStringLiteral("/timelines/graph?size=80");
        // The page is requested twice, so the comparison relies on the server giving the same
        // records in the same order both times.
        const QJsonArray sent = raw.Get(home).Data()[QStringLiteral("records")].toArray();
        const auto page = QCoro::waitFor(api.Get<BaseZupoResponseModel<ZupoTimelineMetaData>>(
            _server.BaseUrl() + home, std::nullopt, WebPlatform::Zupo));
        QVERIFY(!page.HasError());
        const QList<ZupoModel *> posts = page.Model->Data->Records();
        QCOMPARE(posts.size(), sent.size());
        int reposts = 0, withEntities = 0;
        // the promoted card first: its posts, reference and link
        QCOMPARE(posts[0]->RecordType(), RecordTypes::PostMosaic);
        QCOMPARE(posts[0]->Records().size(), 5);
        QCOMPARE(posts[0]->Reference(), sent[0][QStringLiteral("reference")].toString());
        QCOMPARE(posts[0]->Link(), QStringLiteral("zupo://popular-now"));
        // Starts at 1 because item 0 is the promoted card checked above.
        for (int i = 1; i < posts.size(); ++i) {
            const QJsonObject p = sent[i].toObject();
            const ZupoModel *m = posts[i];
            QCOMPARE(m->PostId(), QString::number(p[QStringLiteral("postId")].toInteger()));
            QCOMPARE(m->UserName(), p[QStringLiteral("username")].toString());
            QCOMPARE(m->Liked(), p[QStringLiteral("liked")].toInt() == 1);
            QCOMPARE(m->Likes()->Count(), p[QStringLiteral("likes")][QStringLiteral("count")].toInteger());
            // toInteger() gives 0 for a number with a fraction, so this count is read as a double
            // and cut: 1234.5 would be compared as 1234.
            QCOMPARE(m->Loops()->Count(), qint64(p[QStringLiteral("loops")][QStringLiteral("count")].toDouble()));
            QCOMPARE(m->VideoUrl(), p[QStringLiteral("videoUrl")].toString());
            QCOMPARE(m->Entities().size(), p[QStringLiteral("entities")].toArray().size());
            if (!m->Entities().isEmpty()) {
                ++withEntities;
                const QJsonArray range = p[QStringLiteral("entities")][0][QStringLiteral("range")].toArray();
                QCOMPARE(m->Entities()[0]->Range(), (QList<int>{range[0].toInt(), range[1].toInt()}));
            }
            if (p.contains(QStringLiteral("repost"))) {
                ++reposts;
                // Tests both pointers first, so a repost that did not decode is reported as a
                // failure instead of a null dereference in the next check.
                QVERIFY(m->Repost() && m->Repost()->User());
                QCOMPARE(m->Repost()->User()->Username(),
                         p[QStringLiteral("repost")][QStringLiteral("user")][QStringLiteral("username")].toString());
            }
        }
        // The repost and entity checks sit behind conditions; without these two counts, a page
        // lacking such posts would pass with nothing compared.
        QVERIFY(reposts > 0);
        QVERIFY(withEntities > 0);

        // every activity kind's text names the kind its number says
        const QString feed = QStringLiteral("/users/%1/notifications/grouped?page=1&size=100&clear=0").arg(me);
        const QJsonArray items = raw.Get(feed).Data()[QStringLiteral("records")].toArray();
        const auto activity = QCoro::waitFor(api.Get<BaseZupoResponseModel<InteractionMetaModel>>(
            _server.BaseUrl() + feed, std::nullopt, WebPlatform::Zupo));
        QVERIFY(!activity.HasError());
        const QList<InteractionModel *> decoded = activity.Model->Data->Records();
        QCOMPARE(decoded.size(), items.size());
        // Compares the client's enum value with the number sent; on a mismatch the message shows
        // that item's type text.
        for (int i = 0; i < decoded.size(); ++i)
            QVERIFY2(int(decoded[i]->InteractionType()) == items[i][QStringLiteral("notificationTypeId")].toInt(),
                     qPrintable(decoded[i]->Type()));
    }
};

ZUPO_TEST_MAIN(TestSampleServerClient)
#include "test_sample_server_client.moc"
