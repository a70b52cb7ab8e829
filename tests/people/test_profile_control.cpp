// The profile control against a stub server: which requests an activation
// sends for each combination of saved state, passed user, held user and
// resync; protected and signed-out profiles; one load per tab however often
// it is visited; errors and the reload after a failed tab; blocks of the shown
// user and of another; the saved state through the session-state file; the
// grid's menus, actions, sort, preview and upload tiles; suggestions,
// unblock, follow-request answers and the share texts.
#include <QGuiApplication>
#include <QSignalSpy>
#include <QtTest>

#include "app/application/SuspensionManager.h"
#include "app/navigation/PopupPageManager.h"
#include "app/navigation/ViewContext.h"
#include "core/json/Serialization.h"
#include "feed/ZupoViewModel.h"
#include "models/ZupoModel.h"
#include "people/ProfileControl.h"
#include "platform/system/ShareSheet.h"
#include "platform/ui/Dialogs.h"
#include "upload/UploadJobsViewModel.h"
#include "support/Await.h"
#include "support/FakeMediaPlayer.h"
#include "feed/ZupoListControl.h"
#include "support/TempAppData.h"
#include "support/people/ProfileWorld.h"

using namespace zupo;
using namespace zupo::test;

namespace {
// Keeps only the latest title, text and clipboard string. init() does not clear them, so a test
// should read them only after its own share or copy call.
struct FakeShare : platform::system::IShare
{
    QString Title, Text, Clipboard;
    // The body never suspends, so the three strings are already in place when an awaited share
    // returns. The co_return makes this a coroutine and cannot be dropped.
    QCoro::Task<> ShowShareSheet(platform::ui::DialogHost *, QString title, QString text) override
    {
        Title = title;
        Text = text;
        co_return;
    }
    void SetClipboardText(const QString &text) override { Clipboard = text; }
};

// Makes the smallest post that a saved list can hold. The owner frees it: the saved state stores a
// bare QObject pointer in a QVariant, which keeps nothing alive.
ZupoModel *Record(const QString &postId, const QString &userId, QObject *owner)
{
    auto *m = new ZupoModel(owner);
    m->SetPostId(postId);
    m->SetUserId(userId);
    return m;
}

// The job belongs to user 42, the signed-in user of these tests. That is why upload tiles are
// expected in the grid of 42 and not in that of 7.
std::shared_ptr<UploadJob> Job(const QString &id)
{
    auto job = std::make_shared<UploadJob>();
    job->SetId(id);
    job->SetOwnerUserId(QStringLiteral("42"));
    return job;
}
} // namespace

// The tests share one server and one world. A test edits _world or its Overrides first, activates
// a control, and then compares the server's request log and the control's state. An override must
// be set before the call whose request it should answer; for the first loads, that means before
// Activate.
class TestProfileControl : public QObject
{
    Q_OBJECT
    PeopleFixture _f;
    ProfileWorld _world;
    FakeShare _share;

    // Matches the method and the whole path, leaving the query out. A DELETE on /users/7/followers
    // is therefore not mixed up with the GET on the same path that loads the list.
    int Count(const QByteArray &method, const QByteArray &path) const
    {
        int n = 0;
        for (const auto &r : _f.Server.Requests())
            if (r.Method == method && r.Path() == path) ++n;
        return n;
    }
    // Keeps the order of the server's log, so first(), last() and an index tell which request came
    // earlier. Use it instead of Count when the query matters, as for the sort.
    QList<StubRequest> Requests(const QByteArray &method, const QByteArray &path) const
    {
        QList<StubRequest> out;
        for (const auto &r : _f.Server.Requests())
            if (r.Method == method && r.Path() == path) out << r;
        return out;
    }
    // A settled control: every load it started has answered.
    void Settle(ProfileControl &c)
    {
        // One turn of the event loop lets queued work begin; without it a list could look idle
        // merely because its load had not started. The posts list may be null and is then skipped.
        // Neither the likes list nor the suggestions are waited for here, so tests that need those
        // await the tab change or poll.
        QTest::qWait(0);
        QTRY_VERIFY(c.PostsList() == nullptr || !c.PostsList()->IsBusy());
        QTRY_VERIFY(!c.FollowersList()->IsBusy() && !c.FollowingList()->IsBusy());
    }
    // With the defaults this is a plain first visit: no saved state, no user passed in, no resync.
    // The activation matrix is the test that varies all of them.
    void Activate(ProfileControl &c, const QString &id, const LoadStateEventArgs *args = nullptr,
                  ZupoUserModel *user = nullptr, bool resync = false)
    {
        Await(c.OnActivate(id, true, args, user, resync));
        Settle(c);
    }
    // Turns a grid into comparable strings, top tile first. A tile that has an upload job gives
    // "job:" and the job's id, and others give the post id, so one comparison checks both order
    // and kind. A null list gives an empty result.
    static QStringList PostIds(ZupoListViewModel *list)
    {
        QStringList out;
        if (!list) return out;
        for (auto *t : list->Zupos()->Items()) out << (t->UploadJob() ? QStringLiteral("job:") + t->JobId() : t->PostId());
        return out;
    }

private slots:
    void initTestCase()
    {
        // The server has to run before the world can be attached to it. Serve is called just this
        // once; later tests change the same _world object in place.
        QVERIFY(_f.Start());
        _world.Serve(_f);
        // Hover previews run on the fake player, so no test needs real media playback. The factory
        // is global and is set before the first control is built.
        ZupoListControl::DefaultPlayerFactory() = [](QObject *parent) { return new FakeMediaPlayer(parent); };
        platform::system::SetShare(&_share);
        // Answer 0 confirms a dialog and 1 cancels it, as the delete steps in actions() show.
        // Confirming is the default for the tests.
        platform::ui::DialogHost::SetTestResponder([](const platform::ui::DialogRequest &) { return 0; });
    }
    // The global share service points at a member of this object, so it is cleared before the
    // object goes away.
    void cleanupTestCase() { platform::system::SetShare(nullptr); }
    void init()
    {
        // Runs before each test and each data row, so users, overrides, sign-in and dialog answers
        // changed by one row do not reach the next. The log is cleared after signing in so that
        // requests made by the sign-in are not counted. The upload queue is not reset here; tests
        // that fill it empty it themselves.
        _world = ProfileWorld();
        _f.SignIn(true);
        _f.Server.ClearRequests();
        platform::ui::DialogHost::SetTestResponder([](const platform::ui::DialogRequest &) { return 0; });
    }

    // ---- activation

    // What an activation asks the server for, by saved state, the user the
    // host passes, whether the control already held a user, and resync.
    void activationMatrix_data()
    {
        QTest::addColumn<bool>("withState");
        QTest::addColumn<bool>("savedUser");
        QTest::addColumn<bool>("passUser");
        QTest::addColumn<bool>("heldUser");
        QTest::addColumn<bool>("resync");
        // The last three columns are the expectation. postsSort is looked at only when postPages
        // is not zero, so the rows that restore their lists leave it empty.
        QTest::addColumn<int>("userFetches");
        QTest::addColumn<int>("postPages");
        QTest::addColumn<QString>("postsSort");
        QTest::newRow("no state, nothing passed") << false << false << false << false << false << 1 << 1 << "recent";
        QTest::newRow("no state, user passed") << false << false << true << false << false << 0 << 1 << "recent";
        QTest::newRow("state with its user, fresh control") << true << true << false << false << false << 0 << 0 << "";
        QTest::newRow("state without user: fetched, lists restored") << true << false << false << false << false << 1 << 0 << "";
        // The passed user saves the profile request, but the saved posts are not used: one page is
        // fetched, with the "oldest" taken from the state. The row with a held user differs from
        // this one in that flag alone and restores instead.
        QTest::newRow("state, user passed, fresh control: reload with the saved sort")
            << true << true << true << false << false << 0 << 1 << "oldest";
        QTest::newRow("state, user passed, user held: restored") << true << true << true << true << false << 0 << 0 << "";
        // Differs from the row above only in resync, which turns a restore into a fresh page. The
        // saved sort still applies.
        QTest::newRow("state, user held, resync: reload") << true << true << true << true << true << 0 << 1 << "oldest";
    }
    void activationMatrix()
    {
        QFETCH(bool, withState);
        QFETCH(bool, savedUser);
        QFETCH(bool, passUser);
        QFETCH(bool, heldUser);
        QFETCH(bool, resync);
        QFETCH(int, userFetches);
        QFETCH(int, postPages);
        QFETCH(QString, postsSort);

        ProfileControl control;
        // The control must be deactivated first, since an active one ignores a further activation.
        // Clear then empties it in the way a host would between visits, while the user it showed
        // still counts as held.
        if (heldUser) {
            Activate(control, QStringLiteral("7"));
            control.OnDeactivate(nullptr);
            control.Clear();
        }
        QObject owner;
        auto *saved = new ZupoUserModel(&owner);
        saved->SetUserId(QStringLiteral("7"));
        saved->SetUsername(QStringLiteral("seven"));
        saved->SetPostCount(1);
        StateDictionary state;
        // The saved post has id 11, while the server's first post for user 7 is 700. The first
        // tile therefore tells at the end whether the list was restored or loaded.
        state.insert(QStringLiteral("ProfileControl.Posts"), QVariantList{QVariant::fromValue<QObject *>(Record("11", "7", &owner))});
        state.insert(QStringLiteral("ProfileControl.Posts.ActiveSort"), QStringLiteral("oldest"));
        // Without a saved user the key is still present but holds an invalid QVariant, so this
        // covers an empty entry and not a missing one.
        state.insert(QStringLiteral("ProfileControl.User"), savedUser ? QVariant::fromValue<QObject *>(saved) : QVariant());
        state.insert(QStringLiteral("ProfileControl.CurrentTab"), QStringLiteral("Posts"));
        LoadStateEventArgs args(QVariant(), withState ? std::optional<StateDictionary>(state) : std::nullopt, std::nullopt);
        // Drops the requests of the earlier activation in the rows with a held user, so that the
        // counts cover only the activation under test.
        _f.Server.ClearRequests();

        Activate(control, QStringLiteral("7"), &args, passUser ? saved : nullptr, resync);

        QCOMPARE(Count("GET", "/users/profiles/7"), userFetches);
        const auto pages = Requests("GET", "/timelines/users/7");
        QCOMPARE(pages.size(), postPages);
        // The query is checked only when a page was requested, because first() must not be called
        // on an empty list.
        if (postPages) QVERIFY2(pages.first().Query().contains("sort=" + postsSort.toLatin1()), pages.first().Target);
        QVERIFY(control.User());
        QCOMPARE(control.User()->UserId(), QStringLiteral("7"));
        QVERIFY(control.IsFinishedLoading);
        // Restored lists show the saved post; loaded ones the server's.
        QCOMPARE(PostIds(control.PostsList()).first(), postPages ? QStringLiteral("700") : QStringLiteral("11"));
    }

    // An active control ignores a second activation.
    void activeTwice()
    {
        ProfileControl control;
        Activate(control, QStringLiteral("7"));
        _f.Server.ClearRequests();
        // Asks for a different user on purpose: had the call been accepted, the user id and the
        // request log would both show it.
        Activate(control, QStringLiteral("9"));
        // Suggestions for 7 are asked for on their own and can reach the server
        // after the lists settle (an earlier test's too): they do not count here.
        QCOMPARE(_f.Server.Requests().size() - Count("GET", "/recommendations/similarUsersByFollowers/7"), 0);
        QCOMPARE(control.User()->UserId(), QStringLiteral("7"));
    }

    // The four loads start at once; mosaics are dropped; a private user who
    // is not followed shows the protected panel and nothing is requested.
    void loadsAndProtectedAccount()
    {
        ProfileControl control;
        Activate(control, QStringLiteral("7"));
        QCOMPARE(Count("GET", "/timelines/users/7"), 1);
        QCOMPARE(Count("GET", "/timelines/users/7/likes"), 1);
        QCOMPARE(Count("GET", "/users/7/followers"), 1);
        QCOMPARE(Count("GET", "/users/7/following"), 1);
        // Post ids in this world are the user id times 100 plus the position: user 7 has 700, 701
        // and 702, and user 42 starts at 4200. Many expected lists in these tests rest on that.
        QCOMPARE(PostIds(control.PostsList()), (QStringList{"700", "701", "702"}));
        QVERIFY(control.AreNavTabsVisible());
        QVERIFY(control.IsThumbnailsShowing());

        // A second control is needed because the first is still active and would ignore another
        // activation. User 9 is the private, unfollowed one.
        ProfileControl hidden;
        _f.Server.ClearRequests();
        Activate(hidden, QStringLiteral("9"));
        QVERIFY(hidden.IsProtectedAccountGridShowing());
        QVERIFY(!hidden.AreNavTabsVisible());
        QCOMPARE(Count("GET", "/timelines/users/9"), 0);
        QCOMPARE(Count("GET", "/users/9/followers"), 0);
    }

    // Signed out, the followers tab opens the sign-in modal and the posts tab stays.
    void signedOutFollowersTab()
    {
        // Must come before the activation, which decides by the sign-in whether to ask for the
        // followers at all. The first count below shows that it does not.
        _f.SignIn(false);
        ProfileControl control;
        Activate(control, QStringLiteral("7"));
        QCOMPARE(Count("GET", "/users/7/followers"), 0);
        PopupPageManager *popups = PopupPageManager::Current();
        QVERIFY(popups);
        // The visit must be undone as a whole: the current tab, the checked state of both tab
        // buttons and the modal are each compared, because a button could stay checked while the
        // tab itself went back.
        Await(control.OnBioStateChanged(ProfileControl::Followers, false));
        QCOMPARE(control.CurrentTab, ProfileControl::Posts);
        QVERIFY(control.IsPostsChecked());
        QVERIFY(!control.IsFollowersChecked());
        QCOMPARE(popups->Frame()->CurrentEntry().SourcePageType, QStringLiteral("Zupo.Views.FullScreenLoginModal"));
        QCOMPARE(Count("GET", "/users/7/followers"), 0);
    }

    // A tab visited again while its load runs awaits that same load.
    void oneRequestUnderAHeldReply()
    {
        ProfileControl control;
        StubReply held = StubReply::Json(Envelope(_world.TimelinePage({ProfileWorld::PostJson(5700, 3, "o")}, false)));
        // The delay keeps the likes reply open for 400 ms, so both visits below can begin while it
        // is pending. The override is set before Activate because the activation itself already
        // starts the likes load.
        held.DelayMs = 400;
        _world.Overrides["/timelines/users/7/likes"] = held;
        Activate(control, QStringLiteral("7"));
        // Both tasks are created before either is awaited, and a QCoro task starts running when it
        // is called. Awaiting the first before making the second would test two visits in turn
        // instead of two at once.
        auto first = control.OnStateChanged(ProfileControl::Likes);
        auto second = control.OnStateChanged(ProfileControl::Likes);
        Await(std::move(first));
        Await(std::move(second));
        QCOMPARE(Count("GET", "/timelines/users/7/likes"), 1);
        // Id 5700 occurs only in the held reply, so the list was filled from that one answer.
        QCOMPARE(PostIds(control.LikesList()), QStringList{"5700"});
        QCOMPARE(control.ActiveThumbnails(), control.LikesList());
    }

    // The empty panel and the tile size after the first load.
    void emptyGridAndTileSize_data()
    {
        QTest::addColumn<int>("posts");
        QTest::addColumn<qint64>("postCount");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<int>("tile");
        // The values need the qint64 cast because Qt Test checks each value against the type of
        // its column, and a plain 0 would be an int.
        QTest::newRow("none") << 0 << qint64(0) << true << 192;
        QTest::newRow("forty") << 40 << qint64(40) << false << 192;
        // The tile shrinks from 192 to 185 between 40 and 41 posts, and an empty profile keeps the
        // large size. The served posts and the user's post count move together in these rows, so
        // they do not tell which of the two decides.
        QTest::newRow("forty-one") << 41 << qint64(41) << false << 185;
    }
    void emptyGridAndTileSize()
    {
        QFETCH(int, posts);
        QFETCH(qint64, postCount);
        QFETCH(bool, empty);
        QFETCH(int, tile);
        _world.Users[7].Posts = posts;
        _world.Users[7].PostCount = postCount;
        ProfileControl control;
        Activate(control, QStringLiteral("7"));
        QCOMPARE(control.PostsList()->IsEmpty(), empty);
        QCOMPARE(control.FullTileSize(), tile);
        // The text is built with the user's name, so it is compared in full, and only in the row
        // where the grid is empty.
        if (empty) QCOMPARE(control.PostsList()->EmptyText(), QStringLiteral("seven hasn't posted yet."));
    }

    // A failed user fetch shows its panel and loads nothing; the panel tells
    // a connection failure from the others.
    void userFetchErrors_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("connectivity");
        QTest::newRow("500") << 0 << false;
        QTest::newRow("error envelope") << 1 << false;
        QTest::newRow("not JSON") << 2 << false;
        // Only a dropped connection counts as a connectivity failure. An error status, an error
        // envelope and an unreadable body all mean that the server was reached, so they show the
        // general panel.
        QTest::newRow("dropped") << 3 << true;
    }
    void userFetchErrors()
    {
        QFETCH(int, kind);
        QFETCH(bool, connectivity);
        StubReply reply;
        if (kind == 0) reply = StubReply::Json(ErrorEnvelope(), 500);
        if (kind == 1) reply = StubReply::Json(ErrorEnvelope("900"));
        if (kind == 2) reply = StubReply::Text("<html>busy</html>");
        if (kind == 3) reply.Drop = true;
        _world.Overrides["/users/profiles/7"] = reply;
        ProfileControl control;
        Activate(control, QStringLiteral("7"));
        QVERIFY(control.HasError());
        QCOMPARE(control.IsConnectivityErrorGridVisible(), connectivity);
        QCOMPARE(control.IsGeneralErrorGridVisible(), !connectivity);
        // A failed user fetch must leave the control unfinished, and the lists must not be
        // requested, since they depend on the user that did not arrive.
        QVERIFY(!control.IsFinishedLoading);
        QCOMPARE(Count("GET", "/timelines/users/7"), 0);
        QCOMPARE(Count("GET", "/users/7/followers"), 0);
    }

    // A tab whose load failed loads again when it is shown again.
    void reloadAfterFailedTab()
    {
        // Set before the activation, so both the background load of the likes and the reload on
        // the first visit fail.
        _world.Overrides["/timelines/users/7/likes"] = StubReply::Json(ErrorEnvelope(), 500);
        ProfileControl control;
        Activate(control, QStringLiteral("7"));
        Await(control.OnBioStateChanged(ProfileControl::Likes, false));
        QVERIFY(control.IsGeneralErrorGridVisible());
        QVERIFY(!control.IsThumbnailsShowing());
        _world.Overrides.clear();
        // Leaving for the posts tab and coming back makes the next call a new visit, which is what
        // starts the third request.
        Await(control.OnBioStateChanged(ProfileControl::Posts, false));
        Await(control.OnBioStateChanged(ProfileControl::Likes, false));
        // the load of the activation, the first visit's and the one after the mend
        QCOMPARE(Count("GET", "/timelines/users/7/likes"), 3);
        QVERIFY(!control.IsGeneralErrorGridVisible());
        // Liked posts use 50000 plus the same user-based number, so the likes of user 7 start at
        // 50700 and those of user 42 at 54200.
        QCOMPARE(PostIds(control.LikesList()), (QStringList{"50700", "50701"}));
        QVERIFY(!control.LikesList()->IsEmpty());
    }

    // A block from the modal concerns the profile only when it is of the
    // user shown; the counts go down only after an unfollow that worked.
    void userBlocked_data()
    {
        QTest::addColumn<QString>("blocked");
        QTest::addColumn<bool>("unfollowFails");
        QTest::addColumn<int>("unfollows");
        QTest::addColumn<qint64>("followers");
        QTest::addColumn<bool>("blocking");
        QTest::newRow("the shown user") << "7" << false << 1 << qint64(4) << true;
        // The block stands even when the unfollow is refused: the user is blocking and no longer
        // following, but the follower count stays at 5 because no unfollow was confirmed. In the
        // row above it drops from 5 to 4.
        QTest::newRow("the shown user, unfollow refused") << "7" << true << 1 << qint64(5) << true;
        QTest::newRow("another user") << "8" << false << 0 << qint64(5) << false;
    }
    void userBlocked()
    {
        QFETCH(QString, blocked);
        QFETCH(bool, unfollowFails);
        QFETCH(int, unfollows);
        QFETCH(qint64, followers);
        QFETCH(bool, blocking);
        // The profile must be followed to begin with, otherwise there would be no unfollow to
        // send. In the row for another user this flag has to survive.
        _world.Users[7].Following = true;
        if (unfollowFails) _world.Overrides["/users/7/followers"] = StubReply::Json(ErrorEnvelope(), 500);
        ProfileControl control;
        Activate(control, QStringLiteral("7"));
        _world.Overrides.clear();
        // Overrides are keyed by path alone, so this one answers the DELETE of the unfollow as
        // well as a GET of the follower list.
        if (unfollowFails) _world.Overrides["/users/7/followers"] = StubReply::Json(ErrorEnvelope(), 500);
        Await(control.HandleUserBlocked(blocked));
        QCOMPARE(Count("DELETE", "/users/7/followers"), unfollows);
        QCOMPARE(control.User()->FollowerCount(), followers);
        QCOMPARE(control.User()->Blocking(), blocking);
        // Following is the reverse of blocking in all three rows: the block ends it even if the
        // server refused the unfollow, and a block of someone else leaves it true.
        QCOMPARE(control.User()->Following(), !blocking);
    }

    // ---- saved state

    // The entries go through the session-state file with their types; a
    // restore by the same control sends nothing and merges the upload tiles
    // back; the tab name is read case-sensitively.
    void sessionStateRoundTrip()
    {
        {
            RecordList<UploadJob> jobs{Job(QStringLiteral("U1")), Job(QStringLiteral("U2"))};
            // The order matters: store the jobs, drop the current queue, then wait until the new
            // one has read the settings. Activating before the queue is loaded could leave the
            // grid without its tiles.
            Await(ApplicationSettings::Current().SetUploadJobs(jobs));
            UploadJobsViewModel::ResetCurrent();
            Await(UploadJobsViewModel::Current().WhenLoaded());
        }
        ProfileControl control;
        Activate(control, QStringLiteral("42"));
        QCOMPARE(PostIds(control.PostsList()), (QStringList{"job:U1", "job:U2", "4200", "4201", "4202"}));
        // The offset is recorded while the posts tab is shown, so it belongs to that list. The
        // switch to likes that follows must not change it, and it also gives the saved tab a value
        // other than the default.
        control.OnViewChanged(120.5);
        Await(control.OnBioStateChanged(ProfileControl::Likes, false));
        StateDictionary state;
        // The state is taken before Clear, which would otherwise leave nothing to save.
        control.OnDeactivate(&state);
        control.Clear();

        SuspensionManager::SessionState().insert(QStringLiteral("profile"), QVariant::fromValue(state));
        const QString text = SuspensionManager::SerializeSessionState();
        QVERIFY(!text.contains(QStringLiteral("session-key")));
        SuspensionManager::DeserializeSessionState(text);
        // Read from the dictionary that was parsed out of the text, not from the one saved above,
        // so the type checks below see what a restart would see.
        const StateDictionary back = SuspensionManager::SessionState().value(QStringLiteral("profile")).value<StateDictionary>();

        QCOMPARE(back.value("ProfileControl.Posts").toList().size(), 3); // upload tiles are not saved
        // The page comes back as a 64-bit number, so code that reads it must accept that type and
        // narrow it, as the page test further down checks.
        QCOMPARE(back.value("ProfileControl.Posts.CurrentPage").metaType(), QMetaType::fromType<qint64>());
        QCOMPARE(back.value("ProfileControl.Posts.VerticalOffset").toDouble(), 120.5);
        QCOMPARE(back.value("ProfileControl.Posts.VerticalOffset").metaType(), QMetaType::fromType<double>());
        QCOMPARE(back.value("ProfileControl.Posts.AreRezuposHidden").metaType(), QMetaType::fromType<bool>());
        QCOMPARE(back.value("ProfileControl.CurrentTab").toString(), QStringLiteral("Likes"));
        // The followers' view was never made: its offset is none.
        QVERIFY(back.contains("ProfileControl.Followers.VerticalOffset"));
        // The key is present with a null value, so a reader can tell "no offset" from an offset of
        // 0.
        QVERIFY(back.value("ProfileControl.Followers.VerticalOffset").isNull());
        QVERIFY(qobject_cast<ZupoUserModel *>(back.value("ProfileControl.User").value<QObject *>()));

        _f.Server.ClearRequests();
        LoadStateEventArgs args(QVariant(), back, std::nullopt);
        std::shared_ptr<ZupoUserModel> me = std::make_shared<ZupoUserModel>();
        me->SetUserId(QStringLiteral("42"));
        // The control still holds user 42 and a user is passed without resync, which is the matrix
        // row that restores. With either changed, the posts could be fetched again.
        Activate(control, QStringLiteral("42"), &args, me.get(), false);
        QCOMPARE(_f.Server.Requests().size() - Count("GET", "/recommendations/similarUsersByFollowers/42"), 0);
        QCOMPARE(control.CurrentTab, ProfileControl::Likes);
        // Three saved posts and two tiles make five entries. The tiles come from the upload queue
        // again, since they were left out of the saved list.
        QCOMPARE(PostIds(control.PostsList()), (QStringList{"job:U1", "job:U2", "4200", "4201", "4202"}));
        QCOMPARE(control.PostsList()->VerticalOffset, 120.5);
        // The queue and its settings outlive this test, so both are emptied; otherwise later tests
        // on the profile of 42 would find U1 and U2 at the top.
        UploadJobsViewModel::ResetCurrent();
        Await(ApplicationSettings::Current().SetUploadJobs({}));
    }

    void tabParsing_data()
    {
        QTest::addColumn<QVariant>("saved");
        QTest::addColumn<int>("tab");
        QTest::newRow("Likes") << QVariant(QStringLiteral("Likes")) << int(ProfileControl::Likes);
        QTest::newRow("Following") << QVariant(QStringLiteral("Following")) << int(ProfileControl::Following);
        QTest::newRow("wrong case") << QVariant(QStringLiteral("likes")) << int(ProfileControl::Posts);
        // The likes tab has index 1, so this row shows that a saved number is not taken as an
        // index: it falls back to the posts tab like an unknown name.
        QTest::newRow("a number") << QVariant(qint64(1)) << int(ProfileControl::Posts);
        QTest::newRow("missing") << QVariant() << int(ProfileControl::Posts);
    }
    void tabParsing()
    {
        QFETCH(QVariant, saved);
        QFETCH(int, tab);
        StateDictionary state;
        // The row "missing" has an invalid value, and the key is then left out altogether.
        if (saved.isValid()) state.insert(QStringLiteral("ProfileControl.CurrentTab"), saved);
        LoadStateEventArgs args(QVariant(), state, std::nullopt);
        ProfileControl control;
        // Starts on a tab that no row expects. Ending on Posts therefore proves a real fallback
        // and not a value that was simply left alone.
        control.CurrentTab = ProfileControl::Followers;
        Activate(control, QStringLiteral("7"), &args);
        QCOMPARE(int(control.CurrentTab), tab);
    }

    // Pages are written as 64-bit numbers; one beyond the int range is no page.
    void pageNarrowing_data()
    {
        QTest::addColumn<qint64>("saved");
        QTest::addColumn<int>("page");
        QTest::newRow("page 3") << qint64(3) << 3;
        // Cutting this value down to 32 bits would give 3, the same as the valid row. Expecting 0
        // shows that the range is checked before the number is narrowed.
        QTest::newRow("beyond 32 bits") << (qint64(1) << 32) + 3 << 0;
        QTest::newRow("negative") << qint64(-1) << 0;
    }
    void pageNarrowing()
    {
        QFETCH(qint64, saved);
        QObject owner;
        StateDictionary state;
        state.insert(QStringLiteral("ProfileControl.CurrentTab"), QStringLiteral("Likes"));
        state.insert(QStringLiteral("ProfileControl.Posts"), QVariantList{QVariant::fromValue<QObject *>(Record("11", "7", &owner))});
        state.insert(QStringLiteral("ProfileControl.Posts.CurrentPage"), QVariant::fromValue<qint64>(saved));
        state.insert(QStringLiteral("ProfileControl.Likes"), QVariantList{QVariant::fromValue<QObject *>(Record("12", "3", &owner))});
        LoadStateEventArgs args(QVariant(), state, std::nullopt);
        ProfileControl control;
        Activate(control, QStringLiteral("7"), &args);
        // No posts were requested, so the page number compared next can come only from the saved
        // state.
        QCOMPARE(Count("GET", "/timelines/users/7"), 0);
        QTEST(control.PostsList()->Zupos()->CurrentPage, "page");
    }

    // ---- header

    void collapse_data()
    {
        QTest::addColumn<double>("scroll");
        QTest::addColumn<double>("bio");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("opacity");
        QTest::addColumn<double>("textY");
        QTest::addColumn<double>("rowsY");
        QTest::addColumn<double>("clip");
        QTest::newRow("top") << 0.0 << 100.0 << 1.0 << 1.0 << 0.0 << 0.0 << 0.0;
        // The expected values follow the share of the bio scrolled away, here 50 / 100 = 0.5. The
        // scale is 1 - 0.2 * 0.5 = 0.9, the text moves -30 * 0.5 = -15, and the rows move by half
        // of the bio height plus 10, so 110 * 0.5 = 55. The clip is the same distance with the
        // opposite sign.
        QTest::newRow("half") << 50.0 << 100.0 << 0.9 << 0.5 << -15.0 << -55.0 << 55.0;
        // The share is held between 0 and 1: scrolling 400 over a bio of 100 gives the same end
        // state as 100 would, and the pulled-down row, with a negative scroll, gives the same as
        // the top.
        QTest::newRow("past the bio") << 400.0 << 100.0 << 0.8 << 0.0 << -30.0 << -110.0 << 110.0;
        QTest::newRow("pulled down") << -20.0 << 100.0 << 1.0 << 1.0 << 0.0 << 0.0 << 0.0;
        // A bio of height 0 has no range to divide by, so one pixel of scrolling already gives the
        // fully collapsed header. The rows still move by the fixed 10.
        QTest::newRow("no bio, one pixel") << 1.0 << 0.0 << 0.8 << 0.0 << -30.0 << -10.0 << 10.0;
    }
    void collapse()
    {
        QFETCH(double, scroll);
        QFETCH(double, bio);
        const HeaderCollapse c = HeaderCollapse::Compute(scroll, bio);
        QTEST(c.AvatarScale, "scale");
        QTEST(c.TextOpacity, "opacity");
        QTEST(c.TextOffsetY, "textY");
        QTEST(c.RowsOffsetY, "rowsY");
        QTEST(c.ClipBottomInset, "clip");
    }

    // The tab strip's margin and the follow-button variant change only when
    // the width crosses 558.
    void widthBand()
    {
        ProfileControl control;
        Activate(control, QStringLiteral("7"));
        // Created after the activation so that signals sent while loading are not counted.
        QSignalSpy buttons(&control, &ProfileControl::ButtonVisibilityChanged);
        struct Step { double width; double margin; int announced; bool small; };
        // The third value is the running total of signals, not the number for that step. 558 still
        // belongs to the narrow band and 559 starts the wide one; moves inside a band, from 558 to
        // 400 or from 559 to 900, add nothing.
        const Step steps[] = {{558, 31, 1, true}, {400, 31, 1, true}, {559, 66, 2, false}, {900, 66, 2, false}, {558, 31, 3, true}};
        // Starts from width 0, and the first real width is then announced although 0 and 558 both
        // lie below the limit.
        control.CurrentWidth = 0;
        for (const Step &s : steps) {
            control.Current_SizeChanged(s.width);
            QCOMPARE(control.NavTabMargin().Right, s.margin);
            QCOMPARE(buttons.size(), s.announced);
            QCOMPARE(control.SmallButtonVisibility(), s.small);
            QCOMPARE(control.LargeButtonVisibility(), !s.small);
        }
    }

    // ---- grid: menus, actions, sort, preview, upload tiles

    void menus_data()
    {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("tile");
        QTest::addColumn<bool>("onPicture");
        QTest::addColumn<QString>("menu");
        QTest::newRow("own post") << "42" << 0 << 1 << true << "MeThumbnailMyZupoContextMenu";
        QTest::newRow("own re-post") << "42" << 0 << 0 << true << "MeThumbnailOtherZupoContextMenu";
        QTest::newRow("own likes") << "42" << 1 << 0 << true << "MeThumbnailLikeContextMenu";
        QTest::newRow("another's profile") << "7" << 0 << 1 << true << "OtherThumbnailContextMenu";
        // Same tile as the first row, but with the tap beside the picture: no menu may be
        // requested.
        QTest::newRow("beside the picture") << "42" << 0 << 1 << false << "";
    }
    void menus()
    {
        QFETCH(QString, profile);
        QFETCH(int, tab);
        QFETCH(int, tile);
        QFETCH(bool, onPicture);
        QFETCH(QString, menu);
        // Turns the first post of user 42 into a re-post with the id r1. Tile 0 is then the
        // re-post and tile 1 a post of their own, which is how the first two rows get different
        // menus.
        _world.Users[42].MyRepostOf = QStringLiteral("r1");
        ProfileControl control;
        Activate(control, profile);
        Await(control.OnBioStateChanged(ProfileControl::ProfileTab(tab), false));
        QSignalSpy opened(&control, &ProfileControl::contextMenuRequested);
        control.Thumbnail_RightTapped(control.ActiveThumbnails()->Zupos()->ItemAt(tile), onPicture, 10, 20);
        QCOMPARE(opened.size(), menu.isEmpty() ? 0 : 1);
        // The signal's first argument is the menu's name. It is read only when a menu is expected,
        // as the spy is empty otherwise.
        if (!menu.isEmpty()) QCOMPARE(opened.first().first().toString(), menu);
    }

    // Undo re-post and unlike send their request and re-show the emptied tab;
    // an undo without a re-post id sends nothing; a refused delete and a
    // cancelled one change nothing.
    void actions()
    {
        _world.Users[42].MyRepostOf = QStringLiteral("r1");
        // With a single liked post, one unlike is enough to empty the tab.
        _world.Users[42].Likes = 1;
        ProfileControl control;
        Activate(control, QStringLiteral("42"));

        // The right tap selects the tile, and the menu commands take no argument but act on that
        // selection. Each command on a new tile therefore needs its own tap first.
        control.Thumbnail_RightTapped(control.PostsList()->Zupos()->ItemAt(0), true, 0, 0);
        Await(control.Unzupo());
        QCOMPARE(Count("DELETE", "/posts/4200/repost/r1"), 1);
        QCOMPARE(PostIds(control.PostsList()), (QStringList{"4201", "4202"}));
        // The count on the profile follows the grid: 3 posts become 2 here, and 1 after the delete
        // that succeeds.
        QCOMPARE(control.User()->PostCount(), qint64(2));

        // A post whose re-post id is "0" is not ours to undo.
        control.Thumbnail_RightTapped(control.PostsList()->Zupos()->ItemAt(0), true, 0, 0);
        Await(control.Unzupo());
        QCOMPARE(Count("DELETE", "/posts/4201/repost/0"), 0);

        // The dialog now answers "cancel", so the delete must stop before any request is sent.
        platform::ui::DialogHost::SetTestResponder([](const platform::ui::DialogRequest &) { return 1; });
        control.Thumbnail_RightTapped(control.PostsList()->Zupos()->ItemAt(0), true, 0, 0);
        Await(control.DeleteSelected());
        QCOMPARE(Count("DELETE", "/posts/4201"), 0);

        platform::ui::DialogHost::SetTestResponder([](const platform::ui::DialogRequest &) { return 0; });
        _world.Overrides["/posts/4201"] = StubReply::Json(ErrorEnvelope(), 500);
        // There is no new tap here: the selection survives the cancelled delete, and after that
        // the refused one, so the same post can be tried again. The request is sent this time, but
        // the tile and the count stay until the server agrees.
        Await(control.DeleteSelected());
        QCOMPARE(Count("DELETE", "/posts/4201"), 1);
        QCOMPARE(PostIds(control.PostsList()), (QStringList{"4201", "4202"}));
        _world.Overrides.clear();
        Await(control.DeleteSelected());
        QCOMPARE(PostIds(control.PostsList()), QStringList{"4202"});
        QCOMPARE(control.User()->PostCount(), qint64(1));

        Await(control.OnBioStateChanged(ProfileControl::Likes, false));
        control.Thumbnail_RightTapped(control.LikesList()->Zupos()->ItemAt(0), true, 0, 0);
        Await(control.Unlike());
        QCOMPARE(Count("DELETE", "/posts/54200/likes"), 1);
        QCOMPARE(control.User()->LikeCount(), qint64(0));
        QVERIFY(control.LikesList()->IsEmpty());
        QVERIFY(control.LikesList()->IsExploreButtonVisible());
        // The selected tile left the grid with the unlike, so the selection has to be gone as well
        // and a later command cannot act on it.
        QVERIFY(!control.SelectedThumbnail());
    }

    // A sort asks again from the first page; the checked one resets to "recent".
    void sort()
    {
        ProfileControl control;
        Activate(control, QStringLiteral("7"));
        _f.Server.ClearRequests();
        ZupoListViewModel *posts = control.PostsList();
        Await(control.ApplySort(QStringLiteral("oldest")));
        QVERIFY(posts->IsSortByOldestChecked() && !posts->IsSortByNewestChecked());
        // "oldest" is already checked, so choosing it again switches back to "recent". This
        // handler returns nothing to await, which is why the results are polled.
        control.FilterByOldest_MenuItemClicked();
        QTRY_COMPARE(Requests("GET", "/timelines/users/7").size(), 2);
        // The request is logged before its reply has been handled, so the check mark is polled
        // separately.
        QTRY_VERIFY(posts->IsSortByNewestChecked());
        const auto sent = Requests("GET", "/timelines/users/7");
        QVERIFY2(sent[0].Query().contains("sort=oldest"), sent[0].Target);
        QVERIFY2(sent[1].Query().contains("sort=recent"), sent[1].Target);
        // A sort refills the existing list model. A view bound to it stays bound, and the pointer
        // kept above stays valid.
        QCOMPARE(control.PostsList(), posts); // the same list model
        Await(control.HideRezupos());
        QVERIFY(Requests("GET", "/timelines/users/7").last().Query().contains("reposts=0"));
    }

    // One preview plays at a time.
    void onePreview()
    {
        ProfileControl control;
        Activate(control, QStringLiteral("7"));
        auto *a = control.PostsList()->Zupos()->ItemAt(0);
        auto *b = control.PostsList()->Zupos()->ItemAt(1);
        control.HoverPlay(a);
        QVERIFY(a->Zupo()->IsPlaying());
        control.HoverPlay(b);
        QVERIFY(!a->Zupo()->IsPlaying());
        QVERIFY(b->Zupo()->IsPlaying());
        QCOMPARE(control.ActiveZupo(), b->Zupo());
        // The pointer can leave the old tile after the new one has started. The late pause of a
        // must not stop b.
        control.HoverPause(a); // not the playing one: nothing
        QVERIFY(b->Zupo()->IsPlaying());
        control.HoverPause(b);
        QVERIFY(!control.ActiveZupo());
    }

    // Upload tiles: newest on top, merged once; an added job's tile goes
    // first; a finished job's post lands below the tiles still pending; none
    // of it reaches another user's grid.
    void uploadTiles()
    {
        {
            RecordList<UploadJob> jobs{Job(QStringLiteral("U3")), Job(QStringLiteral("U2")), Job(QStringLiteral("U1"))};
            Await(ApplicationSettings::Current().SetUploadJobs(jobs));
            UploadJobsViewModel::ResetCurrent();
            Await(UploadJobsViewModel::Current().WhenLoaded());
        }
        // Both controls live on the same upload queue at once, so each step also tests that the
        // grid of user 7 stays out of it.
        ProfileControl mine, other;
        Activate(mine, QStringLiteral("42"));
        Activate(other, QStringLiteral("7"));
        const QStringList merged{"job:U3", "job:U2", "job:U1", "4200", "4201", "4202"};
        QCOMPARE(PostIds(mine.PostsList()), merged);
        // The merge runs a second time on a list that already has the tiles. It must recognise
        // them, or each job would show twice.
        mine.MergeUploadJobs(mine.PostsList()->Zupos());
        QCOMPARE(PostIds(mine.PostsList()), merged);

        UploadJobsViewModel &queue = UploadJobsViewModel::Current();
        Await(queue.Add(Job(QStringLiteral("U4"))));
        QCOMPARE(PostIds(mine.PostsList()).first(), QStringLiteral("job:U4"));

        // With U4 added at the front the queue is U4, U3, U2, U1, so index 2 is U2. The pointer is
        // not used after the Delete below, which removes the job from the queue.
        UploadJob *done = queue.Items().at(2).get(); // U2
        QCOMPARE(done->Id(), QStringLiteral("U2"));
        // The post id is set before the job is deleted, and it marks the upload as finished: the
        // grid then fetches that post to take the place of the tile.
        done->SetPostId(QStringLiteral("9001"));
        queue.Delete(done);
        QVERIFY(!PostIds(mine.PostsList()).contains("job:U2"));
        // The tile disappears at once, but the post has to be fetched first, so this part is
        // polled. It goes after the last pending tile and before the older posts.
        QTRY_COMPARE(PostIds(mine.PostsList()),
                     (QStringList{"job:U4", "job:U3", "job:U1", "9001", "4200", "4201", "4202"}));
        QCOMPARE(PostIds(other.PostsList()), (QStringList{"700", "701", "702"}));
        // One request although two profiles are open: only the grid of the job's owner fetches the
        // finished post.
        QCOMPARE(Count("GET", "/timelines/posts/9001"), 1);
        UploadJobsViewModel::ResetCurrent();
        Await(ApplicationSettings::Current().SetUploadJobs({}));
    }

    // ---- social

    // At most three suggestions, none already followed; following them closes the panel.
    void suggestions()
    {
        _world.Users[7].Following = true;
        ProfileControl control;
        Activate(control, QStringLiteral("7"));
        // Suggestions are requested apart from the lists and Settle does not wait for them, so the
        // panel's content is polled.
        QTRY_COMPARE(control.SuggestedUsers().size(), 3);
        QStringList names;
        for (auto *u : control.SuggestedUsers()) names << u->Username();
        QCOMPARE(names, (QStringList{"s1", "s3", "s4"}));
        // Loading the suggestions is not what opens the panel in this test; handling the follow
        // change is what it relies on.
        Await(control.HandleUpdateFollowing());
        QVERIFY(control.IsSuggestedUsersShowing());
        // Following a suggestion removes it from the list, so first() is another user on each
        // click. After the third click the list is empty and the panel closes.
        control.SuggestedUser_FollowButton_Clicked(control.SuggestedUsers().first());
        QCOMPARE(control.SuggestedUsers().size(), 2);
        QVERIFY(control.IsSuggestedUsersShowing());
        control.SuggestedUser_FollowButton_Clicked(control.SuggestedUsers().first());
        control.SuggestedUser_FollowButton_Clicked(control.SuggestedUsers().first());
        QVERIFY(!control.IsSuggestedUsersShowing());
        // The handler does not wait for the server, so the three follow requests are polled.
        // Adding them up makes their order irrelevant.
        QTRY_COMPARE(Count("POST", "/users/303/followers") + Count("POST", "/users/301/followers")
                         + Count("POST", "/users/304/followers"),
                     3);
        // Never on the user-list tabs.
        control.SetIsSuggestedUsersReadyToShow(true);
        Await(control.OnBioStateChanged(ProfileControl::Followers, false));
        QVERIFY(!control.IsSuggestedUsersShowing());
    }

    // Unblocking reloads both grids with the default sort; signed out it sends nothing.
    void unblock()
    {
        _world.Users[7].Blocking = true;
        ProfileControl control;
        Activate(control, QStringLiteral("7"));
        // Chooses a sort other than the default, so that "recent" in the later requests proves a
        // reset.
        Await(control.ApplySort(QStringLiteral("oldest")));
        _f.Server.ClearRequests();
        _world.Overrides["/users/42/blocked/7"] = StubReply::Json(ErrorEnvelope(), 500);
        // The refused attempt comes first: the block must stay and the grids must not reload. The
        // same call then succeeds once the override is gone.
        Await(control.UnblockUser());
        QCOMPARE(Count("DELETE", "/users/42/blocked/7"), 1);
        QVERIFY(control.User()->Blocking());
        QCOMPARE(Count("GET", "/timelines/users/7"), 0);
        _world.Overrides.clear();
        Await(control.UnblockUser());
        QVERIFY(!control.User()->Blocking());
        // Exactly one page of posts since the log was cleared, so neither the refused attempt nor
        // a second reload added one.
        QCOMPARE(Count("GET", "/timelines/users/7"), 1);
        QVERIFY(Requests("GET", "/timelines/users/7").first().Query().contains("sort=recent"));
        QVERIFY(Requests("GET", "/timelines/users/7/likes").first().Query().contains("sort=recent"));
        _f.SignIn(false);
        _f.Server.ClearRequests();
        Await(control.UnblockUser());
        QCOMPARE(_f.Server.Requests().size(), 0);
    }

    // Accepting and declining a request: the panel closes and the answer is
    // published; refused, nothing changes; signed out, nothing is sent.
    void answerRequest_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QByteArray>("method");
        QTest::newRow("accept") << true << false << true << QByteArray("PUT");
        QTest::newRow("decline") << false << false << true << QByteArray("DELETE");
        QTest::newRow("accept refused") << true << true << true << QByteArray("PUT");
        QTest::newRow("decline refused") << false << true << true << QByteArray("DELETE");
        QTest::newRow("accept signed out") << true << false << false << QByteArray("PUT");
        QTest::newRow("decline signed out") << false << false << false << QByteArray("DELETE");
    }
    void answerRequest()
    {
        QFETCH(bool, accept);
        QFETCH(bool, refused);
        QFETCH(bool, signedIn);
        QFETCH(QByteArray, method);
        _world.Users[7].FollowApprovalPending = true;
        ProfileControl control;
        Activate(control, QStringLiteral("7"));
        // Marks suggestions as waiting, so that an accepted request can make them ready to show. A
        // decline, a refusal and a signed-out call must leave them as they are.
        control.IsSuggestedUsersQueued = true;
        if (refused) _world.Overrides["/users/42/followers/requests/7"] = StubReply::Json(ErrorEnvelope(), 500);
        // The sign-in is changed only after the profile has loaded, so the signed-out rows start
        // from the same pending request as the others.
        _f.SignIn(signedIn);

        struct Listener : QObject, IEventHandler<FollowRequestResponse>
        {
            QStringList Heard;
            void Handle(const FollowRequestResponse &m) override { Heard << m.UserId; }
        } listener;
        // The bus is given the address of a local object, so the listener must be unsubscribed
        // before this function ends. It is subscribed just around the call, so it hears only the
        // answer of this one.
        ViewContext::Current()->Bus()->Subscribe(&listener);
        Await(accept ? control.AcceptFollow() : control.RejectFollow());
        ViewContext::Current()->Bus()->Unsubscribe(&listener);

        QCOMPARE(Count(method, "/users/42/followers/requests/7"), signedIn ? 1 : 0);
        const bool answered = signedIn && !refused;
        QCOMPARE(control.User()->FollowApprovalPending(), !answered);
        // An answer is published once with the id of the user who asked. In the refused and
        // signed-out rows nothing may be heard, or other views would drop a request that is still
        // open.
        QCOMPARE(listener.Heard, answered ? QStringList{"7"} : QStringList{});
        QCOMPARE(control.IsSuggestedUsersReadyToShow(), answered && accept);
    }

    // The share texts carry the names as plain text.
    void shareTexts()
    {
        // A name that looks like markup. It must come through unchanged: neither escaped nor
        // stripped.
        _world.Users[7].Name = QStringLiteral("<b>seven</b>");
        ProfileControl control;
        Activate(control, QStringLiteral("7"));
        Await(control.ShareProfile());
        QVERIFY2(_share.Title.contains(QStringLiteral("<b>seven</b>")), qPrintable(_share.Title));
        QVERIFY2(_share.Text.contains(QStringLiteral("7")), qPrintable(_share.Text));
        // Item 1 is post 701, the number at the end of both expected links. Sharing and copying
        // use the same selection, so one tap serves both.
        control.Thumbnail_RightTapped(control.PostsList()->Zupos()->ItemAt(1), true, 0, 0);
        Await(control.ShareSelected());
        QVERIFY2(_share.Text.contains(QStringLiteral("https://zupo.example/p/701")), qPrintable(_share.Text));
        control.CopyLink_MenuItemClicked();
        QCOMPARE(_share.Clipboard, QStringLiteral("https://zupo.example/p/701"));
    }
};

// The test class is declared in a .cpp file and uses Q_OBJECT, so its generated .moc has to be
// included after the class, or the link fails.
ZUPO_TEST_MAIN(TestProfileControl)
#include "test_profile_control.moc"
