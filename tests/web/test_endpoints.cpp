// Every endpoint operation over HTTP against the stub server: the method,
// host, path, query (order included), content type and body the server
// received, and the record the reply decoded into. Then the error roads.

#include "support/Await.h"
#include "support/FakeWebSettings.h"
#include "support/StubServer.h"
#include "support/TempAppData.h"
#include "settings/ApplicationSettings.h"
#include "web/EndpointHosts.h"
#include "web/EndpointRecords.h"
#include "web/WebDataProvider.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QtTest>

using namespace zupo;
using namespace zupo::test;

namespace {

// Common form that every reply is reduced to, so one table can compare operations whose replies
// decode into different types. A row's call yields an Outcome, and everyOperation compares both
// fields with the values the row expects.
struct Outcome
{
    // Starts as true, so an Outcome that no helper has filled in counts as a failure. Each helper
    // overwrites it with the result's own HasError().
    bool HasError = true;
    QString Decoded; // what the reply decoded into, as a short description
};

// Shared base of the describing helpers. The error flag is copied whatever the model holds, and
// describe runs only when a model is present, so the lambdas may use their argument without
// testing it. A reply that decoded into nothing becomes "no model", which no row expects, so the
// row fails with a readable text instead of dereferencing null.
template <typename R, typename Describe>
Outcome Summarize(const R &result, Describe describe)
{
    Outcome o;
    o.HasError = result.HasError();
    o.Decoded = result.Model ? describe(*result.Model) : QStringLiteral("no model");
    return o;
}

// For replies whose data does not matter: the envelope's success flag.
template <typename R>
Outcome Envelope(const R &result)
{
    // Success() is formatted as a number, so true gives "success=1", the text BuildCases keeps as
    // envOk.
    return Summarize(result, [](const auto &m) { return QStringLiteral("success=%1").arg(m.Success()); });
}
// For operations whose result is a plain string. It reads ResponseContent and not Model, so it
// doesn't go through Summarize. The stub's "ok" becomes "text=ok". FbPermissionsDelete expects a
// bare "text=" although its stub answers true, so that row pins down an empty ResponseContent.
Outcome Text(const ApiResult<QString> &result)
{
    Outcome o;
    o.HasError = result.HasError();
    o.Decoded = QStringLiteral("text=") + result.ResponseContent;
    return o;
}
// For uploads, where the useful part of the reply is a header and not the body. The key is
// optional: a reply without it gives "key=none", which differs from every expected key and so
// fails the row.
Outcome Key(const ApiResult<QString> &result)
{
    Outcome o;
    o.HasError = result.HasError();
    o.Decoded = QStringLiteral("key=") + result.XUploadKey().value_or(QStringLiteral("none"));
    return o;
}
// Reduces a timeline to its anchor and the id of its first post. Missing data gives "no data", and
// an empty record list leaves the part after "first=" blank, so first() is never called on an
// empty list. Both values go through one arg() call, so a percent sign in the anchor can't be
// taken for a placeholder.
template <typename R>
Outcome Timeline(const R &r)
{
    return Summarize(r, [](const auto &m) {
        const auto *d = m.Data;
        if (!d) return QStringLiteral("no data");
        return QStringLiteral("ZupoTimelineMetaData anchor=%1 first=%2")
            .arg(d->AnchorStr(), d->Records().isEmpty() ? QString() : d->Records().first()->PostId());
    });
}
// Like Timeline, but for pages of users, which carry a page number beside the anchor. A missing
// next page shows as -1, so it can be told from a real page. With kUsers the result is
// "ZupoUsersMetaModel anchor=u-next next=2 first=5".
template <typename R>
Outcome Users(const R &r)
{
    return Summarize(r, [](const auto &m) {
        const auto *d = m.Data;
        if (!d) return QStringLiteral("no data");
        return QStringLiteral("ZupoUsersMetaModel anchor=%1 next=%2 first=%3")
            .arg(d->Anchor())
            .arg(d->NextPage().value_or(-1))
            .arg(d->Records().isEmpty() ? QString() : d->Records().first()->UserId());
    });
}
// For replies whose data is a bare array of users and not an object with records and an anchor.
// The ids are joined in the order received, so kUserList gives "users 5,6" and a changed order
// fails. An empty array gives "users " with nothing after it.
template <typename R>
Outcome UserList(const R &r)
{
    return Summarize(r, [](const auto &m) {
        QStringList ids;
        for (const auto *u : m.Data) ids << u->UserId();
        return QStringLiteral("users ") + ids.join(',');
    });
}
// Reports the number of records and not their contents, so these rows check that the record array
// was decoded but not the fields inside it. kInteractions holds one record and the anchor n2,
// hence "InteractionMetaModel anchor=n2 records=1".
template <typename R>
Outcome Interactions(const R &r)
{
    return Summarize(r, [](const auto &m) {
        const auto *d = m.Data;
        if (!d) return QStringLiteral("no data");
        return QStringLiteral("InteractionMetaModel anchor=%1 records=%2").arg(d->Anchor()).arg(d->Records().size());
    });
}
// Shared by the sign-in, account creation, reactivation and credential rows that answer with a
// token. User id and key are both shown, so kAuth gives "ZupoAuthToken 42/k-1"; the id is a number
// in the JSON and text in the record.
template <typename R>
Outcome Auth(const R &r)
{
    return Summarize(r, [](const auto &m) {
        return m.Data ? QStringLiteral("ZupoAuthToken %1/%2").arg(m.Data->UserId(), m.Data->Key())
                      : QStringLiteral("no data");
    });
}
// Shows the follower count next to the id, so a profile that decoded only its id would still fail.
// GetUser and GetUserMe share it: both are answered with kUser and expect "ZupoUserModel 42
// followers=7".
template <typename R>
Outcome User(const R &r)
{
    return Summarize(r, [](const auto &m) {
        return m.Data ? QStringLiteral("ZupoUserModel %1 followers=%2").arg(m.Data->UserId()).arg(m.Data->FollowerCount())
                      : QStringLiteral("no data");
    });
}

// These short adapters turn the task of one operation into a task of Outcome, which lets a row be
// a single expression. The task is taken by value and therefore lives in the adapter's coroutine
// frame until it has finished. The template parameter spares the rows from spelling out each
// result type.
template <typename T>
QCoro::Task<Outcome> env(QCoro::Task<T> task) { co_return Envelope(co_await std::move(task)); }
// Same adapter for replies that decode into a timeline.
template <typename T>
QCoro::Task<Outcome> tl(QCoro::Task<T> task) { co_return Timeline(co_await std::move(task)); }
// Same adapter for pages of users.
template <typename T>
QCoro::Task<Outcome> us(QCoro::Task<T> task) { co_return Users(co_await std::move(task)); }
// Not a template, because Text accepts only string results. Upload rows also return strings but
// call Key themselves, since they need the header.
QCoro::Task<Outcome> tx(QCoro::Task<ApiResult<QString>> task) { co_return Text(co_await std::move(task)); }

using Call = std::function<QCoro::Task<Outcome>(WebDataProvider &)>;

// One row of the table: the call to make, the request it must produce, the reply to serve and the
// record expected from it. The rows in BuildCases fill the members by position, so a member added
// or moved here shifts the meaning of every row.
struct Case
{
    // Names the row in the test output and is also looked up in the rereading set of
    // everyOperation. Renaming a follow, unfollow or block row therefore changes how many requests
    // it is expected to send.
    const char *name;
    // Receives the provider by reference, so the provider has to outlive the returned task. Some
    // of these closures are coroutines themselves: their captures stay in the closure and not in
    // the coroutine frame, so the stored Case must stay in place until the task is done.
    Call call;
    // Compared exactly, in upper case as it stands on the wire.
    QByteArray method;
    // The first path segment also tells which host setting the call used, since UseHosts gives
    // each one its own prefix on the same server.
    QByteArray target;      // path and query exactly as sent
    // Compared as a prefix when it isn't empty. A row may also name a type and keep the body
    // empty, as "PutUser nothing" and AcceptFollowerRequest do; then the header must be present
    // and the body must have no bytes.
    QByteArray contentType; // empty: no Content-Type and no body
    // Compared byte for byte, so the order of form fields and of JSON keys counts. The word LOCALE
    // stands for the system locale and is replaced before the comparison.
    QByteArray body;
    // Served for the first request only. A second request in the same row gets the kUser profile.
    StubReply reply;
    // Must equal the text that the row's helper or lambda builds, including its "success=",
    // "text=" or "key=" prefix.
    QString decoded;
    // May be left out of a row, which then expects a call without an error.
    bool hasError = false;
};

// Smallest reply for operations where only the success flag is looked at.
const QByteArray kEnvelope = "{\"code\":\"\",\"error\":\"\",\"success\":true}";
// The post id is larger than a double can hold exactly. Read through a double, 1234567890123456789
// would come back as 1234567890123456768, so the expected text "first=1234567890123456789" proves
// that all digits survive the decoding.
const QByteArray kTimeline = "{\"success\":true,\"data\":{\"records\":[{\"postId\":1234567890123456789,\"userId\":77}],\"anchorStr\":\"next-1\"}}";
// Carries both an anchor and a next page, because Users prints the two of them.
const QByteArray kUsers = "{\"success\":true,\"data\":{\"anchor\":\"u-next\",\"nextPage\":2,\"records\":[{\"userId\":5}]}}";
// Here data is the array itself; the replies above wrap their records in an object. Two users are
// needed to show that the order is kept.
const QByteArray kUserList = "{\"success\":true,\"data\":[{\"userId\":5},{\"userId\":6}]}";
const QByteArray kInteractions = "{\"success\":true,\"data\":{\"records\":[{\"activityId\":\"a1\"}],\"anchor\":\"n2\"}}";
const QByteArray kAuth = "{\"success\":true,\"data\":{\"userId\":42,\"key\":\"k-1\"}}";
// Used in two ways: as the reply of the profile rows, and as the answer to any request after the
// first in everyOperation.
const QByteArray kUser = "{\"success\":true,\"data\":{\"userId\":42,\"followerCount\":7}}";
const QByteArray kForm = "application/x-www-form-urlencoded";
const QByteArray kJson = "application/json";

// Builds an upload reply with an empty body, so the key that the Key helper reports can only have
// come from the X-Upload-Key header.
StubReply WithUploadKey(const QByteArray &key)
{
    StubReply r = StubReply::Text("");
    r.Headers << qMakePair(QByteArray("X-Upload-Key"), key);
    return r;
}

// Records the callers own across the call.
struct Fixtures
{
    // Shared by the rows that send Kwazo credentials. The rows hold references to it, so changing
    // a value here changes the expected bodies of all of them.
    AccessToken access;
    RequestToken request;
    // The single entry of the UpdateLoops row; the other loops row sends an empty list.
    LoopCountsModel loop;
    // Three entities that differ in what they have set: mention has indices and an id, unnamed has
    // indices but no id, and typed has a range and a title.
    Entity mention, unnamed, typed;
    EditCaptionModel caption;
    ZupoContactModel contact;
    // Left empty on purpose of the expected body, which is an object with an empty events array.
    SkrivoLog log;
    QBuffer video, thumb, avatar;
    Fixtures()
    {
        // The space here and the plus in the next value make the form encoding visible. They must
        // arrive as tok%20en and sec%2Bret; an unescaped plus would be read as a space by a form
        // decoder.
        access.SetOAuth_Token("tok en");
        access.SetOAuth_Token_Secret("sec+ret");
        access.SetUser_Id("9001");
        access.SetScreen_Name("jo");
        request.SetOAuth_Token("req-tok");
        // The space must reach the body of KwazoAccessToken as ver%201.
        request.SetOAuth_Verifier("ver 1");
        loop.SetPostId("901");
        loop.Setts(1700000000);
        loop.Setcount(3);
        // Set through indices, yet the expected caption body carries them as "range":[0,4].
        mention.SetIndices({ 0, 4 });
        mention.SetType("mention");
        mention.SetId("5");
        typed.SetType("mention");
        typed.SetId("5");
        typed.SetTitle("jo");
        // Set directly as a range. In "hi @jo" the mention starts at position 3 and the text ends
        // at 6, so the end is exclusive.
        typed.SetRange({ 3, 6 });
        // This one gets no id. EditZupoCaption passes it together with mention, and the expected
        // body contains mention alone.
        unnamed.SetIndices({ 5, 9 });
        unnamed.SetType("tag");
        // The id is expected twice in the request, as a path segment and as the ZupoId key of the
        // body. The entities aren't set here; the row attaches them just before the call.
        caption.SetZupoId("901");
        caption.SetDescription("@jo #x");
        contact.Setname("Ann");
        // Both the plus and the space need escaping once the contact list has become a form field.
        contact.SetphoneNumber("+1 555");
        // The buffers are filled while still closed, because QBuffer ignores setData on an open
        // device. Each has its own content, so a row that sent the wrong stream would fail on its
        // body.
        video.setData("MP4BYTES");
        thumb.setData("JPEGBYTES");
        avatar.setData("AVATAR");
    }
};

} // namespace

Q_DECLARE_METATYPE(Case *)

class TestEndpoints : public QObject
{
    Q_OBJECT
    StubServer _server;
    // Replaced before each row by init(), so a session changed by one operation doesn't carry over
    // to the next.
    std::shared_ptr<FakeWebSettings> _settings;
    // Filled once by BuildCases and not changed afterwards. The test data refers to rows by index,
    // and running coroutines refer to the closures stored here, so nothing may be added or removed
    // while a row runs.
    std::vector<Case> _cases;
    Fixtures _f;

    // Points all five hosts at the one stub server and tells them apart by a path prefix. A call
    // sent to the wrong host shows up as a wrong target, for example /media/... where /api/... was
    // expected. The base must not end in a slash, or the targets would start with two.
    void UseHosts(const QUrl &base)
    {
        const QString b = base.toString();
        EndpointHosts::Set(EndpointHosts{ b + "/api", b + "/media", b + "/kwazo", b + "/graph", b + "/live" });
    }

    // Builds the whole table. Each row lists name, call, method, target, content type, body, reply
    // and decoded text, in the member order of Case. The expected strings are written out and not
    // computed, so that a change in encoding or field order can't alter both sides at once.
    void BuildCases()
    {
        // Rows capture this as [&f]. Capturing a reference by reference binds to the object it
        // refers to, here the member _f, so the closures stay valid after BuildCases has returned.
        Fixtures &f = _f;
        // These locals are copied into the rows, which keeps the repeated replies and their
        // descriptions in step. Each text is what the matching helper makes of the constant: tlOk
        // from kTimeline, usOk from kUsers and envOk from kEnvelope.
        const QString tlOk = "ZupoTimelineMetaData anchor=next-1 first=1234567890123456789";
        const QString usOk = "ZupoUsersMetaModel anchor=u-next next=2 first=5";
        const QString envOk = "success=1";
        const StubReply tlReply = StubReply::Json(kTimeline), usReply = StubReply::Json(kUsers),
                        envReply = StubReply::Json(kEnvelope);
        // A default token for the search calls that require one. The [=] closures copy it, so it
        // doesn't matter that this local ends with the function.
        const CancellationToken none;

        // Many rows come in pairs to show which arguments leave the request. An empty anchor or
        // sort adds no query field, and re-posts are sent as 0 or 1. For PutUser an unset field is
        // omitted, but an empty description is sent as "description=", while an empty avatar is
        // dropped; with nothing left the form type remains and the body is empty. Path segments
        // are escaped too: "jo/hn" must arrive as jo%2Fhn, or the slash would split it in two.
        _cases = {
            // ---- timelines and search
            { "GetTimeline first page", [=](WebDataProvider &a) { return tl(a.GetTimeline(80, QString())); }, "GET",
              "/api/timelines/graph?size=80", "", "", tlReply, tlOk },
            { "GetTimeline with anchor", [=](WebDataProvider &a) { return tl(a.GetTimeline(80, "a b+1")); }, "GET",
              "/api/timelines/graph?size=80&anchor=a%20b%2B1", "", "", tlReply, tlOk },
            { "GetLoggedOutTimeLine", [=](WebDataProvider &a) { return tl(a.GetLoggedOutTimeLine("1058", 2, 20)); }, "GET",
              "/api/timelines/lists/1058/posts?page=2&size=20", "", "", tlReply, tlOk },
            { "GetTimelineByTag", [=](WebDataProvider &a) { return tl(a.GetTimelineByTag("caf\u00e9", 1, 20)); }, "GET",
              "/api/timelines/tags/caf%C3%A9?page=1&size=20", "", "", tlReply, tlOk },
            { "GetPopularNow", [=](WebDataProvider &a) { return tl(a.GetPopularNow(3, 40)); }, "GET",
              "/api/timelines/popular?page=3&size=40", "", "", tlReply, tlOk },
            { "GetOnTheRise", [=](WebDataProvider &a) { return tl(a.GetOnTheRise(1, 20)); }, "GET",
              "/api/timelines/users/trending?page=1&size=20", "", "", tlReply, tlOk },
            { "GetChannelList all",
              [=](WebDataProvider &a) -> QCoro::Task<Outcome> {
                  // Takes the first record without testing for null or empty, which relies on the
                  // row's reply holding one. The same holds for the other lambdas written inside
                  // rows, so a reply edited there must keep the fields its lambda reads.
                  co_return Summarize(co_await a.GetChannelList(true), [](const auto &m) {
                      return QStringLiteral("ChannelMetaData ") + m.Data->Records().first()->ExploreName();
                  });
              },
              "GET", "/api/channels/featured?all=1", "", "",
              StubReply::Json("{\"data\":{\"records\":[{\"channelId\":3,\"exploreName\":\"Comedy\"}]}}"),
              "ChannelMetaData Comedy" },
            { "GetChannelList featured only", [=](WebDataProvider &a) { return env(a.GetChannelList(false)); }, "GET",
              "/api/channels/featured", "", "", envReply, envOk },
            { "GetChannelFeatured", [=](WebDataProvider &a) { return tl(a.GetChannelFeatured("7", 1, 20)); }, "GET",
              "/api/timelines/channels/7/popular?page=1&size=20", "", "", tlReply, tlOk },
            { "GetChannelRecent", [=](WebDataProvider &a) { return tl(a.GetChannelRecent("7", 2, 20)); }, "GET",
              "/api/timelines/channels/7/recent?page=2&size=20", "", "", tlReply, tlOk },
            { "GetUserLikes", [=](WebDataProvider &a) { return tl(a.GetUserLikes("5", "an", 30, "top")); }, "GET",
              "/api/timelines/users/5/likes?sort=top&anchor=an&size=30", "", "", tlReply, tlOk },
            { "GetUserLikes no filter", [=](WebDataProvider &a) { return tl(a.GetUserLikes("5", "", 30, "")); }, "GET",
              "/api/timelines/users/5/likes?size=30", "", "", tlReply, tlOk },
            { "GetTimelineUser hide re-posts", [=](WebDataProvider &a) { return tl(a.GetTimelineUser("5", "", 30, "", true)); },
              "GET", "/api/timelines/users/5?size=30&reposts=0", "", "", tlReply, tlOk },
            { "GetTimelineUser with re-posts",
              [=](WebDataProvider &a) { return tl(a.GetTimelineUser("5", "an", 30, "recent", false)); }, "GET",
              "/api/timelines/users/5?sort=recent&anchor=an&size=30&reposts=1", "", "", tlReply, tlOk },
            { "GetPost", [=](WebDataProvider &a) { return tl(a.GetPost("901", 2)); }, "GET",
              "/api/timelines/posts/901?page=2&size=20", "", "", tlReply, tlOk },
            { "GetSimilarPosts", [=](WebDataProvider &a) { return tl(a.GetSimilarPosts("901", 1, 10)); }, "GET",
              "/api/timelines/similar/post/901?page=1&size=10", "", "", tlReply, tlOk },
            { "GetTimelineByPath", [=](WebDataProvider &a) { return tl(a.GetTimelineByPath("channels/7/popular", 1, 20, "z")); },
              "GET", "/api/timelines/channels/7/popular?page=1&size=20&anchor=z", "", "", tlReply, tlOk },
            { "GetSearchTimeline bare",
              [=](WebDataProvider &a) { return tl(a.GetSearchTimeline("cats", {}, {}, WebDataProvider::TimelineSort::recent)); },
              "GET", "/api/search/posts?q=cats&sort=recent", "", "", tlReply, tlOk },
            { "GetSearchTimeline paged",
              [=](WebDataProvider &a) { return tl(a.GetSearchTimeline("a&b", 2, 20, WebDataProvider::TimelineSort::top)); },
              "GET", "/api/search/posts?q=a%26b&sort=top&page=2&size=20", "", "", tlReply, tlOk },
            { "UnifiedSearch",
              [=](WebDataProvider &a) {
                  // The empty third argument is the page and is left out of the query, while the 5
                  // after it arrives as size=5. The two enum values appear by name, as mode=typing
                  // and sort=top.
                  return env(a.UnifiedSearch("cats", none, {}, 5, WebDataProvider::SearchMode::typing,
                                             WebDataProvider::TimelineSort::top));
              },
              "GET", "/api/search/sectioned?q=cats&mode=typing&sort=top&size=5", "", "",
              StubReply::Json("{\"success\":true,\"data\":{\"suggestions\":[],\"results\":[]}}"), envOk },
            { "UserSearch", [=](WebDataProvider &a) { return us(a.UserSearch("jo/hn", none, {}, {}, "mention")); }, "GET",
              "/api/users/search/jo%2Fhn?st=mention", "", "", usReply, usOk },
            { "TagSearch",
              [=](WebDataProvider &a) -> QCoro::Task<Outcome> {
                  // The space belongs to a path segment here and is expected as %20.
                  co_return Summarize(co_await a.TagSearch("ca ts", none), [](const auto &m) {
                      return QStringLiteral("ZupoTagMetaModel ") + m.Data->Records().first()->Tag();
                  });
              },
              "GET", "/api/tags/search/ca%20ts", "", "",
              StubReply::Json("{\"data\":{\"records\":[{\"tagId\":9,\"tag\":\"cats\"}]}}"), "ZupoTagMetaModel cats" },

            // ---- posts, comments, reports and loops
            { "Like", [=](WebDataProvider &a) { return env(a.Like("901")); }, "POST", "/api/posts/901/likes", "", "", envReply,
              envOk },
            { "UnLike", [=](WebDataProvider &a) { return env(a.UnLike("901")); }, "DELETE", "/api/posts/901/likes", "", "",
              envReply, envOk },
            { "Rezupo",
              [=](WebDataProvider &a) -> QCoro::Task<Outcome> {
                  // Shows both ids, since the reply gives the re-post an id of its own: 555 for
                  // the re-post and 901 for the post. Swapping them would give 901/555 and fail.
                  // The UnZupo row needs the same two ids in its path.
                  co_return Summarize(co_await a.Rezupo("901"), [](const auto &m) {
                      return QStringLiteral("RezupoModel ") + m.Data->RepostId() + "/" + m.Data->PostId();
                  });
              },
              "POST", "/api/posts/901/repost", "", "",
              StubReply::Json("{\"data\":{\"repostId\":555,\"postId\":901,\"created\":\"2016-03-07T18:42:10.123456\"}}"),
              "RezupoModel 555/901" },
            { "UnZupo", [=](WebDataProvider &a) { return env(a.UnZupo("901", "555")); }, "DELETE", "/api/posts/901/repost/555",
              "", "", envReply, envOk },
            { "DeletePost", [=](WebDataProvider &a) { return env(a.DeletePost("901")); }, "DELETE", "/api/posts/901", "", "",
              envReply, envOk },
            { "GetPostLikes", [=](WebDataProvider &a) { return us(a.GetPostLikes("901", 1, 20)); }, "GET",
              "/api/posts/901/likes?page=1&size=20", "", "", usReply, usOk },
            { "GetPostRezupos", [=](WebDataProvider &a) { return us(a.GetPostRezupos("901", 2, 20)); }, "GET",
              "/api/posts/901/reposts?page=2&size=20", "", "", usReply, usOk },
            { "GetPostComments focused",
              [=](WebDataProvider &a) -> QCoro::Task<Outcome> {
                  // The last argument is a comment id and becomes a path segment, /comments/12,
                  // while the empty anchor before it is dropped. The next row does the reverse: an
                  // anchor and no id gives /comments with anchor=c2 in the query.
                  co_return Summarize(co_await a.GetPostComments("901", 1, 20, "", "12"), [](const auto &m) {
                      return QStringLiteral("CommentMetaModel anchor=%1 first=%2")
                          .arg(m.Data->Anchor(), m.Data->Records().first()->CommentId());
                  });
              },
              "GET", "/api/posts/901/comments/12?page=1&size=20", "", "",
              StubReply::Json("{\"data\":{\"records\":[{\"commentId\":12,\"comment\":\"hi\"}],\"anchor\":\"c2\"}}"),
              "CommentMetaModel anchor=c2 first=12" },
            { "GetPostComments with anchor", [=](WebDataProvider &a) { return env(a.GetPostComments("901", 2, 20, "c2", "")); },
              "GET", "/api/posts/901/comments?page=2&size=20&anchor=c2", "", "", envReply, envOk },
            { "PostComment",
              [&f](WebDataProvider &a) -> QCoro::Task<Outcome> {
                  // The list is a local of this coroutine, so it lives in the coroutine frame
                  // until the reply has been decoded. It holds plain pointers to fixtures, which
                  // outlive the call.
                  QList<Entity *> entities;
                  entities.append(&f.typed);
                  // The expected entity has a title as well as a type, id and range, because typed
                  // sets all four. The mention fixture has no title, and its entity in the caption
                  // row has no title key.
                  co_return Summarize(co_await a.PostComment("901", "hi @jo", entities), [](const auto &m) {
                      return QStringLiteral("CommentModel ") + m.Data->CommentId();
                  });
              },
              "POST", "/api/posts/901/comments", kJson,
              "{\"comment\":\"hi @jo\",\"entities\":[{\"type\":\"mention\",\"id\":\"5\",\"title\":\"jo\",\"range\":[3,6]}]}",
              StubReply::Json("{\"data\":{\"commentId\":12,\"comment\":\"hi @jo\"}}"), "CommentModel 12" },
            { "UpdateCommentSettings", [=](WebDataProvider &a) { return env(a.UpdateCommentSettings("901", "private")); }, "PUT",
              "/api/posts/901/commentSettings", kForm, "v=private", envReply, envOk },
            { "EditZupoCaption",
              [&f](WebDataProvider &a) -> QCoro::Task<Outcome> {
                  // Two entities go in and one is expected in the body, which is how this row
                  // checks that the entity without an id is left out.
                  QList<Entity *> entities;
                  entities.append(&f.mention);
                  entities.append(&f.unnamed);
                  // Changes the shared caption fixture and leaves pointers to the two entities in
                  // it. The row sets the list anew at each run, so it doesn't depend on what an
                  // earlier run left behind.
                  f.caption.SetEntities(entities);
                  co_return Summarize(co_await a.EditZupoCaption(&f.caption), [](const auto &m) {
                      return QStringLiteral("EditCaptionModel ") + m.Data->Description();
                  });
              },
              "PUT", "/api/posts/901/description", kJson,
              "{\"description\":\"@jo #x\",\"entities\":[{\"type\":\"mention\",\"id\":\"5\",\"range\":[0,4]}],\"ZupoId\":\"901\"}",
              StubReply::Json("{\"data\":{\"description\":\"@jo #x\",\"entities\":[]}}"), "EditCaptionModel @jo #x" },
            { "ReportZupo with code", [=](WebDataProvider &a) { return env(a.ReportZupo("901", "spam")); }, "POST",
              "/api/posts/901/complaints", kForm, "code=spam", envReply, envOk },
            { "ReportZupo without code", [=](WebDataProvider &a) { return env(a.ReportZupo("901")); }, "POST",
              "/api/posts/901/complaints", "", "", envReply, envOk },
            { "GetReportMenu", [=](WebDataProvider &a) { return env(a.GetReportMenu()); }, "GET", "/api/complaints/menu", "", "",
              StubReply::Json("{\"success\":true,\"data\":{\"post\":{\"prompt\":\"Why?\",\"choices\":[]}}}"), envOk },
            { "UpdateLoops",
              [&f](WebDataProvider &a) -> QCoro::Task<Outcome> {
                  // One loop record is enough to show the field types: the post id is sent as a
                  // string, while the time and the count are sent as numbers. The row after it
                  // sends an empty list and still expects a request, with "loops":[] as its body.
                  QList<LoopCountsModel *> loops;
                  loops.append(&f.loop);
                  co_return Summarize(co_await a.UpdateLoops(loops), [](const auto &m) {
                      return QStringLiteral("LoopResponseModel %1").arg(m.Data->nextAfter());
                  });
              },
              "POST", "/api/loops", kJson, "{\"loops\":[{\"postId\":\"901\",\"ts\":1700000000,\"count\":3}]}",
              StubReply::Json("{\"data\":{\"nextAfter\":45}}"), "LoopResponseModel 45" },
            { "UpdateLoops empty", [=](WebDataProvider &a) { return env(a.UpdateLoops({})); }, "POST", "/api/loops", kJson,
              "{\"loops\":[]}", envReply, envOk },
            { "DismissTimelineInjection", [=](WebDataProvider &a) { return env(a.DismissTimelineInjection("inj-7")); }, "POST",
              "/api/feedback", kJson, "{\"reference\":\"inj-7\",\"action\":\"close\"}", envReply, envOk },

            // ---- media upload and post creation
            { "UploadVideoMp4",
              [&f](WebDataProvider &a) -> QCoro::Task<Outcome> { co_return Key(co_await a.UploadVideoMp4(&f.video)); }, "PUT",
              "/media/upload/videos/1.3.4.mp4", "video/mp4", "MP4BYTES", WithUploadKey("vid-key"), "key=vid-key" },
            { "UploadVideoThumbnail",
              [&f](WebDataProvider &a) -> QCoro::Task<Outcome> { co_return Key(co_await a.UploadVideoThumbnail(&f.thumb)); },
              "PUT", "/media/upload/thumbs/1.3.4.mp4.jpg", "image/jpeg", "JPEGBYTES", WithUploadKey("th-key"),
              "key=th-key" },
            { "UploadAvatar stream",
              [&f](WebDataProvider &a) -> QCoro::Task<Outcome> { co_return Key(co_await a.UploadAvatar(&f.avatar)); }, "PUT",
              "/media/upload/avatars/1.3.4.jpg", "image/jpeg", "AVATAR", WithUploadKey("av-key"), "key=av-key" },
            { "UploadAvatar key",
              [=](WebDataProvider &a) -> QCoro::Task<Outcome> {
                  // This overload takes a key, not a stream, and stores it in the profile. The
                  // call names no user, so the 42 in the target comes from the session that init()
                  // signs in.
                  co_return Summarize(co_await a.UploadAvatar(QStringLiteral("av-key")), [](const auto &m) {
                      return QStringLiteral("AvatarResponseModel ") + m.Data->AvatarUrl();
                  });
              },
              "PUT", "/api/users/42", kForm, "avatarUrl=av-key",
              StubReply::Json("{\"data\":{\"avatarUrl\":\"https://m/a.jpg\"}}"), "AvatarResponseModel https://m/a.jpg" },
            { "UploadZupo",
              [=](WebDataProvider &a) -> QCoro::Task<Outcome> {
                  // The video key comes before the thumbnail key in the call, but the expected
                  // body lists thumbnailUrl first. The two flags differ, false for Kwazo and true
                  // for Facebook, so exchanging them would be noticed. The empty string and the
                  // nullopt add no text, and the body still has an empty entities array.
                  co_return Summarize(co_await a.UploadZupo("vid-key", "th-key", "my post", QString(), false, true,
                                                            std::nullopt),
                                      [](const auto &m) {
                                          // The post id is a number in the reply and is joined
                                          // here as text.
                                          return QStringLiteral("UploadResult ") + m.Data->PostId() + " "
                                              + m.Data->PermalinkUrl();
                                      });
              },
              "POST", "/api/posts", kJson,
              "{\"description\":\"my post\",\"thumbnailUrl\":\"th-key\",\"videoUrl\":\"vid-key\",\"postToKwazo\":false,\"postToFacebook\":true,\"entities\":[]}",
              StubReply::Json("{\"data\":{\"postId\":901,\"permalinkUrl\":\"https://z/p/901\",\"videoUrl\":\"v\"}}"),
              "UploadResult 901 https://z/p/901" },

            // ---- users, profiles and preferences
            { "GetUser", [=](WebDataProvider &a) -> QCoro::Task<Outcome> { co_return User(co_await a.GetUser("42")); }, "GET",
              "/api/users/profiles/42", "", "", StubReply::Json(kUser), "ZupoUserModel 42 followers=7" },
            { "GetUserMe", [=](WebDataProvider &a) -> QCoro::Task<Outcome> { co_return User(co_await a.GetUserMe()); }, "GET",
              "/api/users/me", "", "", StubReply::Json(kUser), "ZupoUserModel 42 followers=7" },
            { "PutUser one empty field",
              [=](WebDataProvider &a) { return env(a.PutUser("42", {}, "", {}, {}, {}, {}, {}, {})); }, "PUT", "/api/users/42",
              kForm, "description=", envReply, envOk },
            { "PutUser all fields",
              [=](WebDataProvider &a) { return env(a.PutUser("42", "jo", "d", "l", "j@x.io", "+1", "av", false, "0xff")); },
              "PUT", "/api/users/42", kForm,
              "username=jo&description=d&location=l&profileBackground=0xff&email=j%40x.io&phoneNumber=%2B1&avatarUrl=av&private=0",
              envReply, envOk },
            { "PutUser nothing", [=](WebDataProvider &a) { return env(a.PutUser("42", {}, {}, {}, {}, {}, "", {}, {})); }, "PUT",
              "/api/users/42", kForm, "", envReply, envOk },
            { "PutUserPreferences", [=](WebDataProvider &a) { return env(a.PutUserPreferences("42", {}, {}, true)); }, "PUT",
              "/api/users/42/preferences", kForm, "hiddenEmail=1", envReply, envOk },
            { "SetExplicitContent", [=](WebDataProvider &a) { return env(a.SetExplicitContent("42")); }, "POST",
              "/api/users/42/explicit", "", "", envReply, envOk },
            { "PostExplicit", [=](WebDataProvider &a) { return env(a.PostExplicit("42")); }, "POST", "/api/users/42/explicit", "",
              "", envReply, envOk },
            { "ClearExplicitContent", [=](WebDataProvider &a) { return env(a.ClearExplicitContent("42")); }, "DELETE",
              "/api/users/42/explicit", "", "", envReply, envOk },
            { "GetActivityCounts",
              [=](WebDataProvider &a) -> QCoro::Task<Outcome> {
                  // The two counts differ, 3 and 1, so a decoder that mixed up the fields would
                  // fail.
                  co_return Summarize(co_await a.GetActivityCounts("42"), [](const auto &m) {
                      return QStringLiteral("ZupoMessageActivityCounts %1/%2")
                          .arg(m.Data->Notifications())
                          .arg(m.Data->Messages());
                  });
              },
              "GET", "/api/users/42/activityCounts", "", "",
              StubReply::Json("{\"data\":{\"notifications\":3,\"messages\":1}}"), "ZupoMessageActivityCounts 3/1" },
            { "SkrivoList", [&f](WebDataProvider &a) { return tx(a.SkrivoList(&f.log)); }, "POST", "/api/jot", kJson,
              "{\"events\":[]}", StubReply::Text("ok"), "text=ok" },

            // ---- follow, block, suggestions and notifications
            { "FollowUser", [=](WebDataProvider &a) { return env(a.FollowUser("5", false)); }, "POST", "/api/users/5/followers",
              "", "", envReply, envOk },
            { "UnfollowUser", [=](WebDataProvider &a) { return env(a.UnfollowUser("5", false)); }, "DELETE",
              "/api/users/5/followers", "", "", envReply, envOk },
            { "BulkFollowUsers", [=](WebDataProvider &a) { return tx(a.BulkFollowUsers({ "5", "6", "7" })); }, "POST",
              "/api/users/followers", kForm, "userIds%5B%5D=5&userIds%5B%5D=6&userIds%5B%5D=7", StubReply::Text("done"),
              "text=done" },
            { "BulkFollowUsers none", [=](WebDataProvider &a) { return tx(a.BulkFollowUsers({})); }, "POST",
              "/api/users/followers", "", "", StubReply::Text("done"), "text=done" },
            { "BlockUser", [=](WebDataProvider &a) { return env(a.BlockUser("42", "5")); }, "POST", "/api/users/42/blocked/5", "",
              "", envReply, envOk },
            { "UnblockUser", [=](WebDataProvider &a) { return env(a.UnblockUser("42", "5")); }, "DELETE",
              "/api/users/42/blocked/5", "", "", envReply, envOk },
            { "AcceptFollowerRequest", [=](WebDataProvider &a) { return env(a.AcceptFollowerRequest("42", "5")); }, "PUT",
              "/api/users/42/followers/requests/5", kForm, "", envReply, envOk },
            { "DeclineFollowerRequest", [=](WebDataProvider &a) { return env(a.DeclineFollowerRequest("42", "5")); }, "DELETE",
              "/api/users/42/followers/requests/5", "", "", envReply, envOk },
            { "ReportUser", [=](WebDataProvider &a) { return env(a.ReportUser("5", "abuse")); }, "POST",
              "/api/users/5/complaints", kForm, "code=abuse", envReply, envOk },
            { "DeleteCommentsByUser", [=](WebDataProvider &a) { return env(a.DeleteCommentsByUser("5")); }, "DELETE",
              "/api/users/5/comments", "", "", envReply, envOk },
            { "HideRezuposByUser", [=](WebDataProvider &a) { return env(a.HideRezuposByUser("5")); }, "DELETE",
              "/api/users/5/followers/reposts", "", "", envReply, envOk },
            { "GetFollowers", [=](WebDataProvider &a) { return us(a.GetFollowers("5", 1, 20)); }, "GET",
              "/api/users/5/followers?page=1&size=20", "", "", usReply, usOk },
            { "GetFollowing", [=](WebDataProvider &a) { return us(a.GetFollowing("5", 2, 20)); }, "GET",
              "/api/users/5/following?page=2&size=20", "", "", usReply, usOk },
            { "GetSuggestedToFollow", [=](WebDataProvider &a) { return us(a.GetSuggestedToFollow("42")); }, "GET",
              "/api/users/42/following/suggested", "", "", usReply, usOk },
            { "GetSimilarSuggestions", [=](WebDataProvider &a) { return us(a.GetSimilarSuggestions("5")); }, "GET",
              "/api/recommendations/similarUsersByFollowers/5", "", "", usReply, usOk },
            { "GetKwazoFriends",
              [=](WebDataProvider &a) -> QCoro::Task<Outcome> { co_return UserList(co_await a.GetKwazoFriends("42")); }, "GET",
              "/api/users/42/following/suggested/kwazo", "", "", StubReply::Json(kUserList), "users 5,6" },
            { "GetUserContacts",
              [&f](WebDataProvider &a) -> QCoro::Task<Outcome> {
                  // The contacts are expected as a JSON array inside a single form field. Decoded,
                  // addressBook reads [{"name":"Ann","phoneNumber":"+1 555"}], so quotes,
                  // brackets, the plus and the space are all percent-escaped.
                  QList<ZupoContactModel *> contacts;
                  contacts.append(&f.contact);
                  co_return UserList(co_await a.GetUserContacts("42", contacts));
              },
              "PUT", "/api/users/42/following/suggested/contacts", kForm,
              "addressBook=%5B%7B%22name%22%3A%22Ann%22%2C%22phoneNumber%22%3A%22%2B1%20555%22%7D%5D&locale=LOCALE",
              StubReply::Json(kUserList), "users 5,6" },
            { "GetNotifications",
              [=](WebDataProvider &a) -> QCoro::Task<Outcome> {
                  // With false as the last argument and an empty anchor, only page and size remain
                  // in the query.
                  co_return Interactions(co_await a.GetNotifications(1, 20, "", false));
              },
              "GET", "/api/users/42/notifications/grouped?page=1&size=20", "", "", StubReply::Json(kInteractions),
              "InteractionMetaModel anchor=n2 records=1" },
            { "GetNotifications not clearing",
              [=](WebDataProvider &a) -> QCoro::Task<Outcome> {
                  // The last argument works in reverse: true adds clear=0, and false adds nothing
                  // at all instead of clear=1.
                  co_return Interactions(co_await a.GetNotifications(1, 3, "n2", true));
              },
              "GET", "/api/users/42/notifications/grouped?page=1&size=3&anchor=n2&clear=0", "", "",
              StubReply::Json(kInteractions), "InteractionMetaModel anchor=n2 records=1" },
            { "GetNotificationUsers", [=](WebDataProvider &a) { return us(a.GetNotificationUsers("a1", 1, 20)); }, "GET",
              "/api/users/42/notifications/grouped/a1/users?page=1&size=20", "", "", usReply, usOk },
            { "GetFollowingApprovalsPending",
              [=](WebDataProvider &a) -> QCoro::Task<Outcome> {
                  // Takes no arguments, so the user id in the target can only come from the
                  // signed-in session.
                  co_return Interactions(co_await a.GetFollowingApprovalsPending());
              },
              "GET", "/api/users/42/notifications/followRequests", "", "", StubReply::Json(kInteractions),
              "InteractionMetaModel anchor=n2 records=1" },

            // ---- sign-in, accounts and verification
            { "LoginEmail", [=](WebDataProvider &a) -> QCoro::Task<Outcome> { co_return Auth(co_await a.LoginEmail("j+1@x.io", "p w")); },
              "POST", "/api/users/authenticate", kForm, "username=j%2B1%40x.io&password=p%20w", StubReply::Json(kAuth),
              "ZupoAuthToken 42/k-1" },
            { "LoginZupoWithKwazoToken",
              [&f](WebDataProvider &a) -> QCoro::Task<Outcome> { co_return Auth(co_await a.LoginZupoWithKwazoToken(&f.access)); },
              "POST", "/api/users/authenticate/kwazo", kForm,
              "deviceToken=0f8fad5b-d9cb-469f-a165-70867728950e&kwazoId=9001&kwazoOauthSecret=sec%2Bret&kwazoOauthToken=tok%20en",
              StubReply::Json(kAuth), "ZupoAuthToken 42/k-1" },
            { "CreateAccount",
              [=](WebDataProvider &a) -> QCoro::Task<Outcome> {
                  // The description and the location are passed but must not show up in the
                  // expected body. The address and the phone number show the escaping of @ and +
                  // within the form.
                  co_return Auth(co_await a.CreateAccount("jo", "j@x.io", "pw", "+1", "desc", "loc"));
              },
              "POST", "/api/users", kForm, "email=j%40x.io&username=jo&password=pw&phoneNumber=%2B1&authenticate=true",
              StubReply::Json(kAuth), "ZupoAuthToken 42/k-1" },
            { "CreateAccountWithKwazoCredentials",
              [&f](WebDataProvider &a) -> QCoro::Task<Outcome> {
                  // The second argument is the literal word "ignored" because the expected body
                  // has no field for it. Unlike the Kwazo sign-in row, this one expects no
                  // deviceToken but does expect authenticate=true.
                  co_return Auth(co_await a.CreateAccountWithKwazoCredentials("jo", "ignored", &f.access));
              },
              "POST", "/api/users", kForm,
              "username=jo&kwazoId=9001&kwazoOauthSecret=sec%2Bret&kwazoOauthToken=tok%20en&authenticate=true",
              StubReply::Json(kAuth), "ZupoAuthToken 42/k-1" },
            { "ActivateAccountFromKwazo",
              [&f](WebDataProvider &a) -> QCoro::Task<Outcome> { co_return Auth(co_await a.ActivateAccountFromKwazo(&f.access)); },
              "POST", "/api/users/reactivate/kwazo", kForm,
              "deviceToken=0f8fad5b-d9cb-469f-a165-70867728950e&kwazoId=9001&kwazoOauthSecret=sec%2Bret&kwazoOauthToken=tok%20en",
              StubReply::Json(kAuth), "ZupoAuthToken 42/k-1" },
            { "ActivateAccountFromZupo",
              [=](WebDataProvider &a) -> QCoro::Task<Outcome> { co_return Auth(co_await a.ActivateAccountFromZupo("j@x.io", "pw")); },
              "POST", "/api/users/reactivate", kForm, "username=j%40x.io&password=pw", StubReply::Json(kAuth),
              "ZupoAuthToken 42/k-1" },
            { "UpdateKwazoCredentials",
              [&f](WebDataProvider &a) -> QCoro::Task<Outcome> { co_return Auth(co_await a.UpdateKwazoCredentials(&f.access)); },
              "PUT", "/api/users/42", kForm, "kwazoId=9001&kwazoOauthSecret=sec%2Bret&kwazoOauthToken=tok%20en",
              StubReply::Json(kAuth), "ZupoAuthToken 42/k-1" },
            { "UpdateFacebookCredentials", [=](WebDataProvider &a) { return env(a.UpdateFacebookCredentials("fb1", "fbt", "43")); },
              "PUT", "/api/users/43", kForm, "facebookId=fb1&facebookOauthToken=fbt", envReply, envOk },
            { "ResetPassword", [=](WebDataProvider &a) { return env(a.ResetPassword("j+1@x.io")); }, "GET",
              "/api/users/forgotPassword?email=j%2B1%40x.io", "", "", envReply, envOk },
            { "VerifyEmail", [=](WebDataProvider &a) { return tx(a.VerifyEmail("123 456")); }, "POST", "/api/users/verifyEmail",
              kForm, "t=123%20456", StubReply::Text("ok"), "text=ok" },
            { "SendVerifyEmailRequest", [=](WebDataProvider &a) { return tx(a.SendVerifyEmailRequest()); }, "POST",
              "/api/users/verifyEmail", "", "", StubReply::Text("ok"), "text=ok" },
            { "VerifyPhone", [=](WebDataProvider &a) { return tx(a.VerifyPhone("9876")); }, "POST", "/api/users/verifyPhoneNumber",
              kForm, "t=9876", StubReply::Text("ok"), "text=ok" },
            { "SendVerifyPhoneRequest", [=](WebDataProvider &a) { return tx(a.SendVerifyPhoneRequest()); }, "POST",
              "/api/users/verifyPhoneNumber", "", "", StubReply::Text("ok"), "text=ok" },

            // ---- Kwazo, Facebook and Microsoft account
            { "LoginKwazo",
              [=](WebDataProvider &a) -> QCoro::Task<Outcome> {
                  // The leading @ is expected to be stripped from the user name, and the
                  // password's ampersand to be escaped so that it can't start a new field. The
                  // reply lists its fields in another order and adds an extra one, so they have to
                  // be found by name. This row expects the token to stay t%2B1, not decoded.
                  co_return Summarize(co_await a.LoginKwazo("@jo", "p&w"), [](const AccessToken &t) {
                      return QStringLiteral("AccessToken %1 %2 %3 %4")
                          .arg(t.OAuth_Token(), t.OAuth_Token_Secret(), t.User_Id(), t.Screen_Name());
                  });
              },
              "POST", "/kwazo/oauth/access_token", kForm,
              "x_auth_mode=client_auth&x_auth_password=p%26w&x_auth_username=jo&send_error_codes=True",
              StubReply::Text("user_id=9001&oauth_token=t%2B1&screen_name=jo&oauth_token_secret=s&extra=1"),
              "AccessToken t%2B1 s 9001 jo" },
            { "KwazoRequestToken",
              [=](WebDataProvider &a) -> QCoro::Task<Outcome> {
                  // The callback address appears in neither the target nor the body, and the
                  // request has no content type.
                  co_return Summarize(co_await a.KwazoRequestToken("https://zupo.example/cb"),
                                      [](const RequestToken &t) {
                                          // In contrast to LoginKwazo, the token is expected
                                          // percent-decoded here: rt%2B1 in the reply becomes
                                          // rt+1.
                                          return QStringLiteral("RequestToken %1 %2 %3")
                                              .arg(t.OAuth_Token(), t.OAuth_Token_Secret(), t.OAuth_Callback_Confirmed());
                                      });
              },
              "POST", "/kwazo/oauth/request_token", "", "",
              StubReply::Text("oauth_token=rt%2B1&oauth_token_secret=rs&oauth_callback_confirmed=true"),
              "RequestToken rt+1 rs true" },
            { "KwazoAccessToken",
              [&f](WebDataProvider &a) -> QCoro::Task<Outcome> {
                  // Of the request record only the verifier is expected in the body. The reply is
                  // percent-decoded, so the screen name j%40o becomes j@o.
                  co_return Summarize(co_await a.KwazoAccessToken(&f.request), [](const AccessToken &t) {
                      return QStringLiteral("AccessToken %1 %2 %3 %4")
                          .arg(t.OAuth_Token(), t.OAuth_Token_Secret(), t.User_Id(), t.Screen_Name());
                  });
              },
              "POST", "/kwazo/oauth/access_token", kForm, "oauth_verifier=ver%201",
              StubReply::Text("oauth_token=at&oauth_token_secret=as&user_id=9001&screen_name=j%40o"),
              "AccessToken at as 9001 j@o" },
            { "FbMeGet",
              [=](WebDataProvider &a) -> QCoro::Task<Outcome> {
                  // The Facebook reply has its fields at the top level, without the success and
                  // data wrapper, so the lambda reads the model directly. The ampersand in the
                  // token must be escaped or it would cut the query value short.
                  co_return Summarize(co_await a.FbMeGet("to&ken"), [](const FbUserModel &u) {
                      return QStringLiteral("FbUserModel ") + u.Id() + " " + u.Name();
                  });
              },
              "GET", "/graph/me?access_token=to%26ken", "", "", StubReply::Json("{\"id\":\"fb1\",\"name\":\"Jo\"}"),
              "FbUserModel fb1 Jo" },
            { "FbPermissionsGet",
              [=](WebDataProvider &a) -> QCoro::Task<Outcome> {
                  // Here the data is a plain list on the model, and its first entry gives both the
                  // permission and its status.
                  co_return Summarize(co_await a.FbPermissionsGet("fb1", "tok"), [](const FbPermissions &p) {
                      return QStringLiteral("FbPermissions ") + p.Data().first()->Permission() + "="
                          + p.Data().first()->Status();
                  });
              },
              "GET", "/graph/fb1/permissions?access_token=tok", "", "",
              StubReply::Json("{\"data\":[{\"permission\":\"publish_actions\",\"status\":\"granted\"}]}"),
              "FbPermissions publish_actions=granted" },
            { "FbPermissionsDelete", [=](WebDataProvider &a) -> QCoro::Task<Outcome> { co_return Text(co_await a.FbPermissionsDelete("fb1", "tok")); },
              "DELETE", "/graph/fb1/permissions?access_token=tok", "", "", StubReply::Json("true"), "text=" },
            { "GetMicrosoftAccountUser",
              [=](WebDataProvider &a) -> QCoro::Task<Outcome> {
                  // The names arrive as first_name and last_name, so the row checks that this
                  // spelling is mapped to FirstName and LastName.
                  co_return Summarize(co_await a.GetMicrosoftAccountUser("ms tok"), [](const LiveUser &u) {
                      return QStringLiteral("LiveUser ") + u.Id() + " " + u.FirstName() + " " + u.LastName();
                  });
              },
              "GET", "/live/v5.0/me?access_token=ms%20tok", "", "",
              StubReply::Json("{\"id\":\"l1\",\"first_name\":\"Jo\",\"last_name\":\"Do\"}"), "LiveUser l1 Jo Do" },
        };
    }

private slots:
    // Runs once, before Qt Test asks for the data rows, which is why the table can be built here.
    // A failed QVERIFY returns at once, and Qt Test then doesn't run the rows.
    void initTestCase()
    {
        // Must come first, because init() takes the server's base URL for both the settings and
        // the hosts.
        QVERIFY(_server.Start());
        // Switched on once for the whole run; GetUserContacts is the row that sends an address
        // book.
        ApplicationSettings::Current().SetIsAddressBookEnabled(true);
        BuildCases();
    }
    // Runs before every data row and gives each one fresh settings, a signed-in session, the stub
    // hosts and an empty request log. A row can thus be run alone or in any order.
    void init()
    {
        _settings = FakeWebSettings::Install({ _server.BaseUrl() });
        // The id 42 is the one expected in targets of calls that take no user id, such as
        // GetNotifications and UploadAvatar with a key.
        _settings->SignIn("42", "session-key");
        UseHosts(_server.BaseUrl());
        // everyOperation counts the logged requests, so leftovers from the previous row would make
        // the count wrong.
        _server.ClearRequests();
        // Drops the handler of the previous row, which refers to locals of a function that has
        // already returned.
        _server.SetHandler(nullptr);
    }
    // The hosts are set through a static function and would otherwise keep pointing at the stub
    // server after these tests.
    void cleanupTestCase() { EndpointHosts::Set(std::nullopt); }

    // Passes an index and not the Case itself, so the closures needn't be registered as test data.
    // The index stays valid because the table isn't changed after initTestCase.
    void everyOperation_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(_cases.size()); ++i) QTest::newRow(_cases[i].name) << i;
    }
    // Makes one call and then checks the request the server saw before the decoded reply. The
    // order helps when a row fails: a wrong request is reported as such and not as a strange
    // record.
    void everyOperation()
    {
        QFETCH(int, index);
        const Case &c = _cases[index];
        // Follow, unfollow and block read the profile again afterwards.
        static const QSet<QByteArray> rereading{ "FollowUser", "UnfollowUser", "BlockUser" };
        // The lookup needs the whole row name, so BulkFollowUsers and UnblockUser aren't matched
        // and must send one request only.
        const bool rereads = rereading.contains(c.name);
        int served = 0;
        // The postfix increment gives the first request the row's own reply, as served is 0 then,
        // and any later request a profile. The handler captures locals by reference, which holds
        // because Await returns before they go out of scope.
        _server.SetHandler([&](const StubRequest &) { return served++ == 0 ? c.reply : StubReply::Json(kUser); });
        // Created after init() has installed the settings and hosts, and kept as a local so that
        // it outlives the task that refers to it.
        WebDataProvider api;
        const Outcome outcome = Await(c.call(api));
        // An exact count also catches a retry or an extra request. QCOMPARE returns from the
        // function on a mismatch, so the at(1) and first() calls below aren't reached with too few
        // requests.
        QCOMPARE(_server.Requests().size(), rereads ? 2 : 1);
        // The profile read again is that of the other person, 5. For BlockUser("42", "5") this
        // means the blocked user and not the one who blocks.
        if (rereads) QCOMPARE(_server.Requests().at(1).Target, QByteArray("/api/users/profiles/5"));
        // The first request is the operation itself; a profile read can only follow it.
        const StubRequest r = _server.Requests().first();
        QCOMPARE(r.Method, c.method);
        QByteArray expectedTarget = c.target;
        QByteArray expectedBody = c.body;
        // The system locale differs between machines, so the row can't spell it out. On a system
        // whose name is en-US, locale=LOCALE becomes locale=en-US. The replacement runs on every
        // row's body, so no other body may contain that word in capitals.
        expectedBody.replace("LOCALE", QLocale::system().bcp47Name().toUtf8());
        // Compares the raw bytes, so %20 and + count as different even though both can mean a
        // space.
        QCOMPARE(r.Target, expectedTarget);
        // Requests without a type must not have the header at all; an empty or default value would
        // fail too. The message prints what was received.
        if (c.contentType.isEmpty()) {
            QVERIFY2(!r.HasHeader("Content-Type"), r.Header("Content-Type").constData());
            QCOMPARE(r.Body, QByteArray());
        } else {
            // Only the start is compared, so a parameter such as a charset may follow the type.
            QVERIFY2(r.Header("Content-Type").startsWith(c.contentType), r.Header("Content-Type").constData());
            QCOMPARE(r.Body, expectedBody);
        }
        // The text comes before the flag because it says more: a mismatch shows which record was
        // decoded, or "no model".
        QCOMPARE(outcome.Decoded, c.decoded);
        QCOMPARE(outcome.HasError, c.hasError);
    }
};

// The moc output has to be included after this, because a class with Q_OBJECT is defined in a
// source file here and not in a header.
ZUPO_TEST_MAIN(TestEndpoints)
#include "test_endpoints.moc"
