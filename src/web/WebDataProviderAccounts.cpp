// Sign-in, account creation and reactivation, connecting Kwazo and Facebook
// accounts, password reset and verification.

#include "web/EndpointSupport.h"
#include "web/EndpointRecords.h"
#include "web/WebDataProvider.h"
#include "models/WebSettings.h"

#include <QDateTime>

namespace zupo {

using namespace endpoint;

namespace {
// Builds the path and form parameters of account requests and passes them to the provider's Post,
// Put or Get, whose result goes back to the caller. Methods that act on a Kwazo token check it
// with RequireToken first, then let AddKwazoToken copy its three values into the form. LoginEmail
// alone edits what comes back, using ServerClockDiffers to choose an error text. WebSettings is
// only read here, for the device id, the texts and the session, so keeping a returned sign-in
// result is up to the caller.
void AddKwazoToken(ParameterCollection &p, const AccessToken *token)
{
    p.Add(QStringLiteral("kwazoId"), token->User_Id());
    p.Add(QStringLiteral("kwazoOauthSecret"), token->OAuth_Token_Secret());
    p.Add(QStringLiteral("kwazoOauthToken"), token->OAuth_Token());
}
// Has to run before AddKwazoToken, which follows the pointer unchecked. The callers are
// coroutines, so the exception is held in the returned task and surfaces when that task is
// awaited, not at the call itself.
void RequireToken(const AccessToken *token)
{
    if (!token) throw std::invalid_argument("an access token is required");
}
QString DeviceToken() { return WebSettings::Current()->DeviceId(); }
} // namespace

// Success is returned untouched, and so is a failure that already carries a Model, since that
// holds the server's own message. Only a failure with no Model gets one made here, so the caller
// can read an error text from Model in either case.
QCoro::Task<ApiResult<ZupoAuthTokenResult>> WebDataProvider::LoginEmail(QString email, QString password)
{
    ParameterCollection p;
    // The address travels under the key "username", here and in ActivateAccountFromZupo.
    p.Add(QStringLiteral("username"), email);
    p.Add(QStringLiteral("password"), password);
    auto result = co_await Post<ZupoAuthTokenResult>(Api("/users/authenticate"), p, WebPlatform::Zupo);
    if (!result.HasError()) co_return result;

    // A failure without the server's own envelope gets a text the user can act on.
    if (!result.Model && ServerClockDiffers(result)) {
        // Filling Model here also switches off the next check, so the specific clock message is
        // not replaced by the general one. The two checks must stay in this order.
        result.Model = std::make_shared<ZupoAuthTokenResult>();
        result.Model->SetError(WebSettings::Current()->GetString(QStringLiteral("InvalidDateErrorMsg")));
    }
    if (!result.Model) {
        result.Model = std::make_shared<ZupoAuthTokenResult>();
        result.Model->SetError(WebSettings::Current()->GetString(QStringLiteral("UnknownAuthenticationError")));
    }
    co_return result;
}

// Compares the date the server sent with the local time. A missing or unreadable date counts as no
// difference, so LoginEmail then falls back to its general message.
bool WebDataProvider::ServerClockDiffers(const ApiResult<> &result)
{
    const QString date = result.XDate().value_or(QString());
    if (date.isEmpty()) return false;
    const auto server = RequestText::ParseHttpDate(date);
    if (!server) return false;
    // Now, when set, replaces the system clock; otherwise the current UTC time is used.
    return RequestText::ClockDiffers(*server, Now ? Now() : QDateTime::currentDateTimeUtc());
}

QCoro::Task<ApiResult<ZupoAuthTokenResult>> WebDataProvider::LoginZupoWithKwazoToken(const AccessToken *accessToken)
{
    RequireToken(accessToken);
    ParameterCollection p;
    p.Add(QStringLiteral("deviceToken"), DeviceToken());
    AddKwazoToken(p, accessToken);
    co_return co_await Post<ZupoAuthTokenResult>(Api("/users/authenticate/kwazo"), p, WebPlatform::Zupo);
}

QCoro::Task<ApiResult<ZupoAuthTokenResult>> WebDataProvider::CreateAccount(QString username, QString email,
                                                                         QString password, QString phoneNumber,
                                                                         QString description, QString location)
{
    // Both arguments are accepted but not sent.
    Q_UNUSED(description)
    Q_UNUSED(location)
    ParameterCollection p;
    p.Add(QStringLiteral("email"), email);
    p.Add(QStringLiteral("username"), username);
    p.Add(QStringLiteral("password"), password);
    p.Add(QStringLiteral("phoneNumber"), phoneNumber);
    // Sent as the text "true". CreateAccountWithKwazoCredentials posts to the same /users path
    // with the same flag, but with the token values in place of e-mail, password and phone number.
    p.Add(QStringLiteral("authenticate"), QStringLiteral("true"));
    co_return co_await Post<ZupoAuthTokenResult>(Api("/users"), p, WebPlatform::Zupo);
}

QCoro::Task<ApiResult<ZupoAuthTokenResult>>
WebDataProvider::CreateAccountWithKwazoCredentials(QString username, QString kwazoId, const AccessToken *accessToken)
{
    Q_UNUSED(kwazoId) // the access token's own id is the one sent
    RequireToken(accessToken);
    ParameterCollection p;
    p.Add(QStringLiteral("username"), username);
    AddKwazoToken(p, accessToken);
    p.Add(QStringLiteral("authenticate"), QStringLiteral("true"));
    co_return co_await Post<ZupoAuthTokenResult>(Api("/users"), p, WebPlatform::Zupo);
}

QCoro::Task<ApiResult<ZupoAuthTokenResult>> WebDataProvider::ActivateAccountFromKwazo(const AccessToken *accessToken)
{
    RequireToken(accessToken);
    ParameterCollection p;
    p.Add(QStringLiteral("deviceToken"), DeviceToken());
    AddKwazoToken(p, accessToken);
    co_return co_await Post<ZupoAuthTokenResult>(Api("/users/reactivate/kwazo"), p, WebPlatform::Zupo);
}

QCoro::Task<ApiResult<ZupoAuthTokenResult>> WebDataProvider::ActivateAccountFromZupo(QString email, QString password)
{
    ParameterCollection p;
    p.Add(QStringLiteral("username"), email);
    p.Add(QStringLiteral("password"), password);
    co_return co_await Post<ZupoAuthTokenResult>(Api("/users/reactivate"), p, WebPlatform::Zupo);
}

QCoro::Task<ApiResult<ZupoAuthTokenResult>> WebDataProvider::UpdateKwazoCredentials(const AccessToken *accessToken)
{
    RequireToken(accessToken);
    // The user id in the path comes from the session, so being signed in is a precondition. The
    // token is tested first: with neither token nor session the caller gets invalid_argument, not
    // logic_error.
    const auto session = WebSettings::Session();
    if (!session) throw std::logic_error("connecting a Kwazo account needs a signed-in user");
    ParameterCollection p;
    AddKwazoToken(p, accessToken);
    co_return co_await Put<ZupoAuthTokenResult>(Api(QStringLiteral("/users/") + Seg(session->UserId)), nullptr,
                                                QString(), WebPlatform::Zupo, p);
}

// Unlike UpdateKwazoCredentials, this takes the user id from the caller and does not look at the
// session.
QCoro::Task<ApiResult<BaseZupoResponseModel<>>>
WebDataProvider::UpdateFacebookCredentials(QString facebookId, QString facebookOAuthToken, QString userID)
{
    ParameterCollection p;
    p.Add(QStringLiteral("facebookId"), facebookId);
    p.Add(QStringLiteral("facebookOauthToken"), facebookOAuthToken);
    co_return co_await Put<BaseZupoResponseModel<>>(Api(QStringLiteral("/users/") + Seg(userID)), nullptr, QString(),
                                                    WebPlatform::Zupo, p);
}

QCoro::Task<ApiResult<BaseZupoResponseModel<>>> WebDataProvider::ResetPassword(QString email)
{
    // Only a null string is refused; an empty but non-null one passes and is sent.
    if (email.isNull()) throw std::invalid_argument("an e-mail address is required");
    co_return co_await Get<BaseZupoResponseModel<>>(
        Api(QStringLiteral("/users/forgotPassword?email=") + RequestText::PathSegment(email)), ParameterCollection(),
        WebPlatform::Zupo);
}

// Shares its path and verb with SendVerifyEmailRequest. The parameter "t" is what tells the two
// requests apart: with it a code is submitted, without it the form is empty.
QCoro::Task<ApiResult<QString>> WebDataProvider::VerifyEmail(QString code)
{
    ParameterCollection p;
    p.Add(QStringLiteral("t"), code);
    co_return co_await Post<QString>(Api("/users/verifyEmail"), p, WebPlatform::Zupo);
}

QCoro::Task<ApiResult<QString>> WebDataProvider::SendVerifyEmailRequest()
{
    co_return co_await Post<QString>(Api("/users/verifyEmail"), ParameterCollection(), WebPlatform::Zupo);
}

// Follows the same pattern as VerifyEmail: SendVerifyPhoneRequest posts to this path without "t".
QCoro::Task<ApiResult<QString>> WebDataProvider::VerifyPhone(QString code)
{
    ParameterCollection p;
    p.Add(QStringLiteral("t"), code);
    co_return co_await Post<QString>(Api("/users/verifyPhoneNumber"), p, WebPlatform::Zupo);
}

QCoro::Task<ApiResult<QString>> WebDataProvider::SendVerifyPhoneRequest()
{
    co_return co_await Post<QString>(Api("/users/verifyPhoneNumber"), ParameterCollection(), WebPlatform::Zupo);
}

} // namespace zupo
