// The list types' requests over HTTP against the stub server: each kind of
// list asks its own operation with the page size 80, the anchor lists end
// without a request, and the loop report posts the pending counts.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <QCoroTask>

#include "core/FolderHelper.h"
#include "feed/FeedServices.h"
#include "settings/ApplicationSettings.h"
#include "feed/FeedWeb.h"
#include "feed/ZupoListControl.h"
#include "feed/ZupoMediaSource.h"
#include "web/SkrivoService.h"
#include "feed/SeamlessLoop.h"
#include "support/FakeMediaPlayer.h"
#include "support/FakeWebSettings.h"
#include "support/StubServer.h"
#include "support/TempAppData.h"
#include "web/EndpointHosts.h"
#include "web/WebDataProvider.h"

using namespace zupo;

namespace {
// Wraps `data` in the success reply shape that the feed code reads: an empty code, `success` true
// and the payload under `data`. Tests that need a failed reply build their own body instead, since
// this one cannot express failure.
QByteArray Envelope(const QJsonObject &data)
{
    return QJsonDocument(QJsonObject{{"code", ""}, {"success", true}, {"data", data}}).toJson(QJsonDocument::Compact);
}

// Builds a timeline page whose posts have consecutive ids from `firstId`, so `Page(2, "A2", false,
// 10)` holds posts 10 and 11. Tests that load two pages pass different first ids to keep the posts
// distinct.
QByteArray Page(int posts, const QString &anchor, bool nextPage, int firstId = 1)
{
    QJsonArray records;
    for (int i = 0; i < posts; ++i)
        records.append(QJsonObject{{"postId", firstId + i}, {"userId", 5}, {"username", "u"},
                                   {"videoUrl", "http://127.0.0.1:9/v.mp4"}, {"loops", QJsonObject{{"count", 3}}}});
    // The `nextPage` key is present in both cases: a number when there is more to load, JSON null
    // when the list ends here. The anchor is sent either way, so a test can pair an anchor with an
    // ended list.
    return Envelope({{"records", records}, {"anchorStr", anchor}, {"nextPage", nextPage ? QJsonValue(2) : QJsonValue()}});
}
} // namespace

// The server is started once and shared by all tests, while the settings, web client, session and
// feed hooks are set again in `init`, which Qt Test runs before every test function and every data
// row. State that a test changes in the shared objects has to be undone there or in `cleanup`.
class TestFeedRequests : public QObject
{
    Q_OBJECT
    test::StubServer _server;
    std::shared_ptr<test::FakeWebSettings> _settings;
    std::unique_ptr<WebDataProvider> _api;
    // Read by the `Session` hook each time it is called, so a test can sign out after `init`
    // simply by resetting it.
    std::optional<FeedSession> _session;

private slots:
    void initTestCase() { QVERIFY(_server.Start()); }

    // The stub server must already be running, because its base address is handed to both the
    // settings and the endpoint hosts here.
    void init()
    {
        _server.ClearRequests();
        _settings = test::FakeWebSettings::Install({_server.BaseUrl()});
        _settings->SignIn("42", "sess-key");
        // The same user id and key as in the settings above. Tests rely on both: "42" marks the
        // signed-in user's own timeline, and "sess-key" is what they look for in request headers,
        // addresses and event bodies.
        _session = FeedSession{"42", "sess-key"};
        EndpointHosts::Set(EndpointHosts{_server.BaseUrl().toString(), _server.BaseUrl().toString(), {}, {}, {}});
        _api = std::make_unique<WebDataProvider>();
        // Reset comes before the assignments, so that the hooks set below are not wiped. Tests add
        // further hooks, such as `Api` or `DownloadVideo`, on top of these.
        FeedServices::Reset();
        auto &s = FeedServices::Current();
        s.Session = [this] { return _session; };
        // This code turns up in the signed-out list's path, `/timelines/lists/7/posts`.
        s.GeographicCode = [] { return QStringLiteral("7"); };
        // The lambda captures `this` and looks up `_api` when called, so it follows the client
        // created for the current test instead of holding a pointer to an earlier one.
        s.FetchTimeline = [this](TimelineQuery q) { return FeedWeb::FetchTimeline(_api.get(), q); };
        s.UpdateLoops = [this](QList<LoopCount> l) { return FeedWeb::UpdateLoops(_api.get(), l); };
        ZupoListControl::DefaultPlayerFactory() = [](QObject *parent) -> platform::media::IMediaPlayer * {
            return new test::FakeMediaPlayer(parent);
        };
        // Without a loop builder these tests do not depend on building loop files from the stub's
        // clips, which are plain text and not real video.
        ZupoMediaSource::DefaultLoopBuilder() = nullptr;
    }

    // Runs after each test even when a check has failed and returned early, so the process-wide
    // hosts and app state are restored here and not at the end of the test bodies.
    void cleanup()
    {
        EndpointHosts::Set(std::nullopt);
        AppState::SetSource(nullptr);
    }

    // The ids in the targets are the values that `requestPerListType` sets on every control, so a
    // row also shows which of them its list ignores. For example, hidden reposts become
    // `reposts=0` for a user's posts but add nothing to the likes request. The single post is the
    // exception to the page size and asks for 20.
    void requestPerListType_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("expected"); // method and target of the first page
        QTest::newRow("home") << int(ZupoListTypes::HomeTimeline) << "GET /timelines/graph?size=80";
        QTest::newRow("user posts") << int(ZupoListTypes::PostTimeline) << "GET /timelines/users/77?sort=recent&size=80&reposts=0";
        QTest::newRow("user likes") << int(ZupoListTypes::LikeTimeline) << "GET /timelines/users/77/likes?sort=recent&size=80";
        QTest::newRow("popular") << int(ZupoListTypes::PopularNow) << "GET /timelines/popular?page=1&size=80";
        QTest::newRow("trending") << int(ZupoListTypes::TrendingPeople) << "GET /timelines/users/trending?page=1&size=80";
        QTest::newRow("tag") << int(ZupoListTypes::Tag) << "GET /timelines/tags/cats?page=1&size=80";
        QTest::newRow("channel") << int(ZupoListTypes::ChannelFeatured) << "GET /timelines/channels/3/popular?page=1&size=80";
        QTest::newRow("similar") << int(ZupoListTypes::SimilarZupos) << "GET /timelines/similar/post/99?page=1&size=80";
        QTest::newRow("signed out") << int(ZupoListTypes::LoggedOut) << "GET /timelines/lists/7/posts?page=1&size=80";
        QTest::newRow("single post") << int(ZupoListTypes::SingleZupo) << "GET /timelines/posts/99?page=1&size=20";
    }
    // Sets all the filters on one control whatever the source, then expects exactly one request.
    // That holds for the user timelines too, because the `Api` hook needed to read the user is set
    // only in `userTimelineFetchesItsUser`.
    void requestPerListType()
    {
        QFETCH(int, source);
        QFETCH(QString, expected);
        _server.Enqueue(test::StubReply::Json(Page(2, QString(), false)));
        ZupoListControl c;
        c.SetSource(ZupoListType(source));
        c.UserId = "77";
        c.Sort = "recent";
        c.AreRezuposHidden = true;
        c.SearchTag = "cats";
        c.ChannelId = "3";
        c.ZupoId = "99";
        // `waitFor` runs an event loop until the coroutine ends, which lets the stub server in
        // this same process answer the request.
        QCoro::waitFor(c.OnActivate(nullptr));
        QCOMPARE(_server.Requests().size(), 1);
        const test::StubRequest r = _server.Requests().first();
        QCOMPARE(QString::fromLatin1(r.Method + ' ' + r.Target), expected);
        QCOMPARE(c.ZupoList()->Count(), 2);
    }

    // A user timeline reads its user before its first page: another user's
    // profile, or the signed-in user's own record; a failed read leaves no user
    // and the list still loads.
    void userTimelineFetchesItsUser_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("expected");
        QTest::newRow("posts of another user") << int(ZupoListTypes::PostTimeline) << "77" << 200 << "GET /users/profiles/77";
        QTest::newRow("own likes") << int(ZupoListTypes::LikeTimeline) << "42" << 200 << "GET /users/me";
        QTest::newRow("failed read") << int(ZupoListTypes::PostTimeline) << "77" << 500 << "GET /users/profiles/77";
    }
    void userTimelineFetchesItsUser()
    {
        QFETCH(int, source);
        QFETCH(QString, userId);
        QFETCH(int, status);
        QFETCH(QString, expected);
        // Setting this hook turns on the reads made beside the timeline, which is why this test
        // sees a user request and also has to filter out comment requests.
        FeedServices::Current().Api = [this] { return _api.get(); };
        // The user's reply is queued before the page because the user is requested first. The
        // failing row pairs status 500 with `success` false, so both signs of failure agree.
        _server.Enqueue(test::StubReply::Json(status == 200 ? Envelope({{"userId", userId.toLongLong()}, {"username", "maker"}})
                                                            : QByteArray("{\"success\": false}"), status));
        _server.Enqueue(test::StubReply::Json(Page(2, QString(), false)));
        ZupoListControl c;
        c.SetSource(ZupoListType(source));
        c.UserId = userId;
        bool errorShown = false;
        // Remembers whether the overlay was visible at any change. The final state is not enough:
        // in the failed row the overlay appears after the user read and is gone again once the
        // page has loaded.
        connect(&c, &ZupoListControl::ErrorStateChanged, &c, [&] { errorShown |= c.IsGeneralErrorGridVisible(); });
        QCoro::waitFor(c.OnActivate(nullptr));
        QCOMPARE(errorShown, status != 200);
        QList<test::StubRequest> requests;
        for (const test::StubRequest &r : _server.Requests())
            if (!r.Path().endsWith("/comments")) requests << r; // the active post's comments are read too
        QCOMPARE(requests.size(), 2);
        QCOMPARE(QString::fromLatin1(requests[0].Method + ' ' + requests[0].Target), expected);
        // Only the start is compared, as it must fit both `/timelines/users/77?...` for posts and
        // `/timelines/users/42/likes?...` for likes.
        QVERIFY(requests[1].Target.startsWith("/timelines/users/" + userId.toLatin1()));
        QCOMPARE(c.ZupoList()->Count(), 2);
        if (status == 200) {
            QVERIFY(c.User());
            QCOMPARE(c.User()->property("Username").toString(), QStringLiteral("maker"));
        } else {
            QVERIFY(!c.User());
            QVERIFY(!c.HasError()); // the page that followed cleared the overlay
        }
    }

    // The anchor of each reply goes with the next page; a reply without a next
    // page ends the list without another request.
    void homeTimelinePagesWithTheAnchor()
    {
        _server.Enqueue(test::StubReply::Json(Page(3, "A1", true)));
        // Ids 10 and 11 do not overlap with posts 1 to 3 of the first page, so both count as new
        // and the next load returns 2.
        _server.Enqueue(test::StubReply::Json(Page(2, "A2", false, 10)));
        ZupoListControl c;
        c.SetSource(ZupoListTypes::HomeTimeline);
        QCoro::waitFor(c.OnActivate(nullptr));
        QCOMPARE(QCoro::waitFor(c.ZupoList()->LoadMoreItemsTask()), 2);
        // The second reply carried anchor "A2" but a null next page, so this load returns 0 and
        // the request count below stays at 2. An anchor alone does not continue the list.
        QCOMPARE(QCoro::waitFor(c.ZupoList()->LoadMoreItemsTask()), 0);
        const auto requests = _server.Requests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[1].Target, QByteArray("/timelines/graph?size=80&anchor=A1"));
        QCOMPARE(requests[0].Header("zupo-session-id"), QByteArray("sess-key"));
    }

    void homeWithoutSessionMakesNoRequest()
    {
        // Only the feed's session is dropped; the settings installed by `init` stay signed in. The
        // list must therefore decide by the `Session` hook.
        _session.reset();
        ZupoListControl c;
        c.SetSource(ZupoListTypes::HomeTimeline);
        QCoro::waitFor(c.OnActivate(nullptr));
        QVERIFY(_server.Requests().isEmpty());
        QVERIFY(c.IsGeneralErrorGridVisible());
    }

    void serverErrorShowsTheGeneralOverlay()
    {
        _server.Enqueue(test::StubReply::Json(QJsonDocument(QJsonObject{{"code", "500"}, {"success", false}, {"error", "boom"}}).toJson(), 500));
        ZupoListControl c;
        c.SetSource(ZupoListTypes::PopularNow);
        QCoro::waitFor(c.OnActivate(nullptr));
        QVERIFY(c.IsGeneralErrorGridVisible());
        // The server was reached and answered, so the failure belongs to the general overlay and
        // not to the connectivity one.
        QVERIFY(!c.IsConnectivityErrorGridVisible());
    }

    void loopReportPostsThePendingCounts()
    {
        // The posts are 500 and 501, and the first becomes the active one whose loop is counted.
        _server.Enqueue(test::StubReply::Json(Page(2, QString(), false, 500)));
        _server.Enqueue(test::StubReply::Json(Envelope({{"nextAfter", 90}})));
        ZupoListControl c;
        c.SetSource(ZupoListTypes::PopularNow);
        QCoro::waitFor(c.OnActivate(nullptr));
        // The marker is reported by hand in place of a real player reaching the start of a loop.
        // One report makes one pending loop for post 500 and already triggers the upload.
        QCoro::waitFor(c.OnMarkerReached(SeamlessLoop::LoopStartMarker));
        const auto requests = _server.Requests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[1].Method, QByteArray("POST"));
        QCOMPARE(requests[1].Path(), QByteArray("/loops"));
        const QJsonObject body = QJsonDocument::fromJson(requests[1].Body).object();
        const QJsonArray loops = body.value("loops").toArray();
        QCOMPARE(loops.size(), 1);
        QCOMPARE(loops[0].toObject().value("postId").toString(), QStringLiteral("500"));
        // The body carries the 1 loop seen here, not the total of 3 that the page gave for the
        // post.
        QCOMPARE(loops[0].toObject().value("count").toInteger(), 1);
        // The wait before the next upload is taken from `nextAfter` in the server's reply.
        QCOMPARE(c.MinLoopUploadSeconds(), 90);
    }

    // A post's video goes into the cache while it downloads, and the download
    // stops at the size cap: a body past it (also one that never ends, or a
    // small gzip body that expands past it) leaves nothing in the cache.
    void videoStreamsIntoTheCacheUpToTheCap_data()
    {
        // With the cap at 1 MiB, the 300 KiB rows fit and the 8 MiB rows do not. The stalled row
        // sends 3 MiB before it stops, so the cap is passed while data still arrives and the
        // download need not wait for the end.
        QTest::addColumn<int>("size");     // bytes of the video
        QTest::addColumn<int>("sendOnly"); // bytes the server sends before it stalls (-1: all)
        QTest::addColumn<bool>("gzip");
        QTest::addColumn<bool>("cached");
        QTest::newRow("many reads") << 300 * 1024 << -1 << false << true;
        QTest::newRow("gzip") << 300 * 1024 << -1 << true << true;
        QTest::newRow("past the cap, never ending") << 8 * 1024 * 1024 << 3 * 1024 * 1024 << false << false;
        QTest::newRow("gzip past the cap") << 8 * 1024 * 1024 << -1 << true << false;
    }
    void videoStreamsIntoTheCacheUpToTheCap()
    {
        QFETCH(int, size);
        QFETCH(int, sendOnly);
        QFETCH(bool, gzip);
        QFETCH(bool, cached);
        constexpr qint64 cap = 1024 * 1024;
        auto &s = FeedServices::Current();
        // `cap` is a compile-time constant, so the lambda can use it without capturing it.
        s.DownloadVideo = [this](QString url) { return FeedWeb::DownloadVideo(_api.get(), url, cap); };
        s.SetZupoCacheFile = [](QString postId, QIODevice *content) {
            return ApplicationSettings::Current().SetZupoCacheFile(postId, content);
        };
        QByteArray video;
        // Numbered lines make the content differ along its length, so a missing or misplaced piece
        // shows when the file is compared. The loop may run past `size`, and the truncation below
        // cuts it to the exact byte count.
        for (int i = 0; video.size() < size; ++i) video += "frame " + QByteArray::number(i) + '\n';
        video.truncate(size);

        const QString address = _server.Url("/v/31.mp4");
        QJsonArray records{QJsonObject{{"postId", 31}, {"userId", 5}, {"videoUrl", address}}};
        _server.Enqueue(test::StubReply::Json(Envelope({{"records", records}})));
        test::StubReply clip = test::StubReply::Text(video);
        clip.ContentType = "video/mp4";
        clip.ContentEncoding = gzip ? test::StubReply::Encoding::Gzip : test::StubReply::Encoding::Identity;
        clip.SendOnly = sendOnly;
        // Replies are taken in the order queued: the page for the activation, then the clip for
        // the download.
        _server.Enqueue(clip);
        ZupoListControl c;
        c.SetSource(ZupoListTypes::PopularNow);
        QCoro::waitFor(c.OnActivate(nullptr));
        ZupoViewModel *post = c.ZupoList()->ItemAt(0);
        QVERIFY(post);
        bool done = false;
        // Started without `waitFor` so that the timed check below can fail the test if the
        // download hangs on the stalled body. The values are passed as parameters because the
        // coroutine keeps those in its own frame, while captures would live in the temporary
        // lambda, gone after this statement.
        [](ZupoViewModel *p, QString view, bool &finished) -> QCoro::Task<> {
            co_await p->DownloadZupo(view);
            finished = true;
        }(post, c.View(), done);
        QTRY_VERIFY_WITH_TIMEOUT(done, 15000);

        // The cache file is named by the bare post id, without an extension.
        const QString file = QDir(FolderHelper::GetCachedZuposFolder()).filePath(QStringLiteral("31"));
        QCOMPARE(post->IsDownloaded, cached);
        QCOMPARE(QFile::exists(file), cached);
        if (cached) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY(f.readAll() == video);
            QCOMPARE(post->VideoUri(), QUrl::fromLocalFile(file));
            // In the gzip row too this is the expanded size, 307200 bytes, not the number of bytes
            // sent.
            QCOMPARE(ApplicationSettings::Current().ZupoCacheSize(), qint64(size));
        } else {
            QCOMPARE(post->VideoUri(), QUrl(address)); // played from the server instead
        }
        // Every row uses post 31, so a file left behind would break the later rows that expect
        // none.
        QFile::remove(file);
    }

    // The feed's client events reach the event queue and go out in its batch:
    // the download of a private clip (its request carried the session key, its
    // event does not) and the first view of the post.
    void clientEventsGoOutWithoutTheSessionKey()
    {
        AppState::SetSource([] { return AppState::Values{false, false, false, QStringLiteral("42"), 0}; });
        // The one-hour interval keeps the timer from sending anything during the test, so the
        // events leave in the single batch that `Flush` sends.
        SkrivoService queue(_api.get(), std::chrono::hours(1));
        QCoreApplication::processEvents(); // the queue's tick at start, with nothing queued
        auto &s = FeedServices::Current();
        s.LogEvent = [&queue](ClientEvent *e) { queue.Log(e); };
        s.DownloadVideo = [this](QString url) { return FeedWeb::DownloadVideo(_api.get(), url); };

        const QString video = _server.Url("/v/1.mp4");
        QJsonArray records{QJsonObject{{"postId", 31}, {"userId", 5}, {"private", 1}, {"videoUrl", video}}};
        // Four replies for four requests in order: the page, the clip, the loop report and the
        // event batch.
        _server.Enqueue(test::StubReply::Json(Envelope({{"records", records}})));
        _server.Enqueue(test::StubReply::Text("MP4"));
        _server.Enqueue(test::StubReply::Json(Envelope({{"nextAfter", 60}})));
        _server.Enqueue(test::StubReply::Text(""));
        ZupoListControl c;
        c.SetSource(ZupoListTypes::PopularNow);
        QCoro::waitFor(c.OnActivate(nullptr));
        // The download is finished before the marker is reported, which fixes the order of the two
        // events: `video_downloaded` first, `post_played` second.
        QCoro::waitFor(c.ZupoList()->ItemAt(0)->DownloadZupo(c.View()));
        QCoro::waitFor(c.OnMarkerReached(SeamlessLoop::LoopStartMarker));
        QCoro::waitFor(queue.Flush());

        const auto requests = _server.Requests();
        QCOMPARE(requests.size(), 4);
        QCOMPARE(requests[1].Path(), QByteArray("/v/1.mp4"));
        // For the private post the key travels in the address of the video request itself, so the
        // logged address has to be the one without it.
        QVERIFY(requests[1].Target.contains("zupo-session-id=sess-key"));
        QVERIFY(requests[3].Path().endsWith("/jot"));
        QVERIFY(!requests[3].Body.contains("sess-key"));
        const QJsonArray events = QJsonDocument::fromJson(requests[3].Body).object()["events"].toArray();
        QCOMPARE(events.size(), 2);
        const QJsonObject downloaded = events[0].toObject();
        QCOMPARE(downloaded["event_type"].toString(), QStringLiteral("video_downloaded"));
        QCOMPARE(downloaded["navigation"].toObject()["view"].toString(), QStringLiteral("search"));
        const QJsonObject http = downloaded["event_details"].toObject()["http_request_details"].toObject();
        QCOMPARE(http["http_status"].toInt(), 200);
        // Equal to the plain address from the record, which shows that the session parameter was
        // left out and not merely changed.
        QCOMPARE(http["url"].toString(), video);
        const QJsonObject played = events[1].toObject();
        QCOMPARE(played["event_type"].toString(), QStringLiteral("post_played"));
        QCOMPARE(played["event_details"].toObject()["items"].toArray().first().toObject()["post_or_repost"]
                     .toObject()["post_id"].toInteger(), 31);
    }
};

ZUPO_TEST_MAIN(TestFeedRequests)
#include "test_feed_requests.moc"
