// The five transports over real HTTP against the stub server: headers per
// service, query strings and bodies, compressed replies, streams, redirects,
// cancellation and the sign-out of a failed GET.
#include <QBuffer>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QtTest>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <algorithm>

#include "settings/ApplicationSettings.h"
#include "models/BaseZupoResponseModel.h"
#include "models/ZupoTimelineMetaData.h"
#include "support/FakeWebSettings.h"
#include "support/StubServer.h"
#include "support/TempAppData.h"
#include "web/ServiceExceptions.h"
#include "web/WebDataProvider.h"

using namespace zupo;
using namespace zupo::test;

// Tests queue replies or set a handler on one shared StubServer, make calls through a
// WebDataProvider of their own, and compare the requests the server recorded with what the result
// holds. QCoro::waitFor turns each awaited call into a blocking one, so a reply is queued before
// the call that uses it. The fake settings and the server are shared state: init() renews the
// settings and clears the recorded requests and the handler before every test function and data
// row. The declaration here lets WebPlatform serve as a column type in the data tables.
Q_DECLARE_METATYPE(zupo::WebPlatform)

namespace {
// The headers the client chose, without those Qt adds for the connection itself.
QList<QByteArray> ClientHeaderNames(const StubRequest &r)
{
    // The names are in lower case because the lookup lowers the received name first. Content-Type
    // is left out as well since it depends on the body; the tests that send a body check it
    // themselves.
    static const QList<QByteArray> transport{"host", "connection", "content-length", "content-type", "cookie"};
    QList<QByteArray> names;
    for (const auto &h : r.Headers)
        if (!transport.contains(h.first.toLower())) names << h.first;
    // The names keep the spelling and order in which they arrived, so a comparison with an
    // expected list also fails on changed case, a changed order or a header sent twice.
    return names;
}

// A well-formed success reply of 67 bytes. Most tests use it only as a body that decodes, and
// expandedSizeIsCapped pads it to an exact length.
const QByteArray kOk = R"({"code":"","error":"","success":true,"data":{"userId":1,"key":"k"}})";

// A caller of a GET that keeps the error of each call it makes; with
// `again` it asks once more as soon as the first call has ended.
QCoro::Task<> GetAndKeep(WebDataProvider *api, QString url, QList<std::shared_ptr<const Exception>> &errors, bool again)
{
    // The task can outlive the statement that started it, so the URL is taken by value, while the
    // client and the error list are only referred to. The list must therefore live until the task
    // has ended.
    auto first = co_await api->Get<BaseZupoResponseModel<>>(url, std::nullopt, WebPlatform::Zupo);
    // The entry is added even when the pointer is null, so the length of the list counts the calls
    // that have ended, not only those that failed.
    errors << first.Error;
    if (!again) co_return;
    // This call starts as soon as the first one resumes the coroutine. In
    // waitingCallsEndWithTheClient that is in the middle of CancelAll or of the client's
    // destruction, so the client must still be able to refuse a call at that point.
    auto second = co_await api->Get<BaseZupoResponseModel<>>(url, std::nullopt, WebPlatform::Zupo);
    errors << second.Error;
}
} // namespace

// Gives a coroutine a signal to wait on, so that a test decides when a sign-out may go on.
class Gate : public QObject
{
    Q_OBJECT
signals:
    void Open();
};

// QtTest runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot of the same name, which then runs once per row and reads its columns with QFETCH.
class TestWebTransports : public QObject
{
    Q_OBJECT

    StubServer _server;
    // Kept so that a test can change the settings after they were installed; several tests rely on
    // the client seeing such a change on its next call.
    std::shared_ptr<FakeWebSettings> _settings;

    QString Url(const QString &path) const { return _server.Url(path); }

private slots:
    // The server is started once for all tests. If this check fails, QtTest runs none of the
    // others.
    void initTestCase() { QVERIFY(_server.Start()); }

    void init()
    {
        // The stub's own address is listed as a Zupo host. Without that, the session header would
        // be held back and the signed-in tests would fail, as sessionGoesOnlyToZupoHosts shows.
        _settings = FakeWebSettings::Install({_server.BaseUrl()});
        _server.ClearRequests();
        // Drops a handler left by an earlier test, so that queued replies are what the server
        // answers with.
        _server.SetHandler(nullptr);
    }

    void headersPerPlatform_data()
    {
        QTest::addColumn<WebPlatform>("platform");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QList<QByteArray>>("expected");
        // The lists are in the order in which the headers are sent, because QList compares element
        // by element.
        const QList<QByteArray> common{"Accept", "Accept-Language", "User-Agent", "X-Zupo-Client", "Accept-Encoding"};
        const QList<QByteArray> kwazo = common + QList<QByteArray>{"X-Kwazo-Client", "X-Kwazo-Client-Version",
                                                                   "X-Client-UUID"};
        QTest::newRow("zupo signed out") << WebPlatform::Zupo << false << common;
        // This is the one row that expects the session header. The other signed-in rows use the
        // same session with another platform and must not carry it, so a key meant for Zupo does
        // not reach a different service.
        QTest::newRow("zupo signed in") << WebPlatform::Zupo << true
                                        << common + QList<QByteArray>{"zupo-session-id"};
        QTest::newRow("kwazo signed in") << WebPlatform::Kwazo << true << kwazo;
        QTest::newRow("kwazo signed out") << WebPlatform::Kwazo << false << kwazo;
        QTest::newRow("live signed in") << WebPlatform::MicrosoftLive << true << common;
        QTest::newRow("facebook signed in") << WebPlatform::Facebook << true << common;
    }
    void headersPerPlatform()
    {
        QFETCH(WebPlatform, platform);
        QFETCH(bool, signedIn);
        QFETCH(QList<QByteArray>, expected);
        if (signedIn) _settings->SignIn(QStringLiteral("42"), QStringLiteral("session-key-1"));
        _server.Enqueue(StubReply::Json(kOk));
        WebDataProvider api;
        // Asking for a QString skips the decoding of records, so the row depends on the request
        // headers alone.
        QCoro::waitFor(api.Get<QString>(Url("/users/me"), std::nullopt, platform));

        const StubRequest r = _server.LastRequest();
        QCOMPARE(ClientHeaderNames(r), expected);
        QCOMPARE(r.Header("Accept"), QByteArray("application/json"));
        QCOMPARE(r.Header("Accept-Language"), QByteArray("en"));  // en-US is not in the table
        QCOMPARE(r.Header("User-Agent"), QByteArray("winphone/1.2.3.4"));
        QCOMPARE(r.Header("X-Zupo-Client"), QByteArray("winphone/1.2.3.4"));
        QCOMPARE(r.Header("Accept-Encoding"), QByteArray("gzip, deflate"));
        if (platform == WebPlatform::Kwazo) {
            QCOMPARE(r.Header("X-Kwazo-Client"), QByteArray("ZupoForWindowsPhone"));
            QCOMPARE(r.Header("X-Kwazo-Client-Version"), QByteArray("1.2.3.4"));
            QCOMPARE(r.Header("X-Client-UUID"), _settings->Device.toUtf8());
        }
        if (expected.contains("zupo-session-id")) QCOMPARE(r.Header("zupo-session-id"), QByteArray("session-key-1"));
    }

    void defaultSettingsReadTheStore()
    {
        // Replaces the fake that init() has just installed. Nothing has to be put back, as init()
        // installs a new one before the next test.
        WebSettings::Set(nullptr);  // the app's own settings store
        _server.Enqueue(StubReply::Json(kOk));
        WebDataProvider api;
        QCoro::waitFor(api.Get<QString>(Url("/oauth/x"), std::nullopt, WebPlatform::Kwazo));
        const StubRequest r = _server.LastRequest();
        QCOMPARE(r.Header("User-Agent"), ("winphone/" + ApplicationSettings::Current().ClientVersion()).toUtf8());
        QCOMPARE(r.Header("X-Client-UUID"), ApplicationSettings::Current().DeviceId().toUtf8());
        // Two reads must agree: the identifier has to be stable, not made anew on each access. The
        // comparison with the sent header above needs that too.
        QCOMPARE(ApplicationSettings::Current().DeviceId(), ApplicationSettings::Current().DeviceId());
    }

    void sessionIsReadOnEveryCall()
    {
        // One client serves all three calls, so a session remembered inside it would show up as a
        // wrong header in the second or third request.
        WebDataProvider api;
        _server.Enqueue(StubReply::Json(kOk));
        _server.Enqueue(StubReply::Json(kOk));
        _server.Enqueue(StubReply::Json(kOk));
        _settings->SignIn(QStringLiteral("1"), QStringLiteral("first"));
        QCoro::waitFor(api.Get<QString>(Url("/a"), std::nullopt, WebPlatform::Zupo));
        _settings->SignIn(QStringLiteral("1"), QStringLiteral("second"));
        QCoro::waitFor(api.Get<QString>(Url("/a"), std::nullopt, WebPlatform::Zupo));
        // With the session gone, the header must be missing altogether, not sent with an empty
        // value; hence the check with HasHeader below.
        _settings->SessionValue.reset();
        QCoro::waitFor(api.Get<QString>(Url("/a"), std::nullopt, WebPlatform::Zupo));
        QCOMPARE(_server.Requests().at(0).Header("zupo-session-id"), QByteArray("first"));
        QCOMPARE(_server.Requests().at(1).Header("zupo-session-id"), QByteArray("second"));
        QVERIFY(!_server.Requests().at(2).HasHeader("zupo-session-id"));
    }

    void sessionGoesOnlyToZupoHosts()
    {
        // The stub is no longer among the Zupo hosts, although the call still names the Zupo
        // platform. The host of the URL decides about the session header, not the platform alone.
        _settings->Hosts = {QUrl(QStringLiteral("https://api.example.invalid"))};
        _settings->SignIn(QStringLiteral("1"), QStringLiteral("secret-session"));
        _server.Enqueue(StubReply::Json(kOk));
        WebDataProvider api;
        QCoro::waitFor(api.Get<QString>(Url("/video.mp4"), std::nullopt, WebPlatform::Zupo));
        QVERIFY(!_server.LastRequest().HasHeader("zupo-session-id"));
    }

    void redirectToAnotherHostIsNotFollowed()
    {
        StubServer other;
        QVERIFY(other.Start());
        // The second server has a good reply ready. If the redirect were followed, the call would
        // succeed and leave a request there, and both checks at the end would fail.
        other.Enqueue(StubReply::Json(kOk));
        _settings->SignIn(QStringLiteral("1"), QStringLiteral("secret-session"));
        StubReply redirect = StubReply::Text("moved", 302);
        redirect.Headers.append(qMakePair(QByteArray("Location"), QByteArray(other.Url("/elsewhere").toUtf8())));
        _server.Enqueue(redirect);
        WebDataProvider api;
        const auto result = QCoro::waitFor(
            api.Get<BaseZupoResponseModel<>>(Url("/timelines/popular"), std::nullopt, WebPlatform::Zupo));
        // An unfollowed redirect is reported as a failure, so a caller never takes the body of the
        // 302 for a result.
        QVERIFY(result.HasError());
        QVERIFY(other.Requests().isEmpty());
    }

    void queryString_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("withParameters");
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("no parameters") << "/timelines/graph" << false << QByteArray("/timelines/graph");
        // Parameters keep the order in which they were added. In the value "a b+c" the space
        // becomes %20 and the plus %2B, since a bare plus could be read back as a space.
        QTest::newRow("parameters") << "/timelines/graph" << true
                                    << QByteArray("/timelines/graph?size=80&anchor=a%20b%2Bc");
        // The path already holds a question mark, so the parameters are joined on with an
        // ampersand and the existing query stays in front.
        QTest::newRow("path with a query") << "/search?q=x" << true
                                           << QByteArray("/search?q=x&size=80&anchor=a%20b%2Bc");
    }
    void queryString()
    {
        QFETCH(QString, path);
        QFETCH(bool, withParameters);
        QFETCH(QByteArray, target);
        std::optional<ParameterCollection> p;
        if (withParameters) p = ParameterCollection().Add(QStringLiteral("size"), 80).Add(QStringLiteral("anchor"),
                                                                                          QStringLiteral("a b+c"));
        WebDataProvider api;
        _server.Enqueue(StubReply::Json(kOk));
        QCoro::waitFor(api.Get<QString>(Url(path), p, WebPlatform::Zupo));
        // DELETE takes its parameters the same way as GET, in the URL, so both requests are
        // compared with the same target.
        _server.Enqueue(StubReply::Json(kOk));
        QCoro::waitFor(api.Delete<QString>(Url(path), p, WebPlatform::Zupo));
        QCOMPARE(_server.Requests().size(), 2);
        QCOMPARE(_server.Requests().at(0).Target, target);
        QCOMPARE(_server.Requests().at(1).Method, QByteArray("DELETE"));
        QCOMPARE(_server.Requests().at(1).Target, target);
    }

    void formBodyEncoding()
    {
        WebDataProvider api;
        _server.Enqueue(StubReply::Json(kOk));
        ParameterCollection p;
        p.Add(QStringLiteral("username"), QStringLiteral("a+b@c.de"))
            .Add(QStringLiteral("password"), QStringLiteral("two words"))
            .Add(QStringLiteral("name"), QStringLiteral("Zoë 😀"));
        const auto result = QCoro::waitFor(api.Post<QString>(Url("/users/authenticate"), p, WebPlatform::Zupo));
        const StubRequest r = _server.LastRequest();
        // The parameters of a POST travel in the body only; the target has to stay free of them,
        // the password included.
        QCOMPARE(r.Target, QByteArray("/users/authenticate"));
        QCOMPARE(r.Header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        // Values are encoded byte by byte from their UTF-8 form: "@" gives %40, "ë" is two bytes
        // and gives %C3%AB, and the emoji is four bytes and gives %F0%9F%98%80. A space is %20
        // here too, not a plus.
        QCOMPARE(r.Body, QByteArray("username=a%2Bb%40c.de&password=two%20words&name=Zo%C3%AB%20%F0%9F%98%80"));
        QCOMPARE(result.Model, result.ResponseContent);  // a text POST keeps the body as its model
        QCOMPARE(result.Model, QString::fromUtf8(kOk));
    }

    void jsonBodyWhenNoParameters()
    {
        WebDataProvider api;
        _server.Enqueue(StubReply::Json(kOk));
        // An empty collection counts as having no parameters, so the JSON text becomes the body
        // and the content type changes with it. With parameters present the body is a form, as in
        // formBodyEncoding.
        QCoro::waitFor(api.Post<QString>(Url("/jot"), ParameterCollection(), WebPlatform::Zupo,
                                         QStringLiteral(R"({"events":[]})")));
        QCOMPARE(_server.LastRequest().Header("Content-Type"), QByteArray("application/json; charset=utf-8"));
        QCOMPARE(_server.LastRequest().Body, QByteArray(R"({"events":[]})"));
    }

    void compressedReplies_data()
    {
        // The enum travels as an int because only WebPlatform is declared as a metatype here; the
        // test casts it back.
        QTest::addColumn<int>("encoding");
        QTest::newRow("identity") << int(StubReply::Encoding::Identity);
        QTest::newRow("gzip") << int(StubReply::Encoding::Gzip);
        QTest::newRow("deflate") << int(StubReply::Encoding::Deflate);
    }
    void compressedReplies()
    {
        QFETCH(int, encoding);
        // The "ë" makes the comparison below cover the UTF-8 decoding as well as the
        // decompression.
        StubReply reply = StubReply::Json(R"({"code":"103","error":"Zoë's session ended","success":false})", 200);
        reply.ContentEncoding = StubReply::Encoding(encoding);
        _server.Enqueue(reply);
        WebDataProvider api;
        const auto result =
            QCoro::waitFor(api.Get<BaseZupoResponseModel<>>(Url("/users/me"), std::nullopt, WebPlatform::Zupo));
        // A reply with status 200 and "success":false leaves Error empty. The refusal is found in
        // the model, here as code 103.
        QVERIFY(!result.Error);
        QVERIFY(result.Model);
        QCOMPARE(result.Model->Code(), QStringLiteral("103"));
        QCOMPARE(result.ResponseContent, QString::fromUtf8(reply.Body));
    }

    // A body that expands past the transport limit fails the call, however
    // small it came over the wire; the limit of records is far below that of a video.
    void expandedSizeIsCapped_data()
    {
        QTest::addColumn<int>("encoding");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("fails");
        const qint64 max = WebDataProvider::MaxRecordBytes;
        // The limit is inclusive: a body of exactly MaxRecordBytes passes and one more byte fails.
        // The rows on either side pin down that comparison.
        QTest::newRow("gzip, at the limit") << int(StubReply::Encoding::Gzip) << max << false;
        QTest::newRow("gzip, one byte past it") << int(StubReply::Encoding::Gzip) << max + 1 << true;
        QTest::newRow("deflate, far past it") << int(StubReply::Encoding::Deflate) << 3 * max << true;
        // Without compression the limit holds just the same, so it guards the size of the body and
        // not merely the unpacking.
        QTest::newRow("identity, past it") << int(StubReply::Encoding::Identity) << max + 1 << true;
    }
    void expandedSizeIsCapped()
    {
        QFETCH(int, encoding);
        QFETCH(qint64, size);
        QFETCH(bool, fails);
        QByteArray body(kOk);
        // Fills up with spaces to the wanted length. kOk has 67 bytes, so the row for one byte
        // past the limit adds max - 66 spaces. The requested size must not be smaller than kOk.
        body.append(QByteArray(size - body.size(), ' '));
        StubReply reply = StubReply::Json(body);
        reply.ContentEncoding = StubReply::Encoding(encoding);
        _server.Enqueue(reply);
        WebDataProvider api;
        const auto result = QCoro::waitFor(api.Get<QString>(Url("/timelines/graph"), std::nullopt, WebPlatform::Zupo));
        QCOMPARE(result.HasError(), fails);
        // The response is kept even when the body is refused, because the server did answer; the
        // failure must not look like a lost connection.
        QVERIFY(result.HttpResponse);
        if (fails) {
            QVERIFY(result.Error);
            QVERIFY2(result.Error->Message().contains(QStringLiteral("larger than")), qPrintable(result.Error->Message()));
            // No part of an oversized body is handed out, so a caller cannot mistake a truncated
            // text for the whole reply.
            QVERIFY(result.ResponseContent.isEmpty());
        } else {
            QCOMPARE(result.ResponseContent.size(), size);
        }
    }

    void longReplyDecodedOffTheGuiThread()
    {
        // The records are written with single quotes for legibility and turned into JSON by the
        // replace below. A caption must therefore not contain an apostrophe, which would become a
        // stray double quote.
        QByteArray records;
        for (int i = 0; i < 600; ++i)
            records += QByteArray(i ? "," : "")
                + QStringLiteral("{'postId':%1,'description':'a caption long enough to fill the page','likes':{'count':%1}}")
                      .arg(1000000000000000000LL + i)
                      .toUtf8();
        const QByteArray body = QByteArray("{'success':true,'data':{'anchorStr':'a','records':[" + records + "]}}").replace('\'', '"');
        // Guards the premise of the test: each record takes about 120 bytes, so 600 of them come
        // to well over the 65,536 asked for here. Shortening the caption or lowering the count may
        // break this.
        QVERIFY(body.size() > 64 * 1024);
        StubReply reply = StubReply::Json(body);
        reply.ContentEncoding = StubReply::Encoding::Gzip;
        _server.Enqueue(reply);
        WebDataProvider api;
        const auto result = QCoro::waitFor(
            api.Get<BaseZupoResponseModel<ZupoTimelineMetaData>>(Url("/timelines/graph"), std::nullopt, WebPlatform::Zupo));
        QVERIFY(!result.HasError());
        QCOMPARE(result.Model->Data->Records().size(), 600);
        // The identifiers have 19 digits, more than a double can hold exactly. Read through a
        // double, the last one would end in 640 instead of 599, so this also checks that the
        // digits survive decoding.
        QCOMPARE(result.Model->Data->Records().last()->PostId(), QStringLiteral("1000000000000000599"));
        // Decoded elsewhere, but handed back: the records belong to the caller's thread.
        QCOMPARE(result.Model->thread(), QThread::currentThread());
        QCOMPARE(result.Model->Data->Records().last()->thread(), QThread::currentThread());

        // Dropping the last two bytes removes both closing braces, while the text stays long
        // enough to pass the same size check as the whole one.
        _server.Enqueue(StubReply::Json(body.chopped(2)));  // cut short: the pool's failure comes back
        const auto broken = QCoro::waitFor(
            api.Get<BaseZupoResponseModel<ZupoTimelineMetaData>>(Url("/timelines/graph"), std::nullopt, WebPlatform::Zupo));
        QVERIFY(dynamic_cast<const JsonDecodeException *>(broken.Error.get()));
    }

    void rawDeflateAndCorruptBodies()
    {
        WebDataProvider api;
        // Raw deflate data under "deflate", as some servers send it.
        QByteArray raw = StubServer::Deflate(kOk).mid(2);
        // The zlib form has a two-byte header and a four-byte checksum at the end. The mid(2)
        // above and this chop remove them and leave the bare deflate data.
        raw.chop(4);
        StubReply rawReply = StubReply::Json(raw);
        // The header is added by hand because the body is already compressed; setting
        // ContentEncoding is the way to have the stub do the compressing.
        rawReply.Headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("deflate")));
        _server.Enqueue(rawReply);
        auto result = QCoro::waitFor(api.Get<QString>(Url("/a"), std::nullopt, WebPlatform::Zupo));
        QVERIFY(!result.HasError());
        QCOMPARE(result.ResponseContent, QString::fromUtf8(kOk));

        // The header promises gzip but the bytes are plain text. Unpacking has to end in an error
        // on the result, with the response still attached.
        StubReply corrupt = StubReply::Json("this is not gzip");
        corrupt.Headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("gzip")));
        _server.Enqueue(corrupt);
        result = QCoro::waitFor(api.Get<QString>(Url("/a"), std::nullopt, WebPlatform::Zupo));
        QVERIFY(result.HasError());
        QVERIFY(result.Error);
        QVERIFY(result.HttpResponse);
    }

    void textAndUndecodableBodies()
    {
        WebDataProvider api;
        _server.Enqueue(StubReply::Json(kOk));
        const auto text = QCoro::waitFor(api.Get<QString>(Url("/a"), std::nullopt, WebPlatform::Zupo));
        QVERIFY(text.Model.isNull());  // a text GET leaves the model empty
        QCOMPARE(text.ResponseContent, QString::fromUtf8(kOk));
        QVERIFY(!text.HasError());

        _server.Enqueue(StubReply::Text("<html>gateway</html>", 200));
        const auto bad = QCoro::waitFor(api.Get<BaseZupoResponseModel<>>(Url("/a"), std::nullopt, WebPlatform::Zupo));
        // A proxy page with status 200 fails in the decoder and not on its status. The status and
        // the raw text stay on the result, so the cause can still be seen.
        QVERIFY(dynamic_cast<const JsonDecodeException *>(bad.Error.get()));
        QVERIFY(bad.HttpResponse);
        QCOMPARE(bad.HttpResponse->StatusCode, 200);
        QCOMPARE(bad.ResponseContent, QStringLiteral("<html>gateway</html>"));

        // An empty body is no decoding error: Error and Model are both empty. Callers have to ask
        // HasError() and not just look at Error before they use the model.
        _server.Enqueue(StubReply::Json("", 200));
        const auto empty =
            QCoro::waitFor(api.Get<BaseZupoResponseModel<>>(Url("/a"), std::nullopt, WebPlatform::Zupo));
        QVERIFY(!empty.Error);
        QVERIFY(!empty.Model);
        QVERIFY(empty.HasError());  // no model: a failure even with status 200
    }

    void signOut_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("signOuts");
        // Three things must come together for a sign-out: the method is GET, the status is a
        // failure, and the code is 103 or 100. Each row that expects zero breaks one of these
        // conditions.
        QTest::newRow("failed GET 103") << QByteArray("GET") << 401 << "103" << 1;
        QTest::newRow("failed GET 100") << QByteArray("GET") << 403 << "100" << 1;
        QTest::newRow("failed GET 101") << QByteArray("GET") << 401 << "101" << 0;
        QTest::newRow("200 GET 103") << QByteArray("GET") << 200 << "103" << 0;
        QTest::newRow("failed POST 103") << QByteArray("POST") << 401 << "103" << 0;
        QTest::newRow("failed PUT 100") << QByteArray("PUT") << 401 << "100" << 0;
        QTest::newRow("failed DELETE 103") << QByteArray("DELETE") << 401 << "103" << 0;
    }
    void signOut()
    {
        QFETCH(QByteArray, method);
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(int, signOuts);
        WebDataProvider api;
        int calls = 0;
        // The handler counts and ends without suspending, so each sign-out is over as soon as it
        // has run. The counter is captured by reference and has to outlive the calls below.
        api.SetSignOutHandler([&calls]() -> QCoro::Task<void> {
            ++calls;
            co_return;
        });
        _server.Enqueue(StubReply::Json(
            QStringLiteral(R"({"code":"%1","error":"session","success":false})").arg(code).toUtf8(), status));
        const QString url = Url("/users/me");
        bool hasError = false;
        if (method == "GET") {
            const auto r = QCoro::waitFor(api.Get<BaseZupoResponseModel<>>(url, std::nullopt, WebPlatform::Zupo));
            hasError = r.HasError();
        } else if (method == "POST") {
            hasError = QCoro::waitFor(api.Post<BaseZupoResponseModel<>>(url, std::nullopt, WebPlatform::Zupo)).HasError();
        } else if (method == "PUT") {
            hasError = QCoro::waitFor(api.Put<BaseZupoResponseModel<>>(url, nullptr, QString(), WebPlatform::Zupo)).HasError();
        } else {
            hasError = QCoro::waitFor(api.Delete<BaseZupoResponseModel<>>(url, std::nullopt, WebPlatform::Zupo)).HasError();
        }
        // Only the status decides here: the row with status 200 carries the same "success":false
        // body and must not count as a failure.
        QCOMPARE(hasError, status != 200);
        // The sign-out may be queued to the event loop instead of running within the call.
        // Processing events first lets it run, and gives an unwanted one the chance to show up in
        // the rows that expect none.
        QCoreApplication::processEvents();
        QCOMPARE(calls, signOuts);
    }

    void signOutIsNotQueuedTwiceAtOnce()
    {
        WebDataProvider api;
        int calls = 0;
        Gate gate;  // the sign-out keeps running until the gate opens
        api.SetSignOutHandler([&calls, &gate]() -> QCoro::Task<void> {
            // Counted before the wait, so that a sign-out is seen as started while the gate still
            // holds it.
            ++calls;
            co_await qCoro(&gate, &Gate::Open);
        });
        const QByteArray body = R"({"code":"103","error":"session","success":false})";
        _server.Enqueue(StubReply::Json(body, 401));
        _server.Enqueue(StubReply::Json(body, 401));
        QCoro::waitFor(api.Get<BaseZupoResponseModel<>>(Url("/a"), std::nullopt, WebPlatform::Zupo));
        // The first sign-out has to start and reach the gate before the second call fails;
        // otherwise the test would not cover a failure during a running sign-out.
        QCoreApplication::processEvents();
        QCoro::waitFor(api.Get<BaseZupoResponseModel<>>(Url("/b"), std::nullopt, WebPlatform::Zupo));
        QCoreApplication::processEvents();
        QCOMPARE(calls, 1);  // the second failure came while the first sign-out ran
        // Resumes the waiting handler. The events processed next let the client take note that the
        // sign-out has ended before the third failure arrives.
        emit gate.Open();
        QCoreApplication::processEvents();
        // Once it has run, a later failure signs out again.
        _server.Enqueue(StubReply::Json(body, 401));
        QCoro::waitFor(api.Get<BaseZupoResponseModel<>>(Url("/c"), std::nullopt, WebPlatform::Zupo));
        QCoreApplication::processEvents();
        QCOMPARE(calls, 2);
        emit gate.Open();  // let the last sign-out finish before the provider goes
        QCoreApplication::processEvents();
    }

    void closedPortIsNoNetwork()
    {
        WebDataProvider api;
        const QString url = StubServer::ClosedPortUrl().toString() + QStringLiteral("/timelines/popular");
        const auto result = QCoro::waitFor(api.Get<BaseZupoResponseModel<>>(url, std::nullopt, WebPlatform::Zupo));
        QVERIFY(result.HasError());
        // No answer came at all, so there is no response to show. That is what sets this failure
        // apart from the refused statuses and unreadable bodies in the other tests.
        QVERIFY(!result.HttpResponse);
        QVERIFY(result.HasConnectivityError());
        QCOMPARE(result.GetErrorMessage(), std::optional<QString>(QStringLiteral("text of error_auth_check_internet_connection")));
    }

    void failureTextsCarryNoQuery()
    {
        WebDataProvider api;
        // The key sits in the query of a URL that cannot be reached. Network error texts often
        // quote the address, so the query must be gone before the text can end up in a log or on
        // the screen.
        const QString closed = StubServer::ClosedPortUrl().toString() + QStringLiteral("/v?zupo-session-id=top-secret-key");
        const auto noNetwork = QCoro::waitFor(api.Get<QString>(closed, std::nullopt, WebPlatform::Zupo));
        QVERIFY(noNetwork.Error);
        QVERIFY(!noNetwork.Error->ToString().contains(QStringLiteral("top-secret-key")));

        StubReply redirect = StubReply::Text("moved", 302);
        redirect.Headers.append(qMakePair(QByteArray("Location"), QByteArray("http://elsewhere.invalid/x")));
        _server.Enqueue(redirect);
        const auto redirected = QCoro::waitFor(
            api.Get<QString>(Url("/t?password=top-secret-key"), std::nullopt, WebPlatform::Zupo));
        QVERIFY(redirected.Error);
        QVERIFY(!redirected.Error->ToString().contains(QStringLiteral("top-secret-key")));
        // The message shown to a user is checked apart from ToString(), since the two texts are
        // obtained by different methods.
        QVERIFY(!redirected.GetErrorMessage(QStringLiteral("default")).contains(QStringLiteral("top-secret-key")));
    }

    void invalidUrlIsKeptAsError()
    {
        WebDataProvider api;
        // A malformed URL does not throw out of the awaited call but comes back on the result, and
        // it is not blamed on the connection.
        const auto result = QCoro::waitFor(api.Get<QString>(QStringLiteral("not a url"), std::nullopt, WebPlatform::Zupo));
        QVERIFY(result.Error);
        QVERIFY(!result.HasConnectivityError());
    }

    void cancelledGet()
    {
        WebDataProvider api;
        StubReply slow = StubReply::Json(kOk);
        slow.DelayMs = 5000;  // never waited for: the request is cancelled once the server has it
        _server.Enqueue(slow);
        CancellationTokenSource source;
        // Cancelling on arrival of the request makes sure the call is already waiting for its
        // reply, with no timing guesswork. The lambda refers to a local variable while the server
        // outlives this test, hence the disconnect after the call.
        connect(&_server, &StubServer::RequestReceived, this, [&source] { source.Cancel(); });
        const auto result = QCoro::waitFor(
            api.Get<BaseZupoResponseModel<>>(Url("/a"), std::nullopt, WebPlatform::Zupo, source.Token()));
        disconnect(&_server, &StubServer::RequestReceived, this, nullptr);
        QVERIFY(dynamic_cast<const OperationCanceledException *>(result.Error.get()));
        QVERIFY(result.HasError());
        // A cancelled call counts as failed but not as a connection problem, so the user is not
        // told to check the network after cancelling.
        QVERIFY(!result.HasConnectivityError());

        // A token cancelled beforehand sends nothing.
        _server.ClearRequests();
        // The source stays cancelled, so its token can be used again. The recorded requests were
        // cleared just before, which leaves only this call to account for.
        const auto early = QCoro::waitFor(
            api.Get<QString>(Url("/a"), std::nullopt, WebPlatform::Zupo, source.Token()));
        QVERIFY(dynamic_cast<const OperationCanceledException *>(early.Error.get()));
        QVERIFY(_server.Requests().isEmpty());
    }

    // Calls still waiting for their replies (a download among them) end,
    // before CancelAll returns or the client is gone, as cancelled; a call started meanwhile is refused
    // without a request. After CancelAll the client works as before.
    void waitingCallsEndWithTheClient_data()
    {
        QTest::addColumn<bool>("destroy");
        QTest::newRow("cancel all") << false;
        QTest::newRow("client destroyed") << true;
    }
    void waitingCallsEndWithTheClient()
    {
        QFETCH(bool, destroy);
        QList<std::shared_ptr<const Exception>> errors;  // outlives the client, whose calls write here
        auto api = std::make_unique<WebDataProvider>();
        StubReply slow = StubReply::Json(kOk);
        slow.DelayMs = 5000;  // never waited for
        // A handler instead of queued replies gives each request the same slow answer, in whatever
        // order the three arrive. The reply is captured by copy.
        _server.SetHandler([slow](const StubRequest &) { return slow; });
        auto a = GetAndKeep(api.get(), Url("/a"), errors, true);
        auto b = GetAndKeep(api.get(), Url("/b"), errors, false);
        // The lambda captures nothing and gets everything as arguments. Arguments are copied into
        // the coroutine's own frame, whereas captures would vanish with the temporary lambda at
        // the end of this statement, while the download is still waiting.
        auto stream = [](WebDataProvider *api, QString url, QList<std::shared_ptr<const Exception>> &errors) -> QCoro::Task<> {
            auto download = co_await api->GetZupoAuthStream(url);
            errors << download.Error;
        }(api.get(), Url("/s"), errors);
        // Waits until all three requests have reached the server, so that every call is in the
        // middle of waiting when the client is stopped.
        QTRY_COMPARE(_server.Requests().size(), 3);
        // Removed before the stop, so that the call made after CancelAll gets the quick reply
        // queued for it.
        _server.SetHandler(nullptr);
        QVERIFY(errors.isEmpty());

        if (destroy) api.reset();
        else api->CancelAll();
        // Two errors come from the first caller, whose second call is refused, one from the second
        // caller and one from the download. The count is taken without running the event loop, so
        // the calls must have ended before CancelAll or the destructor returned.
        QCOMPARE(errors.size(), 4);
        for (const auto &error : errors) QVERIFY(dynamic_cast<const OperationCanceledException *>(error.get()));
        QVERIFY(a.isReady());
        QVERIFY(b.isReady());
        QVERIFY(stream.isReady());
        // With the client destroyed there is nothing left to call; only the other row goes on to
        // show that the client still works.
        if (destroy) return;

        _server.Enqueue(StubReply::Json(kOk));
        const auto later = QCoro::waitFor(api->Get<BaseZupoResponseModel<>>(Url("/c"), std::nullopt, WebPlatform::Zupo));
        QVERIFY(!later.HasError());
    }

    void streamPut()
    {
        WebDataProvider api;
        StubReply reply = StubReply::Text("", 200);
        reply.Headers.append(qMakePair(QByteArray("X-Upload-Key"), QByteArray("videos/abc.mp4")));
        _server.Enqueue(reply);
        QByteArray video(200000, '\0');
        // Fills the buffer with a pattern that runs through all 256 byte values, as 7 is odd: 0,
        // 7, 14 up to 252, then 3. Zero bytes and bytes that are not text must arrive unchanged.
        for (int i = 0; i < video.size(); ++i) video[i] = char(i * 7);
        QBuffer stream(&video);
        stream.open(QIODevice::ReadOnly);
        QList<HttpProgress> progress;
        // Parameters and JSON text are passed on purpose, to show that a PUT with a stream leaves
        // both out of the target and the body.
        const auto result = QCoro::waitFor(api.Put<QString>(
            Url("/upload/videos/x.mp4"), &stream, QStringLiteral("video/mp4"), WebPlatform::Zupo,
            ParameterCollection().Add(QStringLiteral("ignored"), QStringLiteral("yes")), QStringLiteral("{}"),
            [&progress](const HttpProgress &p) { progress << p; }));
        const StubRequest r = _server.LastRequest();
        QCOMPARE(r.Method, QByteArray("PUT"));
        QCOMPARE(r.Target, QByteArray("/upload/videos/x.mp4"));
        QCOMPARE(r.Header("Content-Type"), QByteArray("video/mp4"));
        QCOMPARE(r.Body, video);  // only the stream: no parameters, no JSON
        QCOMPARE(result.XUploadKey(), std::optional<QString>(QStringLiteral("videos/abc.mp4")));
        QVERIFY(!result.HasError());
        // The number and the steps of the progress reports are left open. It is enough that one of
        // them gives the full 200,000 bytes as sent, with the same figure as the total.
        const bool sentAll = std::any_of(progress.begin(), progress.end(), [&](const HttpProgress &p) {
            return p.BytesSent == video.size() && p.TotalBytesToSend == std::optional<qint64>(video.size());
        });
        QVERIFY(sentAll);
    }

    void postCaptcha_data()
    {
        QTest::addColumn<bool>("textModel");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("captcha");
        // With a record model, code 419 is recognised whatever the status. With a text model it is
        // noticed only when the status is a failure, so a text reply with status 200 does not ask
        // for a captcha.
        QTest::newRow("record, 200") << false << 200 << true;
        QTest::newRow("record, 400") << false << 400 << true;
        QTest::newRow("text, 200") << true << 200 << false;
        QTest::newRow("text, 400") << true << 400 << true;
    }
    void postCaptcha()
    {
        QFETCH(bool, textModel);
        QFETCH(int, status);
        QFETCH(bool, captcha);
        WebDataProvider api;
        _server.Enqueue(StubReply::Json(R"({"code":"419","error":"captcha","success":false})", status));
        bool needsCaptcha = false;
        // The two branches give results of different types, so only the flag is carried out of
        // them.
        if (textModel) needsCaptcha = QCoro::waitFor(api.Post<QString>(Url("/users"), std::nullopt, WebPlatform::Zupo)).RequiresCaptcha;
        else needsCaptcha = QCoro::waitFor(api.Post<BaseZupoResponseModel<>>(Url("/users"), std::nullopt, WebPlatform::Zupo)).RequiresCaptcha;
        QCOMPARE(needsCaptcha, captcha);
    }

    void kwazoPostIsSignedAndFailsWithItsRecords()
    {
        WebDataProvider api;
        _server.Enqueue(StubReply::Json(R"({"errors":[{"message":"Needs a second step","code":231}]})", 401));
        const auto result = QCoro::waitFor(api.Post<QString>(
            Url("/oauth/access_token"), ParameterCollection().Add(QStringLiteral("x_auth_mode"), QStringLiteral("client_auth")),
            WebPlatform::Kwazo));
        const QByteArray auth = _server.LastRequest().Header("Authorization");
        QVERIFY(auth.startsWith("OAuth oauth_nonce=\""));
        QVERIFY(auth.contains("oauth_consumer_key=\"test-consumer-key\""));
        // The consumer key belongs in the header, but its secret must never be sent in it.
        QVERIFY(!auth.contains("test-consumer-secret"));
        QCOMPARE(_server.LastRequest().Body, QByteArray("x_auth_mode=client_auth"));
        // Error is held as a pointer to the base class, so the cast is what checks the kind. The
        // pointer belongs to the result and is valid only as long as that lives.
        const auto *kwazo = dynamic_cast<const KwazoException *>(result.Error.get());
        QVERIFY(kwazo);
        QVERIFY(kwazo->HasErrorCode(QStringLiteral("231")));
        // The text comes from the code in the reply: 231 leads to the message for a second login
        // step, not to the server's own wording.
        QCOMPARE(result.GetErrorMessage(), std::optional<QString>(QStringLiteral("text of Kwazo2FactorLoginError")));
        QVERIFY(result.Model.isNull());

        // An empty failure body still gives a KwazoException, but one without a list of errors.
        // Callers have to test Errors() before reading it.
        _server.Enqueue(StubReply::Text("", 500));
        const auto empty = QCoro::waitFor(api.Post<QString>(Url("/oauth/request_token"), std::nullopt, WebPlatform::Kwazo,
                                                            QString(), QString(), QStringLiteral("zupo://kwazo")));
        const auto *noList = dynamic_cast<const KwazoException *>(empty.Error.get());
        QVERIFY(noList);
        QVERIFY(!noList->Errors());
        // The callback address is percent-encoded inside the header, with ":" as %3A and "/" as
        // %2F.
        QVERIFY(_server.LastRequest().Header("Authorization").contains("oauth_callback=\"zupo%3A%2F%2Fkwazo\""));
    }

    void deleteWithFailedStatus()
    {
        WebDataProvider api;
        _server.Enqueue(StubReply::Json(R"({"code":"404","error":"gone","success":false})", 404));
        const auto result =
            QCoro::waitFor(api.Delete<BaseZupoResponseModel<>>(Url("/posts/1"), std::nullopt, WebPlatform::Zupo));
        QVERIFY(result.Error);
        // A failed DELETE gives a fixed message and drops the body, so the "gone" text and the
        // code of the reply are not available to the caller.
        QCOMPARE(result.Error->Message(), QStringLiteral("non-success status code"));
        QVERIFY(!result.Model);
        QVERIFY(result.ResponseContent.isEmpty());
    }

    void microsoftLiveFailure()
    {
        WebDataProvider api;
        _server.Enqueue(StubReply::Json(R"({"error":{"code":"request_token_expired","message":"Token expired"}})", 401));
        auto result = QCoro::waitFor(api.Get<BaseZupoResponseModel<>>(Url("/v5.0/me"), std::nullopt, WebPlatform::MicrosoftLive));
        QVERIFY(dynamic_cast<const MicrosoftLiveException *>(result.Error.get()));
        QCOMPARE(result.GetErrorMessage(), std::optional<QString>(QStringLiteral("Token expired")));

        // When no connection can be made, the error is still a MicrosoftLiveException, only
        // without an error record. Unlike the Zupo call in closedPortIsNoNetwork, it does not
        // count as a connectivity error.
        const QString closed = StubServer::ClosedPortUrl().toString() + QStringLiteral("/v5.0/me");
        result = QCoro::waitFor(api.Get<BaseZupoResponseModel<>>(closed, std::nullopt, WebPlatform::MicrosoftLive));
        const auto *live = dynamic_cast<const MicrosoftLiveException *>(result.Error.get());
        QVERIFY(live);
        QVERIFY(!live->Error());
        QVERIFY(!result.HasConnectivityError());
    }

    void authStream()
    {
        WebDataProvider api;
        _settings->SignIn(QStringLiteral("1"), QStringLiteral("stream-session"));
        StubReply reply = StubReply::Text("video bytes");
        reply.ContentType = "video/mp4";
        // The stream is read back as plain text below, so a compressed download has to be unpacked
        // before it is handed over.
        reply.ContentEncoding = StubReply::Encoding::Gzip;
        _server.Enqueue(reply);
        const auto result = QCoro::waitFor(api.GetZupoAuthStream(Url("/v/1.mp4")));
        QCOMPARE(_server.LastRequest().Header("zupo-session-id"), QByteArray("stream-session"));
        QVERIFY(!result.HasError());
        QVERIFY(result.Model);
        QCOMPARE(result.Model->readAll(), QByteArray("video bytes"));

        _server.Enqueue(StubReply::Text("missing", 404));
        // A failed status counts as an error for streams too, so the caller must check before
        // reading the model.
        QVERIFY(QCoro::waitFor(api.GetZupoAuthStream(Url("/v/2.mp4"))).HasError());
    }

    void acceptLanguageTable_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QByteArray>("sent");
        // Most rows with a region lose it, as de-DE becomes de, but en-GB and zh-Hant-TW are sent
        // in full. A tag that is not listed and has no dash goes out as it is.
        QTest::newRow("de-DE") << "de-DE" << QByteArray("de");
        QTest::newRow("en-GB") << "en-GB" << QByteArray("en-GB");
        QTest::newRow("pt-BR") << "pt-BR" << QByteArray("pt");
        QTest::newRow("zh-Hant-TW") << "zh-Hant-TW" << QByteArray("zh-Hant-TW");
        QTest::newRow("no dash, not listed") << "xx" << QByteArray("xx");
        // Of a list separated by semicolons only the first entry counts: fil-PH gives fil, and
        // en-US is not sent.
        QTest::newRow("list") << "fil-PH;en-US" << QByteArray("fil");
        // the locales that name no language: what is sent for English
        QTest::newRow("C") << "C" << QByteArray("en");
        QTest::newRow("POSIX") << "POSIX" << QByteArray("en");
        QTest::newRow("C.UTF-8") << "C.UTF-8" << QByteArray("en");
    }
    void acceptLanguageTable()
    {
        QFETCH(QString, language);
        QFETCH(QByteArray, sent);
        // The language is set before the settings are installed again, because the value is worked
        // out once per settings source and then kept.
        _settings->Languages = {language};
        WebSettings::Set(_settings);  // a new settings source: worked out afresh
        _server.Enqueue(StubReply::Json(kOk));
        WebDataProvider api;
        QCoro::waitFor(api.Get<QString>(Url("/a"), std::nullopt, WebPlatform::Zupo));
        QCOMPARE(_server.LastRequest().Header("Accept-Language"), sent);
        // Kept for the process: a later change of language is not seen.
        _settings->Languages = {QStringLiteral("fr-FR")};
        QCOMPARE(WebDataProvider::AcceptLangValue(), QString::fromLatin1(sent));
    }
};

// Supplies the program's entry point. The include after it brings in the generated meta-object
// code for Gate and the test class, and has to come after both classes are defined.
ZUPO_TEST_MAIN(TestWebTransports)
#include "test_web_transports.moc"
