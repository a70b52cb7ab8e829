// The sample server, started as its own process on a free port and driven
// over HTTP: signed-out and home timelines, sessions, likes, uploads and post
// creation, media with ranges, bad input, and state kept across a restart.

#include "SampleHttp.h"
#include "support/SampleServerProcess.h"
#include "support/TempAppData.h"
#include "support/TimeoutScale.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace zupo::test;

namespace {
const QString SignedOutList = QStringLiteral("/timelines/lists/1269437234449403904/posts");

// A refused reply, or one without a list, gives an empty array, so loops over it run zero times
// and the flags they would set stay false.
QJsonArray Records(const HttpResult &r) { return r.Data().value(QStringLiteral("records")).toArray(); }

// The search may return other names as well, so only an exact, case-sensitive match counts. With
// no match the object is empty and its numbers read as 0.
QJsonObject FindUser(SampleHttp &http, const QString &name)
{
    const HttpResult r = http.Get(QStringLiteral("/users/search/") + name + QStringLiteral("?st=mention"));
    for (const auto &u : Records(r))
        if (u[QStringLiteral("username")].toString() == name)
            return u.toObject();
    return {};
}
} // namespace

// Qt Test runs the slots in the order they are declared, and most of them talk to the same server
// process, so a like, an accepted request or an upload made by one test is still there for the
// next. Tests therefore compare with a value read beforehand, or undo their change. Those that
// need other arguments, a restart or their own temp folder start a separate server.
class TestSampleServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // When this check fails, Qt Test runs none of the test functions, so a server that did not
        // start gives one clear message instead of a failure in each test.
        QVERIFY2(_server.Start(), qPrintable(_server.ErrorString()));
    }

    void signedOutTimelineHasPublicPostsWithMedia()
    {
        SampleHttp http(_server.BaseUrl());
        const HttpResult r = http.Get(SignedOutList + QStringLiteral("?page=1&size=20"));
        QCOMPARE(r.Status, 200);
        QVERIFY(r.Success());
        QCOMPARE(r.Code(), QString());
        const QJsonArray posts = Records(r);
        QCOMPARE(posts.size(), 20);
        // A set drops repeats, so its size equals the number of posts only if no two share an
        // address; two empty addresses would count as one and fail as well.
        QSet<QString> videos;
        for (const auto &v : posts) {
            const QJsonObject p = v.toObject();
            QCOMPARE(p[QStringLiteral("private")].toInt(), 0);
            // ids are 19-digit JSON numbers; dates have six fractional digits and no zone
            QVERIFY(p[QStringLiteral("postId")].isDouble());
            QCOMPARE(QString::number(p[QStringLiteral("postId")].toInteger()).size(), 19);
            QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{6}$"))
                        .match(p[QStringLiteral("created")].toString()).hasMatch());
            videos.insert(p[QStringLiteral("videoUrl")].toString());
        }
        QCOMPARE(videos.size(), posts.size()); // every post has its own clip
        const QString next = r.Data()[QStringLiteral("nextPage")].isDouble() ? QStringLiteral("2") : QString();
        QCOMPARE(next, QStringLiteral("2"));

        const HttpResult clip = http.Get(posts[0][QStringLiteral("videoUrl")].toString());
        QCOMPARE(clip.Status, 200);
        QCOMPARE(clip.Header("Content-Type"), QByteArray("video/mp4"));
        // An MP4 file starts with a four-byte box size followed by the box type, so the type is
        // looked for at offset 4 and not at 0.
        QCOMPARE(clip.Body.mid(4, 4), QByteArray("ftyp"));
        const HttpResult thumb = http.Get(posts[0][QStringLiteral("thumbnailUrl")].toString());
        QCOMPARE(thumb.Status, 200);
        QVERIFY(thumb.Body.startsWith("\xFF\xD8\xFF"));
    }

    void signInThenHomeTimeline()
    {
        SampleHttp http(_server.BaseUrl());
        // Form() is called directly because SignIn() returns only the data object and would lose
        // the status and the code checked below.
        const HttpResult wrong = http.Form("POST", QStringLiteral("/users/authenticate"),
                                           "username=ann%40example.com&password=nope");
        QCOMPARE(wrong.Status, 401);
        QCOMPARE(wrong.Code(), QStringLiteral("101"));
        QVERIFY(!wrong.Success());

        // The failed attempt stored no key, so this request goes out signed out. The codes keep
        // the cases apart: 100 for no session, 101 for a wrong password, 103 for a key the server
        // does not know.
        QCOMPARE(http.Get(QStringLiteral("/timelines/graph?size=80")).Code(), QStringLiteral("100"));

        const QJsonObject token = http.SignIn(QStringLiteral("ann@example.com"));
        QVERIFY(!token[QStringLiteral("key")].toString().isEmpty());
        const qint64 ann = token[QStringLiteral("userId")].toInteger();
        const HttpResult me = http.Get(QStringLiteral("/users/me"));
        QCOMPARE(me.Data()[QStringLiteral("userId")].toInteger(), ann);
        QCOMPARE(me.Data()[QStringLiteral("email")].toString(), QStringLiteral("ann@example.com"));

        // the home timeline: ann's own posts and those of the people she follows
        QSet<qint64> visible{ann};
        // The set already holds ann's own id; adding each followed account gives the complete list
        // of people whose posts may appear on her home page.
        for (const auto &u : Records(http.Get(QStringLiteral("/users/%1/following?page=1&size=100").arg(ann))))
            visible.insert(u[QStringLiteral("userId")].toInteger());
        const HttpResult home = http.Get(QStringLiteral("/timelines/graph?size=80"));
        QCOMPARE(home.Status, 200);
        // The first page starts with the promoted card: five popular posts, a reference, a link.
        const QJsonArray withCard = Records(home);
        const QJsonObject card = withCard[0].toObject();
        QCOMPARE(card[QStringLiteral("type")].toString(), QStringLiteral("postMosaic"));
        QCOMPARE(card[QStringLiteral("records")].toArray().size(), 5);
        QVERIFY(!card[QStringLiteral("reference")].toString().isEmpty());
        QCOMPARE(card[QStringLiteral("link")].toString(), QStringLiteral("zupo://popular-now"));
        // The card is taken off a copy, so the indexes in this list count posts only. The paging
        // checks below rely on that.
        QJsonArray all = withCard;
        all.removeFirst();
        for (const auto &v : all) QVERIFY(v.toObject()[QStringLiteral("type")].toString().isEmpty());
        QVERIFY(all.size() > 20);
        QCOMPARE(home.Data()[QStringLiteral("anchorStr")].toString(), QString()); // one page holds them all
        for (const auto &v : all) {
            const QJsonObject p = v.toObject();
            // A repost appears because of the person who reposted it, who may be followed when the
            // original author is not. So the reposter's id is checked for reposts and the author's
            // id for other posts.
            const qint64 shownFor = p.contains(QStringLiteral("repost"))
                                        ? p[QStringLiteral("repost")][QStringLiteral("user")][QStringLiteral("userId")].toInteger()
                                        : p[QStringLiteral("userId")].toInteger();
            QVERIFY2(visible.contains(shownFor), qPrintable(p[QStringLiteral("description")].toString()));
        }

        // anchor paging walks the same list in pieces
        const HttpResult first = http.Get(QStringLiteral("/timelines/graph?size=10"));
        // The anchor is passed back exactly as received. It is present here because ten posts do
        // not exhaust a list of more than twenty, whereas the page of 80 above ended the list and
        // had none.
        const QString anchor = first.Data()[QStringLiteral("anchorStr")].toString();
        QVERIFY(!anchor.isEmpty());
        const HttpResult second = http.Get(QStringLiteral("/timelines/graph?size=10&anchor=") + anchor);
        // The size counts posts and not the card: the first page holds the card plus all[0] to
        // all[9], so the second page has to begin with all[10].
        QCOMPARE(Records(second)[0], all[10]);
        // only the first page carries the card; dismissed, it is gone
        QCOMPARE(Records(first)[1], all[0]);
        QVERIFY(Records(second)[0].toObject()[QStringLiteral("type")].toString().isEmpty());
        // The card is named by the reference it came with, so the dismissal has to use the value
        // from this very reply.
        const QByteArray dismiss = "{\"reference\":\"" + card[QStringLiteral("reference")].toString().toUtf8()
                                   + "\",\"action\":\"close\"}";
        QVERIFY(http.Send("POST", QStringLiteral("/feedback"), dismiss, "application/json").Success());
        // Comparing the whole array shows two things at once: the card is gone, and removing it
        // neither dropped nor reordered a post.
        QCOMPARE(Records(http.Get(QStringLiteral("/timelines/graph?size=80"))), all);
    }

    void invalidSessionIsRefused_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::newRow("me") << QByteArray("GET") << QStringLiteral("/users/me");
        QTest::newRow("home") << QByteArray("GET") << QStringLiteral("/timelines/graph?size=80");
        // This list can be read with no session at all, yet an unknown key is refused here too and
        // not treated as signed out.
        QTest::newRow("signed-out list") << QByteArray("GET") << SignedOutList;
        // No body is sent, so an answer of 401 and not 400 shows that the session is checked
        // before the post's content.
        QTest::newRow("create post") << QByteArray("POST") << QStringLiteral("/posts");
    }
    void invalidSessionIsRefused()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        SampleHttp http(_server.BaseUrl());
        http.SetSession("0123456789abcdef");
        // The unknown key is attached by Send() as a normal session header; no sign-in happens, so
        // the rows differ only in method and path.
        const HttpResult r = http.Send(method, path);
        QCOMPARE(r.Status, 401);
        QCOMPARE(r.Code(), QStringLiteral("103"));
        QVERIFY(!r.Success());
    }

    void likeShowsInTheNextRead()
    {
        SampleHttp http(_server.BaseUrl());
        http.SignIn(QStringLiteral("bob@example.com"));
        QJsonObject post;
        // The post must not be liked by bob yet, or the like would leave the count as it is, and
        // it must not be his own. If the page has no such post, the object stays empty and the
        // check after the loop fails.
        for (const auto &v : Records(http.Get(QStringLiteral("/timelines/popular?page=1&size=50"))))
            if (!v[QStringLiteral("liked")].toInt() && v[QStringLiteral("username")].toString() != QLatin1String("bob")) {
                post = v.toObject();
                break;
            }
        QVERIFY(!post.isEmpty());
        const QString id = QString::number(post[QStringLiteral("postId")].toInteger());
        const qint64 before = post[QStringLiteral("likes")][QStringLiteral("count")].toInteger();

        QCOMPARE(http.Send("POST", QStringLiteral("/posts/%1/likes").arg(id)).Status, 200);
        // The post is read again in a new request, so the count comes from what the server stored
        // and not from its answer to the like.
        QJsonObject after = Records(http.Get(QStringLiteral("/timelines/posts/%1?page=1&size=20").arg(id)))[0].toObject();
        QCOMPARE(after[QStringLiteral("liked")].toInt(), 1);
        QCOMPARE(after[QStringLiteral("likes")][QStringLiteral("count")].toInteger(), before + 1);
        // a second like of the same post counts once
        http.Send("POST", QStringLiteral("/posts/%1/likes").arg(id));
        after = Records(http.Get(QStringLiteral("/timelines/posts/%1?page=1&size=20").arg(id)))[0].toObject();
        QCOMPARE(after[QStringLiteral("likes")][QStringLiteral("count")].toInteger(), before + 1);
        // bob is now among the post's likers, and the like is gone after an unlike
        bool listed = false;
        for (const auto &u : Records(http.Get(QStringLiteral("/posts/%1/likes?page=1&size=50").arg(id))))
            listed |= u[QStringLiteral("username")].toString() == QLatin1String("bob");
        QVERIFY(listed);
        QCOMPARE(http.Send("DELETE", QStringLiteral("/posts/%1/likes").arg(id)).Status, 200);
        after = Records(http.Get(QStringLiteral("/timelines/posts/%1?page=1&size=20").arg(id)))[0].toObject();
        QCOMPARE(after[QStringLiteral("liked")].toInt(), 0);
        // One unlike undoes both likes: starting from 5, the count goes 6, 6 and back to 5. Had
        // the second like been stored separately, it would end at 6.
        QCOMPARE(after[QStringLiteral("likes")][QStringLiteral("count")].toInteger(), before);

        // somebody else's timeline read shows no like of theirs
        SampleHttp signedOut(_server.BaseUrl());
        QCOMPARE(Records(signedOut.Get(QStringLiteral("/timelines/posts/%1").arg(id)))[0][QStringLiteral("liked")].toInt(), 0);
    }

    void loopsAreCountedPerPost()
    {
        SampleHttp http(_server.BaseUrl());
        // A page size of 1 turns page 2 into the second post of the list. No session is set, so
        // loops are counted for signed-out viewers as well.
        const QJsonObject post = Records(http.Get(SignedOutList + QStringLiteral("?page=2&size=1")))[0].toObject();
        const qint64 id = post[QStringLiteral("postId")].toInteger();
        const double before = post[QStringLiteral("loops")][QStringLiteral("count")].toDouble();
        // The id is sent as a string although replies carry it as a number. The reported count is
        // added to the total, not stored in its place: with 100 loops before, the next read must
        // give 107.
        const HttpResult r = http.Json("POST", QStringLiteral("/loops"),
                                       QJsonObject{{QStringLiteral("loops"),
                                                    QJsonArray{QJsonObject{{QStringLiteral("postId"), QString::number(id)},
                                                                           {QStringLiteral("ts"), 1766000000},
                                                                           {QStringLiteral("count"), 7}}}}});
        QCOMPARE(r.Status, 200);
        QCOMPARE(r.Data()[QStringLiteral("nextAfter")].toInt(), 30);
        const QJsonObject again = Records(http.Get(QStringLiteral("/timelines/posts/%1").arg(id)))[0].toObject();
        QCOMPARE(again[QStringLiteral("loops")][QStringLiteral("count")].toDouble(), before + 7);
    }

    void uploadThenCreatePost()
    {
        SampleHttp http(_server.BaseUrl());
        // The path is joined from adjacent string literals at compile time, so ZUPO_BINARY_DIR has
        // to expand to a quoted literal, and the sample media must already exist there when the
        // test runs.
        QFile clip(QStringLiteral(ZUPO_BINARY_DIR "/sample-media/clips/clip-07.mp4"));
        QFile still(QStringLiteral(ZUPO_BINARY_DIR "/sample-media/thumbs/thumb-07.jpg"));
        QVERIFY(clip.open(QIODevice::ReadOnly) && still.open(QIODevice::ReadOnly));
        const QByteArray video = clip.readAll(), thumb = still.readAll();

        // This upload comes before the sign-in on purpose: the same path, body and type are
        // accepted right after it, so only the missing session can be the reason for the refusal.
        QCOMPARE(http.Send("PUT", QStringLiteral("/upload/videos/1.3.4.mp4"), video, "video/mp4").Code(), QStringLiteral("100"));
        const qint64 cleo = http.SignIn(QStringLiteral("cleo@example.com"))[QStringLiteral("userId")].toInteger();
        const HttpResult up = http.Send("PUT", QStringLiteral("/upload/videos/1.3.4.mp4"), video, "video/mp4");
        QCOMPARE(up.Status, 200);
        // The key comes back in a response header and is what the new post refers to; the timeline
        // later gives an address to fetch in the same field.
        const QByteArray videoKey = up.Header("X-Upload-Key");
        QVERIFY(!videoKey.isEmpty());
        const HttpResult upThumb = http.Send("PUT", QStringLiteral("/upload/thumbs/1.3.4.mp4.jpg"), thumb, "image/jpeg");
        const QByteArray thumbKey = upThumb.Header("X-Upload-Key");
        QVERIFY(!thumbKey.isEmpty());

        const QJsonObject body{{QStringLiteral("description"), QStringLiteral("Fresh from the test #uploaded")},
                               {QStringLiteral("thumbnailUrl"), QString::fromLatin1(thumbKey)},
                               {QStringLiteral("videoUrl"), QString::fromLatin1(videoKey)},
                               {QStringLiteral("postToKwazo"), false},
                               {QStringLiteral("postToFacebook"), false},
                               {QStringLiteral("entities"), QJsonArray{}}};
        // a key of the wrong kind is refused
        QJsonObject swapped = body;
        swapped[QStringLiteral("videoUrl")] = QString::fromLatin1(thumbKey);
        // The refusal must leave both keys unused, because the correct body right below it still
        // depends on them.
        QCOMPARE(http.Json("POST", QStringLiteral("/posts"), swapped).Status, 400);

        const HttpResult created = http.Json("POST", QStringLiteral("/posts"), body);
        QCOMPARE(created.Status, 200);
        const qint64 postId = created.Data()[QStringLiteral("postId")].toInteger();
        QVERIFY(postId > 0);
        // an upload makes one post only
        QCOMPARE(http.Json("POST", QStringLiteral("/posts"), body).Status, 400);

        // The user's timeline is newest first, so the post just made has to be record 0.
        const QJsonObject newest = Records(http.Get(QStringLiteral("/timelines/users/%1?size=20&reposts=1").arg(cleo)))[0].toObject();
        QCOMPARE(newest[QStringLiteral("postId")].toInteger(), postId);
        QCOMPARE(newest[QStringLiteral("description")].toString(), body[QStringLiteral("description")].toString());
        const HttpResult served = http.Get(newest[QStringLiteral("videoUrl")].toString());
        QCOMPARE(served.Status, 200);
        // The clip must come back byte for byte as it was sent, so the server may not convert or
        // trim an upload.
        QCOMPARE(served.Body, video);
        QCOMPARE(http.Get(newest[QStringLiteral("thumbnailUrl")].toString()).Body, thumb);
        // and it is found by its tag
        bool tagged = false;
        // The entities array sent with the post was empty, so the tag can only have come from the
        // #uploaded in the description.
        for (const auto &p : Records(http.Get(QStringLiteral("/timelines/tags/uploaded?page=1&size=20"))))
            tagged |= p[QStringLiteral("postId")].toInteger() == postId;
        QVERIFY(tagged);
    }

    void uploadsAreChecked_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        // The literal is split because a hex escape takes in as many hex digits as follow, and the
        // f of ftyp would be read as part of \x18. The length 12 is given since the text begins
        // with zero bytes, at which a plain C string would end. The start is that of a real MP4,
        // so only the content type is wrong here.
        QTest::newRow("video sent as text") << QStringLiteral("/upload/videos/1.3.4.mp4") << QByteArray("text/plain")
                                            << QByteArray("\0\0\0\x18" "ftypmp42", 12) << 415;
        // Here the declared type is right and the bytes are not, so the server has to look at the
        // content and not just at the header.
        QTest::newRow("not an mp4") << QStringLiteral("/upload/videos/1.3.4.mp4") << QByteArray("video/mp4")
                                    << QByteArray("<html>hello</html>") << 400;
        QTest::newRow("not a jpeg") << QStringLiteral("/upload/avatars/1.3.4.jpg") << QByteArray("image/jpeg")
                                    << QByteArray("GIF89a....") << 400;
        // The start is valid, so size alone is at fault: 12 + 67108864 = 67108876 bytes, just over
        // 64 MiB.
        QTest::newRow("oversized video") << QStringLiteral("/upload/videos/1.3.4.mp4") << QByteArray("video/mp4")
                                         << QByteArray("\0\0\0\x18" "ftypmp42", 12) + QByteArray(64 * 1024 * 1024, 'x') << 413;
        // Thumbnails have a lower limit than videos: 3 + 8388608 = 8388611 bytes is already too
        // much here.
        QTest::newRow("oversized thumbnail") << QStringLiteral("/upload/thumbs/1.3.4.mp4.jpg") << QByteArray("image/jpeg")
                                             << QByteArray("\xFF\xD8\xFF") + QByteArray(8 * 1024 * 1024, 'x') << 413;
    }
    void uploadsAreChecked()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        SampleHttp http(_server.BaseUrl());
        // Signing in first makes sure that a refusal comes from the upload itself and not from a
        // missing session.
        http.SignIn(QStringLiteral("dev@example.com"));
        const HttpResult r = http.Send("PUT", path, body, contentType);
        QCOMPARE(r.Status, status);
        QVERIFY(!r.Success());
        // A refused upload must not hand out a key, or a post could still be made from it.
        QVERIFY(r.Header("X-Upload-Key").isEmpty());
    }

    // --max-video-bytes moves the video limit both ways (the thumbnail's stays);
    // a limit that is not a positive number of bytes does not start a server.
    void videoLimitIsSet_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("videoBytes");
        QTest::addColumn<int>("status");
        const QStringList small{QStringLiteral("--max-video-bytes"), QStringLiteral("4096")};
        QTest::newRow("under a small limit") << small << 4000 << 200;
        QTest::newRow("over a small limit") << small << 5000 << 413;
        // The same 5000 bytes that the row above sees refused are accepted here, which ties the
        // refusal to the argument and not to the content.
        QTest::newRow("default limit") << QStringList() << 5000 << 200;
    }
    void videoLimitIsSet()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, videoBytes);
        QFETCH(int, status);
        // The limit is a start argument, so each row needs its own process; the shared server
        // keeps its default.
        SampleServerProcess server(arguments);
        QVERIFY2(server.Start(), qPrintable(server.ErrorString()));
        SampleHttp http(server.BaseUrl());
        http.SignIn(QStringLiteral("dev@example.com"));
        const QByteArray head("\0\0\0\x18" "ftypmp42", 12);
        // The padding makes the body exactly videoBytes long, for example 12 + 3988 = 4000. This
        // holds only for row values of at least 12.
        const HttpResult r = http.Send("PUT", QStringLiteral("/upload/videos/1.3.4.mp4"),
                                       head + QByteArray(videoBytes - head.size(), 'x'), "video/mp4");
        QCOMPARE(r.Status, status);
        // One comparison covers both outcomes: a key has to be present with status 200 and absent
        // with any other.
        QCOMPARE(r.Header("X-Upload-Key").isEmpty(), status != 200);
    }
    void badVideoLimitIsRefused_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("zero") << QStringLiteral("0");
        QTest::newRow("not a number") << QStringLiteral("lots");
        // This is a well-formed number, but 2 GiB is 2147483648 bytes, so the value's range has to
        // be checked as well as its spelling.
        QTest::newRow("past 2 GiB") << QStringLiteral("3000000000");
    }
    void badVideoLimitIsRefused()
    {
        QFETCH(QString, value);
        SampleServerProcess server({QStringLiteral("--max-video-bytes"), value});
        QVERIFY(!server.Start());
    }

    void announcedOversizedUploadIsRefusedBeforeItsBody()
    {
        // only the head is sent: the answer must not wait for 900 MB that never come
        QTcpSocket socket;
        // A raw socket is used because SampleHttp sends a length that matches its body, and this
        // case needs a length whose body never follows. The request has no session either, so the
        // size is refused before the sign-in is looked at.
        socket.connectToHost(QHostAddress::LocalHost, QUrl(_server.BaseUrl()).port());
        QVERIFY(socket.waitForConnected(5000));
        socket.write("PUT /upload/videos/1.3.4.mp4 HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: video/mp4\r\n"
                     "Content-Length: 900000000\r\n\r\n\0\0\0\x18" "ftypmp42");
        QByteArray answer;
        // The answer may arrive in pieces, so reading goes on until the blank line that ends the
        // headers. If nothing arrives for ten seconds the loop ends and the check below shows what
        // was received.
        while (!answer.contains("\r\n\r\n") && socket.waitForReadyRead(10000))
            answer += socket.readAll();
        QVERIFY2(answer.startsWith("HTTP/1.1 413 "), answer.constData());
    }

    void badInputAnswersInTheEnvelope_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::newRow("unknown path") << QStringLiteral("/no/such/thing") << 404;
        QTest::newRow("unknown post") << QStringLiteral("/timelines/posts/1234") << 404;
        QTest::newRow("page not a number") << QStringLiteral("/timelines/popular?page=abc&size=10") << 400;
        QTest::newRow("size too large") << QStringLiteral("/timelines/popular?page=1&size=100000") << 400;
        // Anchors are given out by the server, so one it never issued is bad input and must not be
        // taken as the start of the list.
        QTest::newRow("anchor not given out") << QStringLiteral("/timelines/graph?size=10&anchor=x1") << 400;
        QTest::newRow("search without sort") << QStringLiteral("/search/sectioned?q=a&mode=typing") << 400;
        QTest::newRow("search mode unknown") << QStringLiteral("/search/sectioned?q=a&mode=fast&sort=top") << 400;
        QTest::newRow("location id not an id") << QStringLiteral("/timelines/lists/US;DROP/posts?page=1&size=5") << 400;
        // nothing outside the media folders can be named
        QTest::newRow("dot dot") << QStringLiteral("/media/clips/..%2F..%2Fbin%2Fzupo-sample-server") << 404;
        // The slash is percent-encoded, so the name arrives as a single path segment and turns
        // into a step out of the folder only once it is decoded.
        QTest::newRow("state file") << QStringLiteral("/media/..%2Fstate.json") << 404;
        QTest::newRow("unknown upload") << QStringLiteral("/media/uploads/0123456789abcdef0123456789abcdef.mp4") << 404;
        // The name is that of a clip, asked for in another media folder: a name is valid only
        // within its own folder.
        QTest::newRow("clip in the avatar folder") << QStringLiteral("/media/avatars/clip-01.mp4") << 404;
        QTest::newRow("absolute path") << QStringLiteral("/media/clips/%2Fetc%2Fpasswd") << 404;
    }
    void badInputAnswersInTheEnvelope()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        SampleHttp http(_server.BaseUrl());
        // The home timeline needs a session; without one the bad anchor would be answered with 401
        // before it was ever examined.
        if (path.contains(QLatin1String("graph")))
            http.SignIn(QStringLiteral("ann@example.com"));
        const HttpResult r = http.Get(path);
        QCOMPARE(r.Status, status);
        // For these errors the envelope's code repeats the HTTP status as text, unlike the session
        // errors with their own codes such as 103.
        QCOMPARE(r.Code(), QString::number(status));
        QVERIFY(!r.Success());
        QVERIFY(!r.Json().value(QStringLiteral("error")).toString().isEmpty());
    }

    void mediaRanges_data()
    {
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("from"); // -1: counted from the end
        QTest::addColumn<qint64>("length");
        // A length of -1 means up to the end of the file. With an empty range no header is sent,
        // so the reply is a plain 200.
        QTest::newRow("whole") << QByteArray() << 200 << qint64(0) << qint64(-1);
        QTest::newRow("first bytes") << QByteArray("bytes=0-99") << 206 << qint64(0) << qint64(100);
        QTest::newRow("open end") << QByteArray("bytes=1000-") << 206 << qint64(1000) << qint64(-1);
        QTest::newRow("suffix") << QByteArray("bytes=-10") << 206 << qint64(-1) << qint64(10);
        QTest::newRow("past the end") << QByteArray("bytes=99999999-") << 416 << qint64(0) << qint64(0);
        // A range that cannot be parsed gets the same answer as one past the end; the server does
        // not fall back to sending the whole file. In both 416 rows the offsets are not used.
        QTest::newRow("malformed") << QByteArray("bytes=abc") << 416 << qint64(0) << qint64(0);
    }
    void mediaRanges()
    {
        QFETCH(QByteArray, range);
        QFETCH(int, status);
        QFETCH(qint64, from);
        QFETCH(qint64, length);
        QFile file(QStringLiteral(ZUPO_BINARY_DIR "/sample-media/clips/clip-03.mp4"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray whole = file.readAll();
        SampleHttp http(_server.BaseUrl());
        QList<QPair<QByteArray, QByteArray>> headers;
        if (!range.isEmpty())
            headers.append({"Range", range});
        const HttpResult r = http.Get(QStringLiteral("/media/clips/clip-03.mp4"), headers);
        QCOMPARE(r.Status, status);
        if (status == 416) {
            // With no range to report, the header gives a star and the full size, from which a
            // client can tell what it may ask for.
            QCOMPARE(r.Header("Content-Range"), "bytes */" + QByteArray::number(whole.size()));
            return;
        }
        QCOMPARE(r.Header("Accept-Ranges"), QByteArray("bytes"));
        // For the suffix row of a 5000-byte file this gives 5000 - 10 = 4990, and the reply must
        // read "bytes 4990-4999/5000".
        const qint64 start = from < 0 ? whole.size() - length : from;
        const QByteArray expected = whole.mid(start, length < 0 ? -1 : length);
        QCOMPARE(r.Body, expected);
        // The last position in the header is inclusive, hence the minus one: 100 bytes from 0 are
        // reported as 0-99.
        if (status == 206)
            QCOMPARE(r.Header("Content-Range"), "bytes " + QByteArray::number(start) + '-'
                                                     + QByteArray::number(start + expected.size() - 1) + '/'
                                                     + QByteArray::number(whole.size()));
    }

    void privateAccountIsHiddenFromStrangers()
    {
        SampleHttp stranger(_server.BaseUrl());
        stranger.SignIn(QStringLiteral("kai@example.com"));
        // The private account itself can still be found by a stranger, with its private flag set;
        // it is the posts that are withheld.
        const QJsonObject mia = FindUser(stranger, QStringLiteral("mia"));
        QCOMPARE(mia[QStringLiteral("private")].toInt(), 1);
        const qint64 id = mia[QStringLiteral("userId")].toInteger();
        QVERIFY(Records(stranger.Get(QStringLiteral("/timelines/users/%1?size=20").arg(id))).isEmpty());

        SampleHttp follower(_server.BaseUrl());
        // The key is kept as text because the last check passes it in the address and not in the
        // header.
        const QString key = follower.SignIn(QStringLiteral("cleo@example.com"))[QStringLiteral("key")].toString();
        const QJsonArray seen = Records(follower.Get(QStringLiteral("/timelines/users/%1?size=20&reposts=0").arg(id)));
        QVERIFY(!seen.isEmpty());
        // The address has to come from the follower's list, since the stranger's is empty. The
        // same address is then tried by each of the three clients.
        const QString thumb = seen[0][QStringLiteral("thumbnailUrl")].toString();
        QCOMPARE(follower.Get(thumb).Status, 200);
        // the thumbnail of a private post needs a follower's session
        QCOMPARE(stranger.Get(thumb).Status, 404);
        SampleHttp signedOut(_server.BaseUrl());
        // The answer is 404 and not 401 or 403, the same as for a file that does not exist, so it
        // does not reveal that there is a hidden thumbnail.
        QCOMPARE(signedOut.Get(thumb).Status, 404);
        // the way the app loads it: the session in the query
        QCOMPARE(signedOut.Get(thumb + QStringLiteral("?zupo-session-id=") + key).Status, 200);
    }

    void followRequestsOfThePrivateAccount()
    {
        SampleHttp mia(_server.BaseUrl());
        const qint64 me = mia.SignIn(QStringLiteral("mia@example.com"))[QStringLiteral("userId")].toInteger();
        const QJsonArray requests = Records(mia.Get(QStringLiteral("/users/%1/notifications/followRequests").arg(me)));
        // The sample data holds two pending requests, and this test uses one up on the shared
        // server. A test that answers mia's requests earlier would break this count.
        QCOMPARE(requests.size(), 2);
        for (const auto &r : requests) {
            QCOMPARE(r[QStringLiteral("notificationTypeId")].toInt(), 13);
            QCOMPARE(r[QStringLiteral("type")].toString(), QStringLiteral("follow request"));
        }
        const qint64 from = requests[0][QStringLiteral("user")][QStringLiteral("userId")].toInteger();
        // Accepting is a PUT on the requester's id with an empty body; nothing but the path says
        // whose request is meant.
        QCOMPARE(mia.Send("PUT", QStringLiteral("/users/%1/followers/requests/%2").arg(me).arg(from), {},
                          "application/x-www-form-urlencoded").Status, 200);
        // The accepted request leaves the list, 2 becoming 1, and the loop below checks that it
        // turned into a follower and was not just dropped.
        QCOMPARE(Records(mia.Get(QStringLiteral("/users/%1/notifications/followRequests").arg(me))).size(), 1);
        bool follows = false;
        for (const auto &u : Records(mia.Get(QStringLiteral("/users/%1/followers?page=1&size=50").arg(me))))
            follows |= u[QStringLiteral("userId")].toInteger() == from;
        QVERIFY(follows);
        // a request that does not exist cannot be accepted
        QCOMPARE(mia.Send("PUT", QStringLiteral("/users/%1/followers/requests/%2").arg(me).arg(from)).Status, 404);
    }

    void groupedNotificationsAndClear()
    {
        SampleHttp http(_server.BaseUrl());
        const qint64 me = http.SignIn(QStringLiteral("ann@example.com"))[QStringLiteral("userId")].toInteger();
        const QString counts = QStringLiteral("/users/%1/activityCounts").arg(me);
        const int unread = http.Get(counts).Data()[QStringLiteral("notifications")].toInt();
        // The sample data has to leave ann something unread, or the drop to 0 checked at the end
        // would prove nothing.
        QVERIFY(unread > 0);
        // nothing unread asks for a page of size 0: an empty page (other lists still refuse it)
        const HttpResult none = http.Get(QStringLiteral("/users/%1/notifications/grouped?page=1&size=0&clear=0").arg(me));
        QCOMPARE(none.Status, 200);
        QVERIFY(Records(none).isEmpty());
        QCOMPARE(http.Get(QStringLiteral("/timelines/popular?page=1&size=0")).Status, 400);
        // With clear=0 the page is read without being marked as seen, so the count can be compared
        // with the first one below.
        const HttpResult kept = http.Get(QStringLiteral("/users/%1/notifications/grouped?page=1&size=100&clear=0").arg(me));
        QSet<int> kinds;
        for (const auto &n : Records(kept))
            kinds.insert(n[QStringLiteral("notificationTypeId")].toInt());
        // These are the kinds the sample data must include for ann, all within one page of 100.
        // Adding a kind here also needs a sample notification of it; 31 and 37 are not asked for.
        for (int kind : {15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 32, 33, 34, 35, 36, 38, 39, 40, 41, 42, 43})
            QVERIFY2(kinds.contains(kind), qPrintable(QString::number(kind)));
        QCOMPARE(http.Get(counts).Data()[QStringLiteral("notifications")].toInt(), unread);
        // Leaving out the clear parameter marks the notifications as seen. The reply is ignored,
        // because this call matters only for its effect on the count.
        http.Get(QStringLiteral("/users/%1/notifications/grouped?page=1&size=20").arg(me));
        QCOMPARE(http.Get(counts).Data()[QStringLiteral("notifications")].toInt(), 0);
        // somebody else's notifications stay closed
        QCOMPARE(http.Get(QStringLiteral("/users/%1/notifications/grouped?page=1&size=20").arg(me + 1)).Status, 403);
    }

    void stateSurvivesARestart()
    {
        // Declared before the server, so the folder is removed only after the server object is
        // gone.
        QTemporaryDir data;
        SampleServerProcess server({QStringLiteral("--data"), data.path()});
        QVERIFY2(server.Start(), qPrintable(server.ErrorString()));
        QByteArray key;
        QString postId;
        {
            SampleHttp http(server.BaseUrl());
            key = http.SignIn(QStringLiteral("eli@example.com"))[QStringLiteral("key")].toString().toUtf8();
            postId = QString::number(Records(http.Get(SignedOutList + QStringLiteral("?page=1&size=1")))[0][QStringLiteral("postId")].toInteger());
            QCOMPARE(http.Send("POST", QStringLiteral("/posts/%1/likes").arg(postId)).Status, 200);
        }
        // the key itself is not in the state file, only its hash
        QFile state(data.filePath(QStringLiteral("state.json")));
        // The server is still running at this point, so the like and the session must reach the
        // file as they happen and not just at exit.
        QVERIFY(state.open(QIODevice::ReadOnly));
        const QByteArray saved = state.readAll();
        QVERIFY(!saved.contains(key));
        QVERIFY(!saved.contains("sample-pass"));
        state.close();

        // Starting again replaces the first run. A new client reads the base address anew, because
        // the port may differ this time.
        QVERIFY(server.Start());
        SampleHttp http(server.BaseUrl());
        // The old key is set directly, without signing in again, so this shows that sessions
        // outlive a restart as well as likes.
        http.SetSession(key);
        const HttpResult post = http.Get(QStringLiteral("/timelines/posts/%1").arg(postId));
        QCOMPARE(post.Status, 200);
        QCOMPARE(Records(post)[0][QStringLiteral("liked")].toInt(), 1);

        // a state file that is not one of ours is put aside and the sample data comes back
        server.Stop();
        // The server is stopped before this write, so it cannot save its own state over the
        // damaged file.
        QVERIFY(state.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The JSON breaks off in the middle of a word, like a file whose writing was interrupted,
        // so parsing has to fail.
        state.write("{\"users\": tru");
        state.close();
        QVERIFY(server.Start());
        // The damaged file is kept under another name and not overwritten, so its content can
        // still be looked at.
        QVERIFY(QFile::exists(data.filePath(QStringLiteral("state.json.unreadable"))));
        SampleHttp fresh(server.BaseUrl());
        fresh.SetSession(key);
        // Sessions were part of the lost state, so the key that worked before is now unknown and
        // gets 103.
        QCOMPARE(fresh.Get(QStringLiteral("/users/me")).Code(), QStringLiteral("103"));
        SampleHttp anonymous(server.BaseUrl());
        QCOMPARE(Records(anonymous.Get(SignedOutList + QStringLiteral("?page=1&size=5"))).size(), 5);
    }

    // A run without --data keeps its uploads in a scratch folder of the temp
    // folder; a stop by signal (the harness's, a user's Ctrl+C) removes it.
    void aStopBySignalRemovesTheScratchFolder_data()
    {
        QTest::addColumn<int>("signal"); // 0: the harness's own Stop()
        // The cast makes the value match the column's int type, which Qt Test requires of both the
        // row data and QFETCH.
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("the harness's stop") << 0;
    }
    void aStopBySignalRemovesTheScratchFolder()
    {
        QFETCH(int, signal);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QByteArray oldTmp = qgetenv("TMPDIR");
        // The child process takes over the environment at its start, so the variable has to be set
        // before Start(). This gives each row an empty temp folder of its own to count entries in.
        qputenv("TMPDIR", tmp.path().toUtf8());
        SampleServerProcess server;
        const bool started = server.Start();
        // The old value is put back before the result is checked, because a failed QVERIFY2
        // returns at once and would leave later tests with a temp folder that no longer exists. An
        // unset variable reads as empty, so it is unset again and not set to nothing.
        if (oldTmp.isEmpty()) qunsetenv("TMPDIR");
        else qputenv("TMPDIR", oldTmp);
        QVERIFY2(started, qPrintable(server.ErrorString()));
        // the harness's own log folder is there too, until the harness goes
        const auto entries = [&tmp] {
            return QDir(tmp.path()).entryList({QStringLiteral("zupo-sample-server*")},
                                              QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        };
        // The folder is listed anew on each call, so the same lambda shows one entry now and none
        // after the stop.
        QVERIFY2(entries().size() == 1, qPrintable(entries().join(u' ')));
        // an upload in it, so the folder removed is not an empty one
        SampleHttp http(server.BaseUrl());
        http.SignIn(QStringLiteral("eli@example.com"));
        QFile clip(QStringLiteral(ZUPO_BINARY_DIR "/sample-media/clips/clip-03.mp4"));
        QVERIFY(clip.open(QIODevice::ReadOnly));
        QCOMPARE(http.Send("PUT", QStringLiteral("/upload/videos/1.3.4.mp4"), clip.readAll(), "video/mp4").Status, 200);
        // This confirms that the upload really landed in the scratch folder, without which the
        // removal checked below would cover only an empty one.
        QVERIFY(!QDir(tmp.filePath(entries().value(0) + QStringLiteral("/uploads"))).isEmpty());

        if (signal) {
            // A result of 0 means only that the signal was sent. The process ends some time later,
            // so the next line waits for up to ten seconds.
            QCOMPARE(::kill(pid_t(server.Pid()), signal), 0);
            QTRY_VERIFY_WITH_TIMEOUT(!server.IsRunning(), 10000);
        } else {
            server.Stop();
        }
        // A process killed outright by a signal would not report a normal exit with 0, so the
        // server has to catch the signal and shut down in order.
        QCOMPARE(server.ExitCode(), 0);
        QCOMPARE(entries(), QStringList());
    }

private:
    // Started once in initTestCase() with no arguments, so it uses the default limits and keeps no
    // state beyond this run.
    SampleServerProcess _server;
};

ZUPO_TEST_MAIN(TestSampleServer)
#include "test_sample_server.moc"
