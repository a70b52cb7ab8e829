/*
 * Imitates Facebook's browser sign-in and the few Graph calls that follow it. Dialog shows a
 * consent form, whose POST reaches Decide; that redirects back to the app with either an error or
 * a fresh token. The token is also the key in _tokens, the state both halves share, so Graph
 * answers only for tokens Decide has issued and nobody has since revoked. Whether publishing was
 * allowed is settled once, in Decide, and later only read.
 */
#include "FacebookStandIn.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QUrl>
#include <QUrlQuery>

namespace zupo::sample {

namespace {
const QString K(const char *s) { return QString::fromLatin1(s); }

Reply Json(const QJsonObject &o, int status = 200) { return Reply(status, QJsonDocument(o).toJson(QJsonDocument::Compact)); }

QString NewToken()
{
    // The bytes may start uninitialized because the loop overwrites all 30. They encode to 40
    // characters without padding, and the URL alphabet lets the token travel in a query or
    // fragment unescaped.
    QByteArray raw(30, Qt::Uninitialized);
    for (char &c : raw) c = char(QRandomGenerator::system()->bounded(256));
    return QStringLiteral("EAA") + QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}
} // namespace

FacebookStandIn::FacebookStandIn(LogFunction log, QObject *parent) : StandIn(K("facebook"), std::move(log), parent) {}

// The type is the same for every error, so clients tell them apart by code: 190 for an unknown
// token, 100 for an unsupported request.
Reply FacebookStandIn::GraphError(int status, int code, const QString &message)
{
    return Json(QJsonObject{{K("error"), QJsonObject{{K("message"), message}, {K("type"), K("OAuthException")}, {K("code"), code}}}},
                status);
}

QString FacebookStandIn::CheckedRedirect(const QString &redirect) const
{
    // The app's redirect: this host's success page, or a loopback address of the desktop app.
    const QUrl url(redirect);
    if (!url.isValid() || url.scheme() != QLatin1String("http")) return {};
    if (url.host() != QLatin1String("127.0.0.1")) return {};
    return url.toString(QUrl::FullyEncoded);
}

// Whatever the two browser pages don't take falls through to Graph, including other methods on
// their own paths, and so needs a token.
Reply FacebookStandIn::Handle(const Request &r)
{
    if (r.Path == QLatin1String("/dialog/oauth")) {
        if (r.Method == "GET") return Dialog(r);
        if (r.Method == "POST") return Decide(r);
    }
    if (r.Path == QLatin1String("/connect/login_success.html") && r.Method == "GET")
        return Page(K("Facebook"), K("<p>Success</p>"));
    return Graph(r);
}

// Serves two callers: a GET reads its values from the query, and Decide runs it again on the
// posted form to repeat the checks.
Reply FacebookStandIn::Dialog(const Request &r)
{
    const bool post = r.Method == "POST";
    const auto value = [&r, post](const char *name) { return post ? r.FormValue(K(name)) : r.QueryValue(K(name)); };
    if (value("client_id") != SampleAppId)
        return Page(K("Facebook"), K("<h1>Invalid App ID</h1>"), 400);
    if (value("response_type") != QLatin1String("token"))
        return Page(K("Facebook"), K("<h1>This app asks for a sign-in this page does not give.</h1>"), 400);
    if (CheckedRedirect(value("redirect_uri")).isEmpty())
        return Page(K("Facebook"), K("<h1>URL blocked</h1><p>This redirect failed because the address is not allowed for this app.</p>"), 400);
    // Decide sees only the posted form, so whatever Dialog checks or Decide reads must be carried
    // along as a hidden field. The values come from the request and go through Html before they
    // enter the attribute.
    const auto hidden = [&value](const char *name) {
        return K("<input type=\"hidden\" name=\"") + K(name) + K("\" value=\"") + Html(value(name)) + K("\">");
    };
    // A browser sends the name of the clicked button only, which is how Decide learns the choice.
    // "allow" is not read there: it is the outcome when neither other name is present.
    const QString body =
        K("<h1>Zupo would like to post to Facebook for you</h1><p>Continue as Sam Sample.</p>"
          "<form method=\"post\" action=\"/dialog/oauth\">")
        + hidden("client_id") + hidden("redirect_uri") + hidden("scope") + hidden("state") + hidden("response_type")
        + K("<p><button type=\"submit\" name=\"allow\" value=\"1\">Allow</button> "
            "<button type=\"submit\" name=\"allow_read_only\" value=\"1\">Allow without publishing</button> "
            "<button type=\"submit\" name=\"deny\" value=\"1\">Deny</button></p></form>");
    return Page(K("Log in with Facebook"), body);
}

Reply FacebookStandIn::Decide(const Request &r)
{
    // The form fields could differ from what the dialog showed, so they are checked anew. Only the
    // status matters here; the page is dropped when it is 200.
    const Reply refused = Dialog(r);
    if (refused.Status != 200) return refused;
    QUrl back(CheckedRedirect(r.FormValue(K("redirect_uri"))));
    const QString state = r.FormValue(K("state"));
    bool deny = false, readOnly = false;
    r.FormValue(K("deny"), &deny);
    r.FormValue(K("allow_read_only"), &readOnly);
    if (deny) {
        // Starting from the redirect's own query keeps the parameters the app put there. A refusal
        // travels in the query, a token in the fragment.
        QUrlQuery query(back);
        query.addQueryItem(K("error"), K("access_denied"));
        query.addQueryItem(K("error_code"), K("200"));
        query.addQueryItem(K("error_description"), K("Permissions error"));
        query.addQueryItem(K("error_reason"), K("user_denied"));
        if (!state.isEmpty()) query.addQueryItem(K("state"), state);
        back.setQuery(query);
        back.setFragment(K("_=_"));
        return Redirect(back.toString(QUrl::FullyEncoded));
    }
    const QString token = NewToken();
    // Scope "public_profile,publish_actions" with Allow sets Publish; the read-only button or a
    // scope without that exact name leaves it false. The user still gets a token either way.
    _tokens.insert(token, Grant{!readOnly && r.FormValue(K("scope")).split(u',').contains(K("publish_actions"))});
    QUrlQuery fragment;
    fragment.addQueryItem(K("access_token"), token);
    fragment.addQueryItem(K("expires_in"), K("5183999"));
    if (!state.isEmpty()) fragment.addQueryItem(K("state"), state);
    // The text is already percent-encoded, and StrictMode makes QUrl take it as such instead of
    // trying to repair it.
    back.setFragment(fragment.toString(QUrl::FullyEncoded), QUrl::StrictMode);
    return Redirect(back.toString(QUrl::FullyEncoded));
}

Reply FacebookStandIn::Graph(const Request &r)
{
    const QString token = r.QueryValue(K("access_token"));
    const auto grant = _tokens.find(token);
    // The token check comes before any routing, so an unknown path without a valid token gets 190,
    // not 100.
    if (token.isEmpty() || grant == _tokens.end())
        return GraphError(400, 190, K("Invalid OAuth access token."));
    const QStringList &s = r.Segments;
    if (s == QStringList{K("me")} && r.Method == "GET")
        return Json(QJsonObject{{K("id"), UserId}, {K("name"), K("Sam Sample")}, {K("username"), K("sam.sample")}});
    if (s.size() == 2 && s[1] == QLatin1String("permissions")) {
        if (s[0] != UserId && s[0] != QLatin1String("me")) return GraphError(400, 100, K("Unsupported request."));
        if (r.Method == "GET")
            return Json(QJsonObject{
                {K("data"), QJsonArray{QJsonObject{{K("permission"), K("public_profile")}, {K("status"), K("granted")}},
                                       QJsonObject{{K("permission"), K("publish_actions")},
                                                   {K("status"), grant->Publish ? K("granted") : K("declined")}}}}});
        if (r.Method == "DELETE") {
            // Revoking drops the whole grant, and the same token then gets error 190. The iterator
            // is invalid from here on.
            _tokens.erase(grant);
            return Json(QJsonObject{{K("success"), true}});
        }
    }
    return GraphError(400, 100, K("Unsupported request."));
}

} // namespace zupo::sample
