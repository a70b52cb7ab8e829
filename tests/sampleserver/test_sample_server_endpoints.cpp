// Every path and method the client calls, signed in as a sample user, is
// answered by the sample server with a successful envelope of the right
// shape: a routing slip on any of them fails here.

#include "SampleHttp.h"
#include "support/SampleServerProcess.h"
#include "support/TempAppData.h"

#include <QJsonArray>
#include <QTest>

using namespace zupo::test;

// Runs a table of requests against one sample server and checks the envelope and the data shape of
// each reply. initTestCase signs in and looks up real ids, which it stores in _ids under
// placeholder names. The table in answersInTheEnvelope_data keeps those placeholders unexpanded,
// and answersInTheEnvelope expands them through Fill just before sending. The rows run in table
// order against the same server, so what one row changes can be seen by the rows after it.
class TestSampleServerEndpoints : public QObject
{
    Q_OBJECT

    SampleServerProcess _server;
    // The keys include the braces, since Fill replaces them as plain text. Filled in initTestCase
    // and just read after that.
    QHash<QString, QString> _ids; // {me}, {bob}, {post}, {channel}, {activity}

    // With {post} stored as 42, /posts/{post}/likes becomes /posts/42/likes. QHash has no fixed
    // order, which does not matter as long as no stored value contains a placeholder itself.
    QString Fill(QString text) const
    {
        for (auto it = _ids.begin(); it != _ids.end(); ++it)
            text.replace(it.key(), it.value());
        return text;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(_server.Start(), qPrintable(_server.ErrorString()));
        SampleHttp http(_server.BaseUrl());
        _ids[QStringLiteral("{me}")] =
            QString::number(http.SignIn(QStringLiteral("ann@example.com"))[QStringLiteral("userId")].toInteger());
        // The lookups build on each other: this search gives bob's id, and that id goes into the
        // path that finds a post. Both lists are therefore checked for an item before it is used.
        const QJsonArray bobs = http.Get(QStringLiteral("/users/search/bob?st=mention")).Data()[QStringLiteral("records")].toArray();
        QVERIFY(!bobs.isEmpty());
        // Goes through toVariant() because toString() on a JSON number gives an empty string,
        // while the variant yields its digits.
        const QString bob = bobs[0][QStringLiteral("userId")].toVariant().toString();
        _ids[QStringLiteral("{bob}")] = bob;
        const QJsonArray posts = http.Get(QStringLiteral("/timelines/users/%1?size=1&reposts=0").arg(bob)).Data()[QStringLiteral("records")].toArray();
        QVERIFY(!posts.isEmpty());
        _ids[QStringLiteral("{post}")] = posts[0][QStringLiteral("postId")].toVariant().toString();
        _ids[QStringLiteral("{channel}")] =
            http.Get(QStringLiteral("/channels/featured?all=1")).Data()[QStringLiteral("records")][0][QStringLiteral("channelId")].toVariant().toString();
        _ids[QStringLiteral("{activity}")] =
            http.Get(QStringLiteral("/users/%1/notifications/grouped?page=1&size=1&clear=0").arg(_ids[QStringLiteral("{me}")]))
                .Data()[QStringLiteral("records")][0][QStringLiteral("activityId")].toVariant().toString();
        // Indexing into a missing list gives an undefined value and then an empty string, so a
        // failed channel or activity lookup shows up here. Otherwise Fill would build paths such
        // as /timelines/channels//popular.
        for (const QString &v : _ids)
            QVERIFY(!v.isEmpty());
    }

    void answersInTheEnvelope_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");        // form, or JSON when it starts with "{"
        QTest::addColumn<QString>("shape");          // a member the data must hold ("" = none, "[]" = a list)
        // Qt Test needs each streamed value to have its column's type. A bare literal would go in
        // as a QString and not fit the QByteArray columns, hence the explicit conversions.
        auto row = [](const char *name, const char *method, const char *path, const char *body, const char *shape) {
            QTest::newRow(name) << QByteArray(method) << QString::fromLatin1(path) << QByteArray(body) << QString::fromLatin1(shape);
        };
        // timelines and search
        row("home", "GET", "/timelines/graph?size=80", "", "records");
        row("signed-out list", "GET", "/timelines/lists/1269437234449403904/posts?page=1&size=80", "", "records");
        row("tag", "GET", "/timelines/tags/loop?page=1&size=20", "", "records");
        row("popular", "GET", "/timelines/popular?page=1&size=20", "", "records");
        row("on the rise", "GET", "/timelines/users/trending?page=1&size=20", "", "records");
        row("channel list", "GET", "/channels/featured", "", "records");
        row("channel popular", "GET", "/timelines/channels/{channel}/popular?page=1&size=20", "", "records");
        row("channel recent", "GET", "/timelines/channels/{channel}/recent?page=1&size=20", "", "records");
        row("user likes", "GET", "/timelines/users/{bob}/likes?sort=recent&size=20", "", "records");
        row("user posts", "GET", "/timelines/users/{bob}?size=20&reposts=1", "", "records");
        row("single post", "GET", "/timelines/posts/{post}?page=1&size=20", "", "records");
        row("similar posts", "GET", "/timelines/similar/post/{post}?page=1&size=20", "", "records");
        row("by path", "GET", "/timelines/tags/music?page=1&size=20&anchor=1", "", "records");
        row("search posts", "GET", "/search/posts?q=loop&sort=top&page=1&size=20", "", "records");
        row("sectioned search", "GET", "/search/sectioned?q=a&mode=search&sort=recent", "", "results");
        row("user search", "GET", "/users/search/an?st=mention", "", "records");
        row("tag search", "GET", "/tags/search/lo", "", "records");
        // posts
        row("like", "POST", "/posts/{post}/likes", "", "");
        // Placed after the like row, so there is a like on the post to take back.
        row("unlike", "DELETE", "/posts/{post}/likes", "", "");
        row("post likes", "GET", "/posts/{post}/likes?page=1&size=20", "", "records");
        row("post reposts", "GET", "/posts/{post}/reposts?page=1&size=20", "", "records");
        row("comments", "GET", "/posts/{post}/comments?page=1&size=20", "", "records");
        row("report post", "POST", "/posts/{post}/complaints", "code=spam", "");
        row("report post without code", "POST", "/posts/{post}/complaints", "", "");
        row("report menu", "GET", "/complaints/menu", "", "post");
        // Starts with a brace, so it goes out as JSON. Fill replaces just {post} inside it; the
        // other braces match no key.
        row("loops", "POST", "/loops", "{\"loops\":[{\"postId\":\"{post}\",\"ts\":1766000000,\"count\":2}]}", "nextAfter");
        row("dismiss injection", "POST", "/feedback", "{\"reference\":\"r-1\",\"action\":\"close\"}", "");
        row("client events", "POST", "/jot", "{\"events\":[]}", "");
        // users
        row("profile", "GET", "/users/profiles/{bob}", "", "userId");
        row("me", "GET", "/users/me", "", "userId");
        row("edit location", "PUT", "/users/{me}", "location=Porto", "avatarUrl");
        row("preferences", "PUT", "/users/{me}/preferences", "hiddenKwazo=0", "");
        row("explicit on", "POST", "/users/{me}/explicit", "", "");
        row("explicit off", "DELETE", "/users/{me}/explicit", "", "");
        row("activity counts", "GET", "/users/{me}/activityCounts", "", "notifications");
        // follow, block, suggestions, notifications
        row("follow", "POST", "/users/{bob}/followers", "", "");
        // %5B%5D is the encoded form of [], so the field is named userIds[].
        row("bulk follow", "POST", "/users/followers", "userIds%5B%5D={bob}", "");
        row("report user", "POST", "/users/{bob}/complaints", "code=spam", "");
        row("delete comments by user", "DELETE", "/users/{bob}/comments", "", "");
        row("hide reposts by user", "DELETE", "/users/{bob}/followers/reposts", "", "");
        row("followers", "GET", "/users/{bob}/followers?page=1&size=20", "", "records");
        row("following", "GET", "/users/{bob}/following?page=1&size=20", "", "records");
        row("suggested", "GET", "/users/{me}/following/suggested", "", "records");
        row("similar users", "GET", "/recommendations/similarUsersByFollowers/{bob}", "", "records");
        row("kwazo friends", "GET", "/users/{me}/following/suggested/kwazo", "", "[]");
        // Decoded, addressBook is the JSON text [{"name":"bob","phoneNumber":""}] inside an
        // ordinary form field. The body starts with a letter, so it is sent as a form, not as
        // JSON.
        row("contacts", "PUT", "/users/{me}/following/suggested/contacts",
            "addressBook=%5B%7B%22name%22%3A%22bob%22%2C%22phoneNumber%22%3A%22%22%7D%5D&locale=en-US", "[]");
        row("notifications", "GET", "/users/{me}/notifications/grouped?page=1&size=20&clear=0", "", "records");
        row("notification users", "GET", "/users/{me}/notifications/grouped/{activity}/users?page=1&size=20", "", "records");
        row("follow requests", "GET", "/users/{me}/notifications/followRequests", "", "records");
        // accounts
        row("reactivate", "POST", "/users/reactivate", "username=ann%40example.com&password=sample-pass", "key");
        row("kwazo sign-in", "POST", "/users/authenticate/kwazo",
            "deviceToken=d&kwazoId=700000&kwazoOauthSecret=s&kwazoOauthToken=t", "key");
        // Same path and method as the edit location row; the form fields alone say what is being
        // changed.
        row("kwazo connect", "PUT", "/users/{me}", "kwazoId=700000&kwazoOauthSecret=s&kwazoOauthToken=t", "");
        row("facebook connect", "PUT", "/users/{me}", "facebookId=f1&facebookOauthToken=t", "");
        // %2B is an encoded plus sign; a bare + in a query may be read as a space.
        row("password reset", "GET", "/users/forgotPassword?email=ann%2Bx%40example.com", "", "");
        row("ask phone code", "POST", "/users/verifyPhoneNumber", "", "");
    }
    // Runs once per table row. Each run signs in again on its own SampleHttp, so a row does not
    // depend on the client object of the row before.
    void answersInTheEnvelope()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, shape);
        SampleHttp http(_server.BaseUrl());
        http.SignIn(QStringLiteral("ann@example.com"));
        const QByteArray filled = Fill(QString::fromUtf8(body)).toUtf8();
        // The content type follows the body: a leading brace means JSON, an empty body gets no
        // type, and the rest is a form. The filled text is tested because a form body that opened
        // with a placeholder would otherwise look like JSON.
        const HttpResult r = http.Send(method, Fill(path), filled,
                                       filled.startsWith('{') ? QByteArray("application/json")
                                       : filled.isEmpty()    ? QByteArray()
                                                             : QByteArray("application/x-www-form-urlencoded"));
        QVERIFY2(r.Status == 200, r.Body.constData());
        QVERIFY(r.Success());
        QCOMPARE(r.Code(), QString());
        // If data is missing, this value is undefined: isArray() is false and toObject() is empty,
        // so a row that names a shape fails. A row with an empty shape passes without a look at
        // data.
        const QJsonValue data = r.Json().value(QStringLiteral("data"));
        if (shape == QLatin1String("[]"))
            QVERIFY(data.isArray());
        else if (!shape.isEmpty())
            QVERIFY2(data.toObject().contains(shape), r.Body.left(300).constData());
    }
};

ZUPO_TEST_MAIN(TestSampleServerEndpoints)
#include "test_sample_server_endpoints.moc"
