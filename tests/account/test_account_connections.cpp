// Connecting Kwazo and Facebook with a scripted broker against a scripted
// server: every way a connection ends (the browser's answer, each service's
// refusal), the guard against a second Kwazo connection, what is stored (the
// Facebook user and token; nothing of Kwazo's tokens), and the parsing of the
// browser's way back.
#include <QCoro/QCoroTimer>
#include <QGuiApplication>
#include <QUrlQuery>
#include <QtTest>

#include "account/AccountServices.h"
#include "account/BrowserSignIn.h"
#include "account/FacebookAuthenticationHelper.h"
#include "account/KwazoAuthenticationHelper.h"
#include "core/ResourceHelper.h"
#include "models/FbUserModel.h"
#include "models/RequestToken.h"
#include "models/ZupoAuthToken.h"
#include "models/ZupoUserModel.h"
#include "platform/auth/WebAuthenticationBroker.h"
#include "platform/security/CredentialVault.h"
#include "settings/ApplicationSettings.h"
#include "support/AccountFixture.h"
#include "support/Await.h"
#include "support/StubServer.h"
#include "support/TempAppData.h"
#include "web/Exception.h"

// QFETCH and the data columns keep their values in QVariant, which needs StubReply known as a
// metatype. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(zupo::test::StubReply)

using namespace zupo;
using platform::auth::WebAuthenticationResult;
using platform::auth::WebAuthenticationStatus;
using zupo::test::StubReply;
using zupo::test::StubRequest;
using zupo::test::StubServer;
using Params = QMap<QString, QString>;

namespace {
// Expected messages are looked up by resource key, so the tests hold whatever language the
// resources are in.
QString T(const char *key) { return ResourceHelper::GetString(QString::fromLatin1(key)); }

// A broker whose browser answers as the test says: a status, and the address
// of the way back made from the start address.
class ScriptedBroker : public platform::auth::IWebAuthenticationBroker
{
public:
    using Answer = std::function<WebAuthenticationResult(const QUrl &start, const QUrl &callback)>;
    // Must be set before a sign-in reaches the browser, because calling an empty std::function
    // throws. init() does not clear it; each test that signs in sets its own.
    Answer Script;
    // Start addresses in the order the browsers were opened. An entry is added before any waiting
    // on Hold, so a test can tell that the browser is open while it is still held.
    QList<QUrl> Started;
    bool Hold = false; // keep the browser open until Release()

    // One sign-in. It keeps a bare pointer to its broker, so the broker has to outlive it; the
    // test class holds a shared pointer for that.
    class Session : public platform::auth::IWebAuthenticationSession
    {
    public:
        explicit Session(ScriptedBroker *broker) : _broker(broker) {}
        // A fixed address, so tests can compare it letter by letter. It is used only as text: the
        // scripted browser opens no connection to it.
        QUrl CallbackUri() const override { return QUrl(QStringLiteral("http://127.0.0.1:9/cb0123/")); }
        // Records the start address, waits while the broker holds the browser open, then lets
        // Script make the answer. Hold is polled every 5 ms, which leaves the event loop running
        // meanwhile.
        QCoro::Task<WebAuthenticationResult> AuthenticateAsync(QUrl start) override
        {
            _broker->Started << start;
            while (_broker->Hold && !_cancelled) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            // A cancelled session answers with a default result and does not ask Script, so a
            // script that would allow the sign-in cannot turn a cancel into a success.
            if (_cancelled) co_return WebAuthenticationResult{};
            co_return _broker->Script(start, CallbackUri());
        }
        // Only sets the flag; the waiting loop sees it at its next turn, within about 5 ms, and
        // ends the task.
        void Cancel() override { _cancelled = true; }

    private:
        ScriptedBroker *_broker;
        bool _cancelled = false;
    };
    // A new session for every attempt, so the cancel flag of one does not carry over to the next.
    std::unique_ptr<platform::auth::IWebAuthenticationSession> Open() override { return std::make_unique<Session>(this); }
};

WebAuthenticationResult Success(const QString &address) { return {WebAuthenticationStatus::Success, address, 0}; }
// Decodes the value fully: rt%2B1 in the address comes back as rt+1. A missing parameter gives an
// empty string.
QString QueryOf(const QUrl &url, const char *name) { return QUrlQuery(url).queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded); }

const QByteArray Ok = "{\"code\":\"\",\"error\":\"\",\"success\":true,\"data\":{}}";
// A reply for the case where the server cannot be reached, as opposed to one that answers with a
// refusal.
StubReply Dropped()
{
    StubReply reply;
    reply.Drop = true;
    return reply;
}
// The text is put into the JSON unescaped, so it must not contain quotes or backslashes.
QByteArray Refusal(const QByteArray &text) { return "{\"code\":\"400\",\"error\":\"" + text + "\",\"success\":false}"; }
} // namespace

// One server and one app serve all the tests. A test changes the replies or the broker's script it
// cares about, awaits a sign-in helper, then looks at the requests sent, the settings and the
// vault.
class TestAccountConnections : public QObject
{
    Q_OBJECT
    StubServer _server;
    std::unique_ptr<App> _app;
    std::shared_ptr<ScriptedBroker> _broker = std::make_shared<ScriptedBroker>();
    // Handed to SetVault and kept here only to look inside; this class does not delete it.
    platform::security::MemoryVault *_vault = nullptr;
    // The handler reads these when a request arrives, so a test may replace one at any time before
    // the call it is meant for. init() sets all five back to success.
    StubReply _requestToken, _accessToken, _zupo, _me, _permissions;

    // Path() is compared without the query, so a GET with parameters is found too; its parameters
    // are in Target.
    QList<StubRequest> Sent(const QByteArray &method, const QByteArray &path) const
    {
        QList<StubRequest> out;
        for (const auto &r : _server.Requests())
            if (r.Method == method && r.Path() == path) out << r;
        return out;
    }
    // Everything the vault holds, as one text.
    QString VaultText() const
    {
        // Joining the entries lets one contains() cover them all. A further vault key must be
        // added to this list, or the checks that no token was stored would not look there.
        QString all;
        for (const QString &key : {QStringLiteral("ZupoSession"), QStringLiteral("User"), QStringLiteral("FbSession")})
            all += _vault->Retrieve(QStringLiteral("Zupo"), key).Password;
        return all;
    }
    // The Kwazo way back for the request token the start address names.
    static ScriptedBroker::Answer KwazoAllows(const QString &verifier = QStringLiteral("v-1"))
    {
        // The verifier is captured by value because the answer runs long after this function has
        // returned. The token is decoded and encoded again: rt+1 goes back as rt%2B1, whereas a
        // bare plus would be read as a space.
        return [verifier](const QUrl &start, const QUrl &callback) {
            return Success(callback.toString() + QStringLiteral("?oauth_token=")
                           + QString::fromLatin1(QUrl::toPercentEncoding(QueryOf(start, "oauth_token")))
                           + QStringLiteral("&oauth_verifier=") + QString::fromLatin1(QUrl::toPercentEncoding(verifier)));
        };
    }
    // Facebook answers in the fragment, not in the query. The state is copied from the start
    // address, which is what makes this the answer to this very sign-in; the token reads EAA+tok
    // once decoded.
    static ScriptedBroker::Answer FacebookAllows(const QString &extra = QString())
    {
        return [extra](const QUrl &start, const QUrl &callback) {
            return Success(callback.toString() + QStringLiteral("#access_token=EAA%2Btok&expires_in=9&state=")
                           + QueryOf(start, "state") + extra);
        };
    }

private slots:
    void initTestCase()
    {
        // The server comes first because the addresses below are taken from it, and the
        // environment is filled before the app starts, so that nothing read at start-up points at
        // a real service.
        QVERIFY(_server.Start());
        // Replies are looked up per request, not fixed here. Any call the tests do not expect gets
        // a 404, which shows up as a failed sign-in instead of passing unnoticed.
        _server.SetHandler([this](const StubRequest &r) {
            if (r.Path() == "/kwazo/oauth/request_token") return _requestToken;
            if (r.Path() == "/kwazo/oauth/access_token") return _accessToken;
            // 42 is the user id that init() puts into the session. This is the one route that also
            // checks the method.
            if (r.Method == "PUT" && r.Path() == "/users/42") return _zupo;
            if (r.Path() == "/graph/me") return _me;
            if (r.Path() == "/graph/1001/permissions") return _permissions;
            return StubReply::Json("{}", 404);
        });
        qputenv("ZUPO_KWAZO_API_URL", _server.Url(QStringLiteral("/kwazo")).toUtf8());
        qputenv("ZUPO_FACEBOOK_GRAPH_URL", _server.Url(QStringLiteral("/graph")).toUtf8());
        // This host need not exist: it only appears in the start address, and the scripted browser
        // loads no page.
        qputenv("ZUPO_FACEBOOK_WEB_URL", "https://facebook.test");
        qputenv("ZUPO_FACEBOOK_APP_ID", "app-7");
        qputenv("ZUPO_KWAZO_CONSUMER_KEY", "test-key");
        qputenv("ZUPO_KWAZO_CONSUMER_SECRET", "test-secret");
        _app = test::StartAccountApp(_server.BaseUrl().toString(), this);
        _vault = new platform::security::MemoryVault;
        platform::security::SetVault(_vault);
        platform::auth::SetBroker(_broker);
    }
    // Qt Test runs this before every test function and every data row, so a reply or session
    // changed by one row does not reach the next.
    void init()
    {
        _server.ClearRequests();
        _broker->Started.clear();
        _broker->Hold = false;
        // The token contains %2B on purpose: it must be decoded to rt+1 on reading and encoded
        // again on sending, and a slip in either shows up as a different token.
        _requestToken = StubReply::Text("oauth_token=rt%2B1&oauth_token_secret=rs&oauth_callback_confirmed=true");
        _accessToken = StubReply::Text("oauth_token=at&oauth_token_secret=at-secret&user_id=800001&screen_name=newbird");
        _zupo = StubReply::Json(Ok);
        _me = StubReply::Json("{\"id\":\"1001\",\"name\":\"Sam Sample\",\"username\":\"sam.sample\"}");
        _permissions = StubReply::Json("{\"data\":[{\"permission\":\"publish_actions\",\"status\":\"granted\"}]}");
        auto session = std::make_shared<ZupoAuthToken>();
        session->SetUserId(QStringLiteral("42"));
        session->SetKey(QStringLiteral("key-42"));
        ApplicationSettings::Current().SetZupoSession(session);
        // A fresh user replaces the one an earlier test may have connected, so IsKwazoEnabled()
        // starts from false.
        auto user = std::make_shared<ZupoUserModel>();
        user->SetUserId(QStringLiteral("42"));
        ApplicationSettings::Current().SetUser(user);
        ApplicationSettings::Current().SetFbSession(nullptr);
    }
    void cleanupTestCase()
    {
        // Takes the scripted broker out of the global slot before the app goes down.
        platform::auth::SetBroker(nullptr);
        _app.reset();
    }

    // ---- Kwazo

    // The whole way: request token with our callback, the authorize page for
    // it, the verifier exchanged, the access token handed to Zupo; the user is
    // connected, no Kwazo token is stored.
    void kwazoConnects()
    {
        // The space in the verifier tests the encoding on both legs: it returns from the browser
        // as v%201 and must leave for the access token as v%201 again, not as a plus.
        _broker->Script = KwazoAllows(QStringLiteral("v 1"));
        const AuthenticationResult result = test::Await(KwazoAuthenticationHelper::AuthenticateAsync());
        QVERIFY2(result.Success, qPrintable(result.ErrorMessage));
        QVERIFY(!KwazoAuthenticationHelper::IsAuthenticating());
        QCOMPARE(_broker->Started.size(), 1);
        const QUrl start = _broker->Started.first();
        QCOMPARE(start.path(), QStringLiteral("/kwazo/oauth/authorize"));
        QCOMPARE(QueryOf(start, "oauth_token"), QStringLiteral("rt+1"));
        // The callback is sent in the Authorization header, percent-encoded in full: each colon
        // becomes %3A and each slash %2F.
        QVERIFY(Sent("POST", "/kwazo/oauth/request_token").first().Header("Authorization").contains(
            "oauth_callback=\"http%3A%2F%2F127.0.0.1%3A9%2Fcb0123%2F\""));
        QCOMPARE(Sent("POST", "/kwazo/oauth/access_token").first().Body, QByteArray("oauth_verifier=v%201"));
        const QUrlQuery handed(QString::fromUtf8(Sent("PUT", "/users/42").first().Body));
        QCOMPARE(handed.queryItemValue(QStringLiteral("kwazoId")), QStringLiteral("800001"));
        QCOMPARE(handed.queryItemValue(QStringLiteral("kwazoOauthToken")), QStringLiteral("at"));
        QCOMPARE(handed.queryItemValue(QStringLiteral("kwazoOauthSecret")), QStringLiteral("at-secret"));
        QVERIFY(ApplicationSettings::Current().IsKwazoEnabled());
        // The secret is distinctive enough to search for as it is. The token "at" would turn up
        // inside ordinary words, so it is looked for with its JSON quotes.
        const QString vault = VaultText();
        QVERIFY(!vault.contains(QLatin1String("at-secret")));
        QVERIFY(!vault.contains(QLatin1String("\"at\"")));
    }

    void kwazoFailures_data()
    {
        QTest::addColumn<int>("status");   // the broker's
        QTest::addColumn<QString>("wayBack"); // "%token" is replaced with the request token
        QTest::addColumn<StubReply>("requestToken");
        QTest::addColumn<StubReply>("accessToken");
        QTest::addColumn<StubReply>("zupo");
        QTest::addColumn<QString>("message");
        // Each row breaks one stage and leaves the others at these good replies, so the expected
        // message can only come from that stage. The number in a row is cast to
        // WebAuthenticationStatus: 0 for an answer, 1 for a cancel, 2 for an HTTP error.
        const StubReply rt = StubReply::Text("oauth_token=rt%2B1&oauth_token_secret=rs&oauth_callback_confirmed=true");
        const StubReply at = StubReply::Text("oauth_token=at&oauth_token_secret=at-secret&user_id=800001&screen_name=newbird");
        const StubReply ok = StubReply::Json(Ok);
        const QString back = QStringLiteral("http://127.0.0.1:9/cb0123/?oauth_token=%token&oauth_verifier=v");
        QTest::newRow("request token refused") << 0 << back << StubReply::Json("{}", 503) << at << ok << T("API_ERROR_UNKNOWN_ERROR");
        // An empty message means there is nothing to show: the user knows about the cancel.
        QTest::newRow("user cancels") << 1 << back << rt << at << ok << QString();
        QTest::newRow("browser HTTP error") << 2 << back << rt << at << ok << T("API_ERROR_UNKNOWN_ERROR");
        // Text that is no address gives error_xauth, while a proper address with the wrong token
        // or with a denial, in the next two rows, gives error_unknown.
        QTest::newRow("not an address") << 0 << QStringLiteral("no address at all") << rt << at << ok << T("error_xauth");
        QTest::newRow("another request token") << 0 << QStringLiteral("http://127.0.0.1:9/cb0123/?oauth_token=other&oauth_verifier=v")
                                               << rt << at << ok << T("error_unknown");
        QTest::newRow("denied") << 0 << QStringLiteral("http://127.0.0.1:9/cb0123/?denied=%token") << rt << at << ok << T("error_unknown");
        // When the service explains its refusal, its own text is shown instead of a general
        // message; the Zupo refusal below works the same way.
        QTest::newRow("access token refused")
            << 0 << back << rt << StubReply::Json("{\"errors\":[{\"code\":89,\"message\":\"Invalid or expired token.\"}]}", 401)
            << ok << QStringLiteral("Invalid or expired token.");
        // The status is fine here and only the body is wrong, so a check of the HTTP status alone
        // would let this through.
        QTest::newRow("access token not a form") << 0 << back << rt << StubReply::Text("<html></html>") << ok << T("error_xauth");
        QTest::newRow("Zupo refuses") << 0 << back << rt << at << StubReply::Json(Refusal("That Kwazo account is taken."), 400)
                                      << QStringLiteral("That Kwazo account is taken.");
        QTest::newRow("Zupo unreachable") << 0 << back << rt << at << Dropped()
                                          << T("error_auth_check_internet_connection");
    }
    void kwazoFailures()
    {
        QFETCH(int, status);
        QFETCH(QString, wayBack);
        QFETCH(StubReply, requestToken);
        QFETCH(StubReply, accessToken);
        QFETCH(StubReply, zupo);
        QFETCH(QString, message);
        // Replaces what init() has just set, and must come before the sign-in starts.
        _requestToken = requestToken;
        _accessToken = accessToken;
        _zupo = zupo;
        _broker->Script = [status, wayBack](const QUrl &start, const QUrl &) {
            QString address = wayBack;
            // The token goes into the address encoded, rt%2B1. Rows without %token are left as
            // they are, which is how a foreign token gets in.
            address.replace(QStringLiteral("%token"), QString::fromLatin1(QUrl::toPercentEncoding(QueryOf(start, "oauth_token"))));
            return WebAuthenticationResult{WebAuthenticationStatus(status), address, 0};
        };
        const AuthenticationResult result = test::Await(KwazoAuthenticationHelper::AuthenticateAsync());
        QVERIFY(!result.Success);
        // QString compares null and empty as equal, so this does not tell the two apart;
        // kwazoSecondTapAndCancel does that separately.
        QCOMPARE(result.ErrorMessage, message);
        // The guard has to be lifted on every way out. If one failure left it set, each later
        // attempt would be turned away as a second tap.
        QVERIFY(!KwazoAuthenticationHelper::IsAuthenticating());
        QVERIFY(!ApplicationSettings::Current().IsKwazoEnabled());
    }

    // A second tap while the browser is open opens no second one and shows
    // nothing; cancelling the first allows a new attempt.
    void kwazoSecondTapAndCancel()
    {
        _broker->Script = KwazoAllows();
        _broker->Hold = true;
        // The task runs up to its first wait at once and is kept here unawaited, so that a second
        // call can be made while it is pending.
        auto first = KwazoAuthenticationHelper::AuthenticateAsync();
        // Waits for the browser to open, which also means that the request token has already been
        // fetched.
        QTRY_COMPARE(_broker->Started.size(), 1);
        QVERIFY(KwazoAuthenticationHelper::IsAuthenticating());
        const AuthenticationResult second = test::Await(KwazoAuthenticationHelper::AuthenticateAsync());
        QVERIFY(!second.Success);
        // The refusal of a second tap carries an empty message that is not null. The comparison
        // alone would accept null as well, hence the extra check.
        QCOMPARE(second.ErrorMessage, QString(QLatin1String("")));
        QVERIFY(!second.ErrorMessage.isNull());
        // Still one request: the second tap is stopped before it reaches the server, not only
        // before the browser.
        QCOMPARE(Sent("POST", "/kwazo/oauth/request_token").size(), 1);

        // Sets the cancel flag of the held session; its loop then ends although Hold is still
        // true.
        BrowserSignIn::CancelCurrent();
        const AuthenticationResult cancelled = test::Await(std::move(first));
        QVERIFY(!cancelled.Success);
        QVERIFY(cancelled.ErrorMessage.isEmpty());
        QVERIFY(!KwazoAuthenticationHelper::IsAuthenticating());

        // Without this the new attempt would wait for a release that does not come.
        _broker->Hold = false;
        QVERIFY(test::Await(KwazoAuthenticationHelper::AuthenticateAsync()).Success);
    }

    void verifierFromTheWayBack_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("verifier"); // null: no token given back
        QTest::addColumn<bool>("throws");
        QTest::newRow("plain") << "http://127.0.0.1:9/cb/?oauth_token=rt%2B1&oauth_verifier=v1" << "v1" << false;
        // Covers three rules at once: %2F becomes a slash, a plus becomes a space, and of two
        // oauth_verifier values the first counts. So a%2Fb+c gives "a/b c" and x is ignored.
        QTest::newRow("decoded, first value") << "http://127.0.0.1:9/cb/?oauth_verifier=a%2Fb+c&oauth_token=rt%2B1&oauth_verifier=x"
                                              << "a/b c" << false;
        // A relative address is no error: the result is a null pointer and nothing is thrown. A
        // wrong or missing token, in the rows below, throws.
        QTest::newRow("relative") << "/cb/?oauth_token=rt%2B1&oauth_verifier=v1" << QString() << false;
        // rt1 differs from the expected rt+1 only by the plus, so a comparison that dropped it
        // would fail here.
        QTest::newRow("other token") << "http://127.0.0.1:9/cb/?oauth_token=rt1&oauth_verifier=v1" << QString() << true;
        QTest::newRow("no token") << "http://127.0.0.1:9/cb/?oauth_verifier=v1" << QString() << true;
    }
    void verifierFromTheWayBack()
    {
        QFETCH(QString, address);
        QFETCH(QString, verifier);
        QFETCH(bool, throws);
        RequestToken token;
        token.SetOAuth_Token(QStringLiteral("rt+1"));
        if (throws) {
            QVERIFY_THROWS_EXCEPTION(Exception, KwazoAuthenticationHelper::UpdateRequestTokenWithVerifier(&token, address));
            return;
        }
        RequestToken *updated = KwazoAuthenticationHelper::UpdateRequestTokenWithVerifier(&token, address);
        // A non-null result must be the very object passed in, with the verifier filled in. The
        // null verifier of the relative row stands for a null result.
        QCOMPARE(updated == &token, !verifier.isNull());
        if (updated) QCOMPARE(token.OAuth_Verifier(), verifier);
    }

    // ---- Facebook

    // The dialog asked for with our redirect and a check value; the user and
    // the permission read with the token; Zupo gets it; the vault keeps the
    // Facebook user with the token.
    void facebookConnects()
    {
        _broker->Script = FacebookAllows();
        const AuthenticationResult result = test::Await(FacebookAuthenticationHelper::AuthenticateAsync());
        QVERIFY2(result.Success, qPrintable(result.ErrorMessage));
        const QUrl start = _broker->Started.first();
        QCOMPARE(start.host(), QStringLiteral("facebook.test"));
        QCOMPARE(start.path(), QStringLiteral("/dialog/oauth"));
        QCOMPARE(QueryOf(start, "client_id"), QStringLiteral("app-7"));
        QCOMPARE(QueryOf(start, "redirect_uri"), QStringLiteral("http://127.0.0.1:9/cb0123/"));
        QCOMPARE(QueryOf(start, "scope"), QStringLiteral("publish_actions"));
        QCOMPARE(QueryOf(start, "response_type"), QStringLiteral("token"));
        // The length is checked because the value has to be hard to guess; its content differs for
        // each sign-in, as the end of this test shows.
        QVERIFY(QueryOf(start, "state").size() >= 16);
        // Target is needed here, since the token is in the query and Path() leaves that out. %2B
        // must come back as the plus in the token.
        QCOMPARE(QueryOf(QUrl(QString::fromUtf8(Sent("GET", "/graph/me").first().Target)), "access_token"), QStringLiteral("EAA+tok"));
        const QUrlQuery handed(QString::fromUtf8(Sent("PUT", "/users/42").first().Body));
        QCOMPARE(handed.queryItemValue(QStringLiteral("facebookId")), QStringLiteral("1001"));
        // FullyDecoded turns %2B back into the plus sign; the id above has nothing to decode.
        QCOMPARE(handed.queryItemValue(QStringLiteral("facebookOauthToken"), QUrl::FullyDecoded), QStringLiteral("EAA+tok"));
        const auto stored = ApplicationSettings::Current().FbSession();
        QVERIFY(stored);
        QCOMPARE(stored->Id(), QStringLiteral("1001"));
        QCOMPARE(stored->Name(), QStringLiteral("Sam Sample"));
        QCOMPARE(stored->UserName(), QStringLiteral("sam.sample"));
        QCOMPARE(stored->Token(), QStringLiteral("EAA+tok"));
        QVERIFY(ApplicationSettings::Current().IsFacebookEnabled());
        // Two different sign-ins ask with different check values.
        QVERIFY(test::Await(FacebookAuthenticationHelper::AuthenticateAsync()).Success);
        // Entry 1 is the second sign-in. start is a copy of entry 0, so growing the list does not
        // disturb it.
        QVERIFY(QueryOf(_broker->Started.at(1), "state") != QueryOf(start, "state"));
    }

    void facebookFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("wayBack"); // "%state" is replaced with the state asked for
        QTest::addColumn<StubReply>("permissions");
        QTest::addColumn<StubReply>("zupo");
        QTest::addColumn<QString>("message");
        // The capitals are deliberate. The row where Zupo refuses can only reach Zupo if this
        // entry counts as granted, so it also shows that case does not matter.
        const StubReply granted = StubReply::Json("{\"data\":[{\"permission\":\"PUBLISH_ACTIONS\",\"status\":\"Granted\"}]}");
        const StubReply ok = StubReply::Json(Ok);
        const QString back = QStringLiteral("http://127.0.0.1:9/cb0123/#access_token=EAA%2Btok&state=%state");
        QTest::newRow("user cancels") << 1 << back << granted << ok << QString();
        QTest::newRow("browser HTTP error") << 2 << back << granted << ok << T("API_ERROR_UNKNOWN_ERROR");
        // The reason user_denied makes this a cancel by the user, with nothing to show. The next
        // row has the same error without a reason and therefore gets a message.
        QTest::newRow("declined") << 0 << QStringLiteral("http://127.0.0.1:9/cb0123/?error=access_denied&error_reason=user_denied&error_description=Permissions+error&state=%state#_=_")
                                  << granted << ok << QString();
        QTest::newRow("error without a reason") << 0 << QStringLiteral("http://127.0.0.1:9/cb0123/?error=access_denied&state=%state")
                                                << granted << ok << T("error_unknown");
        // Without a token the attempt ends quietly, even though the state is missing too. With a
        // token, a wrong or missing state is an error, as the next two rows show.
        QTest::newRow("no token") << 0 << QStringLiteral("http://127.0.0.1:9/cb0123/#expires_in=9") << granted << ok << QString();
        QTest::newRow("another sign-in's answer") << 0 << QStringLiteral("http://127.0.0.1:9/cb0123/#access_token=EAA&state=forged")
                                                  << granted << ok << T("error_unknown");
        QTest::newRow("answer without a check value") << 0 << QStringLiteral("http://127.0.0.1:9/cb0123/#access_token=EAA")
                                                      << granted << ok << T("error_unknown");
        // The fragment alone would be a good answer; the doubled & in the query is enough to fail
        // the sign-in. facebookParsing checks the same rule directly.
        QTest::newRow("two & in the query") << 0 << QStringLiteral("http://127.0.0.1:9/cb0123/?a=1&&b=2#access_token=EAA&state=%state")
                                            << granted << ok << T("error_unknown");
        // A token that may not publish is of no use, so a declined permission, a missing entry and
        // a failed permissions call all end the same way, with an empty message.
        QTest::newRow("publishing declined") << 0 << back
                                             << StubReply::Json("{\"data\":[{\"permission\":\"publish_actions\",\"status\":\"declined\"}]}")
                                             << ok << QString();
        QTest::newRow("no publishing entry") << 0 << back << StubReply::Json("{\"data\":[{\"permission\":\"email\",\"status\":\"granted\"}]}")
                                             << ok << QString();
        QTest::newRow("permissions call fails") << 0 << back
                                                << StubReply::Json("{\"error\":{\"message\":\"Invalid OAuth access token.\",\"code\":190}}", 400)
                                                << ok << QString();
        QTest::newRow("Zupo refuses") << 0 << back << granted << StubReply::Json(Refusal("Not now."), 400) << QStringLiteral("Not now.");
    }
    void facebookFailures()
    {
        QFETCH(int, status);
        QFETCH(QString, wayBack);
        QFETCH(StubReply, permissions);
        QFETCH(StubReply, zupo);
        QFETCH(QString, message);
        _permissions = permissions;
        _zupo = zupo;
        _broker->Script = [status, wayBack](const QUrl &start, const QUrl &) {
            QString address = wayBack;
            // Puts in the state this sign-in really asked for. Rows with a forged or absent state
            // have no %state and stay unchanged.
            address.replace(QStringLiteral("%state"), QueryOf(start, "state"));
            return WebAuthenticationResult{WebAuthenticationStatus(status), address, 0};
        };
        const AuthenticationResult result = test::Await(FacebookAuthenticationHelper::AuthenticateAsync());
        QVERIFY(!result.Success);
        QCOMPARE(result.ErrorMessage, message);
        // A failure at any stage, even the last one at Zupo, must leave neither a session nor a
        // token behind.
        QVERIFY(!ApplicationSettings::Current().FbSession());
        QVERIFY(!ApplicationSettings::Current().IsFacebookEnabled());
        // Every token in the rows starts with EAA, so the search finds it whether or not the plus
        // after it was escaped when stored.
        QVERIFY(!VaultText().contains(QLatin1String("EAA")));
    }

    void facebookParsing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fragment"); // else as a query
        QTest::addColumn<Params>("expected");
        QTest::addColumn<bool>("throws");
        // The two parsers differ here: in a fragment an empty piece between two & is skipped, in a
        // query it throws, as the next row shows.
        QTest::newRow("fragment, two & in a row") << "x#a=1&&b=2" << true << Params{{"a", "1"}, {"b", "2"}} << false;
        QTest::newRow("query, two & in a row") << "x?a=1&&b=2" << false << Params{} << true;
        QTest::newRow("fragment, decoded token") << "x#access_token=EAA%2B%2Fz&s=a%20b" << true
                                                 << Params{{"access_token", "EAA+/z"}, {"s", "a b"}} << false;
        // A text without the delimiter asked for gives an empty map, not an error, even if it has
        // parameters behind the other one.
        QTest::newRow("no #") << "x?a=1" << true << Params{} << false;
        QTest::newRow("no ?") << "x#a=1" << false << Params{} << false;
        QTest::newRow("piece without =") << "x#a=1&b" << true << Params{} << true;
        // A repeated name throws here, whereas the Kwazo way back takes the first value.
        QTest::newRow("repeated name") << "x?a=1&a=2" << false << Params{} << true;
        // The query stops at the #, so the state is "s" and not "s#_=_"; otherwise the check value
        // would not match.
        QTest::newRow("query ends at the fragment") << "x?error=e&state=s#_=_" << false
                                                    << Params{{"error", "e"}, {"state", "s"}} << false;
    }
    void facebookParsing()
    {
        QFETCH(QString, text);
        QFETCH(bool, fragment);
        QFETCH(Params, expected);
        QFETCH(bool, throws);
        // Both branches below go through this one call, so a row that throws and a row that
        // returns exercise the same parser.
        const auto parse = [&] {
            return fragment ? FacebookAuthenticationHelper::ParseUriFragment(text) : FacebookAuthenticationHelper::GetQueryParameters(text);
        };
        if (throws) {
            QVERIFY_THROWS_EXCEPTION(Exception, parse());
            return;
        }
        QCOMPARE(parse(), expected);
    }
};

ZUPO_TEST_MAIN(TestAccountConnections)
#include "test_account_connections.moc"
