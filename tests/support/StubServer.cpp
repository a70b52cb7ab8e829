/*
 * A small HTTP server for tests that runs on the event loop of the test's own process. OnReadyRead
 * gathers the bytes of each connection in _buffers until a whole request is there, then records
 * it, announces it and passes it to Answer, which sends what Choose picks. A handler goes before
 * the queued replies, these before the routes, and a 404 is the last resort. Connections stay open
 * after a normal reply, so several requests can come over one. Delayed replies are noted in
 * _waiting, so that a client that hangs up first is reported.
 */
#include "StubServer.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <zlib.h>

namespace zupo::test {

QByteArray StubRequest::Path() const
{
    // Only the first question mark divides the target: "/a?x=1?2" has the path "/a" and the query
    // "x=1?2".
    const int q = Target.indexOf('?');
    return q < 0 ? Target : Target.left(q);
}

QByteArray StubRequest::Query() const
{
    const int q = Target.indexOf('?');
    return q < 0 ? QByteArray() : Target.mid(q + 1);
}

bool StubRequest::HasHeader(const QByteArray &name) const
{
    for (const auto &h : Headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QByteArray StubRequest::Header(const QByteArray &name) const
{
    // The first of several headers with the same name wins. A missing header and one without a
    // value both come back empty; HasHeader tells them apart.
    for (const auto &h : Headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
    return {};
}

QList<QByteArray> StubRequest::HeaderNames() const
{
    // Names keep the spelling and order they were sent in, and repeated ones stay in the list.
    QList<QByteArray> names;
    for (const auto &h : Headers) names << h.first;
    return names;
}

StubReply StubReply::Json(const QByteArray &json, int status)
{
    StubReply r;
    r.Status = status;
    r.Body = json;
    return r;
}

StubReply StubReply::Text(const QByteArray &text, int status)
{
    StubReply r;
    r.Status = status;
    r.Body = text;
    r.ContentType = "text/plain; charset=utf-8";
    return r;
}

StubServer::StubServer(QObject *parent) : QObject(parent)
{
    connect(&_server, &QTcpServer::newConnection, this, &StubServer::OnNewConnection);
}

StubServer::~StubServer()
{
    // The sockets go with the server; their signals must not reach this half-destroyed object.
    for (QTcpSocket *socket : _server.findChildren<QTcpSocket *>()) socket->disconnect(this);
    _server.close();
}

bool StubServer::Start()
{
    // Port 0 lets the system pick a free port, so Port and BaseUrl are of use only after this has
    // succeeded.
    return _server.listen(QHostAddress::LocalHost, 0);
}

quint16 StubServer::Port() const { return _server.serverPort(); }

QUrl StubServer::BaseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(Port()));
}

QString StubServer::Url(const QString &pathAndQuery) const
{
    return BaseUrl().toString() + pathAndQuery;
}

// While a handler is set, queued replies and routes are not looked at.
void StubServer::SetHandler(std::function<StubReply(const StubRequest &)> handler) { _handler = std::move(handler); }
void StubServer::Enqueue(const StubReply &reply) { _queue.append(reply); }

void StubServer::Route(const QByteArray &method, const QByteArray &path, const StubReply &reply)
{
    // Routes are tried in the order they were added and the first match answers, so a second route
    // for the same method and path is not reached. The path is compared without its query.
    _routes.append({{method, path}, reply});
}

QUrl StubServer::ClosedPortUrl()
{
    // Take a free port and let it go again: nothing listens there afterwards.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    // Read before closing, since a closed server reports port 0.
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
}

// Compresses in one go; windowBits also selects the wrapper around the data, gzip or zlib.
static QByteArray Compress(const QByteArray &data, int windowBits)
{
    z_stream zs{};
    if (deflateInit2(&zs, Z_BEST_SPEED, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    // deflate is called just once, so the buffer must hold the whole result from the start:
    // deflateBound gives the upper limit, and total_out the size it is cut down to.
    QByteArray out(int(deflateBound(&zs, uLong(data.size()))) + 32, Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(int(zs.total_out));
    deflateEnd(&zs);
    return out;
}

// Adding 16 to the window bits asks zlib for a gzip header and trailer. Without it the result has
// the zlib wrapper, which is what HTTP means by "deflate".
QByteArray StubServer::Gzip(const QByteArray &data) { return Compress(data, 16 + MAX_WBITS); }
QByteArray StubServer::Deflate(const QByteArray &data) { return Compress(data, MAX_WBITS); }

void StubServer::OnNewConnection()
{
    while (QTcpSocket *socket = _server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // Only a connection still waiting for a delayed reply is reported; take removes the
            // entry along with reporting it.
            if (_waiting.contains(socket)) emit ClosedUnanswered(_waiting.take(socket));
            _buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void StubServer::OnReadyRead(QTcpSocket *socket)
{
    // The lookup creates the entry for a new connection. Its presence also tells the end of the
    // loop that the connection still exists.
    QByteArray &buf = _buffers[socket];
    buf += socket->readAll();
    // One read may bring part of a request or several of them. Nothing is cut from the buffer
    // until a request is complete, so an unfinished one is parsed again from its start when more
    // arrives.
    for (;;) {
        const int headEnd = buf.indexOf("\r\n\r\n");
        if (headEnd < 0) return;
        const QList<QByteArray> lines = buf.left(headEnd).split('\n');
        StubRequest req;
        // value() gives an empty string for a part that is not there, so a short request line
        // leaves the method or target empty instead of reading out of range.
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        req.Method = requestLine.value(0);
        req.Target = requestLine.value(1);
        qsizetype contentLength = 0;
        bool chunked = false;
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
            const int colon = line.indexOf(':');
            if (colon <= 0) continue;
            const QByteArray name = line.left(colon);
            const QByteArray value = line.mid(colon + 1).trimmed();
            req.Headers.append({name, value});
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) contentLength = value.toLongLong();
            if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0 && value.toLower().contains("chunked"))
                chunked = true;
        }
        // The blank line's four bytes are skipped: with headEnd at 60 the body begins at 64.
        qsizetype consumed = headEnd + 4;
        // Chunked framing goes before any Content-Length, as HTTP requires.
        if (chunked) {
            qsizetype pos = consumed;
            QByteArray body;
            for (;;) {
                const qsizetype lineEnd = buf.indexOf("\r\n", pos);
                if (lineEnd < 0) return;  // wait for more
                bool ok = false;
                // Chunk sizes are hexadecimal and may carry an extension after a semicolon:
                // "1a;x=y" means 26 bytes.
                const qsizetype size = buf.mid(pos, lineEnd - pos).split(';').value(0).trimmed().toLongLong(&ok, 16);
                if (!ok) { socket->abort(); return; }
                pos = lineEnd + 2;
                if (size == 0) {
                    const qsizetype trailerEnd = buf.indexOf("\r\n", pos);
                    if (trailerEnd < 0) return;
                    pos = trailerEnd + 2;
                    break;
                }
                // The chunk's data and the line break after it must both be there: "hello" needs 5
                // + 2 bytes.
                if (buf.size() < pos + size + 2) return;
                body += buf.mid(pos, size);
                pos += size + 2;
            }
            req.Body = body;
            consumed = pos;
        } else {
            if (buf.size() < consumed + contentLength) return;
            req.Body = buf.mid(consumed, contentLength);
            consumed += contentLength;
        }
        // Cut out before the request is announced and answered, because answering can remove the
        // buffer that buf refers to.
        buf.remove(0, consumed);
        _requests.append(req);
        emit RequestReceived(req);
        Answer(socket, req);
        // Answering can close the connection at once (the client went away):
        // its buffer is gone then, and buf with it.
        if (!_buffers.contains(socket)) return;
    }
}

StubReply StubServer::Choose(const StubRequest &request)
{
    if (_handler) return _handler(request);
    // Each queued reply answers one request and is then used up.
    if (!_queue.isEmpty()) return _queue.takeFirst();
    for (const auto &route : _routes)
        if (route.first.first == request.Method && route.first.second == request.Path()) return route.second;
    return StubReply::Json(R"({"code":"404","error":"no such path in the stub","success":false})", 404);
}

// Clients go by the number, so the codes not listed share one filler phrase.
static QByteArray ReasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

void StubServer::Answer(QTcpSocket *socket, const StubRequest &request)
{
    // Chosen at once even if the reply is sent later, so queued replies are handed out in the
    // order requests arrive.
    const StubReply reply = Choose(request);
    // Becomes null when the socket is deleted, which happens if the client leaves during the
    // delay; the reply is then dropped.
    QPointer<QTcpSocket> guard(socket);
    auto send = [this, guard, reply] {
        if (!guard) return;
        // Removed before a possible abort, so a connection dropped on purpose is not reported as
        // closed by the client.
        _waiting.remove(guard.data());
        if (reply.Drop) {
            guard->abort();
            return;
        }
        QByteArray body = reply.Body;
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.Status) + ' ' + ReasonPhrase(reply.Status) + "\r\n";
        if (!reply.ContentType.isEmpty()) out += "Content-Type: " + reply.ContentType + "\r\n";
        // Compression comes before the length header, which has to count the bytes as sent.
        if (reply.ContentEncoding == StubReply::Encoding::Gzip) {
            body = Gzip(body);
            out += "Content-Encoding: gzip\r\n";
        } else if (reply.ContentEncoding == StubReply::Encoding::Deflate) {
            body = Deflate(body);
            out += "Content-Encoding: deflate\r\n";
        }
        for (const auto &h : reply.Headers) out += h.first + ": " + h.second + "\r\n";
        // The full length is announced even when SendOnly cuts the body short: with 100 bytes and
        // SendOnly 40, the client is left waiting for 60 more. A negative SendOnly sends
        // everything, and 0 only the head.
        out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
        out += reply.SendOnly >= 0 ? body.left(reply.SendOnly) : body;
        guard->write(out);
        guard->flush();
    };
    if (reply.DelayMs > 0) {
        _waiting.insert(socket, request);
        // The server is the timer's context object, so the reply is not attempted once the server
        // has been destroyed.
        QTimer::singleShot(reply.DelayMs, this, send);
    }
    else send();
}

} // namespace zupo::test
