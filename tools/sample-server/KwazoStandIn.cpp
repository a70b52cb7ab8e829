/*
 * Runs the server's half of an OAuth 1 sign-in, from request token to access token. RequestToken
 * opens an entry in _pending, Authorize writes a verifier and the account into it, and AccessToken
 * takes it out again; a signed call without a token but with a user name and password goes
 * straight to AccessToken. The two token endpoints pass through Verify first and then spend their
 * nonce in the shared _nonces, while the two page handlers need only a pending token. Accounts
 * come from a fixed table and the live Store, and the access tokens handed out are not kept here.
 */
#include "KwazoStandIn.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QOAuth1Signature>
#include <QRandomGenerator>
#include <QUrl>
#include <QUrlQuery>

#include <cstdio>

namespace zupo::sample {

namespace {
const QString K(const char *s) { return QString::fromLatin1(s); }

// Returns `bytes` random bytes as URL-safe base64 without padding, so a token needs no escaping in
// a query: 18 bytes give 24 characters, 27 give 36 and 12 give 16.
QString RandomToken(int bytes = 18)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(raw.data()), bytes / 4);
    // fillRange writes whole 32-bit words, so the rest is filled byte by byte: of 18 bytes, 16
    // come from four words and the last 2 from here.
    for (int i = bytes / 4 * 4; i < bytes; ++i) raw[i] = char(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// name="value", name="value" of an Authorization header after "OAuth ".
QHash<QString, QString> CredentialPairs(const QByteArray &header, bool *ok)
{
    QHash<QString, QString> out;
    *ok = header.startsWith("OAuth ");
    if (!*ok) return out;
    // Splitting at commas works because a comma inside a value arrives percent-encoded. An empty
    // part, as after a trailing comma, has no '=' and fails the whole header.
    for (QByteArray part : header.mid(6).split(',')) {
        part = part.trimmed();
        const qsizetype eq = part.indexOf('=');
        // The shortest part allowed is a name with an empty value: a="" has eq 1 and size 4, which
        // is eq + 3.
        if (eq <= 0 || part.size() < eq + 3 || part[eq + 1] != '"' || !part.endsWith('"')) {
            *ok = false;
            return out;
        }
        const QString name = QUrl::fromPercentEncoding(part.left(eq));
        // A repeated name refuses the header, since the hash could keep only one of the two
        // values.
        if (out.contains(name)) {
            *ok = false;
            return out;
        }
        // Skips ="  in front and the closing quote: for a="xy", eq is 1 and size 6, so mid(3, 2)
        // gives xy.
        out.insert(name, QUrl::fromPercentEncoding(part.mid(eq + 2, part.size() - eq - 3)));
    }
    return out;
}

// Kwazo users not on Zupo, and one that only signs in in two steps.
struct Fixed
{
    const char *ScreenName;
    const char *UserId;
    bool TwoStep;
};
const Fixed FixedAccounts[] = {{"newbird", "800001", false}, {"twostep", "800003", true}};
} // namespace

KwazoStandIn::KwazoStandIn(const Store &store, LogFunction log, QObject *parent)
    : StandIn(K("kwazo"), std::move(log), parent), _store(store)
{
}

// Looks in the fixed accounts first, then in the store, ignoring case; the account returned has
// the name as stored, not as typed. A store user without a Kwazo name or id is passed over, and so
// is one whose id belongs to a fixed account, so that an id stands for one account.
std::optional<KwazoStandIn::Account> KwazoStandIn::FindAccount(const QString &screenName) const
{
    for (const Fixed &f : FixedAccounts)
        if (screenName.compare(QLatin1String(f.ScreenName), Qt::CaseInsensitive) == 0)
            return Account{K(f.ScreenName), K(f.UserId), f.TwoStep};
    for (const QJsonObject &u : _store.users) {
        const QString name = u[K("kwazoName")].toString();
        const QString id = u[K("kwazoId")].toString();
        bool fixedId = false;
        for (const Fixed &f : FixedAccounts) fixedId = fixedId || id == QLatin1String(f.UserId);
        if (!name.isEmpty() && !id.isEmpty() && !fixedId && name.compare(screenName, Qt::CaseInsensitive) == 0)
            return Account{name, id, false};
    }
    return std::nullopt;
}

Reply KwazoStandIn::KwazoError(int status, int code, const QString &message)
{
    const QJsonObject o{{K("errors"), QJsonArray{QJsonObject{{K("code"), code}, {K("message"), message}}}}};
    return Reply(status, QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Fills *oauth from the header and recomputes the signature. On false, *refusal holds the reply to
// send. The nonce is only required to be present; callers check and spend it after this returns
// true, so a badly signed request uses none up.
bool KwazoStandIn::Verify(const Request &r, const std::function<QString(const QString &)> &tokenSecret,
                          QHash<QString, QString> *oauth, Reply *refusal) const
{
    bool ok = false;
    *oauth = CredentialPairs(r.Header("Authorization"), &ok);
    if (!ok || !oauth->contains(K("oauth_signature")) || !oauth->contains(K("oauth_nonce"))
        || !oauth->contains(K("oauth_timestamp")) || oauth->value(K("oauth_signature_method")) != QLatin1String("HMAC-SHA1")) {
        *refusal = KwazoError(400, 215, K("Bad Authentication data."));
        return false;
    }
    if (oauth->value(K("oauth_consumer_key")) != SampleConsumerKey) {
        *refusal = KwazoError(401, 32, K("Could not authenticate you."));
        return false;
    }
    // The signature cannot cover itself, so it is the one header parameter left out.
    QMultiMap<QString, QVariant> parameters;
    for (auto it = oauth->begin(); it != oauth->end(); ++it)
        if (it.key() != QLatin1String("oauth_signature")) parameters.insert(it.key(), it.value());
    const bool form = r.Header("Content-Type").startsWith("application/x-www-form-urlencoded");
    // OAuth 1 signs body fields only when the body is form-encoded; a multimap keeps repeated
    // field names.
    if (form)
        for (const auto &p : r.Form()) parameters.insert(p.first, p.second);
    const QString secret = tokenSecret(oauth->value(K("oauth_token")));
    // The client must have signed exactly this address, BaseUrl() plus the path. Post is fixed
    // because Handle sends only POST requests to the callers of Verify.
    QOAuth1Signature signature(QUrl(BaseUrl() + r.Path), SampleConsumerSecret, secret,
                               QOAuth1Signature::HttpRequestMethod::Post, parameters);
    if (QString::fromLatin1(signature.hmacSha1().toBase64()) != oauth->value(K("oauth_signature"))) {
        std::fprintf(stderr, "kwazo: a signature did not check out for %s\n", qPrintable(r.Path));
        *refusal = KwazoError(401, 32, K("Could not authenticate you."));
        return false;
    }
    return true;
}

Reply KwazoStandIn::Handle(const Request &r)
{
    if (r.Path == QLatin1String("/oauth/request_token") && r.Method == "POST") return RequestToken(r);
    if (r.Path == QLatin1String("/oauth/authorize") && r.Method == "GET") return AuthorizePage(r);
    if (r.Path == QLatin1String("/oauth/authorize") && r.Method == "POST") return Authorize(r);
    if (r.Path == QLatin1String("/oauth/access_token") && r.Method == "POST") return AccessToken(r);
    return KwazoError(404, 34, K("Sorry, that page does not exist."));
}

Reply KwazoStandIn::RequestToken(const Request &r)
{
    QHash<QString, QString> oauth;
    Reply refusal;
    // No token exists yet at this step, so the token half of the signing key is empty.
    if (!Verify(r, [](const QString &) { return QString(); }, &oauth, &refusal)) return refusal;
    const QString nonce = oauth.value(K("oauth_nonce"));
    if (_nonces.contains(nonce)) return KwazoError(401, 32, K("Could not authenticate you."));
    _nonces.insert(nonce);
    const QUrl callback(oauth.value(K("oauth_callback")));
    // A value such as "oob" parses as a URL but has no scheme, and is refused here.
    if (!callback.isValid() || (callback.scheme() != QLatin1String("http") && callback.scheme() != QLatin1String("https")))
        return KwazoError(401, 417, K("Desktop applications only support the oauth_callback value of a web address."));
    const QString token = RandomToken();
    // The empty Verifier marks the entry as not yet allowed; AuthorizePage and Authorize rely on
    // that.
    _pending.insert(token, Pending{RandomToken(27), callback.toString(QUrl::FullyEncoded), {}, {}, {}});
    return FormReply({{K("oauth_token"), token}, {K("oauth_token_secret"), _pending[token].Secret},
                      {K("oauth_callback_confirmed"), K("true")}});
}

Reply KwazoStandIn::AuthorizePage(const Request &r, const QString &message) const
{
    // Authorize also calls this to show the form again, and then the token is in the body instead
    // of the query.
    const QString token = r.Method == "POST" ? r.FormValue(K("oauth_token")) : r.QueryValue(K("oauth_token"));
    if (!_pending.contains(token) || !_pending[token].Verifier.isEmpty())
        return Page(K("Kwazo"), K("<h1>This sign-in link is no longer valid.</h1><p>Go back to Zupo and try again.</p>"), 400);
    QString body = K("<h1>Authorize Zupo to use your Kwazo account?</h1>");
    if (!message.isEmpty()) body += K("<p class=\"error\">") + Html(message) + K("</p>");
    body += K("<form method=\"post\" action=\"/oauth/authorize\">"
              "<input type=\"hidden\" name=\"oauth_token\" value=\"") + Html(token) + K("\">"
              "<p><label>User name <input name=\"username\" autofocus></label></p>"
              "<p><label>Password <input name=\"password\" type=\"password\"></label></p>"
              "<p><button type=\"submit\" name=\"allow\" value=\"1\">Allow</button> "
              "<button type=\"submit\" name=\"deny\" value=\"1\">Deny</button></p></form>");
    return Page(K("Authorize Zupo"), body);
}

Reply KwazoStandIn::Authorize(const Request &r)
{
    const QString token = r.FormValue(K("oauth_token"));
    auto it = _pending.find(token);
    // AuthorizePage makes the same test and answers with its 400 page.
    if (it == _pending.end() || !it->Verifier.isEmpty()) return AuthorizePage(r);
    QUrl back(it->Callback);
    // Starts from the callback's own query, so parameters the app put there survive the redirect.
    QUrlQuery query(back);
    bool deny = false;
    r.FormValue(K("deny"), &deny);
    // A browser sends only the button that was pressed, so the presence of "deny" decides, before
    // any user name or password is looked at.
    if (deny) {
        // The app hears of the refusal: the token is named as denied.
        _pending.erase(it);
        query.addQueryItem(K("denied"), token);
        back.setQuery(query);
        return Redirect(back.toString(QUrl::FullyEncoded));
    }
    const auto account = FindAccount(r.FormValue(K("username")).trimmed());
    // The entry stays pending after a wrong password, so the user can try again with the same
    // token. TwoStep is not looked at: this page is how such an account signs in.
    if (!account || r.FormValue(K("password")) != SamplePassword) return AuthorizePage(r, K("Wrong user name or password."));
    // From here on the page refuses this token, and only AccessToken can still use it.
    it->Verifier = RandomToken(12);
    it->UserId = account->UserId;
    it->ScreenName = account->ScreenName;
    query.addQueryItem(K("oauth_token"), token);
    query.addQueryItem(K("oauth_verifier"), it->Verifier);
    back.setQuery(query);
    return Redirect(back.toString(QUrl::FullyEncoded));
}

Reply KwazoStandIn::AccessToken(const Request &r)
{
    QHash<QString, QString> oauth;
    Reply refusal;
    // An unknown token yields an empty secret, so a request signed with one can pass Verify; the
    // check on pending.Secret below turns it away.
    const auto secretOf = [this](const QString &token) {
        return token.isEmpty() ? QString() : _pending.value(token).Secret;
    };
    if (!Verify(r, secretOf, &oauth, &refusal)) return refusal;
    const QString nonce = oauth.value(K("oauth_nonce"));
    if (_nonces.contains(nonce)) return KwazoError(401, 32, K("Could not authenticate you."));
    _nonces.insert(nonce);

    const QString requestToken = oauth.value(K("oauth_token"));
    Account account;
    if (!requestToken.isEmpty()) {
        // The verifier exchange: the request token is used up whatever comes of it.
        const auto pending = _pending.take(requestToken);
        if (pending.Secret.isEmpty() || pending.Verifier.isEmpty() || r.FormValue(K("oauth_verifier")) != pending.Verifier)
            return KwazoError(401, 89, K("Invalid or expired token."));
        account = Account{pending.ScreenName, pending.UserId, false};
    } else {
        if (r.FormValue(K("x_auth_mode")) != QLatin1String("client_auth"))
            return KwazoError(401, 32, K("Could not authenticate you."));
        const auto found = FindAccount(r.FormValue(K("x_auth_username")));
        if (!found || r.FormValue(K("x_auth_password")) != SamplePassword)
            return KwazoError(401, 32, K("Could not authenticate you."));
        // Tested after the password, so 231 is told only to someone who gave the right one.
        if (found->TwoStep) return KwazoError(401, 231, K("User must verify login."));
        account = *found;
    }
    // The token starts with the user's id, as in "800001-" and 24 random characters.
    return FormReply({{K("oauth_token"), account.UserId + u'-' + RandomToken()},
                      {K("oauth_token_secret"), RandomToken(27)},
                      {K("user_id"), account.UserId},
                      {K("screen_name"), account.ScreenName}});
}

} // namespace zupo::sample
