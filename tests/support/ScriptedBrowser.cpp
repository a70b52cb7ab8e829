/*
 * Plays a user's browser with plain HTTP requests; no page is rendered and no script is run. Open
 * begins a visit, and the reply to each Get or Post comes to Handle, which picks the next step:
 * follow a redirect, do what the relay page's script would do, submit the form, or stop in End. It
 * all happens on the event loop, so a test has to let that run until finished() is emitted.
 */
#include "support/ScriptedBrowser.h"

#include <QNetworkReply>
#include <QRegularExpression>
#include <QUrlQuery>

namespace zupo::test {

namespace {
QString Unescape(QString html)
{
    // The ampersand is replaced last: "&amp;lt;" must become the text "&lt;", and the other order
    // would turn it into "<".
    return html.replace(QLatin1String("&quot;"), QLatin1String("\""))
        .replace(QLatin1String("&lt;"), QLatin1String("<"))
        .replace(QLatin1String("&gt;"), QLatin1String(">"))
        .replace(QLatin1String("&#39;"), QLatin1String("'"))
        .replace(QLatin1String("&amp;"), QLatin1String("&"));
}
QString Attribute(const QString &tag, const char *name)
{
    const QRegularExpression rx(QStringLiteral("\\b%1=\"([^\"]*)\"").arg(QLatin1String(name)));
    const auto m = rx.match(tag);
    return m.hasMatch() ? Unescape(m.captured(1)) : QString();
}
// Escapes the characters that separate form pairs, so a value "a&b" goes out as "a%26b" and stays
// one value.
QByteArray Encode(const QString &text) { return QUrl::toPercentEncoding(text); }
} // namespace

std::function<void(const QUrl &)> ScriptedBrowser::Launcher()
{
    // The function holds a bare pointer to this object, so it must not be called after the browser
    // is gone.
    return [this](const QUrl &url) { Open(url); };
}

void ScriptedBrowser::Reset()
{
    // Only the records of past visits go; Choice and Fields stay, and a request under way is not
    // aborted.
    Visited.clear();
    Statuses.clear();
    Finished = false;
    Opened = 0;
}

void ScriptedBrowser::Open(const QUrl &url)
{
    ++Opened;
    Finished = false;
    _submitted = false;
    Get(url);
}

void ScriptedBrowser::Get(QUrl url)
{
    // A browser keeps the fragment to itself.
    url.setFragment(QString());
    Visited << url;
    QNetworkRequest request(url);
    // Redirects are followed by Handle and not by Qt, so each hop shows up in Visited and Statuses
    // and its fragment can be kept.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = _net.get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { Handle(reply); });
}

void ScriptedBrowser::Post(const QUrl &url, const QByteArray &form)
{
    Visited << url;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    QNetworkReply *reply = _net.post(request, form);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { Handle(reply); });
}

void ScriptedBrowser::Handle(QNetworkReply *reply)
{
    reply->deleteLater();
    // A request that got no HTTP answer has no status and is recorded as 0, which ends the visit
    // further down.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    Statuses << status;
    const QUrl here = reply->url();
    if (status >= 300 && status < 400) {
        const QUrl location = here.resolved(QUrl(QString::fromUtf8(reply->rawHeader("Location")), QUrl::StrictMode));
        // The fragment stays with the browser; the relay page reads it from "location.hash".
        _fragment = location.fragment(QUrl::FullyEncoded);
        Get(location);
        return;
    }
    const QString page = QString::fromUtf8(reply->readAll());
    if (page.contains(QLatin1String("location.hash")) && page.contains(QLatin1String("relay?"))) {
        // The relay page's script: location.pathname + 'relay?' + the fragment.
        QUrl relay = here;
        // With the page at "/callback/" and the fragment "token=x", the next address is
        // "/callback/relay?token=x" on the same host. It is joined as encoded text, so that
        // escapes in the fragment reach the query as they came.
        relay.setQuery(QString());
        relay.setPath(here.path() + QStringLiteral("relay"));
        const QString fragment = _fragment;
        _fragment.clear();
        Get(QUrl(relay.toString(QUrl::FullyEncoded) + u'?' + fragment, QUrl::StrictMode));
        return;
    }
    const qsizetype formAt = page.indexOf(QLatin1String("<form"));
    // One submission per opening: a page that shows its form again (a wrong
    // password) ends the script.
    if (Choice == QLatin1String("close") || formAt < 0 || status != 200 || _submitted) {
        End();
        return;
    }
    const QString formTag = page.mid(formAt, page.indexOf(u'>', formAt) - formAt + 1);
    const QString body = page.mid(formAt, page.indexOf(QLatin1String("</form>"), formAt) - formAt);
    QByteArrayList pairs;
    static const QRegularExpression hidden(QStringLiteral("<input[^>]*type=\"hidden\"[^>]*>"));
    for (auto it = hidden.globalMatch(body); it.hasNext();) {
        const QString tag = it.next().captured(0);
        pairs << Encode(Attribute(tag, "name")) + '=' + Encode(Attribute(tag, "value"));
    }
    // Only fields this form has are sent, so Fields may also hold values meant for other pages.
    for (const auto &f : Fields)
        if (body.contains(QStringLiteral("name=\"%1\"").arg(f.first))) pairs << Encode(f.first) + '=' + Encode(f.second);
    // As in a browser, only the pressed button adds its name and value to the form.
    static const QRegularExpression button(QStringLiteral("<button[^>]*>"));
    bool pressed = false;
    for (auto it = button.globalMatch(body); it.hasNext();) {
        const QString tag = it.next().captured(0);
        if (Attribute(tag, "name") == Choice) {
            pairs << Encode(Choice) + '=' + Encode(Attribute(tag, "value"));
            pressed = true;
        }
    }
    // Without a button of the chosen name nothing is posted, and the visit still counts as
    // finished.
    if (!pressed) {
        End();
        return;
    }
    // Set before posting, so that a form in the answer ends the visit instead of being submitted
    // again.
    _submitted = true;
    Post(here.resolved(QUrl(Attribute(formTag, "action"))), pairs.join('&'));
}

void ScriptedBrowser::End()
{
    // Set before the signal, so a slot that reads the flag already sees it true.
    Finished = true;
    emit finished();
}

} // namespace zupo::test
