/*
 * Connects a Facebook account through the browser and stores it once the server has taken the
 * credentials. AuthenticateAsync wraps Connect and turns a std::exception thrown on the way into
 * an ordinary failed result. Connect opens a session, sends the browser to the address from
 * AuthUri, and reads the returned address twice: the query for an error, the fragment for the
 * token. It then fetches the user, checks the publish permission and hands the token to the
 * server, each step needing the one before.
 */
#include "account/FacebookAuthenticationHelper.h"

#include "account/AccountServices.h"
#include "account/BrowserSignIn.h"
#include "core/ResourceHelper.h"
#include "models/FbPermissions.h"
#include "models/FbUserModel.h"
#include "models/ZupoAuthToken.h"
#include "platform/auth/WebAuthenticationBroker.h"
#include "settings/ApplicationSettings.h"
#include "web/EndpointRecords.h"
#include "web/Exception.h"
#include "web/WebDataProvider.h"

#include <QLoggingCategory>
#include <QRandomGenerator>

namespace zupo {

Q_LOGGING_CATEGORY(lcFacebookConnect, "zupo.account.facebook")

namespace {
const QString PublishPermissionKey = QStringLiteral("publish_actions");

QString Text(const char *key) { return ResourceHelper::GetString(QString::fromLatin1(key)); }
AuthenticationResult Failure(QString message) { return AuthenticationResult{false, std::move(message)}; }
QString Empty() { return QString(QLatin1String("")); }

// name=value pieces; values are percent-decoded (they carry the token).
QMap<QString, QString> Pairs(const QString &text, bool skipEmpty)
{
    // "x=1&y=2" gives x with 1 and y with 2. Splitting comes before decoding, so an encoded & or =
    // inside a value does not cut it. Names are compared decoded: "%61=1&a=2" counts as a repeat
    // and throws.
    QMap<QString, QString> out;
    for (const QString &piece : text.split(QLatin1Char('&'), skipEmpty ? Qt::SkipEmptyParts : Qt::KeepEmptyParts)) {
        const QStringList parts = piece.split(QLatin1Char('='));
        if (parts.size() < 2) throw Exception(QStringLiteral("a parameter without a value"));
        const QString name = QUrl::fromPercentEncoding(parts[0].toUtf8());
        if (out.contains(name)) throw Exception(QStringLiteral("a repeated parameter"));
        out.insert(name, QUrl::fromPercentEncoding(parts[1].toUtf8()));
    }
    return out;
}

QString NewState()
{
    // Sixteen bytes from the system generator, each 0 to 255, become 32 hex digits, which need no
    // escaping in an address.
    QByteArray random(16, Qt::Uninitialized);
    for (char &c : random) c = char(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(random.toHex());
}
} // namespace

QUrl FacebookAuthenticationHelper::AuthUri(const QString &redirect, const QString &state)
{
    // One arg call with all the values replaces the placeholders in a single pass. Chained calls
    // would take a percent escape inside an inserted value, such as %20, for another placeholder.
    const QString text = QStringLiteral("%1/dialog/oauth?client_id=%2&redirect_uri=%3&scope=%4&display=popup&response_type=token&state=%5")
                             .arg(ApplicationSettings::Current().FacebookWebUrl(),
                                  QString::fromLatin1(QUrl::toPercentEncoding(ApplicationSettings::Current().FacebookAppId())),
                                  redirect, PublishPermissionKey, state);
    // Strict mode makes a malformed text an invalid QUrl instead of quietly repairing it.
    return QUrl(text, QUrl::StrictMode);
}

QMap<QString, QString> FacebookAuthenticationHelper::ParseUriFragment(const QString &fragment)
{
    const qsizetype hash = fragment.indexOf(QLatin1Char('#'));
    // An address without # yields an empty map, not an error. "back#access_token=abc&state=1f"
    // yields access_token with abc and state with 1f.
    if (fragment.isNull() || hash < 0) return {};
    return Pairs(fragment.mid(hash + 1), true);
}

QMap<QString, QString> FacebookAuthenticationHelper::GetQueryParameters(const QString &address)
{
    const qsizetype question = address.indexOf(QLatin1Char('?'));
    if (question < 0) return {};
    QString query = address.mid(question + 1);
    // The fragment is not part of the query ("…&state=s#_=_").
    const qsizetype hash = query.indexOf(QLatin1Char('#'));
    if (hash >= 0) query.truncate(hash);
    // Empty pieces are kept here, unlike in the fragment, so the query "a=1&" ends in a piece
    // without a value and throws.
    return Pairs(query, false);
}

QCoro::Task<AuthenticationResult> FacebookAuthenticationHelper::AuthenticateAsync()
{
    try {
        auto connect = Connect();
        co_return co_await connect;
    } catch (const std::exception &) {
        qCInfo(lcFacebookConnect) << "connecting Facebook failed on the way";
    }
    co_return Failure(Text("error_unknown"));
}

QCoro::Task<AuthenticationResult> FacebookAuthenticationHelper::Connect()
{
    auto &services = AccountServices::Current();
    auto *broker = platform::auth::Broker();
    if (!services.Api || !broker) co_return Failure(Text("API_ERROR_UNKNOWN_ERROR"));
    // Owned here for the whole coroutine, because BrowserSignIn::Run works on the bare pointer
    // until the browser answers.
    const std::unique_ptr<platform::auth::IWebAuthenticationSession> session = broker->Open();
    const QUrl redirect = session ? session->CallbackUri() : QUrl();
    if (redirect.isEmpty()) co_return Failure(Text("API_ERROR_UNKNOWN_ERROR"));
    // The way back must answer the request we made, not one somebody else started.
    const QString state = NewState();
    auto browse = BrowserSignIn::Run(session.get(), AuthUri(redirect.toString(QUrl::FullyEncoded), state));
    const auto answer = co_await browse;
    if (answer.ResponseStatus == platform::auth::WebAuthenticationStatus::ErrorHttp)
        co_return Failure(Text("API_ERROR_UNKNOWN_ERROR"));
    // A sign-in that ended without an HTTP error, such as one the user cancelled, fails with
    // Empty() in place of a resource text.
    if (answer.ResponseStatus != platform::auth::WebAuthenticationStatus::Success) co_return Failure(Empty());

    const QMap<QString, QString> query = GetQueryParameters(answer.ResponseData);
    const QMap<QString, QString> fragment = ParseUriFragment(answer.ResponseData);
    if (query.contains(QStringLiteral("error"))) {
        // Facebook refused, or the user declined; all three are part of such an answer.
        if (!query.contains(QStringLiteral("error_reason")) || !query.contains(QStringLiteral("error_description")))
            throw Exception(QStringLiteral("an incomplete error answer"));
        co_return Failure(Empty());
    }
    if (!fragment.contains(QStringLiteral("access_token"))) co_return Failure(Empty());
    // Checked before the token is used for anything. A fragment without a state gives a null
    // string here, which cannot equal the 32 digits sent, so it is turned down as well.
    if (fragment.value(QStringLiteral("state")) != state) throw Exception(QStringLiteral("the answer is for another sign-in"));
    const QString token = fragment.value(QStringLiteral("access_token"));

    auto readMe = services.Api()->FbMeGet(token);
    auto me = co_await readMe;
    // A reply without a model is a failure even when it reports no error, as the user's id is
    // needed below.
    if (me.HasError() || !me.Model) co_return Failure(me.GetErrorMessage(Empty()));
    const std::shared_ptr<FbUserModel> user = me.Model;
    const QString facebookId = user->Id();
    auto readPermissions = services.Api()->FbPermissionsGet(facebookId, token);
    auto permissions = co_await readPermissions;
    // Asking for the permission in AuthUri does not mean it was granted, so the connection goes on
    // only if the reply confirms it.
    if (permissions.HasError() || !permissions.Model || !permissions.Model->HasPublishPermission())
        co_return Failure(permissions.GetErrorMessage(Empty()));
    const auto zupoSession = ApplicationSettings::Current().ZupoSession();
    // Without a signed-in session the id stays a null string, and the request is still sent.
    const QString zupoUserId = zupoSession ? zupoSession->UserId() : QString();
    auto hand = services.Api()->UpdateFacebookCredentials(facebookId, token, zupoUserId);
    auto handed = co_await hand;
    if (handed.HasError()) co_return Failure(handed.GetErrorMessage(Empty()));
    // Settings change only after the server has accepted the credentials, so a failure in an
    // earlier step leaves the stored Facebook session and switch as they were. The token is set on
    // the user before that user is stored as the session.
    user->SetToken(token);
    ApplicationSettings::Current().SetFbSession(user);
    ApplicationSettings::Current().SetIsFacebookEnabled(true);
    co_return AuthenticationResult{true, QString()};
}

} // namespace zupo
