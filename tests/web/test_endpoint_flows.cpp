// The endpoint operations that do more than one request or look at the
// reply: error roads, Kwazo signing and token replies, the sign-in clock
// checks, upload keys, refused paths, the follow/block records of the
// data-consistency cache, and the client-event batch over HTTP.

#include "settings/ApplicationSettings.h"
#include "feed/ZupoViewModel.h"
#include "models/ZupoModel.h"
#include "web/SkrivoService.h"
#include "support/Await.h"
#include "support/FakeWebSettings.h"
#include "support/StubServer.h"
#include "support/TempAppData.h"
#include "support/TimeoutScale.h"
#include "web/DataConsistencyProvider.h"
#include "web/EndpointHosts.h"
#include "web/EndpointRecords.h"
#include "web/RequestText.h"
#include "web/ServiceExceptions.h"
#include "web/WebDataProvider.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QSignalSpy>
#include <QtTest>

using namespace zupo;
using namespace zupo::test;

using MalformedReply = zupo::RequestText::MalformedReply;

namespace {

// A plain success reply without data, for tests that look at the request or at the recorded state
// and not at the returned model.
const QByteArray kEnvelope = "{\"code\":\"\",\"error\":\"\",\"success\":true}";

// The C locale keeps day and month names in English on any machine, and the quotes make GMT
// literal text. Noon UTC on 1 May 2026 gives "Fri, 01 May 2026 12:00:00 GMT".
QByteArray HttpDate(const QDateTime &utc)
{
    return QLocale::c().toString(utc.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'")).toLatin1();
}

StubReply WithDate(StubReply r, const QByteArray &date)
{
    r.Headers << qMakePair(QByteArray("Date"), date);
    return r;
}

// Splits an OAuth header into decoded pairs and keeps their order, which the tests compare.
// Splitting at commas works because a comma inside a value is percent-encoded.
QList<QPair<QString, QString>> HeaderPairs(const QByteArray &authorization)
{
    // OAuth a="1", b="2"
    QList<QPair<QString, QString>> out;
    QByteArray rest = authorization.mid(authorization.indexOf(' ') + 1);
    for (const QByteArray &piece : rest.split(',')) {
        const QByteArray p = piece.trimmed();
        const int eq = p.indexOf('=');
        // The value starts two characters after the = sign, past the opening quote, and the length
        // leaves out the = and both quotes. For a="1" the size is 5 and eq is 1, so one character
        // is taken from position 3.
        out.append({ QString::fromLatin1(p.left(eq)),
                     QUrl::fromPercentEncoding(p.mid(eq + 2, p.size() - eq - 3)) });
    }
    return out;
}

QStringList Names(const QList<QPair<QString, QString>> &pairs)
{
    QStringList n;
    for (const auto &p : pairs) n << p.first;
    return n;
}

// RFC 5849 section 3.4 written out here, independent of the client's signer.
QString ExpectedSignature(const QByteArray &method, const QString &url, const QByteArray &formBody,
                          const QList<QPair<QString, QString>> &header, const QByteArray &consumerSecret,
                          const QByteArray &tokenSecret)
{
    QList<QPair<QByteArray, QByteArray>> params;
    // Body pairs are decoded and encoded again so that they have the same form as the header pairs
    // before sorting: p%26w%20d becomes "p&w d" and then p%26w%20d once more.
    if (!formBody.isEmpty())
        for (const QByteArray &kv : formBody.split('&')) {
            const int eq = kv.indexOf('=');
            params.append({ QUrl::toPercentEncoding(QUrl::fromPercentEncoding(kv.left(eq))),
                            QUrl::toPercentEncoding(QUrl::fromPercentEncoding(kv.mid(eq + 1))) });
        }
    // The signature cannot be part of the text it signs, so it is left out; the other header
    // values, nonce and timestamp included, are taken as they were received. That lets the tests
    // check a signature without fixing either of them.
    for (const auto &h : header)
        if (h.first != "oauth_signature")
            params.append({ QUrl::toPercentEncoding(h.first), QUrl::toPercentEncoding(h.second) });
    // Sorting comes after encoding, because the order is defined on the encoded names, with the
    // encoded values deciding between equal names.
    std::sort(params.begin(), params.end());
    QByteArrayList joined;
    for (const auto &p : params) joined << p.first + '=' + p.second;
    // The URL and the joined parameters are encoded as whole strings, so the parameters are
    // encoded twice and the base text has just two bare & signs, one between each of its three
    // parts.
    const QByteArray base = method + '&' + QUrl::toPercentEncoding(url) + '&' + QUrl::toPercentEncoding(joined.join('&'));
    // The & stays even when the token secret is empty, as it is before any token has been issued.
    const QByteArray key = QUrl::toPercentEncoding(consumerSecret) + '&' + QUrl::toPercentEncoding(tokenSecret);
    return QString::fromLatin1(QMessageAuthenticationCode::hash(base, key, QCryptographicHash::Sha1).toBase64());
}

// Returns the first match, or a null string when the name is absent, so comparing with a non-empty
// text also proves that the name was sent.
QString Value(const QList<QPair<QString, QString>> &pairs, const QString &name)
{
    for (const auto &p : pairs)
        if (p.first == name) return p.second;
    return {};
}

} // namespace

class TestEndpointFlows : public QObject
{
    Q_OBJECT
    StubServer _server;
    // Kept so that a test can sign in as another user after init has signed in 42.
    std::shared_ptr<FakeWebSettings> _settings;

    // Each service gets its own path prefix on the same base, so the recorded target shows which
    // host was chosen, such as /api/users/77. Tests pass a closed port's URL here to simulate a
    // lost connection.
    void UseHosts(const QString &b)
    {
        EndpointHosts::Set(EndpointHosts{ b + "/api", b + "/media", b + "/kwazo", b + "/graph", b + "/live" });
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_server.Start());
        // Gives the client a default-built application state for the whole run.
        AppState::SetSource([] { return AppState::Values{}; });
    }
    // Qt Test runs this before each test function and before each data row. It undoes what a
    // previous row may have left in shared state: closed-port hosts, signed-in user, recorded
    // requests, reply handler, cache records and the fixed clock.
    void init()
    {
        _settings = FakeWebSettings::Install({ _server.BaseUrl() });
        _settings->SignIn("42", "session-key");
        UseHosts(_server.BaseUrl().toString());
        _server.ClearRequests();
        _server.SetHandler(nullptr);
        DataConsistencyProvider::Current().Clear();
        // Clear keeps the flags, so they are lowered by reading them. Otherwise a flag raised by
        // an earlier follow would still be up when failedFollowRecordsNothing expects it down.
        DataConsistencyProvider::Current().ResyncZupos();
        WebDataProvider::Now = nullptr;
    }
    void cleanupTestCase() { EndpointHosts::Set(std::nullopt); }

    // ---- error roads

    void errors_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("operation");
        // Four operations times three kinds of failure make twelve rows, covering reads, writes
        // and a DELETE.
        for (const char *op : { "GetTimeline", "Like", "PutUser", "UnLike" }) {
            QTest::newRow(qPrintable(QStringLiteral("4xx envelope, %1").arg(op))) << "envelope" << op;
            QTest::newRow(qPrintable(QStringLiteral("not JSON, %1").arg(op))) << "garbage" << op;
            QTest::newRow(qPrintable(QStringLiteral("closed port, %1").arg(op))) << "closed" << op;
        }
    }
    void errors()
    {
        QFETCH(QString, kind);
        QFETCH(QString, operation);
        if (kind == "closed") UseHosts(StubServer::ClosedPortUrl().toString());
        else if (kind == "envelope")
            _server.Enqueue(StubReply::Json("{\"code\":\"404\",\"error\":\"No such post\",\"success\":false}", 404));
        else _server.Enqueue(StubReply::Text("<html>gateway</html>", 502));

        WebDataProvider api;
        // The operations return different ApiResult types. Holding the result through their common
        // base lets one set of checks serve them all.
        std::unique_ptr<ApiResult<>> result;
        if (operation == "GetTimeline") result = std::make_unique<ApiResult<BaseZupoResponseModel<ZupoTimelineMetaData>>>(Await(api.GetTimeline(80, {})));
        else if (operation == "Like") result = std::make_unique<ApiResult<BaseZupoResponseModel<>>>(Await(api.Like("901")));
        else if (operation == "PutUser") result = std::make_unique<ApiResult<BaseZupoResponseModel<>>>(Await(api.PutUser("42", "jo", {}, {}, {}, {}, {}, {}, {})));
        else result = std::make_unique<ApiResult<BaseZupoResponseModel<>>>(Await(api.UnLike("901")));

        QVERIFY(result->HasError());
        // A reply that cannot be parsed is still a reply, so the 502 with HTML is an error but not
        // a connectivity error; just the closed port is.
        QCOMPARE(result->HasConnectivityError(), kind == "closed");
        if (kind == "envelope" && operation != "UnLike") // a DELETE does not read a failed body
            QCOMPARE(result->GetErrorMessage("fallback"), QString("No such post"));
        // The HTML body offers no message to show, so the caller's own fallback text must come
        // back.
        if (kind == "garbage") QCOMPARE(result->GetErrorMessage("fallback"), QString("fallback"));
    }

    void refusedTimelinePathSendsNothing_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("dot dot") << "../users/42";
        // The first segment looks valid and the parent steps come later, so checking just the
        // start of the path would let this one through.
        QTest::newRow("hidden dot dot") << "channels/../../users/me";
        QTest::newRow("empty segment") << "channels//popular";
    }
    void refusedTimelinePathSendsNothing()
    {
        QFETCH(QString, path);
        WebDataProvider api;
        const auto result = Await(api.GetTimelineByPath(path, 1, 20, {}));
        QVERIFY(result.HasError());
        // An error without an HTTP response, together with an empty request list, shows that the
        // path was turned down before anything was sent. The refusal arrives as an error result,
        // not as an exception.
        QVERIFY(!result.HttpResponse);
        QVERIFY(_server.Requests().isEmpty());
    }

    void nullTextParameterEndsTheTaskUnsent()
    {
        WebDataProvider api;
        // A null text ends in an exception that Await passes on, unlike a refused path, which
        // gives an error result. Callers have to handle both.
        QVERIFY_THROWS_EXCEPTION(NotSupportedException, Await(api.ReportZupo("901", QString())));
        QVERIFY_THROWS_EXCEPTION(NotSupportedException,
                                 Await(api.GetSearchTimeline(QString(), {}, {}, WebDataProvider::TimelineSort::top)));
        QVERIFY(_server.Requests().isEmpty());
    }

    void contactsStayOnTheDeviceUntilSwitchedOn()
    {
        ApplicationSettings::Current().SetIsAddressBookEnabled(false);
        ZupoContactModel contact;
        contact.Setname("Ann");
        QList<ZupoContactModel *> contacts;
        // The list holds a pointer to the local contact, which outlives the awaited call. It is
        // filled so that the refusal must come from the switch and not from an empty list.
        contacts.append(&contact);
        WebDataProvider api;
        const auto result = Await(api.GetUserContacts("42", contacts));
        QVERIFY(result.HasError());
        QVERIFY(_server.Requests().isEmpty());
    }

    // ---- uploads

    void uploadKey_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("withKey");
        QTest::addColumn<QString>("message");
        QTest::newRow("200 with key") << 200 << true << "";
        // Success with no key is turned into an error with its own message, since the status alone
        // would hide it.
        QTest::newRow("200 without key") << 200 << false << "no upload key in response header";
        QTest::newRow("500 keeps its own failure") << 500 << false << "";
    }
    void uploadKey()
    {
        QFETCH(int, status);
        QFETCH(bool, withKey);
        QFETCH(QString, message);
        StubReply r = StubReply::Text("", status);
        if (withKey) r.Headers << qMakePair(QByteArray("X-Upload-Key"), QByteArray("k1"));
        _server.Enqueue(r);
        QBuffer video;
        video.setData("MP4");
        WebDataProvider api;
        const auto result = Await(api.UploadVideoMp4(&video));
        QCOMPARE(result.HasError(), !withKey);
        // For the 500 reply the message stays empty: either no exception object is set or its text
        // is empty. The text about a lacking key must not replace the HTTP failure.
        QCOMPARE(result.Error ? result.Error->Message() : QString(), message);
    }

    void avatarGoesToTheSignedInUser()
    {
        // Replaces user 42 from init. UploadAvatar is given just the key, so the 77 in the target
        // can come from nowhere but the settings.
        _settings->SignIn("77", "k");
        _server.Enqueue(StubReply::Json(kEnvelope));
        WebDataProvider api;
        Await(api.UploadAvatar(QStringLiteral("key")));
        QCOMPARE(_server.LastRequest().Target, QByteArray("/api/users/77"));
    }

    // ---- Kwazo

    void xAuthHeaderOrderAndSignature()
    {
        _server.Enqueue(StubReply::Text("oauth_token=t&oauth_token_secret=s&user_id=1&screen_name=jo"));
        WebDataProvider api;
        const auto result = Await(api.LoginKwazo("@@jo", "p&w d"));
        QVERIFY(!result.HasError());
        const StubRequest r = _server.LastRequest();
        // One of the two leading @ signs is removed and the other is sent as %40. The & in the
        // password becomes %26, so it cannot split the form body, and the space becomes %20 and
        // not a plus.
        QCOMPARE(r.Body, QByteArray("x_auth_mode=client_auth&x_auth_password=p%26w%20d&x_auth_username=%40jo&send_error_codes=True"));
        const QByteArray auth = r.Header("Authorization");
        QVERIFY(auth.startsWith("OAuth "));
        const auto header = HeaderPairs(auth);
        // The comparison is on an ordered list, so a change in the order of the header fields
        // fails here even when the signature is still right.
        QCOMPARE(Names(header), (QStringList{ "oauth_nonce", "oauth_signature_method", "oauth_timestamp",
                                             "oauth_consumer_key", "oauth_signature", "oauth_version" }));
        QCOMPARE(Value(header, "oauth_consumer_key"), QString("test-consumer-key"));
        QCOMPARE(Value(header, "oauth_version"), QString("1.0"));
        // The form body takes part in the signature, so the sent bytes are passed on unchanged.
        // The token secret is empty because this call is what obtains the token.
        QCOMPARE(Value(header, "oauth_signature"),
                 ExpectedSignature("POST", _server.Url("/kwazo/oauth/access_token"), r.Body, header,
                                   "test-consumer-secret", ""));
        // The secret serves as the signing key and must not appear in the header itself.
        QVERIFY(!auth.contains("test-consumer-secret"));
    }

    void requestAndAccessTokenFlow()
    {
        // The token arrives as req%2B1 and is read as req+1. This reply is decoded, while
        // kwazoTokenReplies shows that the one from LoginKwazo is not.
        _server.Enqueue(StubReply::Text("oauth_token=req%2B1&oauth_token_secret=rs&oauth_callback_confirmed=true"));
        WebDataProvider api;
        const auto request = Await(api.KwazoRequestToken("https://zupo.example/cb"));
        QVERIFY(!request.HasError());
        QCOMPARE(request.Model->OAuth_Token(), QString("req+1"));
        StubRequest r = _server.LastRequest();
        // The callback travels in the Authorization header and is signed there, so the body has to
        // be empty.
        QVERIFY(r.Body.isEmpty());
        auto header = HeaderPairs(r.Header("Authorization"));
        QCOMPARE(Names(header), (QStringList{ "oauth_nonce", "oauth_callback", "oauth_signature_method",
                                             "oauth_timestamp", "oauth_consumer_key", "oauth_signature",
                                             "oauth_version" }));
        QCOMPARE(Value(header, "oauth_callback"), QString("https://zupo.example/cb"));
        QCOMPARE(Value(header, "oauth_signature"),
                 ExpectedSignature("POST", _server.Url("/kwazo/oauth/request_token"), {}, header,
                                   "test-consumer-secret", ""));

        // The verifier is added to the model that already holds the token and its secret, and the
        // same object is handed to the next call. It is passed as a raw pointer, so request must
        // stay alive until Await returns.
        request.Model->SetOAuth_Verifier("v 9");
        _server.Enqueue(StubReply::Text("oauth_token=at&oauth_token_secret=as&user_id=9001&screen_name=j%40o"));
        const auto access = Await(api.KwazoAccessToken(request.Model.get()));
        QVERIFY(!access.HasError());
        QCOMPARE(access.Model->Screen_Name(), QString("j@o"));
        QCOMPARE(access.Model->User_Id(), QString("9001"));
        r = _server.LastRequest();
        QCOMPARE(r.Body, QByteArray("oauth_verifier=v%209"));
        header = HeaderPairs(r.Header("Authorization"));
        QCOMPARE(Names(header).last(), QString("oauth_token"));
        QVERIFY(!Names(header).contains("oauth_verifier")); // signed, not repeated
        // The plus sign makes the round trip: it is encoded for the header and decoded by
        // HeaderPairs. Sending the raw reply text req%2B1 as the token would show up here.
        QCOMPARE(Value(header, "oauth_token"), QString("req+1"));
        // signed with the request token's secret too
        QCOMPARE(Value(header, "oauth_signature"),
                 ExpectedSignature("POST", _server.Url("/kwazo/oauth/access_token"), r.Body, header,
                                   "test-consumer-secret", "rs"));
    }

    void kwazoTokenReplies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("ok");
        // Names may come in any order and an unknown one such as x is ignored; the next rows show
        // what makes a reply unusable.
        QTest::newRow("any order, extra name") << QByteArray("screen_name=a%20b&x=1&user_id=2&oauth_token_secret=s&oauth_token=t") << true;
        QTest::newRow("piece without =") << QByteArray("oauth_token=t&oauth_token_secret=s&user_id=2&screen_name") << false;
        QTest::newRow("repeated name") << QByteArray("oauth_token=t&oauth_token=u&oauth_token_secret=s&user_id=2&screen_name=n") << false;
        QTest::newRow("name missing") << QByteArray("oauth_token=t&oauth_token_secret=s&user_id=2") << false;
    }
    void kwazoTokenReplies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, ok);
        _server.Enqueue(StubReply::Text(reply));
        WebDataProvider api;
        if (ok) {
            const auto r = Await(api.LoginKwazo("jo", "pw"));
            QCOMPARE(r.Model->Screen_Name(), QString("a%20b")); // the xAuth reply is not decoded
            QCOMPARE(r.Model->OAuth_Token(), QString("t"));
        } else {
            // The server answered with a success status, yet a reply that cannot be read leaves
            // Await as MalformedReply and not as an error result.
            QVERIFY_THROWS_EXCEPTION(MalformedReply, Await(api.LoginKwazo("jo", "pw")));
        }
    }

    void loginKwazoNeedsNameAndPassword()
    {
        WebDataProvider api;
        // An empty password and a null name are treated alike, and both are turned down before a
        // request goes out.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Await(api.LoginKwazo("jo", "")));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Await(api.LoginKwazo(QString(), "pw")));
        QVERIFY(_server.Requests().isEmpty());
    }

    void kwazoClockCheck_data()
    {
        QTest::addColumn<int>("minutesBehind");
        QTest::addColumn<bool>("httpForm");
        QTest::addColumn<bool>("replaced");
        // The rows close in on the limit from both sides: 29 minutes is accepted and 31 is not. A
        // clock difference counts in either direction, so a server 45 minutes ahead is caught too.
        QTest::newRow("31 minutes behind") << 31 << true << true;
        QTest::newRow("45 minutes ahead") << -45 << true << true;
        QTest::newRow("29 minutes behind") << 29 << true << false;
        QTest::newRow("the sign-in pattern with UTC") << 31 << false << true;
        QTest::newRow("UTC, 29 minutes behind") << 29 << false << false;
    }
    void kwazoClockCheck()
    {
        QFETCH(int, minutesBehind);
        QFETCH(bool, httpForm);
        QFETCH(bool, replaced);
        const QDateTime now(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC);
        // Pins the client's clock so that the difference to the Date header is exact and does not
        // depend on how long the test runs. The lambda holds its own copy of the time.
        WebDataProvider::Now = [now] { return now; };
        // Positive values put the server behind: 31 gives 11:29, while -45 adds 2700 seconds and
        // gives 12:45.
        const QDateTime server = now.addSecs(-60 * minutesBehind);
        QByteArray date = HttpDate(server);
        // The same time with another zone name, to check that both spellings of the date are
        // understood. If it could not be parsed, the 31-minute row would keep code 32.
        if (!httpForm) date.replace("GMT", "UTC");
        _server.Enqueue(WithDate(StubReply::Json("{\"errors\":[{\"code\":32,\"message\":\"Could not authenticate you\"}]}", 401), date));
        WebDataProvider api;
        const auto result = Await(api.LoginKwazo("jo", "pw"));
        QVERIFY(result.HasError());
        // A failed Kwazo sign-in has no model, in contrast to LoginEmail, which returns one that
        // carries the message.
        QVERIFY(!result.Model);
        const auto *kwazo = dynamic_cast<const KwazoException *>(result.Error.get());
        QVERIFY(kwazo);
        // When the clock is off, code -1 takes the place of the server's 32, so just one of the
        // two may be present.
        QCOMPARE(kwazo->HasErrorCode("-1"), replaced);
        QCOMPARE(kwazo->HasErrorCode("32"), !replaced);
        if (replaced) QCOMPARE(result.GetErrorMessage("x"), QString("text of InvalidDateErrorMsg"));
    }

    // ---- e-mail sign-in

    void loginEmailFailures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("minutesBehind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("connectivity");
        // The server's own message wins even though the clock is 45 minutes off; the clock is
        // considered when the reply has no usable text.
        QTest::newRow("server envelope kept") << "envelope" << 45 << "Wrong password, try again" << false;
        QTest::newRow("no body, clock 45 min off") << "empty" << 45 << "text of InvalidDateErrorMsg" << false;
        QTest::newRow("no body, clock 29 min off") << "empty" << 29 << "text of UnknownAuthenticationError" << false;
        QTest::newRow("no body, no date") << "nodate" << 0 << "text of UnknownAuthenticationError" << false;
        // No reply means no Date header to compare, so the general message is used, but the result
        // must still be marked as a connectivity error.
        QTest::newRow("connection down") << "closed" << 0 << "text of UnknownAuthenticationError" << true;
    }
    void loginEmailFailures()
    {
        QFETCH(QString, kind);
        QFETCH(int, minutesBehind);
        QFETCH(QString, message);
        QFETCH(bool, connectivity);
        const QDateTime now(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC);
        WebDataProvider::Now = [now] { return now; };
        // Computed for all rows but attached just for the envelope and empty kinds; nodate sends
        // the same 500 without it.
        const QByteArray date = HttpDate(now.addSecs(-60 * minutesBehind));
        if (kind == "envelope")
            _server.Enqueue(WithDate(StubReply::Json("{\"code\":\"101\",\"error\":\"Wrong password, try again\",\"success\":false}", 401), date));
        else if (kind == "empty") _server.Enqueue(WithDate(StubReply::Text("", 500), date));
        else if (kind == "nodate") _server.Enqueue(StubReply::Text("", 500));
        else UseHosts(StubServer::ClosedPortUrl().toString());
        WebDataProvider api;
        const auto result = Await(api.LoginEmail("j@x.io", "pw"));
        QVERIFY(result.HasError());
        // The model has to exist even when the connection failed, because its Error field is where
        // the final text is placed.
        QVERIFY(result.Model);
        QCOMPARE(result.Model->Error(), message);
        QCOMPARE(result.HasConnectivityError(), connectivity);
        QCOMPARE(result.GetErrorMessage("fallback"), message);
    }

    // ---- data consistency through follow, unfollow, block, unblock

    void relationRecords_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("privateUser");
        QTest::addColumn<std::optional<bool>>("following");
        QTest::addColumn<std::optional<bool>>("pending");
        QTest::addColumn<std::optional<bool>>("blocking");
        QTest::addColumn<bool>("flag");
        // An unset value means the operation says nothing about that field. Following a public
        // user leaves pending unset, while a private one gives Following false and pending true,
        // as the request still has to be accepted.
        QTest::newRow("follow public") << "follow" << false << std::optional(true) << std::optional<bool>()
                                       << std::optional<bool>() << true;
        QTest::newRow("follow private") << "follow" << true << std::optional(false) << std::optional(true)
                                        << std::optional<bool>() << true;
        QTest::newRow("unfollow public") << "unfollow" << false << std::optional(false) << std::optional<bool>()
                                         << std::optional<bool>() << true;
        QTest::newRow("unfollow private") << "unfollow" << true << std::optional(false) << std::optional(false)
                                          << std::optional<bool>() << true;
        // A block also ends the follow and any pending request, so all three fields are set.
        QTest::newRow("block") << "block" << false << std::optional(false) << std::optional(false)
                               << std::optional(true) << true;
    }
    void relationRecords()
    {
        QFETCH(QString, operation);
        QFETCH(bool, privateUser);
        // Tells the two calls apart by path: the profile read gets a follower count of 1001, and
        // the follow, unfollow or block gets the plain envelope.
        _server.SetHandler([](const StubRequest &r) {
            if (r.Path().startsWith("/api/users/profiles/"))
                return StubReply::Json("{\"success\":true,\"data\":{\"userId\":5,\"followerCount\":1001}}");
            return StubReply::Json(kEnvelope);
        });
        WebDataProvider api;
        if (operation == "follow") QVERIFY(!Await(api.FollowUser("5", privateUser)).HasError());
        else if (operation == "unfollow") QVERIFY(!Await(api.UnfollowUser("5", privateUser)).HasError());
        else QVERIFY(!Await(api.BlockUser("42", "5")).HasError());
        // The profile read must come last, after the change itself; the follower count checked
        // below comes from its reply.
        QCOMPARE(_server.Requests().last().Target, QByteArray("/api/users/profiles/5"));

        DataConsistencyProvider &cache = DataConsistencyProvider::Current();
        QVERIFY(cache.ReplaceUser.contains("5"));
        const ReplaceUserDataConsistency r = cache.ReplaceUser.value("5");
        QTEST(r.Following, "following");
        QTEST(r.FollowRequestPending, "pending");
        QTEST(r.Blocking, "blocking");
        QCOMPARE(r.FollowerCount, std::optional<qint64>(1001));
        QTEST(cache.ReplaceFollowing, "flag");
    }

    void followAndUnfollowAppliedToARestoredList()
    {
        _server.SetHandler([](const StubRequest &r) {
            if (r.Path().startsWith("/api/users/profiles/"))
                return StubReply::Json("{\"success\":true,\"data\":{\"userId\":5,\"followerCount\":12}}");
            return StubReply::Json(kEnvelope);
        });
        // Both posts have author 5 and differ in post id, so one user record has to reach both of
        // them.
        auto post = [](const char *postId) {
            auto *m = new ZupoModel;
            m->SetPostId(postId);
            m->SetUserId("5");
            return m;
        };
        ZupoViewModel a(post("1"), QString()), b(post("2"), QString());
        QList<ZupoViewModel *> list{ &a, &b };
        WebDataProvider api;
        QVERIFY(!Await(api.FollowUser("5", false)).HasError());
        DataConsistencyProvider &cache = DataConsistencyProvider::Current();
        QVERIFY(cache.HasUserToProcess("5"));
        cache.ProcessZupoUserList(list);
        QVERIFY(a.IsFollowing());
        QVERIFY(b.IsFollowing());

        QVERIFY(!Await(api.UnfollowUser("5", false)).HasError());
        // The unfollow stored a new record under the same user, so running the same list again
        // must turn the earlier result around.
        cache.ProcessZupoUserList(list);
        QVERIFY(!a.IsFollowing());
        QVERIFY(!b.Model()->property("Following").toBool());
        QVERIFY(cache.ResyncZupos());
    }

    void failedFollowRecordsNothing()
    {
        _server.Enqueue(StubReply::Json("{\"code\":\"500\",\"error\":\"x\",\"success\":false}", 500));
        WebDataProvider api;
        QVERIFY(Await(api.FollowUser("5", false)).HasError());
        // One request shows that the failed follow stopped there: no profile was read, no record
        // stored and no flag raised. A restored list therefore keeps showing the old state.
        QCOMPARE(_server.Requests().size(), 1); // no profile read
        QVERIFY(!DataConsistencyProvider::Current().HasUserToProcess("5"));
        QVERIFY(!DataConsistencyProvider::Current().ReplaceFollowing);
    }

    void failedProfileReadLeavesTheCountOut()
    {
        // Replies are taken in the order they are queued: the follow gets the envelope and the
        // profile read that follows gets the 503.
        _server.Enqueue(StubReply::Json(kEnvelope));
        _server.Enqueue(StubReply::Text("down", 503));
        WebDataProvider api;
        QVERIFY(!Await(api.FollowUser("5", false)).HasError());
        const auto r = DataConsistencyProvider::Current().ReplaceUser.value("5");
        QCOMPARE(r.Following, std::optional(true));
        // The follow still counts as a success and is recorded. The count stays unset and not
        // zero, so applying the record leaves the shown follower count alone.
        QCOMPARE(r.FollowerCount, std::optional<qint64>());
    }

    void blockThenUnblockAppliedToAListAndAProfile()
    {
        _server.SetHandler([](const StubRequest &r) {
            if (r.Path().startsWith("/api/users/profiles/"))
                return StubReply::Json("{\"success\":true,\"data\":{\"userId\":5,\"followerCount\":9}}");
            return StubReply::Json(kEnvelope);
        });
        WebDataProvider api;
        QVERIFY(!Await(api.BlockUser("42", "5")).HasError());
        DataConsistencyProvider &cache = DataConsistencyProvider::Current();

        ZupoUserModel profile;
        profile.SetUserId("5");
        profile.SetFollowerCount(3);
        cache.ProcessOtherUser(profile);
        // The shown 3 is replaced by the 9 that BlockUser read from the profile, which proves that
        // the record reaches a profile as well as a list.
        QCOMPARE(profile.FollowerCount(), 9);

        // Closed after the block has gone through, so that the unblock alone loses its connection.
        UseHosts(StubServer::ClosedPortUrl().toString());
        const auto unblock = Await(api.UnblockUser("42", "5"));
        QVERIFY(unblock.HasConnectivityError());
        // Unlike a failed follow, a failed unblock still stores its record. It replaces the block
        // record as a whole: the count of 9 is not carried over, and Following stays false.
        const auto r = cache.ReplaceUser.value("5");
        QCOMPARE(r.Blocking, std::optional(false));
        QCOMPARE(r.Following, std::optional(false));
        QCOMPARE(r.FollowerCount, std::optional<qint64>());
        QVERIFY(cache.ResyncZupos());

        // sign-out
        cache.Clear();
        QVERIFY(!cache.HasUserToProcess("5"));
        ZupoUserModel again;
        again.SetUserId("5");
        again.SetFollowerCount(3);
        cache.ProcessOtherUser(again);
        // With the records gone the profile keeps its own 3, so the previous user's changes do not
        // reach what is shown after sign-out.
        QCOMPARE(again.FollowerCount(), 3);
    }

    void suggestionsGiveUpAfterTheirTimeLimit()
    {
        // The limit is a static shared by the whole run. It is put back right after the call and
        // before the checks, because a failing QVERIFY returns from the function at once.
        const auto saved = WebDataProvider::SuggestedToFollowTimeout;
        WebDataProvider::SuggestedToFollowTimeout = std::chrono::milliseconds(100);
        StubReply slow = StubReply::Json(kEnvelope);
        // The reply comes twenty times later than the 100 ms limit, so the limit ends the call and
        // not the reply.
        slow.DelayMs = 2000;
        _server.Enqueue(slow);
        WebDataProvider api;
        const auto result = Await(api.GetSuggestedToFollow("42"));
        WebDataProvider::SuggestedToFollowTimeout = saved;
        QVERIFY(result.HasError());
        QVERIFY(dynamic_cast<const OperationCanceledException *>(result.Error.get()));
        // Giving up is reported as a cancellation, and must not be taken for a lost connection.
        QVERIFY(!result.HasConnectivityError());
    }

    // ---- client events over HTTP

    void emptyQueueSendsNoRequest()
    {
        WebDataProvider api;
        // With an hour between ticks, no periodic send can get in during the test; what remains is
        // the tick at start and the explicit Flush.
        SkrivoService service(&api, std::chrono::hours(1));
        QCoreApplication::processEvents(); // the tick at start
        Await(service.Flush());
        QVERIFY(_server.Requests().isEmpty());
    }

    void downloadEventFromTheDownloadsResult()
    {
        StubReply video = StubReply::Text("MP4", 404);
        _server.Enqueue(video);
        WebDataProvider api;
        const auto result = Await(api.GetZupoAuthStream(_server.Url("/media/v/901.mp4")));
        VideoDownloadedEvent e(DownloadOutcome::From(result), Views::Timeline);
        const QJsonObject details =
            QJsonDocument::fromJson(Serialization::Serialize(&e).toUtf8()).object()["event_details"].toObject()["http_request_details"].toObject();
        // A failed download is still described in the event as long as a reply came back, with its
        // status, method and full URL.
        QCOMPARE(details["http_status"].toInt(), 404);
        QCOMPARE(details["method"].toString(), QString("GET"));
        QCOMPARE(details["url"].toString(), _server.Url("/media/v/901.mp4"));

        UseHosts(StubServer::ClosedPortUrl().toString());
        const auto failed = Await(api.GetZupoAuthStream(StubServer::ClosedPortUrl().toString() + "/v.mp4"));
        VideoDownloadedEvent none(DownloadOutcome::From(failed), Views::Timeline);
        // Without a reply there is no status to report, so the whole details object is left out
        // and not sent with zeros.
        QVERIFY(!Serialization::Serialize(&none).contains("http_request_details"));
    }

    void clientEventsPostedAsOneBatch()
    {
        WebDataProvider api;
        SkrivoService service(&api, std::chrono::hours(1));
        int calls = 0;
        _server.SetHandler([&](const StubRequest &) {
            // The counter makes the first batch fail with a 500 and lets the later one succeed.
            // The lambda uses calls and service by reference, so both must outlive the requests
            // made in this test.
            if (++calls > 1) return StubReply::Text("");
            service.Log(new ClientEvent("post_played")); // logged while the first batch is in flight
            return StubReply::Text("oops", 500);
        });
        QSignalSpy sent(&service, &SkrivoService::BatchSent);
        service.Log(new ClientEvent("like"));
        service.Log(new ClientEvent("comment"));
        QVERIFY(test::WaitForSignal(sent, 5000)); // the tick at start
        // The argument tells whether the batch was accepted. False here means its two events have
        // to be sent again.
        QCOMPARE(sent.last().at(0).toBool(), false);
        Await(service.Flush());
        QCOMPARE(_server.Requests().size(), 2);
        for (const StubRequest &r : _server.Requests()) {
            QCOMPARE(r.Method, QByteArray("POST"));
            QCOMPARE(r.Target, QByteArray("/api/jot"));
            QVERIFY(r.Header("Content-Type").startsWith("application/json"));
            QCOMPARE(r.Header("zupo-session-id"), QByteArray("session-key"));
        }
        const QJsonArray first = QJsonDocument::fromJson(_server.Requests()[0].Body).object()["events"].toArray();
        const QJsonArray second = QJsonDocument::fromJson(_server.Requests()[1].Body).object()["events"].toArray();
        // The batch was already formed when post_played was logged, so that event is not in it.
        QCOMPARE(first.size(), 2);
        QStringList types;
        for (const auto &e : second) types << e.toObject()["event_type"].toString();
        // The failed events go back behind the one logged meanwhile, keeping their own order:
        // post_played, then like, then comment. Nothing is lost or sent twice within the batch.
        QCOMPARE(types, (QStringList{ "post_played", "like", "comment" }));
        // The queue is empty once a batch is accepted, so no event is left for a later tick to
        // send again.
        QCOMPARE(service.QueuedCount(), 0);
    }
};

ZUPO_TEST_MAIN(TestEndpointFlows)
#include "test_endpoint_flows.moc"
