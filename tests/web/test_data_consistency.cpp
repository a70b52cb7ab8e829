// Applying the user's own recent changes to posts and profiles shown again
// from saved state.

#include "feed/ZupoViewModel.h"
#include "models/ZupoModel.h"
#include "support/TempAppData.h"
#include "web/DataConsistencyProvider.h"

#include <QGuiApplication>
#include <QtTest>

using namespace zupo;

namespace {

// The provider's Process calls take both these plain structs and the real view model, so they are
// templates that go by member name. The getters and setters here must keep the spelling and
// parameter types those templates use, or the test stops compiling.
struct Stat
{
    qint64 count = 0;
    void SetCount(qint64 c) { count = c; }
};

struct Post
{
    QString postId, userId;
    bool following = false;
    Stat likes, reposts;
    QString PostId() const { return postId; }
    QString UserId() const { return userId; }
    bool Following() const { return following; }
    void SetFollowing(bool f) { following = f; }
    Stat *Likes() { return &likes; }
    Stat *Reposts() { return &reposts; }
};

struct PostVM
{
    Post model;
    std::optional<ZupoToggleButtonState> like, rezupo; // unset until the cache applies a record
    bool isFollowing = false;
    // Counts the setter calls, since isFollowing still at false cannot tell an untouched view
    // model from one that was set to false.
    int isFollowingSets = 0;
    bool Blocking = false;
    QString description;
    int descriptionUpdates = 0;
    Post *Model() { return &model; }
    const Post *Model() const { return &model; }
    void SetLikeButtonState(std::optional<ZupoToggleButtonState> s) { like = s; }
    void SetRezupoButtonState(std::optional<ZupoToggleButtonState> s) { rezupo = s; }
    void SetIsFollowing(bool f)
    {
        isFollowing = f;
        ++isFollowingSets;
    }
    // Keeps the text and the number of calls; the entity list is ignored.
    void UpdateDescription(const QString &d, const QList<Entity *> &)
    {
        description = d;
        ++descriptionUpdates;
    }
};

// The order of the fields matters: profileShownAgain fills this struct by position, as id,
// following, request pending, blocking, follower count.
struct User
{
    QString userId;
    bool following = false, followRequested = false, blocking = false;
    qint64 followerCount = 0;
    QString UserId() const { return userId; }
    bool Following() const { return following; }
    void SetFollowing(bool v) { following = v; }
    void SetFollowRequested(bool v) { followRequested = v; }
    void SetBlocking(bool v) { blocking = v; }
    void SetFollowerCount(qint64 v) { followerCount = v; }
};

// Starts at 3 likes and 1 repost, so a record's count of 4 stands out from an untouched post. The
// following argument goes to the model alone; the view model's isFollowing stays false until the
// cache sets it.
PostVM MakePost(const QString &postId, const QString &userId, bool following = false)
{
    PostVM vm;
    vm.model.postId = postId;
    vm.model.userId = userId;
    vm.model.following = following;
    vm.model.likes.count = 3;
    vm.model.reposts.count = 1;
    return vm;
}

} // namespace

class TestDataConsistency : public QObject
{
    Q_OBJECT
private slots:
    void likedPostShownAgainFollowsTheRecord()
    {
        DataConsistencyProvider cache;
        ReplaceZupoDataConsistency r;
        r.LikeButtonState = ZupoToggleButtonState::On;
        r.RezupoButtonState = ZupoToggleButtonState::Off;
        r.LikeCount = 4;
        r.RezupoCount = 1;
        r.Following = false;
        cache.ReplaceZupo.insert("p1", r);
        cache.ReplaceLikes = true;

        PostVM liked = MakePost("p1", "u1");
        PostVM other = MakePost("p2", "u1");
        // The result does not say whether a record was applied: p1 has one and its likes go from 3
        // to 4, yet false comes back. The same call gives true in feedPostViewModelShownAgain,
        // where the record's Following is true.
        QCOMPARE(cache.ProcessZupoList(liked), false);
        QCOMPARE(liked.like, std::optional(ZupoToggleButtonState::On));
        QCOMPARE(liked.model.likes.count, 4);
        // The record carries no Description, so the caption must not be touched, not even with an
        // empty text.
        QCOMPARE(liked.descriptionUpdates, 0);
        QCOMPARE(cache.ProcessZupoList(other), false);
        QCOMPARE(other.like, std::nullopt);
        QCOMPARE(other.model.likes.count, 3);

        // ReplaceLikes was raised above, so the first call reports true. Asking also lowers the
        // flag, which is why the second call reports false.
        QVERIFY(cache.ResyncZupos());
        QVERIFY(!cache.ResyncZupos());
    }

    void followFromOnePostSpreadsToTheAuthorsOtherPosts()
    {
        DataConsistencyProvider cache;
        ReplaceZupoDataConsistency r;
        r.Following = true;
        r.LikeCount = 3;
        r.RezupoCount = 1;
        cache.ReplaceZupo.insert("p1", r);
        PostVM a = MakePost("p1", "u1"), b = MakePost("p2", "u1"), c = MakePost("p3", "u2");
        QList<PostVM *> list{ &a, &b, &c };
        // The record is keyed by p1 alone. Post b is reached through the user id it shares with a,
        // while c has another author and must keep its own state.
        cache.ProcessZupoList(list);
        QVERIFY(a.model.following);
        QVERIFY(a.isFollowing);
        QVERIFY(b.model.following);   // the model of the author's other post
        QVERIFY(!b.isFollowing);      // its view state is left to the list
        QVERIFY(!c.model.following);
    }

    void feedPostViewModelShownAgain()
    {
        // The feed's view model holds its post as a plain object.
        auto *model = new ZupoModel;
        model->SetPostId("p1");
        model->SetUserId("u1");
        // The counts live in separate stat objects, so these must be set before Likes() can be
        // used below.
        model->SetLikes(new ZupoStatModel(model));
        model->SetReposts(new ZupoStatModel(model));
        model->Likes()->SetCount(3);
        ZupoViewModel vm(model, QString());
        DataConsistencyProvider cache;
        ReplaceZupoDataConsistency r;
        r.LikeButtonState = ZupoToggleButtonState::On;
        r.LikeCount = 4;
        r.Following = true;
        cache.ReplaceZupo.insert("p1", r);
        QVERIFY(cache.ProcessZupoList(vm));
        QCOMPARE(vm.LikeButtonState(), ZupoToggleButtonState::On);
        QCOMPARE(model->Likes()->Count(), 4);
        QVERIFY(model->Following());
        QVERIFY(vm.IsFollowing());

        // The values are Following, FollowRequestPending, Blocking and FollowerCount. Following is
        // false here, but because Blocking is true the model is expected to stay followed and just
        // gain the blocking mark.
        cache.ReplaceUser.insert("u1", { false, false, true, {} });
        cache.ProcessZupoUserList(vm);
        QVERIFY(vm.Blocking);
        QVERIFY(model->Following());
    }

    void captionRecordUpdatesTheDescription()
    {
        DataConsistencyProvider cache;
        ReplaceZupoDataConsistency r;
        r.Description = QStringLiteral("new caption #tag");
        cache.ReplaceZupo.insert("p1", r);
        PostVM a = MakePost("p1", "u1");
        cache.ProcessZupoList(a);
        QCOMPARE(a.description, QString("new caption #tag"));
        QCOMPARE(a.descriptionUpdates, 1);
    }

    void blockAndUnblockOnAuthorsPosts()
    {
        DataConsistencyProvider cache;
        // A blocking record for u1 with Following false. Post a still ends with isFollowing true,
        // although MakePost left it false, so the block branch sets it itself.
        cache.ReplaceUser.insert("u1", { false, false, true, 10 });
        PostVM a = MakePost("p1", "u1", true), b = MakePost("p2", "u2", true);
        QList<PostVM *> list{ &a, &b };
        cache.ProcessZupoUserList(list);
        // blocked: no follow button and the blocking mark
        QVERIFY(a.model.following);
        QVERIFY(a.isFollowing);
        QVERIFY(a.Blocking);
        QVERIFY(b.model.following);
        // No record exists for u2, so the setter must not run at all; a check of the value alone
        // would miss a call with false.
        QCOMPARE(b.isFollowingSets, 0);

        // the unblock record replaces the block record
        cache.ReplaceUser.insert("u1", { false, false, false, std::nullopt });
        // With Blocking now false the record's own Following is applied, which takes post a from
        // true to false on both the model and the view model.
        cache.ProcessZupoUserList(list);
        QVERIFY(!a.model.following);
        QVERIFY(!a.isFollowing);
        QVERIFY(a.Blocking); // left as it was on the view model
    }

    void profileShownAgain_data()
    {
        // Qt Test checks the type of a value against its column, so the rows spell out
        // std::optional<bool>() and qint64(8) instead of using nullopt or a bare number.
        QTest::addColumn<std::optional<bool>>("following");
        QTest::addColumn<std::optional<bool>>("pending");
        QTest::addColumn<std::optional<bool>>("blocking");
        QTest::addColumn<std::optional<qint64>>("followers");
        QTest::addColumn<bool>("expFollowing");
        QTest::addColumn<bool>("expRequested");
        QTest::addColumn<bool>("expBlocking");
        QTest::addColumn<qint64>("expFollowers");
        // the shown profile starts: following, request pending, not blocking, 7 followers
        QTest::newRow("followed public user") << std::optional(true) << std::optional<bool>() << std::optional<bool>()
                                              << std::optional<qint64>(8) << true << true << false << qint64(8);
        // An unset field leaves the profile as it was, while a set false overwrites it: here the
        // pending request is cleared, but the follower count stays at 7.
        QTest::newRow("unfollowed private user") << std::optional(false) << std::optional(false)
                                                 << std::optional<bool>() << std::optional<qint64>() << false << false
                                                 << false << qint64(7);
        QTest::newRow("blocked") << std::optional(false) << std::optional(false) << std::optional(true)
                                 << std::optional<qint64>(6) << false << false << true << qint64(6);
        QTest::newRow("nothing known keeps everything") << std::optional<bool>() << std::optional<bool>()
                                                        << std::optional<bool>() << std::optional<qint64>() << true
                                                        << true << false << qint64(7);
    }
    void profileShownAgain()
    {
        QFETCH(std::optional<bool>, following);
        QFETCH(std::optional<bool>, pending);
        QFETCH(std::optional<bool>, blocking);
        QFETCH(std::optional<qint64>, followers);
        DataConsistencyProvider cache;
        cache.ReplaceUser.insert("u1", { following, pending, blocking, followers });
        User u{ "u1", true, true, false, 7 };
        User stranger{ "u2", true, true, false, 7 };
        // The null entry must be skipped without a crash, and u2 must keep its values because the
        // record is for u1.
        QList<User *> users{ &u, &stranger, nullptr };
        cache.ProcessUserList(users);
        QTEST(u.following, "expFollowing");
        QTEST(u.followRequested, "expRequested");
        QTEST(u.blocking, "expBlocking");
        QTEST(u.followerCount, "expFollowers");
        QCOMPARE(stranger.followerCount, 7);
    }

    void clearForgetsRecordsButNotFlags()
    {
        DataConsistencyProvider cache;
        cache.ReplaceUser.insert("u1", { true, {}, {}, {} });
        cache.ReplaceZupo.insert("p1", {});
        cache.ReplaceFollowing = true;
        QVERIFY(cache.HasUserToProcess("u1"));
        // Clear drops the user and post records but leaves ReplaceFollowing raised, so ResyncZupos
        // still reports true at the end. Code that wants a clean cache has to call both.
        cache.Clear();
        QVERIFY(!cache.HasUserToProcess("u1"));
        PostVM a = MakePost("p1", "u1");
        QVERIFY(!cache.ProcessZupoList(a));
        QCOMPARE(a.like, std::nullopt);
        QVERIFY(cache.ResyncZupos());
    }

    void hasUserToProcess_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("expected");
        QTest::newRow("recorded") << "u1" << true;
        QTest::newRow("other") << "u2" << false;
        QTest::newRow("null") << QString() << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blank") << "   " << false;
        QTest::newRow("case differs") << "U1" << false;
    }
    void hasUserToProcess()
    {
        QFETCH(QString, id);
        DataConsistencyProvider cache;
        cache.ReplaceUser.insert("u1", {});
        // A record is stored under three spaces on purpose. The blank row still expects false, so
        // the refusal must come from a check of the id and not from a failed lookup.
        cache.ReplaceUser.insert("   ", {});
        QTEST(cache.HasUserToProcess(id), "expected");
    }
};

ZUPO_TEST_MAIN(TestDataConsistency)
#include "test_data_consistency.moc"
