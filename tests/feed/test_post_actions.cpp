// The post actions of the list against a stub web server: like and unlike
// (shown at once, put back when refused, 404 taken as done), re-post and its
// undo with the kept re-post id, following the author, delete by the dialog's
// answer in both modes, share and copy link, the sign-in gate and the replay
// after sign-in by action and list, and the helper the sign-in pages use.
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>
#include <QCoroTask>

#include "app/navigation/ViewContext.h"
#include "core/EventAggregator.h"
#include "core/json/Serialization.h"
#include "feed/FeedServices.h"
#include "feed/ZupoActionHelper.h"
#include "feed/ZupoListControl.h"
#include "feed/ZupoMediaSource.h"
#include "web/ClientEvents.h"
#include "models/ZupoUserModel.h"
#include "platform/system/ShareSheet.h"
#include "platform/ui/Dialogs.h"
#include "support/Await.h"
#include "support/FakeMediaPlayer.h"
#include "support/FakeWebSettings.h"
#include "support/StubServer.h"
#include "support/TempAppData.h"
#include "support/TimeoutScale.h"
#include "support/feed/FakeRecords.h"
#include "web/DataConsistencyProvider.h"
#include "web/EndpointHosts.h"
#include "web/WebDataProvider.h"

using namespace zupo;
using namespace zupo::test;

namespace {

// Runs ZupoListControl and ZupoActionHelper with their real web provider, pointed at a local stub
// server, while the other services are replaced by lambdas that record into the test object's
// members. A test first sets the posts, replies, session and stored user, then creates the list,
// performs an action and compares the requests sent with the post, the stored user, the
// data-consistency cache and the logged events. Posts must be set before the list is created,
// since activation loads them; replies are looked up at each request and may change in the middle
// of a test.
const QByteArray kOk = "{\"code\":\"\",\"error\":\"\",\"success\":true}";

// Refuses in both places a client may look: the HTTP status and the body's code and success fields
// carry the same failure.
StubReply Fail(int status)
{
    return StubReply::Json("{\"code\":\"" + QByteArray::number(status) + "\",\"error\":\"no\",\"success\":false}", status);
}

// A profile as the server sends it, with its flags as the numbers 0 and 1. The follow tests vary
// just these two flags, since they decide whether the author is marked and counted.
QByteArray UserReply(const QString &id, bool following, bool isPrivate)
{
    const QJsonObject user{{"userId", id}, {"username", "maker"}, {"following", following ? 1 : 0},
                           {"private", isPrivate ? 1 : 0}};
    return QJsonDocument(QJsonObject{{"code", ""}, {"success", true}, {"data", user}}).toJson(QJsonDocument::Compact);
}

// A timeline of one post. The id "0" means that the user has not re-posted it, and the like count
// is fixed at 3, so one successful like must end at 4.
QByteArray PostReply(const QString &id, bool liked, const QString &myRepostId = "0", bool following = false)
{
    const QJsonObject post{{"postId", id}, {"userId", "900"}, {"liked", liked ? 1 : 0}, {"myRepostId", myRepostId},
                           {"following", following ? 1 : 0}, {"likes", QJsonObject{{"count", 3}}}};
    const QJsonObject data{{"records", QJsonArray{post}}, {"anchorStr", ""}};
    return QJsonDocument(QJsonObject{{"code", ""}, {"success", true}, {"data", data}}).toJson(QJsonDocument::Compact);
}

// Records instead of opening a sheet or touching the system clipboard, so a test can compare the
// texts afterwards.
struct FakeShare : platform::system::IShare
{
    QStringList sheets;
    QString clipboard;
    // Title and text are taken by value, as a coroutine's parameters should be, and are joined
    // with '|' so that one string comparison covers both.
    QCoro::Task<> ShowShareSheet(platform::ui::DialogHost *, QString title, QString text) override
    {
        sheets << title + QLatin1Char('|') + text;
        co_return;
    }
    void SetClipboardText(const QString &text) override { clipboard = text; }
};

} // namespace

// The members below are what the service lambdas read and write. They live as long as the test
// object and are refilled by init() before each test function and each data row, so no row depends
// on the one before it.
class TestPostActions : public QObject
{
    Q_OBJECT
    StubServer _server;
    // Owned here; the services hand out the bare pointer, so it has to stay alive while a list is
    // in use.
    std::unique_ptr<WebDataProvider> _api;
    // Resetting it signs the user out for the feed services, because their Session lambda returns
    // this member's current value.
    std::optional<FeedSession> _session;
    // Shared with the code under test: the actions change the counts on this very object, which is
    // how the tests see them.
    std::shared_ptr<ZupoUserModel> _storedUser;
    QList<std::shared_ptr<LoggedInSuccessActionParam>> _signIns;
    QStringList _navigations; // "page|parameter"
    QStringList _events;       // client event types
    QList<QVariantMap> _posts; // the list's posts (extra fields of each)
    // The key is the method, a space and the path without "/api", the same form that Sent()
    // reports.
    QHash<QByteArray, StubReply> _replies; // "METHOD /path" -> reply; default: success
    FakeShare _share;

    // The requests in the order they arrived, written like the keys of _replies. Tests compare the
    // whole list, so an extra or repeated request fails them as well as a lacking one.
    QList<QByteArray> Sent() const
    {
        QList<QByteArray> out;
        for (const StubRequest &r : _server.Requests()) {
            // The active post's comments are read at its activation; they are no action's.
            if (r.Method == "GET" && r.Path().endsWith("/comments")) continue;
            out << r.Method + ' ' + r.Path().mid(4); // without "/api"
        }
        return out;
    }

    // A list of the posts of _posts, active on its first post.
    std::unique_ptr<ZupoListControl> List(ZupoListType source = ZupoListTypes::PopularNow)
    {
        auto c = std::make_unique<ZupoListControl>();
        // Set ahead of the activation, so that the first load already runs for this source.
        c->SetSource(source);
        // Waits for the activation to finish; after it the tests rely on ActiveZupo() and on the
        // loaded posts.
        Await(c->OnActivate(nullptr));
        return c;
    }

private slots:
    void initTestCase()
    {
        // The server must run before its address is read on the next line, and the endpoints are
        // built from that address.
        QVERIFY(_server.Start());
        const QString b = _server.BaseUrl().toString();
        // The five hosts share one server and differ by prefix. The handler's mid(4) fits "/api",
        // the prefix of the paths used as keys here.
        EndpointHosts::Set(EndpointHosts{b + "/api", b + "/media", b + "/kwazo", b + "/graph", b + "/live"});
        // Looks into _replies at the time of the request, so a test can refuse a call first and
        // accept the same call later. Whatever has no entry succeeds.
        _server.SetHandler([this](const StubRequest &r) {
            const QByteArray key = r.Method + ' ' + r.Path().mid(4);
            return _replies.contains(key) ? _replies.value(key) : StubReply::Json(kOk);
        });
        // Registers the address of a member, which is why init() clears the recorder by assigning
        // to it and does not create another.
        platform::system::SetShare(&_share);
    }

    // Both settings are global, and the share pointer leads into this object, so they are taken
    // back before it goes away.
    void cleanupTestCase()
    {
        EndpointHosts::Set(std::nullopt);
        platform::system::SetShare(nullptr);
    }

    // Gives each test the same start: user 42 signed in with a name and no counts set by a test,
    // three posts, no prepared replies and empty recorders.
    void init()
    {
        auto settings = FakeWebSettings::Install({_server.BaseUrl()});
        settings->SignIn("42", "key");
        _api = std::make_unique<WebDataProvider>();
        _server.ClearRequests();
        _replies.clear();
        _session = FeedSession{"42", "key"};
        _storedUser = std::make_shared<ZupoUserModel>();
        _storedUser->SetUserId("42");
        _storedUser->SetUsername("me");
        _signIns.clear();
        _navigations.clear();
        _events.clear();
        _share = FakeShare();
        // Posts 1 and 2 keep the default author, whom the tests below expect to be 900, while post
        // 3 belongs to 901. Following needs both cases: a second post of the same author and one
        // of somebody else.
        _posts = {{{"PostId", "1"}}, {{"PostId", "2"}}, {{"PostId", "3"}, {"UserId", "901"}}};
        // The cache is one object for the whole process, so records and flags of an earlier row
        // would otherwise satisfy or break the checks of the next.
        DataConsistencyProvider::Current().ReplaceZupo.clear();
        DataConsistencyProvider::Current().ReplaceLikes = DataConsistencyProvider::Current().ReplacePosts = false;
        DataConsistencyProvider::Current().ReplaceZupoFollowing = false;
        // Must come before the lambdas below are installed, since a reset afterwards would drop
        // them.
        FeedServices::Reset();
        auto &s = FeedServices::Current();
        s.Session = [this] { return _session; };
        s.Api = [this] { return _api.get(); };
        s.StoredUser = [this] { return _storedUser; };
        s.ShowSignIn = [this](std::shared_ptr<LoggedInSuccessActionParam> p) { _signIns << p; };
        s.Navigate = [this](const QString &page, const QString &parameter) {
            _navigations << page + QLatin1Char('|') + parameter;
            return true;
        };
        // The hook receives ownership of the event: it keeps the type and then deletes the object,
        // so nothing may use the event after this call.
        s.LogEvent = [this](ClientEvent *e) {
            _events << e->EventType;
            delete e;
        };
        // Answers at once from _posts without going to the server, which keeps timeline loads out
        // of Sent().
        s.FetchTimeline = [this](TimelineQuery) -> QCoro::Task<TimelineFetch> {
            TimelineFetch f;
            f.HasError = false;
            for (const QVariantMap &extra : std::as_const(_posts)) f.Records << MakePost(extra.value("PostId").toString(), extra);
            co_return f;
        };
        ZupoListControl::DefaultPlayerFactory() = [](QObject *parent) -> platform::media::IMediaPlayer * {
            return new FakeMediaPlayer(parent);
        };
        ZupoMediaSource::DefaultLoopBuilder() = nullptr;
        AppState::SetSource([] { return AppState::Values{}; });
    }

    // Takes back the global hooks, so that a dialog answer or an app state chosen by one test
    // cannot reach the next.
    void cleanup()
    {
        AppState::SetSource(nullptr);
        platform::ui::DialogHost::SetTestResponder(nullptr);
        ViewContext::ResetForTest();
    }

    // A like shows at once; the reply decides whether it stays.
    void likeAndUnlike_data()
    {
        QTest::addColumn<bool>("liked");          // the post's state before the tap
        QTest::addColumn<int>("status");          // the server's answer
        QTest::addColumn<qint64>("storedLikes");  // the stored user's count before
        QTest::addColumn<bool>("endsLiked");
        QTest::addColumn<qint64>("count");        // the post's like count after (5 before)
        QTest::addColumn<bool>("recorded");       // a data-consistency record was written
        QTest::addColumn<qint64>("storedAfter");
        // The post starts at 5 likes and goes to 6, the stored user's own count goes from 7 to 8.
        QTest::newRow("like") << false << 200 << qint64(7) << true << qint64(6) << true << qint64(8);
        QTest::newRow("like refused") << false << 500 << qint64(7) << false << qint64(5) << false << qint64(7);
        // A 404 means that the server already has the wanted state, so the like stays, is counted
        // and is recorded just as with 200.
        QTest::newRow("like, already liked there (404)") << false << 404 << qint64(7) << true << qint64(6) << true << qint64(8);
        QTest::newRow("unlike") << true << 200 << qint64(7) << false << qint64(4) << true << qint64(6);
        // The two counts move separately: the post drops from 5 to 4, but the stored count is held
        // at 0 and does not become -1.
        QTest::newRow("unlike at a stored count of 0") << true << 200 << qint64(0) << false << qint64(4) << true << qint64(0);
        QTest::newRow("unlike refused") << true << 403 << qint64(7) << true << qint64(5) << false << qint64(7);
    }
    void likeAndUnlike()
    {
        QFETCH(bool, liked);
        QFETCH(int, status);
        QFETCH(qint64, storedLikes);
        _posts[0].insert("Liked", liked);
        _storedUser->SetLikeCount(storedLikes);
        // The prepared key follows the direction of the tap, since a like is a POST and an unlike
        // a DELETE on the same path.
        if (status != 200) _replies.insert(liked ? "DELETE /posts/1/likes" : "POST /posts/1/likes", Fail(status));
        auto c = List();
        ZupoViewModel *post = c->ActiveZupo();
        QVERIFY(post);
        // Kept without waiting: a QCoro task starts running when called, so the state before the
        // answer can be checked while the request is still open.
        auto task = c->LikeZupo(post);
        // Shown before the server answers.
        QCOMPARE(post->LikeButtonState(), liked ? ZupoToggleButtonStates::Off : ZupoToggleButtonStates::On);
        QCOMPARE(ZupoActionHelper::Count(post->Model(), PostStat::Likes), liked ? qint64(4) : qint64(6));
        const bool result = Await(std::move(task));
        QFETCH(bool, endsLiked);
        QFETCH(qint64, count);
        QFETCH(bool, recorded);
        QFETCH(qint64, storedAfter);
        // Exactly one request, also after a refusal: putting the state back is done locally and is
        // not sent.
        QCOMPARE(Sent(), QList<QByteArray>{(liked ? "DELETE" : "POST") + QByteArray(" /posts/1/likes")});
        QCOMPARE(post->Model()->Liked(), endsLiked);
        QCOMPARE(post->LikeButtonState(), endsLiked ? ZupoToggleButtonStates::On : ZupoToggleButtonStates::Off);
        QCOMPARE(ZupoActionHelper::Count(post->Model(), PostStat::Likes), count);
        // True means that this call made the post liked. A refused unlike also ends liked, but
        // returns false, and so does a successful unlike.
        QCOMPARE(result, recorded && endsLiked);
        const auto &cache = DataConsistencyProvider::Current();
        QCOMPARE(cache.ReplaceZupo.contains("1"), recorded);
        QCOMPARE(cache.ReplaceLikes, recorded);
        if (recorded) {
            QCOMPARE(cache.ReplaceZupo["1"].LikeButtonState, endsLiked ? ZupoToggleButtonStates::On : ZupoToggleButtonStates::Off);
            QCOMPARE(cache.ReplaceZupo["1"].LikeCount, count);
            // The record holds the re-post count too, unchanged at 1, although just the like was
            // tapped.
            QCOMPARE(cache.ReplaceZupo["1"].RezupoCount, qint64(1));
        }
        QCOMPARE(_storedUser->LikeCount(), storedAfter);
        // Unliking and refused taps are logged as the same single event.
        QCOMPARE(_events, QStringList{"like"});
    }

    // A desired state the post has already changes nothing but is still one
    // like event; without a post nothing is logged at all.
    void likeWithDesiredStateAndWithoutPost()
    {
        _posts[0].insert("Liked", true);
        auto c = List();
        // The second argument is the wanted state. The post has it already, so the result is false
        // even though the post is liked.
        QCOMPARE(Await(c->LikeZupo(c->ActiveZupo(), true)), false);
        QCOMPARE(c->ActiveZupo()->Model()->Liked(), true);
        QCOMPARE(Await(c->LikeZupo(nullptr, true)), false);
        // An id that belongs to no loaded post ends like a missing post: no request, no event.
        QCOMPARE(Await(c->HandleLikeTapped(QStringLiteral("nope"))), false);
        QVERIFY(Sent().isEmpty());
        QCOMPARE(_events, QStringList{"like"});
    }

    void rezupoAndUndo()
    {
        // The id in this reply is what a later undo has to name, so the post must keep it.
        _replies.insert("POST /posts/1/repost",
                        StubReply::Json("{\"success\":true,\"data\":{\"repostId\":\"777\",\"postId\":\"1\"}}"));
        _storedUser->SetPostCount(3);
        auto c = List();
        ZupoViewModel *post = c->ActiveZupo();
        Await(c->Rezupo(post));
        QCOMPARE(post->Model()->MyRepostId(), QStringLiteral("777"));
        QCOMPARE(post->RezupoButtonState(), ZupoToggleButtonStates::On);
        // One re-post was there before, so 1 + 1 = 2, and the stored user's posts go from 3 to 4
        // because a re-post counts as a post of the user.
        QCOMPARE(ZupoActionHelper::Count(post->Model(), PostStat::Reposts), qint64(2));
        QCOMPARE(_storedUser->PostCount(), qint64(4));
        QCOMPARE(DataConsistencyProvider::Current().ReplaceZupo["1"].RezupoButtonState, ZupoToggleButtonStates::On);
        QVERIFY(DataConsistencyProvider::Current().ReplacePosts);

        // The undo refused: the post is re-posted again, with its id.
        _replies.insert("DELETE /posts/1/repost/777", Fail(500));
        // The same call as the re-post above; the kept id 777 is what turns it into an undo.
        auto undo = c->Rezupo(post);
        QCOMPARE(post->Model()->MyRepostId(), QStringLiteral("0")); // shown at once
        Await(std::move(undo));
        QCOMPARE(post->Model()->MyRepostId(), QStringLiteral("777"));
        QCOMPARE(post->RezupoButtonState(), ZupoToggleButtonStates::On);
        QCOMPARE(ZupoActionHelper::Count(post->Model(), PostStat::Reposts), qint64(2));

        // The undo accepted: it sent the kept id.
        _replies.remove("DELETE /posts/1/repost/777");
        Await(c->Rezupo(post));
        // Both undo requests carry 777, so the refused attempt, which briefly showed "0", did not
        // lose the id.
        QCOMPARE(Sent(), (QList<QByteArray>{"POST /posts/1/repost", "DELETE /posts/1/repost/777",
                                             "DELETE /posts/1/repost/777"}));
        QCOMPARE(post->RezupoButtonState(), ZupoToggleButtonStates::Off);
        QCOMPARE(ZupoActionHelper::Count(post->Model(), PostStat::Reposts), qint64(1));
        // From 4 back to 3, once: the refused undo must not have left its own deduction behind.
        QCOMPARE(_storedUser->PostCount(), qint64(3));
        QCOMPARE(DataConsistencyProvider::Current().ReplaceZupo["1"].RezupoButtonState, ZupoToggleButtonStates::Off);
        QCOMPARE(_events, QStringList{"rezupo"}); // undoing logs nothing
    }

    // Both values stand for a post that is not re-posted, and a tap on either has to send a POST.
    void rezupoRefusedShowsNotReposted_data()
    {
        QTest::addColumn<QString>("myRepostId");
        QTest::newRow("\"0\"") << "0";
        QTest::newRow("empty") << "";
    }
    void rezupoRefusedShowsNotReposted()
    {
        QFETCH(QString, myRepostId);
        _posts[0].insert("MyRepostId", myRepostId);
        _replies.insert("POST /posts/1/repost", Fail(500));
        auto c = List();
        ZupoViewModel *post = c->ActiveZupo();
        Await(c->HandleRezupoTapped());
        QCOMPARE(Sent(), QList<QByteArray>{"POST /posts/1/repost"}); // not taken for an undo
        // Whichever value the post had at first, a refusal leaves it at "0".
        QCOMPARE(post->Model()->MyRepostId(), QStringLiteral("0"));
        QCOMPARE(post->RezupoButtonState(), ZupoToggleButtonStates::Off);
        QCOMPARE(ZupoActionHelper::Count(post->Model(), PostStat::Reposts), qint64(1));
        QVERIFY(!DataConsistencyProvider::Current().ReplaceZupo.contains("1"));
    }

    // Following marks every post of the author; the count grows only when the
    // server had the author as not followed; a private author is asked.
    void followAuthor_data()
    {
        QTest::addColumn<bool>("alreadyFollowing");
        QTest::addColumn<bool>("isPrivate");
        QTest::addColumn<qint64>("followingCount");
        QTest::addColumn<bool>("marked");
        // The stored count of 10 grows to 11 just in this row. An author followed already is still
        // marked, yet counting again would make the number wrong.
        QTest::newRow("not followed") << false << false << qint64(11) << true;
        QTest::newRow("followed already") << true << false << qint64(10) << true;
        // The request is sent, but the posts stay unmarked and the count stays at 10, since asking
        // a private author is not following yet.
        QTest::newRow("private author") << false << true << qint64(10) << false;
    }
    void followAuthor()
    {
        QFETCH(bool, alreadyFollowing);
        QFETCH(bool, isPrivate);
        _storedUser->SetFollowingCount(10);
        // The profile is read from the server and not taken from the loaded post, whose follow
        // flag may be out of date.
        _replies.insert("GET /users/profiles/900", StubReply::Json(UserReply("900", alreadyFollowing, isPrivate)));
        auto c = List();
        Await(c->HandleFollowButtonTapped());
        QFETCH(qint64, followingCount);
        QFETCH(bool, marked);
        // Checked for being contained, because the profile read stands in the list as well.
        QVERIFY(Sent().contains("POST /users/900/followers"));
        QCOMPARE(_storedUser->FollowingCount(), followingCount);
        QCOMPARE(c->ZupoList()->ItemAt(0)->IsFollowing(), marked);
        QCOMPARE(c->ZupoList()->ItemAt(1)->IsFollowing(), marked); // the same author
        QCOMPARE(c->ZupoList()->ItemAt(2)->IsFollowing(), false);  // another author
        // Post 2 was not the one tapped, so its record shows that the cache is written for the
        // author's other posts too.
        QCOMPARE(DataConsistencyProvider::Current().ReplaceZupo.contains("2"), marked);
        QVERIFY(_events.isEmpty());
    }

    // Without the profile it is unknown whether the author is private or followed already, so the
    // action ends after the read and sends no follow request.
    void followStopsWhenTheProfileCannotBeRead()
    {
        _replies.insert("GET /users/profiles/900", Fail(500));
        auto c = List();
        Await(c->HandleFollowButtonTapped());
        QCOMPARE(Sent(), QList<QByteArray>{"GET /users/profiles/900"});
        QVERIFY(!c->ActiveZupo()->IsFollowing());
    }

    // Delete asks first; in list mode the next post takes over first.
    void deleteByAnswerAndMode_data()
    {
        QTest::addColumn<int>("answer"); // 0 yes, 1 cancel, -1 dismissed
        QTest::addColumn<bool>("listMode");
        QTest::addColumn<int>("posts");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("left");
        QTest::addColumn<QString>("active"); // the active post afterwards
        // Post 1 goes away and post 2 takes its place as the active one, leaving 3 - 1 = 2 posts.
        QTest::newRow("yes, list") << 0 << true << 3 << 200 << 2 << "2";
        // The grid has no active post, so none takes over after the deletion.
        QTest::newRow("yes, grid") << 0 << false << 3 << 200 << 2 << "";
        QTest::newRow("yes, the only post") << 0 << true << 1 << 200 << 0 << "";
        QTest::newRow("cancel") << 1 << true << 3 << 200 << 3 << "1";
        QTest::newRow("dismissed") << -1 << true << 3 << 200 << 3 << "1";
        // The post has already left the list when the refusal arrives. It must come back at its
        // place and be active again, with 3 posts and the stored count still 5.
        QTest::newRow("yes, refused") << 0 << true << 3 << 500 << 3 << "1";
    }
    void deleteByAnswerAndMode()
    {
        QFETCH(int, answer);
        QFETCH(bool, listMode);
        QFETCH(int, posts);
        QFETCH(int, status);
        _posts = _posts.mid(0, posts);
        // The posts are made the signed-in user's own, because user 42 is the one deleting.
        for (auto &p : _posts) p.insert("UserId", "42");
        if (status != 200) _replies.insert("DELETE /posts/1", Fail(status));
        _storedUser->SetPostCount(5);
        // The log is shared by the whole process, and the check below expects exactly one dialog
        // from this row.
        platform::ui::DialogHost::TestLog().clear();
        // Answers the dialog at once with the row's button number, so the test does not wait for a
        // click.
        platform::ui::DialogHost::SetTestResponder([answer](const platform::ui::DialogRequest &) { return answer; });
        auto c = List();
        // Taken before a switch to the grid, so that both modes delete the same post.
        ZupoViewModel *first = c->ZupoList()->ItemAt(0);
        if (!listMode) Await(c->ShowGridView(-1, false));
        Await(c->DeleteZupo(first));
        QFETCH(int, left);
        QFETCH(QString, active);
        QCOMPARE(platform::ui::DialogHost::TestLog().size(), 1);
        QCOMPARE(platform::ui::DialogHost::TestLog()[0].Title, FeedServices::Tr("DeletePostPrompt"));
        // Cancelling and dismissing send nothing; the question comes before the request.
        QCOMPARE(Sent(), answer == 0 ? QList<QByteArray>{"DELETE /posts/1"} : QList<QByteArray>{});
        QCOMPARE(c->ZupoList()->Count(), left);
        QCOMPARE(c->ActiveZupo() ? c->ActiveZupo()->PostId() : QString(), active);
        const bool deleted = left < posts;
        QCOMPARE(_storedUser->PostCount(), deleted ? qint64(4) : qint64(5));
        // The message for an empty list appears when the last post is gone, and not while others
        // remain.
        QCOMPARE(c->HasNoZuposErrorGridVisible(), left == 0);
        QCOMPARE(c->HasError(), left == 0);
        if (left > 0) {
            // The buttons depend on a post's place, so deletion has to refresh them: once post 1
            // is gone, post 2 is the first and may no longer offer a previous one.
            QVERIFY(!c->ZupoList()->ItemAt(0)->IsPreviousButtonEnabled());
            QVERIFY(!c->ZupoList()->ItemAt(left - 1)->IsNextButtonEnabled());
        }
    }

    void shareAndCopyLink()
    {
        _posts[0].insert("PermalinkUrl", "https://zupo.co/v/1");
        auto c = List();
        Await(c->ShareZupo(c->ActiveZupo()));
        // The title stands before the '|' and the text with the post's link after it.
        QCOMPARE(_share.sheets, QStringList{"A post by maker on Zupo|Watch this post by maker on Zupo: https://zupo.co/v/1"});
        c->CopyLinkToClipboard(c->ActiveZupo());
        QCOMPARE(_share.clipboard, QStringLiteral("https://zupo.co/v/1"));
        Await(c->ShareZupo(nullptr));
        // Still the one sheet from before: sharing without a post opens nothing.
        QCOMPARE(_share.sheets.size(), 1);
    }

    // Signed out, a gated tap opens the sign-in modal with the action, the
    // post, its author and the list; nothing else happens.
    void signInGate_data()
    {
        // The handlers are given by name, so one test body covers all the gated taps.
        QTest::addColumn<QString>("tap");
        QTest::addColumn<int>("action");
        QTest::newRow("like") << "Likes_OnTapped" << int(LoginSuccessActions::Like);
        QTest::newRow("like count") << "LikesCount_OnTapped" << int(LoginSuccessActions::LikeCount);
        QTest::newRow("re-post") << "Rezupos_OnTapped" << int(LoginSuccessActions::Rezupo);
        QTest::newRow("re-post count") << "RezuposCount_OnTapped" << int(LoginSuccessActions::RezupoCount);
        QTest::newRow("follow") << "Caption_FollowButton_Tapped" << int(LoginSuccessActions::Follow);
        QTest::newRow("similar") << "SimilarZupos_OnTapped" << int(LoginSuccessActions::SimilarZupos);
        QTest::newRow("comments") << "Comments_OnTapped" << int(LoginSuccessActions::Comments);
    }
    void signInGate()
    {
        QFETCH(QString, tap);
        QFETCH(int, action);
        // The session is cleared before the list exists, so the list is signed out from its
        // activation on.
        _session.reset();
        auto c = List(ZupoListTypes::PopularNow);
        // invokeMethod returns false when no invokable method has this name, so a renamed handler
        // fails here and is not silently skipped.
        QVERIFY(QMetaObject::invokeMethod(c.get(), tap.toLatin1().constData()));
        // Gives a request or navigation started by mistake time to show up before the checks that
        // there is none.
        QTest::qWait(20);
        QCOMPARE(_signIns.size(), 1);
        QCOMPARE(int(_signIns[0]->LoginSuccessAction()), action);
        QCOMPARE(_signIns[0]->ZupoId(), QStringLiteral("1"));
        // The author of the tapped post, not a user of this app; a follow after sign-in needs it.
        QCOMPARE(_signIns[0]->UserId(), QStringLiteral("900"));
        QCOMPARE(int(_signIns[0]->Source()), int(ZupoListTypes::PopularNow));
        QVERIFY(_signIns[0]->UseBackStack());
        QVERIFY(Sent().isEmpty());
        QVERIFY(_navigations.isEmpty());
        QVERIFY(!c->IsCommentsActivated());
    }

    void signInGateWithoutActivePostOpensNothing()
    {
        _session.reset();
        // Having no active post, the list has nothing to pass to the sign-in, so the tap ends
        // without the modal.
        ZupoListControl c; // never activated: no post
        c.Likes_OnTapped();
        QVERIFY(_signIns.isEmpty());
    }

    // After sign-in the bus's LoggedIn replays the action (the post read
    // again first) and reloads the list as the home timeline, except on the
    // lists that stay as they are; count and similar taps navigate instead.
    void replayAfterSignIn_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("source");
        // Separates a like that is still to be sent from one that the server already has.
        QTest::addColumn<bool>("serverLiked"); // the post as the server has it after the sign-in
        QTest::addColumn<QList<QByteArray>>("sent");
        QTest::addColumn<int>("reloads");
        QTest::addColumn<int>("sourceAfter");
        QTest::addColumn<QString>("navigatedTo");
        const QByteArray get = "GET /timelines/posts/1";
        // The popular list is loaded again but remains the popular list, in contrast to the
        // logged-out list in the next row, which becomes the home timeline.
        QTest::newRow("like, popular") << int(LoginSuccessActions::Like) << int(ZupoListTypes::PopularNow) << false
                                       << QList<QByteArray>{get, "POST /posts/1/likes"} << 1
                                       << int(ZupoListTypes::PopularNow) << "";
        // The post read again is already liked, so no second like goes out; sending one without
        // looking could repeat what the sign-in page did.
        QTest::newRow("like done by the sign-in page") << int(LoginSuccessActions::Like) << int(ZupoListTypes::LoggedOut)
                                                       << true << QList<QByteArray>{get} << 1
                                                       << int(ZupoListTypes::HomeTimeline) << "";
        // The like is replayed, but the list keeps its posts and its source. The single-post list
        // below behaves the same with a re-post.
        QTest::newRow("like, timeline path: no reload") << int(LoginSuccessActions::Like) << int(ZupoListTypes::TimelinePath)
                                                        << false << QList<QByteArray>{get, "POST /posts/1/likes"} << 0
                                                        << int(ZupoListTypes::TimelinePath) << "";
        QTest::newRow("re-post, single post: no reload") << int(LoginSuccessActions::Rezupo) << int(ZupoListTypes::SingleZupo)
                                                         << false << QList<QByteArray>{get, "POST /posts/1/repost"} << 0
                                                         << int(ZupoListTypes::SingleZupo) << "";
        // Count taps open another page, so the post is not read again and the list is not
        // reloaded.
        QTest::newRow("like count") << int(LoginSuccessActions::LikeCount) << int(ZupoListTypes::LoggedOut) << false
                                    << QList<QByteArray>{} << 0 << int(ZupoListTypes::LoggedOut)
                                    << "Zupo.Views.ZupoUserListPage";
        QTest::newRow("similar") << int(LoginSuccessActions::SimilarZupos) << int(ZupoListTypes::LoggedOut) << false
                                 << QList<QByteArray>{} << 0 << int(ZupoListTypes::LoggedOut) << "Zupo.Views.ZupoTimelinePage";
        QTest::newRow("comments") << int(LoginSuccessActions::Comments) << int(ZupoListTypes::LoggedOut) << false
                                  << QList<QByteArray>{} << 0 << int(ZupoListTypes::LoggedOut) << "Zupo.Views.ZupoTimelinePage";
    }
    void replayAfterSignIn()
    {
        QFETCH(int, action);
        QFETCH(int, source);
        QFETCH(bool, serverLiked);
        _replies.insert("GET /timelines/posts/1", StubReply::Json(PostReply("1", serverLiked)));
        _replies.insert("POST /posts/1/repost", StubReply::Json("{\"success\":true,\"data\":{\"repostId\":\"5\"}}"));
        auto c = List(ZupoListType(source));
        // Differs from the author's id 900 on purpose, so that a replay which mixes up the two ids
        // is noticed at the end.
        c->UserId = QStringLiteral("list-owner");
        int reloadCount = 0;
        // Replaced after the list's own first load, so the counter starts at 0 and counts reloads
        // alone.
        FeedServices::Current().FetchTimeline = [&](TimelineQuery) -> QCoro::Task<TimelineFetch> {
            ++reloadCount;
            TimelineFetch f;
            f.HasError = false;
            f.Records << MakePost("1");
            co_return f;
        };
        auto param = std::make_shared<LoggedInSuccessActionParam>();
        param->SetLoginSuccessAction(LoginSuccessAction(action));
        param->SetZupoId("1");
        param->SetUserId("900");
        param->SetSource(ZupoListType(source));
        // Connected before publishing, or a replay that finishes immediately would be missed.
        QSignalSpy replayed(c.get(), &ZupoListControl::loggedInReplayed);
        // The second value is the flag for ignoring the list refresh; false lets the list act on
        // the event.
        ViewContext::Current()->Bus()->Publish(LoggedIn{param, false});
        QVERIFY(test::WaitForSignal(replayed, 5000));
        QFETCH(QList<QByteArray>, sent);
        QFETCH(int, reloads);
        QFETCH(int, sourceAfter);
        QFETCH(QString, navigatedTo);
        QCOMPARE(Sent(), sent);
        QCOMPARE(reloadCount, reloads);
        QCOMPARE(int(c->Source), sourceAfter);
        QCOMPARE(c->UserId, QStringLiteral("list-owner")); // never the author's id
        // The recorded entry is "page|parameter", and the part before the first '|' is the page.
        QCOMPARE(_navigations.isEmpty() ? QString() : _navigations[0].section(QLatin1Char('|'), 0, 0), navigatedTo);
        // Comments and similar posts lead to the same page, so the parameter is what tells them
        // apart.
        if (action == LoginSuccessActions::Comments)
            QVERIFY(_navigations[0].contains("\"ShowComments\":true"));
    }

    void loggedInWithIgnoreListRefreshDoesNothing()
    {
        auto c = List();
        QSignalSpy replayed(c.get(), &ZupoListControl::loggedInReplayed);
        auto param = std::make_shared<LoggedInSuccessActionParam>();
        param->SetLoginSuccessAction(LoginSuccessActions::Like);
        param->SetZupoId("1");
        ViewContext::Current()->Bus()->Publish(LoggedIn{param, true});
        // Proves an absence, so it has to wait out the time; 400 ms is what this check costs when
        // it passes.
        QVERIFY(!test::WaitForSignal(replayed, 400));
        QVERIFY(Sent().isEmpty());
        // Afterwards even an event without the ignore flag must have no effect, as the next
        // publication shows.
        c->OnDeactivate(nullptr);
        // An inactive list is off the bus.
        ViewContext::Current()->Bus()->Publish(LoggedIn{param, false});
        QVERIFY(!test::WaitForSignal(replayed, 400));
    }

    // Goes through the helper without a list. Several steps share one test, so requests and events
    // are cleared in between and the later checks see just their own step.
    void helperLikeRezupoFollow()
    {
        // Like: a failing call leaves the stored user and the cache alone.
        _replies.insert("GET /timelines/posts/1", StubReply::Json(PostReply("1", false)));
        _replies.insert("POST /posts/1/likes", Fail(500));
        _storedUser->SetLikeCount(2);
        std::unique_ptr<ZupoViewModel> post = Await(ZupoActionHelper::GetZupo("1"));
        QVERIFY(post);
        Await(ZupoActionHelper::Like(post.get()));
        QCOMPARE(_storedUser->LikeCount(), qint64(2));
        QVERIFY(!DataConsistencyProvider::Current().ReplaceZupo.contains("1"));
        _replies.remove("POST /posts/1/likes");
        // Read again to start from the server's state and not from a post that a failed like has
        // been working on.
        post = Await(ZupoActionHelper::GetZupo("1"));
        Await(ZupoActionHelper::Like(post.get()));
        QCOMPARE(_storedUser->LikeCount(), qint64(3));
        QCOMPARE(DataConsistencyProvider::Current().ReplaceZupo["1"].LikeButtonState, ZupoToggleButtonStates::On);
        // The reply said 3 likes, so the recorded count is 3 + 1 = 4.
        QCOMPARE(DataConsistencyProvider::Current().ReplaceZupo["1"].LikeCount, qint64(4));
        // Already liked, already re-posted: nothing is sent.
        _server.ClearRequests();
        _events.clear();
        // Liked and with re-post id "99", so both actions find their work done. The helper does
        // not toggle: a second Rezupo here is no undo, unlike the list's.
        _replies.insert("GET /timelines/posts/1", StubReply::Json(PostReply("1", true, "99")));
        post = Await(ZupoActionHelper::GetZupo("1"));
        Await(ZupoActionHelper::Like(post.get()));
        Await(ZupoActionHelper::Rezupo(post.get()));
        QCOMPARE(Sent(), QList<QByteArray>{"GET /timelines/posts/1"});
        QVERIFY(_events.isEmpty());
        // Follow: an author followed already is only read.
        _server.ClearRequests();
        _storedUser->SetFollowingCount(4);
        _replies.insert("GET /users/profiles/900", StubReply::Json(UserReply("900", true, false)));
        Await(ZupoActionHelper::FollowUser("900"));
        QCOMPARE(Sent(), QList<QByteArray>{"GET /users/profiles/900"});
        QCOMPARE(_storedUser->FollowingCount(), qint64(4));
        // The same call with an author not yet followed: the stored count goes from 4 to 5.
        _replies.insert("GET /users/profiles/900", StubReply::Json(UserReply("900", false, false)));
        Await(ZupoActionHelper::FollowUser("900"));
        QCOMPARE(_storedUser->FollowingCount(), qint64(5));
    }

    void helperGetZupoWithoutThePost_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("status");
        // The reply column is not used in this row, because any status other than 200 is answered
        // by Fail().
        QTest::newRow("read fails") << QByteArray() << 500;
        // A valid reply about post 2 to a request for post 1 must not be handed on as the wanted
        // post.
        QTest::newRow("another post") << PostReply("2", false) << 200;
        QTest::newRow("not JSON") << QByteArray("<html>") << 200;
    }
    void helperGetZupoWithoutThePost()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, status);
        _replies.insert("GET /timelines/posts/1", status == 200 ? StubReply::Json(reply) : Fail(status));
        // Failure is reported as a null pointer in all three rows, so callers have to expect one.
        QVERIFY(!Await(ZupoActionHelper::GetZupo("1")));
        Await(ZupoActionHelper::Like(nullptr)); // the sign-in pages pass it on as it is
        // Just the read is sent, which shows that liking a null post makes no request.
        QCOMPARE(Sent(), QList<QByteArray>{"GET /timelines/posts/1"});
    }
};

// The class with Q_OBJECT is declared in this .cpp file, so its moc output has to be included
// below.
ZUPO_TEST_MAIN(TestPostActions)
#include "test_post_actions.moc"
