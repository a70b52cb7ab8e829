/*
 * Serves a small HTTP service on loopback: Listen opens the socket and fixes the base address,
 * then handleRequest turns each request into a Request, logs it with secret query values masked
 * and writes back what the subclass's Handle returns. The static helpers build the common kinds of
 * reply for subclasses. BaseUrl is empty until Listen has succeeded.
 */
#include "StandIn.h"

#include "Server.h"

#include <QHttpServerRequest>
#include <QTcpSocket>
#include <QUrl>

#include <cstdio>

namespace zupo::sample {

StandIn::StandIn(QString name, LogFunction log, QObject *parent)
    : QAbstractHttpServer(parent), _name(std::move(name)), _log(std::move(log))
{
}

bool StandIn::Listen(quint16 port)
{
    auto *tcp = new GuardedTcpServer(Api::MaxRequestBytes, this);
    if (!tcp->listen(QHostAddress::LocalHost, port))
        return false;
    bind(tcp);
    _base = QStringLiteral("http://127.0.0.1:%1").arg(tcp->serverPort());
    return true;
}

QString StandIn::Html(const QString &text) { return text.toHtmlEscaped(); }

Reply StandIn::Page(const QString &title, const QString &body, int status)
{
    // Only the title is escaped here. The body goes in as markup, so callers pass plain text
    // through Html first.
    Reply reply(status, (QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>") + Html(title)
                         + QStringLiteral("</title></head><body>") + body + QStringLiteral("</body></html>"))
                            .toUtf8());
    reply.ContentType = "text/html; charset=utf-8";
    return reply;
}

Reply StandIn::Redirect(const QString &location)
{
    Reply reply(302, QByteArray());
    reply.ContentType = "text/html; charset=utf-8";
    reply.Extra.append({QByteArray("Location"), location.toUtf8()});
    return reply;
}

Reply StandIn::FormReply(const QList<QPair<QString, QString>> &pairs, int status)
{
    // Encoding both halves keeps the separators unambiguous: the value a&b travels as a%26b.
    QByteArrayList parts;
    for (const auto &p : pairs)
        parts << QUrl::toPercentEncoding(p.first) + '=' + QUrl::toPercentEncoding(p.second);
    Reply reply(status, parts.join('&'));
    reply.ContentType = "application/x-www-form-urlencoded";
    return reply;
}

bool StandIn::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    GuardedTcpServer::RequestDone(socket);
    if (!request.remoteAddress().isLoopback()) {
        // Returning true tells Qt the request is dealt with; false would pass it on to
        // missingHandler.
        socket->abort();
        return true;
    }
    const Request r = FromHttp(request);
    if (_log) {
        QUrlQuery shown(request.url().query(QUrl::FullyEncoded));
        for (const QString &name : SecretQueryNames())
            if (shown.hasQueryItem(name)) {
                // Removes every copy, so a repeated parameter is masked too; the masked one moves
                // to the end of the query.
                shown.removeAllQueryItems(name);
                shown.addQueryItem(name, QStringLiteral("(hidden)"));
            }
        QByteArray line = r.Method + ' ' + request.url().path(QUrl::FullyEncoded).toUtf8();
        if (!shown.isEmpty())
            line += '?' + shown.toString(QUrl::FullyEncoded).toUtf8();
        _log(line);
    }
    const Reply reply = Handle(r);
    std::fprintf(stderr, "%s: %s %s -> %d\n", qPrintable(_name), r.Method.constData(), qPrintable(r.Path), reply.Status);
    Server::Write(socket, r, reply);
    return true;
}

void StandIn::missingHandler(const QHttpServerRequest &, QTcpSocket *socket)
{
    Server::Write(socket, Request(), Reply(404, QByteArray("Not found")));
}

} // namespace zupo::sample
