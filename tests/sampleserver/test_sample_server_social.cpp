// The sample server's accounts and relations over HTTP: sign-up and
// verification codes, follow, block, comments, re-posts, caption edits,
// deletion, search, channels, and the counters behind /jot and complaints.

#include "SampleHttp.h"
#include "support/SampleServerProcess.h"
#include "support/TempAppData.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTest>

using namespace zupo::test;

namespace {
QJsonArray Records(const HttpResult &r) { return r.Data().value(QStringLiteral("records")).toArray(); }

// Finds an account's id through mention completion. The search can return other names with the
// same beginning, so the name is compared in full. Gives 0 when no account has that name.
qint64 IdOf(SampleHttp &http, const QString &name)
{
    for (const auto &u : Records(http.Get(QStringLiteral("/users/search/") + name + QStringLiteral("?st=mention"))))
        if (u[QStringLiteral("username")].toString() == name)
            return u[QStringLiteral("userId")].toInteger();
    return 0;
}

// Reads the profile afresh, as the account signed in on http sees it: following, blocking and the
// like describe that viewer's relation to the account, so the same id can give different answers
// for two clients.
QJsonObject Profile(SampleHttp &http, qint64 id)
{
    return http.Get(QStringLiteral("/users/profiles/%1").arg(id)).Data();
}

// Also seen from the viewer's side: liked-style fields such as myRepostId belong to whoever is
// signed in on http.
QJsonObject Post(SampleHttp &http, qint64 id)
{
    return Records(http.Get(QStringLiteral("/timelines/posts/%1").arg(id)))[0].toObject();
}
} // namespace

// Plays several users against one server by giving each a SampleHttp with its own session,
// changing something as one user and reading it back as that user or another. The helpers above
// turn names into ids and fetch fresh profiles and posts for these checks. The server keeps its
// state between the tests and nothing resets it, so a change made in one test is still there in
// the next. The tests cope by using different accounts where it matters and by comparing with
// counts read beforehand instead of fixed numbers.
class TestSampleServerSocial : public QObject
{
    Q_OBJECT

    SampleServerProcess _server;

private slots:
    void initTestCase() { QVERIFY2(_server.Start(), qPrintable(_server.ErrorString())); }

    // Follows one new account from sign-up through e-mail verification to a second sign-in. The
    // repeated sign-up uses a new user name and the address in capitals, so the refusal can only
    // come from the address, compared without regard to case.
    void signUpAndVerifyTheEmailWithTheLoggedCode()
    {
        SampleHttp http(_server.BaseUrl());
        const HttpResult made = http.Form("POST", QStringLiteral("/users"),
                                          "email=zoe%40example.com&username=zoe&password=secret-1&phoneNumber=&authenticate=true");
        QCOMPARE(made.Status, 200);
        // The sign-up answer already carries a session key, so the new account is signed in
        // without a separate SignIn().
        http.SetSession(made.Data()[QStringLiteral("key")].toString().toUtf8());
        QCOMPARE(http.Get(QStringLiteral("/users/me")).Data()[QStringLiteral("username")].toString(), QStringLiteral("zoe"));
        // the same address cannot sign up twice
        QCOMPARE(http.Form("POST", QStringLiteral("/users"),
                           "email=ZOE%40example.com&username=zoe2&password=secret-1&phoneNumber=&authenticate=true").Status, 400);

        QCOMPARE(http.Send("POST", QStringLiteral("/users/verifyEmail")).Status, 200);
        // The code is sent nowhere but to the server's log, as far as this test can see, so it is
        // picked from there by the user name and the six digits.
        const auto logged = QRegularExpression(QStringLiteral("verification code for zoe \\(e-mail\\): (\\d{6})"))
                                .globalMatch(_server.Log());
        QString code;
        // Keeps the last match, because the log may hold older codes for the same account and the
        // newest is the one wanted.
        for (auto it = logged; it.hasNext();)
            code = it.next().captured(1);
        QVERIFY(!code.isEmpty());
        // Picks a wrong code that cannot happen to be the right one: 000000, or 111111 if the real
        // code is 000000.
        const QString wrong = code == QLatin1String("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
        // The wrong try comes first, which also shows that a failed attempt does not use up the
        // real code.
        QCOMPARE(http.Form("POST", QStringLiteral("/users/verifyEmail"), "t=" + wrong.toLatin1()).Status, 400);
        QCOMPARE(http.Form("POST", QStringLiteral("/users/verifyEmail"), "t=" + code.toLatin1()).Status, 200);
        QCOMPARE(http.Get(QStringLiteral("/users/me")).Data()[QStringLiteral("verifiedEmail")].toInt(), 1);
        // a used code does not work again
        QCOMPARE(http.Form("POST", QStringLiteral("/users/verifyEmail"), "t=" + code.toLatin1()).Status, 400);

        // A separate client without zoe's session, so this sign-in rests on the e-mail and
        // password alone.
        SampleHttp again(_server.BaseUrl());
        QVERIFY(!again.SignIn(QStringLiteral("zoe@example.com"), QStringLiteral("secret-1")).isEmpty());
        QCOMPARE(again.Get(QStringLiteral("/users/forgotPassword?email=zoe%2Bx%40example.com")).Status, 200);
    }

    // Each row spoils one field and keeps the others valid, with its own name and address, so the
    // refusal points to that field. ANN differs from the existing ann only in case and still
    // counts as taken.
    void signUpRefusesBadFields_data()
    {
        QTest::addColumn<QByteArray>("form");
        QTest::newRow("no e-mail") << QByteArray("email=&username=x1&password=secret-1&authenticate=true");
        QTest::newRow("not an e-mail") << QByteArray("email=nobody&username=x2&password=secret-1&authenticate=true");
        QTest::newRow("short password") << QByteArray("email=x3%40example.com&username=x3&password=abc&authenticate=true");
        QTest::newRow("name taken") << QByteArray("email=x4%40example.com&username=ANN&password=secret-1&authenticate=true");
        QTest::newRow("no name") << QByteArray("email=x5%40example.com&username=&password=secret-1&authenticate=true");
    }
    void signUpRefusesBadFields()
    {
        QFETCH(QByteArray, form);
        SampleHttp http(_server.BaseUrl());
        const HttpResult r = http.Form("POST", QStringLiteral("/users"), form);
        QCOMPARE(r.Status, 400);
        // The envelope repeats the HTTP status as its code here, unlike the signed-out follow
        // further down, which is told by the code 100.
        QCOMPARE(r.Code(), QStringLiteral("400"));
        QVERIFY(!r.Json()[QStringLiteral("error")].toString().isEmpty());
    }

    void followPublicAndPrivateAccounts()
    {
        SampleHttp kai(_server.BaseUrl());
        kai.SignIn(QStringLiteral("kai@example.com"));
        // IdOf() gives 0 for an unknown name, so the check below stops the test before it builds
        // paths with a bad id.
        const qint64 hana = IdOf(kai, QStringLiteral("hana")), mia = IdOf(kai, QStringLiteral("mia"));
        QVERIFY(hana && mia);
        // The sample data may already have kai following hana. Undoing that first makes sure the
        // follow below raises the count by exactly one.
        if (Profile(kai, hana)[QStringLiteral("following")].toInt())
            kai.Send("DELETE", QStringLiteral("/users/%1/followers").arg(hana));
        const qint64 before = Profile(kai, hana)[QStringLiteral("followerCount")].toInteger();
        QCOMPARE(kai.Send("POST", QStringLiteral("/users/%1/followers").arg(hana)).Status, 200);
        QJsonObject now = Profile(kai, hana);
        QCOMPARE(now[QStringLiteral("following")].toInt(), 1);
        QCOMPARE(now[QStringLiteral("followerCount")].toInteger(), before + 1);
        QCOMPARE(kai.Send("DELETE", QStringLiteral("/users/%1/followers").arg(hana)).Status, 200);
        // Back to the starting number, so the unfollow takes away just what the follow added.
        QCOMPARE(Profile(kai, hana)[QStringLiteral("followerCount")].toInteger(), before);

        // a private account only gets a request, which a second follow does not repeat
        QCOMPARE(kai.Send("POST", QStringLiteral("/users/%1/followers").arg(mia)).Status, 200);
        // The answer to the second request is not looked at; what matters is the count of requests
        // that mia sees below.
        kai.Send("POST", QStringLiteral("/users/%1/followers").arg(mia));
        now = Profile(kai, mia);
        QCOMPARE(now[QStringLiteral("following")].toInt(), 0);
        QCOMPARE(now[QStringLiteral("followRequested")].toInt(), 1);
        SampleHttp miaHttp(_server.BaseUrl());
        miaHttp.SignIn(QStringLiteral("mia@example.com"));
        int fromKai = 0;
        // The comparison adds 1 for each request from kai and 0 for others. A total of 1 proves
        // both that the request arrived and that the second follow did not add another.
        for (const auto &r : Records(miaHttp.Get(QStringLiteral("/users/%1/notifications/followRequests").arg(mia))))
            fromKai += r[QStringLiteral("userId")].toInteger() == IdOf(kai, QStringLiteral("kai"));
        QCOMPARE(fromKai, 1);
        // withdrawing the request
        kai.Send("DELETE", QStringLiteral("/users/%1/followers").arg(mia));
        QCOMPARE(Profile(kai, mia)[QStringLiteral("followRequested")].toInt(), 0);

        // Following oneself is refused.
        QCOMPARE(kai.Send("POST", QStringLiteral("/users/%1/followers").arg(IdOf(kai, QStringLiteral("kai")))).Status, 400);
        // A new client with no session. The envelope code is compared here, not the HTTP status.
        QCOMPARE(SampleHttp(_server.BaseUrl()).Send("POST", QStringLiteral("/users/%1/followers").arg(hana)).Code(),
                 QStringLiteral("100"));
    }

    // Both accounts follow each other first, so that the block has something to end in each
    // direction. The result is then read from both sides: fay sees blocking, ivo sees blocked, and
    // neither follows the other any more.
    void blockEndsFollowingBothWays()
    {
        SampleHttp fay(_server.BaseUrl());
        const qint64 me = fay.SignIn(QStringLiteral("fay@example.com"))[QStringLiteral("userId")].toInteger();
        const qint64 ivo = IdOf(fay, QStringLiteral("ivo"));
        SampleHttp ivoHttp(_server.BaseUrl());
        ivoHttp.SignIn(QStringLiteral("ivo@example.com"));
        fay.Send("POST", QStringLiteral("/users/%1/followers").arg(ivo));
        ivoHttp.Send("POST", QStringLiteral("/users/%1/followers").arg(me));
        QCOMPARE(fay.Send("POST", QStringLiteral("/users/%1/blocked/%2").arg(me).arg(ivo)).Status, 200);
        const QJsonObject seen = Profile(fay, ivo);
        QCOMPARE(seen[QStringLiteral("blocking")].toInt(), 1);
        QCOMPARE(seen[QStringLiteral("following")].toInt(), 0);
        const QJsonObject other = Profile(ivoHttp, me);
        QCOMPARE(other[QStringLiteral("blocked")].toInt(), 1);
        QCOMPARE(other[QStringLiteral("following")].toInt(), 0);
        // While the block stands, the blocked account cannot follow again.
        QCOMPARE(ivoHttp.Send("POST", QStringLiteral("/users/%1/followers").arg(me)).Status, 403);
        // blocking for somebody else is not possible
        QCOMPARE(ivoHttp.Send("POST", QStringLiteral("/users/%1/blocked/%2").arg(me).arg(ivo)).Status, 403);
        // Unblocking uses the same path as blocking, with DELETE. Only the blocking flag is
        // checked afterwards.
        QCOMPARE(fay.Send("DELETE", QStringLiteral("/users/%1/blocked/%2").arg(me).arg(ivo)).Status, 200);
        QCOMPARE(Profile(fay, ivo)[QStringLiteral("blocking")].toInt(), 0);
    }

    // Takes one post of hana's through its whole life, with jun as the other user. The steps
    // depend on their order: the post has to exist for comments, re-post and caption, so deleting
    // it comes last. For most steps the refused attempt is made before the allowed one, which
    // shows that the refusal changed nothing that the allowed one needs.
    void commentsRepostsCaptionAndDeletion()
    {
        SampleHttp hana(_server.BaseUrl());
        const qint64 me = hana.SignIn(QStringLiteral("hana@example.com"))[QStringLiteral("userId")].toInteger();
        // reposts=0 leaves out what hana only passed on. The post has to be her own, since the
        // checks below rely on her being its author.
        const QJsonObject mine = Records(hana.Get(QStringLiteral("/timelines/users/%1?size=5&reposts=0").arg(me)))[0].toObject();
        const qint64 postId = mine[QStringLiteral("postId")].toInteger();
        SampleHttp jun(_server.BaseUrl());
        jun.SignIn(QStringLiteral("jun@example.com"));

        // a comment with a mention, read back in order with its entities
        const qint64 count = Post(jun, postId)[QStringLiteral("comments")][QStringLiteral("count")].toInteger();
        // The range counts characters from 0 with the end left out: in "Hi @hana" the @ is at 3
        // and the last a at 7, so the mention is 3 to 8. The id is sent as a string.
        const QJsonObject comment{{QStringLiteral("comment"), QStringLiteral("Hi @hana")},
                                  {QStringLiteral("entities"), QJsonArray{QJsonObject{
                                       {QStringLiteral("type"), QStringLiteral("mention")},
                                       {QStringLiteral("id"), QString::number(me)},
                                       {QStringLiteral("range"), QJsonArray{3, 8}}}}}};
        const HttpResult posted = jun.Json("POST", QStringLiteral("/posts/%1/comments").arg(postId), comment);
        QCOMPARE(posted.Status, 200);
        QCOMPARE(posted.Data()[QStringLiteral("comment")].toString(), QStringLiteral("Hi @hana"));
        // A page of 100 is meant to hold all the comments at once, so its size can be compared
        // with the post's own counter.
        const QJsonArray comments = Records(jun.Get(QStringLiteral("/posts/%1/comments?page=1&size=100").arg(postId)));
        QCOMPARE(comments.size(), count + 1);
        // The new comment is the last record, so the list runs from oldest to newest.
        QCOMPARE(comments.last()[QStringLiteral("commentId")], posted.Data()[QStringLiteral("commentId")]);
        QCOMPARE(comments.last()[QStringLiteral("entities")].toArray().size(), 1);
        QCOMPARE(Post(jun, postId)[QStringLiteral("comments")][QStringLiteral("count")].toInteger(), count + 1);

        // comments off: others cannot comment, the author can; only the author may switch
        QCOMPARE(jun.Form("PUT", QStringLiteral("/posts/%1/commentSettings").arg(postId), "v=disabled").Status, 403);
        // Sent by the author, so this 400 is about the unknown value, not about permission as in
        // the 403 above.
        QCOMPARE(hana.Form("PUT", QStringLiteral("/posts/%1/commentSettings").arg(postId), "v=sometimes").Status, 400);
        QCOMPARE(hana.Form("PUT", QStringLiteral("/posts/%1/commentSettings").arg(postId), "v=disabled").Status, 200);
        QCOMPARE(jun.Json("POST", QStringLiteral("/posts/%1/comments").arg(postId), comment).Status, 403);
        QCOMPARE(hana.Json("POST", QStringLiteral("/posts/%1/comments").arg(postId), comment).Status, 200);

        // a re-post shows in the re-poster's timeline and goes again on undo
        const HttpResult repost = jun.Send("POST", QStringLiteral("/posts/%1/repost").arg(postId));
        QCOMPARE(repost.Status, 200);
        // The re-post has an id of its own, apart from the post's. Undoing it needs both ids in
        // the path.
        const qint64 repostId = repost.Data()[QStringLiteral("repostId")].toInteger();
        QCOMPARE(Post(jun, postId)[QStringLiteral("myRepostId")].toInteger(), repostId);
        const qint64 junId = IdOf(jun, QStringLiteral("jun"));
        // Asks for re-posts too and expects the new one at the top of jun's timeline.
        const QJsonObject top = Records(jun.Get(QStringLiteral("/timelines/users/%1?size=5&reposts=1").arg(junId)))[0].toObject();
        QCOMPARE(top[QStringLiteral("repost")][QStringLiteral("repostId")].toInteger(), repostId);
        // Being the post's author is not enough: the re-post belongs to jun, so hana may not
        // remove it.
        QCOMPARE(hana.Send("DELETE", QStringLiteral("/posts/%1/repost/%2").arg(postId).arg(repostId)).Status, 403);
        QCOMPARE(jun.Send("DELETE", QStringLiteral("/posts/%1/repost/%2").arg(postId).arg(repostId)).Status, 200);
        // After the undo the field is left out altogether, not set to 0.
        QVERIFY(!Post(jun, postId).contains(QStringLiteral("myRepostId")));

        // caption edits and deletion belong to the author
        const QJsonObject caption{{QStringLiteral("description"), QStringLiteral("New words #edited")},
                                  {QStringLiteral("entities"), QJsonArray{}},
                                  {QStringLiteral("ZupoId"), QString::number(postId)}};
        QCOMPARE(jun.Json("PUT", QStringLiteral("/posts/%1/description").arg(postId), caption).Status, 403);
        QCOMPARE(hana.Json("PUT", QStringLiteral("/posts/%1/description").arg(postId), caption).Status, 200);
        QCOMPARE(Post(jun, postId)[QStringLiteral("description")].toString(), QStringLiteral("New words #edited"));
        // The refused deletion goes first; after the real one there would be no post left to test
        // it on.
        QCOMPARE(jun.Send("DELETE", QStringLiteral("/posts/%1").arg(postId)).Status, 403);
        QCOMPARE(hana.Send("DELETE", QStringLiteral("/posts/%1").arg(postId)).Status, 200);
        QCOMPARE(jun.Get(QStringLiteral("/timelines/posts/%1").arg(postId)).Status, 404);
        // The comments go with the post: their list answers 404 as well, not an empty page.
        QCOMPARE(jun.Get(QStringLiteral("/posts/%1/comments?page=1&size=10").arg(postId)).Status, 404);
    }

    void searchSectionsAndCompletion()
    {
        SampleHttp http(_server.BaseUrl());
        const HttpResult r = http.Get(QStringLiteral("/search/sectioned?q=an&mode=typing&sort=top"));
        QCOMPARE(r.Status, 200);
        // The groups come in a fixed order, users, tags, posts, and each is told by the key it
        // holds. The checks below index them by position.
        const QJsonArray groups = r.Data()[QStringLiteral("results")].toArray();
        QCOMPARE(groups.size(), 3);
        QVERIFY(groups[0].toObject().contains(QStringLiteral("users")));
        QVERIFY(groups[1].toObject().contains(QStringLiteral("tags")));
        QVERIFY(groups[2].toObject().contains(QStringLiteral("posts")));
        bool ann = false;
        // The query "an" must bring up ann among the users. Other accounts may match as well, so
        // the whole group is searched.
        for (const auto &u : groups[0][QStringLiteral("users")][QStringLiteral("records")].toArray())
            ann |= u[QStringLiteral("username")].toString() == QLatin1String("ann");
        QVERIFY(ann);
        QVERIFY(groups[0][QStringLiteral("displayCount")].toInt() <= 3);

        // mention completion matches the start of a name; tag search the start of a tag
        for (const auto &u : Records(http.Get(QStringLiteral("/users/search/h?st=mention"))))
            QVERIFY(u[QStringLiteral("username")].toString().startsWith(u'h'));
        // The beginning "mus" has to match one tag only; a further tag starting that way in the
        // sample data would break this check.
        const QJsonArray tags = Records(http.Get(QStringLiteral("/tags/search/mus")));
        QCOMPARE(tags.size(), 1);
        QCOMPARE(tags[0][QStringLiteral("tag")].toString(), QStringLiteral("music"));
        QVERIFY(tags[0][QStringLiteral("postCount")].toInt() > 0);
        // a query with a slash stays one path segment
        QCOMPARE(http.Get(QStringLiteral("/users/search/a%2Fb")).Status, 200);

        // Posts are matched without regard to case, so the description is checked the same way.
        for (const auto &p : Records(http.Get(QStringLiteral("/search/posts?q=calm&sort=recent"))))
            QVERIFY(p[QStringLiteral("description")].toString().contains(QLatin1String("calm"), Qt::CaseInsensitive));
    }

    void channelsAndTheirTimelines()
    {
        SampleHttp http(_server.BaseUrl());
        // Without all=1 the server lists only some of the channels, so this list must be the
        // shorter one.
        const QJsonArray some = Records(http.Get(QStringLiteral("/channels/featured")));
        const QJsonArray all = Records(http.Get(QStringLiteral("/channels/featured?all=1")));
        QVERIFY(some.size() < all.size());
        // Takes the third channel of the full list as an example. Its id is a number in the JSON
        // and is turned into text for the paths below.
        const QString channel = QString::number(all[2][QStringLiteral("channelId")].toInteger());
        const HttpResult icon = http.Get(all[2][QStringLiteral("exploreIconFullUrl")].toString());
        QCOMPARE(icon.Status, 200);
        QVERIFY(!Records(http.Get(QStringLiteral("/timelines/channels/%1/popular?page=1&size=10").arg(channel))).isEmpty());
        QVERIFY(!Records(http.Get(QStringLiteral("/timelines/channels/%1/recent?page=1&size=10").arg(channel))).isEmpty());
        // No channel has the id 1, and an unknown channel gives 404 instead of an empty timeline.
        QCOMPARE(http.Get(QStringLiteral("/timelines/channels/1/recent?page=1&size=10")).Status, 404);
    }

    void clientEventsAndComplaintsAreCounted()
    {
        SampleHttp http(_server.BaseUrl());
        // The counters belong to the server and run on across tests, so only the difference to
        // this reading is checked.
        const QJsonObject before = http.Get(QStringLiteral("/_control/stats")).Data();
        const QJsonObject batch{{QStringLiteral("events"), QJsonArray{QJsonObject{{QStringLiteral("event_type"), QStringLiteral("a")}},
                                                                     QJsonObject{{QStringLiteral("event_type"), QStringLiteral("b")}}}}};
        QCOMPARE(http.Json("POST", QStringLiteral("/jot"), batch).Status, 200);
        // Here events is a number instead of an array. The batch is refused and must not be
        // counted, or the totals below would be off.
        QCOMPARE(http.Json("POST", QStringLiteral("/jot"), QJsonObject{{QStringLiteral("events"), 3}}).Status, 400);
        http.SignIn(QStringLiteral("gus@example.com"));
        const HttpResult menu = http.Get(QStringLiteral("/complaints/menu"));
        // The reason code is taken from the server's own menu, so the test does not depend on how
        // the codes are spelled.
        const QString code = menu.Data()[QStringLiteral("post")][QStringLiteral("choices")][0][QStringLiteral("value")].toString();
        QVERIFY(!code.isEmpty());
        const qint64 post = Records(http.Get(QStringLiteral("/timelines/popular?page=1&size=1")))[0][QStringLiteral("postId")].toInteger();
        QCOMPARE(http.Form("POST", QStringLiteral("/posts/%1/complaints").arg(post), "code=" + code.toLatin1()).Status, 200);
        // A code that is not on the menu is refused and leaves the complaint counter alone.
        QCOMPARE(http.Form("POST", QStringLiteral("/posts/%1/complaints").arg(post), "code=made-up").Status, 400);
        const QJsonObject after = http.Get(QStringLiteral("/_control/stats")).Data();
        // One accepted batch with two events gives +1 and +2, and one accepted complaint gives +1.
        QCOMPARE(after[QStringLiteral("jotBatches")].toInteger(), before[QStringLiteral("jotBatches")].toInteger() + 1);
        QCOMPARE(after[QStringLiteral("jotEvents")].toInteger(), before[QStringLiteral("jotEvents")].toInteger() + 2);
        QCOMPARE(after[QStringLiteral("complaints")].toInteger(), before[QStringLiteral("complaints")].toInteger() + 1);
    }

    void avatarUploadChangesTheProfile()
    {
        SampleHttp http(_server.BaseUrl());
        const qint64 me = http.SignIn(QStringLiteral("dev@example.com"))[QStringLiteral("userId")].toInteger();
        // The picture is read from the sample media in the build directory, whose path is set when
        // compiling. The test fails here if that file does not exist.
        QFile still(QStringLiteral(ZUPO_BINARY_DIR "/sample-media/avatars/avatar-05.jpg"));
        QVERIFY(still.open(QIODevice::ReadOnly));
        const QByteArray jpeg = still.readAll();
        // Setting an avatar takes two steps: the upload stores the picture and answers with a key
        // in a header, and a profile edit then names that key.
        const QByteArray key = http.Send("PUT", QStringLiteral("/upload/avatars/1.3.4.jpg"), jpeg, "image/jpeg").Header("X-Upload-Key");
        QVERIFY(!key.isEmpty());
        // somebody else's key, or a key of a video, is refused
        SampleHttp other(_server.BaseUrl());
        const qint64 eli = other.SignIn(QStringLiteral("eli@example.com"))[QStringLiteral("userId")].toInteger();
        // Two different refusals: eli using dev's key on the own profile is a bad value, 400,
        // while eli editing dev's profile is forbidden, 403. Both come before dev uses the key.
        QCOMPARE(other.Form("PUT", QStringLiteral("/users/%1").arg(eli), "avatarUrl=" + key).Status, 400);
        QCOMPARE(other.Form("PUT", QStringLiteral("/users/%1").arg(me), "avatarUrl=" + key).Status, 403);

        const HttpResult set = http.Form("PUT", QStringLiteral("/users/%1").arg(me), "avatarUrl=" + key);
        QCOMPARE(set.Status, 200);
        const QString url = set.Data()[QStringLiteral("avatarUrl")].toString();
        QVERIFY(url.endsWith(QString::fromLatin1(key) + QStringLiteral(".jpg")));
        QCOMPARE(Profile(http, me)[QStringLiteral("avatarUrl")].toString(), url);
        // The picture comes back byte for byte as it was uploaded, not converted again.
        QCOMPARE(http.Get(url).Body, jpeg);

        // other fields: one at a time, checked
        QCOMPARE(http.Form("PUT", QStringLiteral("/users/%1").arg(me), "description=").Status, 200);
        QCOMPARE(Profile(http, me)[QStringLiteral("description")].toString(), QString());
        QCOMPARE(http.Form("PUT", QStringLiteral("/users/%1").arg(me), "profileBackground=red").Status, 400);
        // The flag takes 1, as the next call shows, but not the word yes.
        QCOMPARE(http.Form("PUT", QStringLiteral("/users/%1").arg(me), "private=yes").Status, 400);
        QCOMPARE(http.Form("PUT", QStringLiteral("/users/%1").arg(me), "private=1").Status, 200);
        QCOMPARE(Profile(http, me)[QStringLiteral("private")].toInt(), 1);
        // This setting has a path of its own under /preferences, though it is read back from the
        // same profile.
        QCOMPARE(http.Form("PUT", QStringLiteral("/users/%1/preferences").arg(me), "hiddenEmail=1").Status, 200);
        QCOMPARE(Profile(http, me)[QStringLiteral("hiddenEmail")].toInt(), 1);
        // contact details are shown to their owner only
        QVERIFY(Profile(http, me).contains(QStringLiteral("email")));
        // For eli the field has to be missing, not just empty.
        QVERIFY(!Profile(other, me).contains(QStringLiteral("email")));
    }
};

ZUPO_TEST_MAIN(TestSampleServerSocial)
#include "test_sample_server_social.moc"
