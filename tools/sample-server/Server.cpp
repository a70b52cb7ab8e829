/*
 * Takes each parsed HTTP request from a local client, turns it into a Request, logs it if a log is
 * open, and answers it from the control endpoint, an injected fault, a media file or the API.
 * GuardedTcpServer sits in front and counts bytes per socket in dynamic properties, which
 * handleRequest resets for each request. Fault rules live in one list that Control edits and
 * handleRequest uses up; a matching rule is copied and passed to Answer, at once or after its
 * delay. Answer chooses between a made-up reply and Compute, and Write puts the Reply on the wire.
 */
#include "Server.h"

#include <QDateTime>
#include <algorithm>
#include <QFile>
#include <QHttpServerRequest>
#include <QJsonDocument>
#include <QLocale>
#include <QSaveFile>
#include <QTcpSocket>
#include <QTimer>

#include <zlib.h>

#include <cstdio>

namespace zupo::sample {

namespace {

const QString K(const char *s) { return QString::fromLatin1(s); }

QByteArray Gzip(const QByteArray &data)
{
    z_stream z{};
    // Window bits 15 is the largest deflate window, and adding 16 makes zlib write a gzip header
    // and trailer instead of its own, as Content-Encoding: gzip requires.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // deflateBound gives the worst-case output size, so the single deflate call with Z_FINISH
    // below has room to complete and no output loop is needed.
    QByteArray out(int(deflateBound(&z, uLong(data.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    // An empty result means failure; Write then sends the body uncompressed.
    return rc == Z_STREAM_END ? out : QByteArray();
}

const char *Reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 419: return "Captcha Required";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    // A fault may inject any status from 100 to 599, so unlisted ones still need a phrase: 204
    // gives "OK" and 418 gives "Error".
    default: return status < 400 ? "OK" : "Error";
    }
}

Reply ErrorReply(int status, const QString &code, const QString &message)
{
    const QJsonObject o{{K("code"), code}, {K("error"), message}, {K("success"), false}};
    return {status, QJsonDocument(o).toJson(QJsonDocument::Compact)};
}

// The names are upper case because fault rules and the endpoint code compare them byte for byte. A
// method outside the list becomes OTHER, so a rule for it has to name OTHER or leave the method
// out.
QByteArray MethodName(QHttpServerRequest::Method m)
{
    switch (m) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    default: return "OTHER";
    }
}

} // namespace

// ---- faults ----

QJsonObject Fault::ToJson() const
{
    // Only fields that are set are written. Count is what remains, since handleRequest lowers it
    // with each request hit: a rule posted with 3 shows 2 after one.
    QJsonObject o{{K("path"), Pattern}, {K("count"), Count}};
    if (!Method.isEmpty()) o[K("method")] = QString::fromLatin1(Method);
    if (Status) o[K("status")] = Status;
    if (!Code.isEmpty()) o[K("code")] = Code;
    if (!Error.isEmpty()) o[K("error")] = Error;
    // The held figures come from the shared counter, so they are current even for requests running
    // on a copy of the rule. FromJson does not accept them, so a listed delay rule cannot be
    // posted back unchanged.
    if (DelayMs) {
        o[K("delayMs")] = DelayMs;
        o[K("held")] = Holding->Now;
        o[K("heldMost")] = Holding->Most;
    }
    if (!Body.isEmpty()) o[K("body")] = Body;
    if (Drop) o[K("drop")] = true;
    return o;
}

// Builds the rule in a local and copies it to out only after every check has passed; on failure
// out is untouched and error says why.
bool Fault::FromJson(const QJsonObject &o, Fault *out, QString *error)
{
    // Unknown keys are refused, so a misspelt "delay" is reported and does not yield a rule that
    // silently lacks its delay.
    static const QStringList known{K("path"), K("method"), K("status"), K("code"), K("error"),
                                   K("delayMs"), K("body"), K("drop"), K("count")};
    for (auto it = o.begin(); it != o.end(); ++it)
        if (!known.contains(it.key())) {
            *error = QStringLiteral("unknown fault field %1").arg(it.key());
            return false;
        }
    Fault f;
    f.Pattern = o[K("path")].toString();
    if (!f.Pattern.startsWith(u'/')) {
        *error = K("path must be a pattern starting with /");
        return false;
    }
    QString rx;
    for (const QString &part : f.Pattern.split(u'*'))
        rx += (rx.isNull() ? QString(u'^') : K(".*")) + QRegularExpression::escape(part);
    f.Match = QRegularExpression(rx + u'$');
    f.Method = o[K("method")].toString().toUpper().toLatin1();
    f.Status = o[K("status")].toInt(0);
    // The code may be given as a number or a string; 429 and "429" end up the same.
    f.Code = o[K("code")].isDouble() ? QString::number(o[K("code")].toInt()) : o[K("code")].toString();
    f.Error = o[K("error")].toString();
    f.DelayMs = o[K("delayMs")].toInt(0);
    f.Body = o[K("body")].toString();
    f.Drop = o[K("drop")].toBool(false);
    // A missing count means one request. An explicit 0 stays 0 and is refused below.
    f.Count = o[K("count")].toInt(1);
    if (f.Status && (f.Status < 100 || f.Status > 599)) {
        *error = K("status must be an HTTP status");
        return false;
    }
    if (f.DelayMs < 0 || f.DelayMs > 120000) {
        *error = K("delayMs must be 0 to 120000");
        return false;
    }
    if (!f.Body.isEmpty() && !QStringList{K("truncated"), K("notJson"), K("empty")}.contains(f.Body)) {
        *error = K("body must be truncated, notJson or empty");
        return false;
    }
    if (f.Count == 0 || f.Count < -1) {
        *error = K("count must be a positive number, or -1 for every request");
        return false;
    }
    // An error text alone is not enough, because Answer uses it only along with a status or a
    // code.
    if (!f.Status && f.Code.isEmpty() && !f.DelayMs && f.Body.isEmpty() && !f.Drop) {
        *error = K("a fault needs a status, a code, a delay, a body or drop");
        return false;
    }
    *out = f;
    return true;
}

// ---- server ----

Server::Server(Store &store, Folders folders, QString stateFile, QObject *parent)
    : QAbstractHttpServer(parent), _store(store), _api(store, std::move(folders), [this] { Save(); }),
      _stateFile(std::move(stateFile))
{
}

// ---- connection guard ----

void GuardedTcpServer::incomingConnection(qintptr descriptor)
{
    auto *socket = new QTcpSocket(this);
    // The descriptor has to be set first, as the peer address is known only after that.
    if (!socket->setSocketDescriptor(descriptor) || !socket->peerAddress().isLoopback()) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // connected before the HTTP layer's own handler, so it sees the bytes first
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Watch(socket); });
    // Puts the socket in QTcpServer's pending queue, from which the HTTP layer takes it. A refused
    // peer has returned above and never gets there.
    addPendingConnection(socket);
}

// Without this reset, the requests on a kept-alive connection would add up until they passed the
// limit together. Zero also tells Watch that the next bytes start a new request.
void GuardedTcpServer::RequestDone(QTcpSocket *socket) { socket->setProperty("zupoBytes", 0); }

// Runs on each readyRead and keeps its state on the socket: zupoBytes counts bytes, zupoRefused
// marks a refused connection, zupoDrain is how much to swallow before answering, and zupoAnswered
// records that the 413 was sent. An unset property reads as 0 or false, so a new socket needs no
// setup.
void GuardedTcpServer::Watch(QTcpSocket *socket)
{
    const QByteArray body = R"({"code":"413","error":"The request is too large.","success":false})";
    auto refuse = [socket, &body, this] {
        socket->write("HTTP/1.1 413 Payload Too Large\r\nContent-Type: application/json; charset=utf-8\r\n"
                      "Connection: close\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        // disconnectFromHost closes only after the pending bytes are written, so the answer still
        // goes out; abort would discard it.
        socket->disconnectFromHost();
        std::fprintf(stderr, "refused a request of more than %lld bytes\n", static_cast<long long>(_limit));
    };
    if (socket->property("zupoRefused").toBool()) {
        // the rest of a refused upload is read and dropped, so the client
        // gets to read the answer once it has sent what it announced
        const qint64 seen = socket->property("zupoBytes").toLongLong() + socket->readAll().size();
        socket->setProperty("zupoBytes", seen);
        // Answers once the drain target is reached. zupoAnswered keeps later chunks from writing a
        // second 413.
        if (seen >= socket->property("zupoDrain").toLongLong() && socket->state() == QAbstractSocket::ConnectedState
            && !socket->property("zupoAnswered").toBool()) {
            socket->setProperty("zupoAnswered", true);
            refuse();
        }
        return;
    }
    qint64 seen = socket->property("zupoBytes").toLongLong();
    qint64 announced = -1, headLength = -1;
    // Peeking leaves the bytes in the buffer for the HTTP layer. Lowercasing makes the header name
    // match in any case.
    if (seen == 0) {
        // the start of a request: its announced length decides at once
        const QByteArray head = socket->peek(16384).toLower();
        const qsizetype at = head.indexOf("\r\ncontent-length:");
        const qsizetype headEnd = head.indexOf("\r\n\r\n");
        // Requires the complete head with the header inside it, so the same text in a body does
        // not count. Otherwise announced stays -1, which passes the limit check, and only the
        // received count applies.
        if (at >= 0 && headEnd > at) {
            // The match itself begins with a line break, so the search for the end of the line
            // starts 2 further on. The matched text is 17 characters long, and the value follows
            // it: "\r\ncontent-length: 500\r\n" gives 500.
            const qsizetype end = head.indexOf("\r\n", at + 2);
            announced = head.mid(at + 17, end - at - 17).trimmed().toLongLong();
            headLength = headEnd + 4;
        }
    }
    seen += socket->bytesAvailable();
    socket->setProperty("zupoBytes", seen);
    // The received count includes the head while the announced length covers just the body, so it
    // is allowed 65536 bytes more than the limit.
    if (announced <= _limit && seen <= _limit + 65536)
        return;
    socket->setProperty("zupoRefused", true);
    // an upload a little too large is drained first; a huge one is cut off now
    const qint64 drain = announced > _limit && announced <= 2 * _limit ? headLength + announced : 0;
    socket->setProperty("zupoDrain", drain);
    // The count restarts at what is read here, so it can be compared with the drain target.
    // Emptying the buffer also keeps these bytes from the HTTP layer.
    socket->setProperty("zupoBytes", socket->readAll().size());
    if (socket->property("zupoBytes").toLongLong() >= drain) {
        socket->setProperty("zupoAnswered", true);
        refuse();
    }
}

bool Server::Listen(quint16 port)
{
    auto *tcp = new GuardedTcpServer(Api::MaxVideoBytes, this);
    if (!tcp->listen(QHostAddress::LocalHost, port))
        return false;
    bind(tcp);
    // Comes after listen because with port 0 the real port is known only then.
    _api.SetBaseUrl(QStringLiteral("http://127.0.0.1:%1").arg(tcp->serverPort()));
    return true;
}

void Server::Save()
{
    // Without a state file the store lives in memory only.
    if (_stateFile.isEmpty())
        return;
    // written whole into a temporary file and renamed, so a crash never leaves half a state
    QSaveFile file(_stateFile);
    // commit does the rename. If any step fails, the previous file stays as it was, the failure is
    // only printed and the server carries on with the state in memory.
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(_store.ToJson()).toJson(QJsonDocument::Compact)) < 0
        || !file.commit())
        std::fprintf(stderr, "could not write %s: %s\n", qPrintable(_stateFile), qPrintable(file.errorString()));
}

bool Server::SetRequestLog(const QString &path)
{
    // The old file is closed before the name changes, so this can be called again to switch logs.
    _requestLog.close();
    _requestLog.setFileName(path);
    return _requestLog.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
}

void Server::LogRequest(const QByteArray &line)
{
    if (!_requestLog.isOpen())
        return;
    _requestLog.write(line + '\n');
    _requestLog.flush();
}

Request FromHttp(const QHttpServerRequest &request)
{
    Request r;
    r.Method = MethodName(request.method());
    // Split while still encoded and decoded piece by piece, so an escaped slash stays inside its
    // segment: /users/a%2Fb gives "users" and "a/b".
    const QByteArray raw = request.url().path(QUrl::FullyEncoded).toUtf8();
    for (const QByteArray &seg : raw.split('/'))
        if (!seg.isEmpty())
            r.Segments << QUrl::fromPercentEncoding(seg);
    // Rebuilt from the segments, so repeated and trailing slashes vanish: //posts/ becomes /posts.
    // Fault patterns are matched against this decoded form.
    r.Path = u'/' + r.Segments.join(u'/');
    r.Query = request.query();
    r.HeaderList = request.headers();
    r.Body = request.body();
    return r;
}

QByteArray RequestLine(const QHttpServerRequest &request)
{
    QByteArray line = MethodName(request.method()) + ' ' + request.url().path(QUrl::FullyEncoded).toUtf8();
    const QByteArray query = request.url().query(QUrl::FullyEncoded).toUtf8();
    if (!query.isEmpty())
        line += '?' + query;
    return line;
}

void Server::missingHandler(const QHttpServerRequest &, QTcpSocket *socket)
{
    // The empty Request has no method, so Write does not take it for HEAD and sends the error body
    // too.
    Request none;
    Write(socket, none, ErrorReply(404, K("404"), K("Not found")));
}

// Handles one whole request in a fixed order: reset the byte count, log, control endpoint, then
// fault rules and the answer. It returns true even when the answer is only scheduled, because the
// request is taken either way.
bool Server::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    GuardedTcpServer::RequestDone(socket);
    if (!request.remoteAddress().isLoopback()) {
        socket->abort();
        return true;
    }
    const Request r = FromHttp(request);
    // Logged before faults are looked at, so dropped and delayed requests appear too, in order of
    // arrival.
    if (_requestLog.isOpen()) {
        QByteArray line = RequestLine(request);
        // the bodies the tests read: loop reports, new posts (caption and
        // entities), client-event batches, and the forms of complaints, bulk follows and address-book uploads
        const bool form = (r.Method == "POST" && (r.Path.endsWith(QLatin1String("/complaints"))
                                                  || r.Path == QLatin1String("/users/followers")))
                          || (r.Method == "PUT" && r.Path.endsWith(QLatin1String("/following/suggested/contacts")));
        if ((r.Method == "POST" && (r.Path == QLatin1String("/loops") || r.Path == QLatin1String("/posts") || r.Path == QLatin1String("/jot"))) || form) {
            QByteArray body = r.Body;
            // Line breaks become spaces so that one request stays one log line.
            line += ' ' + body.replace('\n', ' ').replace('\r', ' ');
        } else if (r.Method == "PUT" && r.Segments.value(0) == QLatin1String("users")) {
            // Profile and preference edits, with credentials masked.
            QList<QByteArray> fields = r.Body.split('&');
            // Only the value is masked and the name stays readable: oauth_token=abc is logged as
            // oauth_token=***.
            for (QByteArray &field : fields) {
                const QByteArray name = field.left(field.indexOf('=')).toLower();
                if (name.contains("oauth") || name.contains("token") || name.contains("password") || name.contains("secret"))
                    field = field.left(field.indexOf('=') + 1) + "***";
            }
            line += ' ' + fields.join('&').replace('\n', ' ').replace('\r', ' ');
        }
        if (_requestNotes)
            line += RequestNotes(r);
        LogRequest(line);
    }

    if (r.Segments.value(0) == QLatin1String("_control")) {
        Write(socket, r, Control(r));
        return true;
    }
    Fault fault;
    bool faulted = false;
    // The first matching rule in the order added wins, and only that one is used up.
    for (qsizetype i = 0; i < _faults.size(); ++i) {
        Fault &f = _faults[i];
        if ((f.Method.isEmpty() || f.Method == r.Method) && f.Match.match(r.Path).hasMatch()) {
            // Copied first, because f refers into the list and removeAt below ends its life. The
            // copy still shares the Holding counter.
            fault = f;
            faulted = true;
            // A count of 2 drops to 1 and the rule stays; the next hit brings it to 0 and removes
            // it. A count of -1 fails the first test and is never lowered.
            if (f.Count > 0 && --f.Count == 0)
                _faults.removeAt(i);
            break;
        }
    }
    // Becomes null if the socket is destroyed during the delay, which Answer checks.
    QPointer<QTcpSocket> guard(socket);
    if (faulted && fault.DelayMs > 0) {
        // Held until the delay ends or the client goes away, whichever is first.
        struct Hold
        {
            std::shared_ptr<Fault::Held> Count;
            QMetaObject::Connection Gone;
            bool Open = true;
            // Called both by the disconnect and by the timer; Open makes sure that only the first
            // call lowers the counter. Disconnecting also frees the handler, which holds a
            // reference to this Hold.
            void Release()
            {
                if (!Open) return;
                Open = false;
                --Count->Now;
                QObject::disconnect(Gone);
            }
        };
        auto hold = std::make_shared<Hold>();
        hold->Count = fault.Holding;
        // With 2 held and a peak of 2, a new request makes both 3; when one ends, Now returns to 2
        // and Most stays 3.
        hold->Count->Most = std::max(hold->Count->Most, ++hold->Count->Now);
        hold->Gone = connect(socket, &QTcpSocket::disconnected, this, [hold] { hold->Release(); });
        // The request and the rule are captured by value, since the originals are gone by the time
        // the timer fires. After an early disconnect it still fires, but Release does nothing and
        // Answer returns.
        QTimer::singleShot(fault.DelayMs, this, [this, guard, r, fault, hold] {
            hold->Release();
            Answer(guard, r, fault, true);
        });
    } else
        Answer(guard, r, fault, faulted);
    return true;
}

// Faults are tried in the order drop, status or code, replaced body. A request stopped by one of
// these never reaches Compute, so the endpoint does not run; a rule with only a delay or a
// truncated body does run it.
void Server::Answer(QPointer<QTcpSocket> socket, const Request &r, const Fault &fault, bool faulted)
{
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    if (faulted && fault.Drop) {
        std::fprintf(stderr, "fault: dropped %s %s\n", r.Method.constData(), qPrintable(r.Path));
        socket->abort();
        return;
    }
    Reply reply;
    if (faulted && (fault.Status || !fault.Code.isEmpty())) {
        // A code without a status answers 500, and a status without a code uses its own number as
        // the code, such as "503".
        const int status = fault.Status ? fault.Status : 500;
        reply = ErrorReply(status, fault.Code.isEmpty() ? QString::number(status) : fault.Code,
                           fault.Error.isEmpty() ? K("Injected fault") : fault.Error);
    } else if (faulted && (fault.Body == QLatin1String("notJson") || fault.Body == QLatin1String("empty"))) {
        reply.Status = 200;
        reply.Body = fault.Body == QLatin1String("empty") ? QByteArray() : QByteArray("<html><body>Bad gateway</body></html>");
        reply.ContentType = fault.Body == QLatin1String("empty") ? "application/json" : "text/html";
    } else {
        reply = Compute(r);
    }
    if (faulted) {
        std::fprintf(stderr, "fault: %s %s -> %d%s\n", r.Method.constData(), qPrintable(r.Path), reply.Status,
                     fault.Body == QLatin1String("truncated") ? " (truncated)" : "");
        if (fault.Body == QLatin1String("truncated")) {
            Write(socket, r, reply, true);
            // The head announces more than was sent, so the connection has to be closed or the
            // client would wait for the rest.
            socket->flush();
            socket->disconnectFromHost();
            return;
        }
        // A status combined with a body fault keeps the status but swaps the error envelope: 502
        // with notJson sends a 502 with the HTML page.
        if (fault.Status && !fault.Body.isEmpty() && fault.Body != QLatin1String("truncated")) {
            reply.Body = fault.Body == QLatin1String("empty") ? QByteArray() : QByteArray("<html><body>Bad gateway</body></html>");
            reply.ContentType = fault.Body == QLatin1String("empty") ? "application/json" : "text/html";
        }
    }
    Write(socket, r, reply);
}

Reply Server::Compute(const Request &r)
{
    // The deployment's default avatar (the app asks for "<media host>/avatars/default.jpg").
    if (r.Segments.value(0) == QLatin1String("media") || r.Segments == QStringList{K("avatars"), K("default.jpg")})
        return Media(r);
    const Reply reply = _api.Handle(r);
    std::fprintf(stderr, "%s %s -> %d\n", r.Method.constData(), qPrintable(r.Path), reply.Status);
    return reply;
}

Reply Server::Control(const Request &r)
{
    const QStringList &s = r.Segments;
    auto ok = [](const QJsonObject &data) {
        return Reply{200, QJsonDocument(QJsonObject{{K("code"), K("")}, {K("error"), K("")}, {K("success"), true},
                                                    {K("data"), data}})
                              .toJson(QJsonDocument::Compact)};
    };
    if (s.size() == 2 && s[1] == QLatin1String("faults")) {
        if (r.Method == "DELETE") {
            _faults.clear();
            return ok({{K("faults"), QJsonArray{}}});
        }
        if (r.Method == "POST") {
            QJsonParseError err{};
            const QJsonDocument doc = QJsonDocument::fromJson(r.Body, &err);
            if (err.error != QJsonParseError::NoError || !(doc.isObject() || doc.isArray()))
                return ErrorReply(400, K("400"), K("A fault is a JSON object (or a list of them)."));
            const QJsonArray list = doc.isArray() ? doc.array() : QJsonArray{doc.object()};
            // Rules are gathered here and appended only once the whole list has parsed, so one bad
            // entry means none are added.
            QList<Fault> added;
            for (const auto &v : list) {
                Fault f;
                QString error;
                if (!v.isObject() || !Fault::FromJson(v.toObject(), &f, &error))
                    return ErrorReply(400, K("400"), error.isEmpty() ? K("A fault is a JSON object.") : error);
                added << f;
            }
            _faults << added;
        } else if (r.Method != "GET") {
            return ErrorReply(404, K("404"), K("Not found"));
        }
        // GET and POST both end here, so a POST answers with the full list, including earlier
        // rules.
        QJsonArray all;
        for (const Fault &f : _faults)
            all.append(f.ToJson());
        return ok({{K("faults"), all}});
    }
    if (s.size() == 2 && s[1] == QLatin1String("recent-post") && r.Method == "POST") {
        // A caption can be edited only shortly after posting and every sample
        // post is older: this makes a user's newest own post one of just now.
        const QJsonValue id = QJsonDocument::fromJson(r.Body).object().value(K("userId"));
        // Accepts the id as a string or a number. A missing or unreadable one becomes 0 and is
        // answered 404.
        const qint64 userId = id.isString() ? id.toString().toLongLong() : id.toInteger();
        const QList<qint64> own = _store.PostsOf(userId);
        if (!userId || own.isEmpty())
            return ErrorReply(404, K("404"), K("That user has no posts."));
        _store.posts[own.first()][K("created")] = IsoTime(QDateTime::currentDateTimeUtc());
        // This edits the store directly and not through the API, so it has to save the state
        // itself.
        Save();
        return ok({{K("postId"), QString::number(own.first())}});
    }
    if (s.size() == 2 && s[1] == QLatin1String("stats") && r.Method == "GET") {
        // Works on a copy, so the counts added here do not end up in the store.
        QJsonObject stats = _store.stats;
        stats[K("users")] = qint64(_store.users.size());
        stats[K("posts")] = qint64(_store.posts.size());
        stats[K("uploads")] = qint64(_store.uploads.size());
        return ok(stats);
    }
    return ErrorReply(404, K("404"), K("Not found"));
}

Reply Server::Media(const Request &r)
{
    if (r.Method != "GET" && r.Method != "HEAD")
        return ErrorReply(404, K("404"), K("Not found"));
    const QString path = _api.MediaFile(r.Segments, _api.Viewer(r));
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return ErrorReply(404, K("404"), K("Not found"));
    const qint64 size = file.size();
    Reply reply;
    reply.ContentType = path.endsWith(QLatin1String(".mp4")) ? "video/mp4" : "image/jpeg";
    reply.Extra.append(qMakePair(QByteArray("Accept-Ranges"), QByteArray("bytes")));
    // Both ends are inclusive, as in the Range header: a 1000 byte file is 0 to 999.
    qint64 from = 0, to = size - 1;
    const QByteArray range = r.Header("Range").trimmed();
    if (!range.isEmpty()) {
        // one range "bytes=a-b", "bytes=a-" or "bytes=-n"; several ranges get the whole file
        static const QRegularExpression one(QStringLiteral("^bytes=(\\d*)-(\\d*)$"));
        const auto m = one.match(QString::fromLatin1(range));
        if (m.hasMatch() && !(m.captured(1).isEmpty() && m.captured(2).isEmpty())) {
            if (m.captured(1).isEmpty()) {
                // The form "bytes=-n" asks for the last n bytes. For 1000 bytes, -200 starts at
                // 800, and -5000 is capped to start at 0.
                from = std::max<qint64>(0, size - m.captured(2).toLongLong());
            } else {
                from = m.captured(1).toLongLong();
                // An end past the file is cut back, so 900-5000 on 1000 bytes becomes 900-999.
                if (!m.captured(2).isEmpty())
                    to = std::min(to, m.captured(2).toLongLong());
            }
            // Catches a start at or past the end, a reversed range, and "bytes=-0", whose start
            // equals the size. The reply carries the size so the client can ask again.
            if (from >= size || from > to) {
                Reply bad = ErrorReply(416, K("416"), K("Range not satisfiable"));
                bad.Extra.append(qMakePair(QByteArray("Content-Range"), "bytes */" + QByteArray::number(size)));
                return bad;
            }
            reply.Status = 206;
            reply.Extra.append(qMakePair(QByteArray("Content-Range"),
                                          "bytes " + QByteArray::number(from) + '-' + QByteArray::number(to) + '/'
                                              + QByteArray::number(size)));
        } else if (!range.startsWith("bytes=") || !range.contains(',')) {
            Reply bad = ErrorReply(416, K("416"), K("Range not satisfiable"));
            bad.Extra.append(qMakePair(QByteArray("Content-Range"), "bytes */" + QByteArray::number(size)));
            return bad;
        }
    }
    file.seek(from);
    // Both ends count, hence the +1: 900 to 999 reads 100 bytes.
    reply.Body = file.read(to - from + 1);
    return reply;
}

void Server::Write(QTcpSocket *socket, const Request &r, const Reply &reply, bool truncate)
{
    QByteArray body = reply.Body;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.Status) + ' ' + Reason(reply.Status) + "\r\n";
    // The C locale keeps day and month names English, as HTTP dates require, whatever the system
    // language.
    head += "Date: " + QLocale::c().toString(QDateTime::currentDateTimeUtc(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss")).toLatin1() + " GMT\r\n";
    if (!reply.ContentType.isEmpty())
        head += "Content-Type: " + reply.ContentType + (reply.ContentType == "application/json" ? "; charset=utf-8" : "") + "\r\n";
    const bool json = reply.ContentType == "application/json";
    // Only JSON of more than 256 bytes is packed. Media keeps its exact bytes, which Content-Range
    // refers to.
    if (json && body.size() > 256 && r.Header("Accept-Encoding").contains("gzip")) {
        const QByteArray packed = Gzip(body);
        if (!packed.isEmpty()) {
            body = packed;
            head += "Content-Encoding: gzip\r\n";
        }
    }
    for (const auto &h : reply.Extra)
        head += h.first + ": " + h.second + "\r\n";
    // Computed after packing, since it must count the bytes as sent. It also ignores truncate: a
    // 1000 byte body is announced as 1000 while 500 are written.
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    socket->write(head);
    // HEAD gets the same headers as GET, with the real length, but no body.
    if (r.Method != "HEAD")
        socket->write(truncate ? body.left(body.size() / 2) : body);
}

} // namespace zupo::sample
