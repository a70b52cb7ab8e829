// The services beside the Zupo API: the Kwazo OAuth exchanges, the Facebook
// Graph user and permissions, and the Microsoft account profile.

#include "web/EndpointSupport.h"
#include "web/ServiceExceptions.h"
#include "web/EndpointRecords.h"
#include "web/WebDataProvider.h"
#include "models/WebSettings.h"

#include <QDateTime>

namespace zupo {

using namespace endpoint;

// The Kwazo exchanges post to the service as plain text, then either pick the token fields out of
// the reply or turn the failed text result into a failed result of the token's type. On the
// failure path ApplyKwazoClockTest has to run before FailedTokenResult, because the latter copies
// whatever error is set at that moment. A sign-in through the browser takes two calls in order:
// KwazoRequestToken, then KwazoAccessToken once the same token object carries its verifier;
// LoginKwazo does it in one call. The Facebook and Microsoft calls have no such steps and return
// the transport's result as it is.
template <typename Token>
ApiResult<Token> WebDataProvider::FailedTokenResult(const ApiResult<QString> &text)
{
    // Model stays unset, so the caller gets the error and the raw exchange but no token object.
    ApiResult<Token> out;
    out.Error = text.Error;
    out.RequestContent = text.RequestContent;
    out.ResponseContent = text.ResponseContent;
    out.HttpResponse = text.HttpResponse;
    return out;
}

// Takes a result that has already come back and swaps its error only when ServerClockDiffers says
// so; otherwise the result is left as it was.
void WebDataProvider::ApplyKwazoClockTest(ApiResult<QString> &result)
{
    // A device clock far from the server's makes every signature fail; say so.
    if (!ServerClockDiffers(result)) return;
    const QString message = WebSettings::Current()->GetString(QStringLiteral("InvalidDateErrorMsg"));
    // This overwrites the error set earlier, while the response and both content texts stay in
    // place for FailedTokenResult to copy.
    result.Error = std::make_shared<KwazoException>(QStringLiteral("-1"), message);
}

// Failure reaches the caller in two ways. Empty credentials and a reply that lacks a field are
// thrown and surface when the task is awaited; a failed request comes back as a result with Error
// set. Callers have to handle both.
QCoro::Task<ApiResult<AccessToken>> WebDataProvider::LoginKwazo(QString username, QString password)
{
    if (username.isEmpty() || password.isEmpty()) throw std::invalid_argument("username & password are required");
    // One leading @ is dropped, so "@ana" is sent as "ana" while "@@ana" becomes "@ana".
    if (username.startsWith(QLatin1Char('@'))) username.remove(0, 1);
    ParameterCollection p;
    p.Add(QStringLiteral("x_auth_mode"), QStringLiteral("client_auth"));
    p.Add(QStringLiteral("x_auth_password"), password);
    p.Add(QStringLiteral("x_auth_username"), username);
    p.Add(QStringLiteral("send_error_codes"), QStringLiteral("True"));
    auto text = co_await Post<QString>(Kwazo("/oauth/access_token"), p, WebPlatform::Kwazo);
    if (text.HasError()) {
        ApplyKwazoClockTest(text);
        co_return FailedTokenResult<AccessToken>(text);
    }
    // The xAuth reply is read literally: no percent-decoding.
    const auto pairs = RequestText::SplitPairsStrict(text.ResponseContent);
    // Returns a copy of the field's value, or throws if the field is absent. It holds pairs by
    // reference, so it must not outlive this function.
    const auto need = [&pairs](const char *name) {
        const auto v = RequestText::Find(pairs, QString::fromLatin1(name));
        if (!v) throw RequestText::MalformedReply(std::string("token reply without ") + name);
        return *v;
    };
    ApiResult<AccessToken> out;
    auto token = std::make_shared<AccessToken>();
    // If one of these four lookups throws, the half-filled token is dropped with the coroutine and
    // never reaches the caller.
    token->SetOAuth_Token(need("oauth_token"));
    token->SetOAuth_Token_Secret(need("oauth_token_secret"));
    token->SetScreen_Name(need("screen_name"));
    token->SetUser_Id(need("user_id"));
    out.Model = token;
    // The content texts are not copied on success, so the raw reply with the token and secret does
    // not travel on with the result.
    out.HttpResponse = text.HttpResponse;
    co_return out;
}

// The callback address is passed to Post as its own argument, not as a form parameter;
// KwazoAuthorization takes it the same way, for the OAuth header.
QCoro::Task<ApiResult<RequestToken>> WebDataProvider::KwazoRequestToken(QString callbackUrl)
{
    auto text = co_await Post<QString>(Kwazo("/oauth/request_token"), ParameterCollection(), WebPlatform::Kwazo,
                                       QString(), QString(), callbackUrl);
    // The test is for null, not for empty: an empty body without an error still enters, finds no
    // fields and ends as the incomplete reply below.
    if (!text.ResponseContent.isNull() && !text.HasError()) {
        const auto pairs = RequestText::DecodeForm(text.ResponseContent);
        const auto token = RequestText::Find(pairs, QStringLiteral("oauth_token"));
        const auto secret = RequestText::Find(pairs, QStringLiteral("oauth_token_secret"));
        const auto confirmed = RequestText::Find(pairs, QStringLiteral("oauth_callback_confirmed"));
        // All three fields must be there. A reply with token and secret but no confirmation is
        // treated as a failure.
        if (token && secret && confirmed) {
            ApiResult<RequestToken> out;
            auto model = std::make_shared<RequestToken>();
            model->SetOAuth_Token(*token);
            model->SetOAuth_Token_Secret(*secret);
            model->SetOAuth_Callback_Confirmed(*confirmed);
            out.Model = model;
            out.HttpResponse = text.HttpResponse;
            co_return out;
        }
        // A success without the token is no success.
        text.Error = std::make_shared<Exception>(QStringLiteral("request token reply incomplete"));
    }
    // Both a failed request and an incomplete reply arrive here, and the clock message can replace
    // either error.
    ApplyKwazoClockTest(text);
    co_return FailedTokenResult<RequestToken>(text);
}

// Trades an authorized request token for the lasting access token. The pointer is not used after
// the co_await; keep it that way, since the caller's object may be gone by the time the reply
// arrives.
QCoro::Task<ApiResult<AccessToken>> WebDataProvider::KwazoAccessToken(const RequestToken *requestToken)
{
    if (!requestToken) throw std::invalid_argument("a request token is required");
    ParameterCollection p;
    // The verifier comes from the user's approval, so it has to be set on the token before this
    // call.
    p.Add(QStringLiteral("oauth_verifier"), requestToken->OAuth_Verifier());
    // Signed with the request token's secret as well, as OAuth 1.0a services check.
    auto text = co_await Post<QString>(Kwazo("/oauth/access_token"), p, WebPlatform::Kwazo, QString(),
                                       OAuthToken(requestToken->OAuth_Token(), requestToken->OAuth_Token_Secret()));
    if (!text.ResponseContent.isNull() && !text.HasError()) {
        const auto pairs = RequestText::DecodeForm(text.ResponseContent);
        const auto token = RequestText::Find(pairs, QStringLiteral("oauth_token"));
        const auto secret = RequestText::Find(pairs, QStringLiteral("oauth_token_secret"));
        const auto userId = RequestText::Find(pairs, QStringLiteral("user_id"));
        const auto screenName = RequestText::Find(pairs, QStringLiteral("screen_name"));
        // The same four fields as in LoginKwazo are needed, but a missing one is reported in the
        // result here and not thrown.
        if (token && secret && userId && screenName) {
            ApiResult<AccessToken> out;
            auto model = std::make_shared<AccessToken>();
            model->SetOAuth_Token(*token);
            model->SetOAuth_Token_Secret(*secret);
            model->SetUser_Id(*userId);
            model->SetScreen_Name(*screenName);
            out.Model = model;
            out.HttpResponse = text.HttpResponse;
            co_return out;
        }
        text.Error = std::make_shared<Exception>(QStringLiteral("access token reply incomplete"));
    }
    ApplyKwazoClockTest(text);
    co_return FailedTokenResult<AccessToken>(text);
}

QCoro::Task<ApiResult<FbUserModel>> WebDataProvider::FbMeGet(QString token)
{
    // The token is escaped so it can only ever be the one parameter.
    co_return co_await Get<FbUserModel>(Graph(QStringLiteral("/me?access_token=") + RequestText::PathSegment(token)),
                                        ParameterCollection(), WebPlatform::Facebook);
}

QCoro::Task<ApiResult<FbPermissions>> WebDataProvider::FbPermissionsGet(QString userId, QString token)
{
    // Both values go into one arg call, which fills the markers in a single pass. With two chained
    // calls, a percent sequence in the escaped id could be taken for a marker by the second one.
    co_return co_await Get<FbPermissions>(Graph(QStringLiteral("/%1/permissions?access_token=%2")
                                                    .arg(Seg(userId), RequestText::PathSegment(token))),
                                          ParameterCollection(), WebPlatform::Facebook);
}

// Uses the same address as FbPermissionsGet, so the method alone decides between reading and
// revoking. The reply is handed back as text, with no model decoded from it.
QCoro::Task<ApiResult<QString>> WebDataProvider::FbPermissionsDelete(QString userId, QString token)
{
    co_return co_await Delete<QString>(Graph(QStringLiteral("/%1/permissions?access_token=%2")
                                                 .arg(Seg(userId), RequestText::PathSegment(token))),
                                       ParameterCollection(), WebPlatform::Facebook);
}

QCoro::Task<ApiResult<LiveUser>> WebDataProvider::GetMicrosoftAccountUser(QString accessToken)
{
    ParameterCollection p;
    // Here the token goes in as a parameter and not as part of the address, so it is not escaped
    // by hand as in the Facebook calls.
    p.Add(QStringLiteral("access_token"), accessToken);
    co_return co_await Get<LiveUser>(Live("/v5.0/me"), p, WebPlatform::MicrosoftLive);
}

} // namespace zupo
