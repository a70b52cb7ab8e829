/*
 * Links a Kwazo account by a three-legged OAuth exchange. AuthenticateAsync lets one run through
 * at a time and turns exceptions into a failure result; Connect does the steps in a fixed order,
 * since each needs what the one before produced: callback address, request token, verifier, access
 * token. A step that fails ends the run with its own text, and the settings change only after the
 * Zupo API has accepted the access token. UpdateRequestTokenWithVerifier ties the browser's answer
 * to the request token that was sent out.
 */
#include "account/KwazoAuthenticationHelper.h"

#include "account/AccountServices.h"
#include "account/BrowserSignIn.h"
#include "core/ResourceHelper.h"
#include "models/AccessToken.h"
#include "models/RequestToken.h"
#include "models/ZupoAuthToken.h"
#include "models/ZupoUserModel.h"
#include "models/ZupoAuthTokenResult.h"
#include "platform/auth/WebAuthenticationBroker.h"
#include "settings/ApplicationSettings.h"
#include "web/EndpointHosts.h"
#include "web/EndpointRecords.h"
#include "web/Exception.h"
#include "web/WebDataProvider.h"

#include <QLoggingCategory>

namespace zupo {

Q_LOGGING_CATEGORY(lcKwazoConnect, "zupo.account.kwazo")

namespace {
// A plain bool shared by all callers: testing and setting it is not atomic, so calls have to come
// from one thread.
bool g_authenticating = false;

QString Text(const char *key) { return ResourceHelper::GetString(QString::fromLatin1(key)); }
AuthenticationResult Failure(QString message) { return AuthenticationResult{false, std::move(message)}; }

// The first value of a form-encoded query's name, decoded; null when absent.
QString FormValue(const QString &query, const QString &name)
{
    // The query is split while still encoded and each piece decoded afterwards, so an escaped "&"
    // or "=" inside a value cannot cut it.
    for (const QString &piece : query.split(QLatin1Char('&'))) {
        const qsizetype eq = piece.indexOf(QLatin1Char('='));
        // Plus signs become spaces before the percent decoding; the other order would lose real
        // ones. "x%2By+z" gives "x+y z".
        const auto decode = [](QString text) {
            return QUrl::fromPercentEncoding(text.replace(QLatin1Char('+'), QLatin1Char(' ')).toUtf8());
        };
        // Only the first "=" separates, so "a=b=c" yields "b=c" for "a". A name without "=" yields
        // an empty string, which stays distinct from the null of an absent name.
        if (decode(piece.left(eq < 0 ? piece.size() : eq)) == name)
            return eq < 0 ? QString(QLatin1String("")) : decode(piece.mid(eq + 1));
    }
    return QString();
}
} // namespace

bool KwazoAuthenticationHelper::IsAuthenticating() { return g_authenticating; }

RequestToken *KwazoAuthenticationHelper::UpdateRequestTokenWithVerifier(RequestToken *requestToken,
                                                                      const QString &responseData)
{
    const QUrl url(responseData, QUrl::StrictMode);
    if (!requestToken || !url.isValid() || url.isRelative()) return nullptr;
    // Asks for the encoded form because FormValue does the decoding itself; a decoded query would
    // be decoded twice.
    const QString query = url.query(QUrl::FullyEncoded);
    const QString token = FormValue(query, QStringLiteral("oauth_token"));
    // An answer without oauth_token gives null here and so does not match a token that has text.
    if (token != requestToken->OAuth_Token()) throw Exception(QStringLiteral("oauth token does not match"));
    requestToken->SetOAuth_Verifier(FormValue(query, QStringLiteral("oauth_verifier")));
    return requestToken;
}

QCoro::Task<AuthenticationResult> KwazoAuthenticationHelper::AuthenticateAsync()
{
    if (g_authenticating) co_return Failure(QString(QLatin1String("")));
    // The flag and the object that clears it come after the check above, so a refused second call
    // leaves the first call's flag standing.
    g_authenticating = true;
    // Every way out clears the guard.
    struct Clear
    {
        ~Clear() { g_authenticating = false; }
    } clear;
    try {
        auto connect = Connect();
        // What Connect throws surfaces at this await, so it has to stay inside the try block.
        co_return co_await connect;
    } catch (const std::exception &) {
        qCInfo(lcKwazoConnect) << "connecting Kwazo failed on the way";
    }
    co_return Failure(Text("error_unknown"));
}

QCoro::Task<AuthenticationResult> KwazoAuthenticationHelper::Connect()
{
    auto &services = AccountServices::Current();
    auto *broker = platform::auth::Broker();
    if (!services.Api || !broker) co_return Failure(Text("API_ERROR_UNKNOWN_ERROR"));
    // The browser comes back to our own listener, so it is the callback.
    const std::unique_ptr<platform::auth::IWebAuthenticationSession> session = broker->Open();
    // The session is opened before any request is sent, because the request token is asked for
    // with its callback address. It is held to the end of Connect, which keeps the raw pointer
    // given to the browser step valid.
    const QUrl callback = session ? session->CallbackUri() : QUrl();
    if (callback.isEmpty()) co_return Failure(Text("API_ERROR_UNKNOWN_ERROR"));

    auto asked = services.Api()->KwazoRequestToken(callback.toString(QUrl::FullyEncoded));
    auto request = co_await asked;
    if (request.HasError() || !request.Model) co_return Failure(request.GetErrorMessage(Text("API_ERROR_UNKNOWN_ERROR")));
    const std::shared_ptr<RequestToken> requestToken = request.Model;

    // The token is escaped before it joins the query: "a&b" goes out as "a%26b" and stays one
    // value.
    const QUrl start(EndpointHosts::Current().Kwazo + QStringLiteral("/oauth/authorize?oauth_token=")
                         + QString::fromLatin1(QUrl::toPercentEncoding(requestToken->OAuth_Token())),
                     QUrl::StrictMode);
    auto browse = BrowserSignIn::Run(session.get(), start);
    const auto answer = co_await browse;
    // A cancel by the user is not an error to report, so its text is empty, while an HTTP error
    // gets a message.
    switch (answer.ResponseStatus) {
    case platform::auth::WebAuthenticationStatus::Success:
        break;
    case platform::auth::WebAuthenticationStatus::ErrorHttp:
        co_return Failure(Text("API_ERROR_UNKNOWN_ERROR"));
    case platform::auth::WebAuthenticationStatus::UserCancel:
        co_return Failure(QString(QLatin1String("")));
    }
    // The request token is known to exist here, so null means that the answer was no absolute
    // address.
    if (!UpdateRequestTokenWithVerifier(requestToken.get(), answer.ResponseData)) co_return Failure(Text("error_xauth"));

    // The request token now carries the verifier. The local shared pointer keeps it alive while
    // the reply is awaited.
    auto exchange = services.Api()->KwazoAccessToken(requestToken.get());
    auto access = co_await exchange;
    if (access.HasError() || !access.Model) co_return Failure(access.GetErrorMessage(Text("error_xauth")));
    auto hand = services.Api()->UpdateKwazoCredentials(access.Model.get());
    auto handed = co_await hand;
    if (handed.HasError()) co_return Failure(handed.GetErrorMessage(Text("API_ERROR_UNKNOWN_ERROR")));
    // Set only now that the API has taken the credentials; the earlier exits leave the setting as
    // it was.
    ApplicationSettings::Current().SetIsKwazoEnabled(true);
    // The stored record learns the screen name the server now keeps, so a
    // page that shows the link (settings) does not read "connected" without
    // a name. A failed read keeps the record, marked connected.
    if (const auto session = ApplicationSettings::Current().ZupoSession()) {
        auto read = services.Api()->GetUser(session->UserId());
        auto fetched = co_await read;
        if (!fetched.HasError() && fetched.Model && fetched.Model->Data) {
            // The reply keeps its own user object; the settings get a separate copy with an owner
            // of its own.
            std::shared_ptr<ZupoUserModel> user(Serialization::DeepCopy(fetched.Model->Data).release());
            user->SetKwazoConnected(true);
            ApplicationSettings::Current().SetUser(user);
        }
    }
    // A user read that came back with an error still ends here, since the link itself has been
    // made.
    co_return AuthenticationResult{true, QString()};
}

} // namespace zupo
