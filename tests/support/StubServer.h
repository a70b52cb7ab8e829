#pragma once
// A scripted HTTP/1.1 server on 127.0.0.1 for the web tests.
//
// Built on QTcpServer with a small parser of its own rather than on Qt
// HttpServer, because the tests need each request exactly as it came off the
// wire: the raw path and query, and the headers in arrival order (Qt
// HttpServer 6.4 hands them over as a sorted map).
//
// Replies come, first match wins, from the handler, then from the queue of
// one-shot replies, then from the routes, else 404. Each may be delayed,
// compressed or cut off without an answer.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTcpServer>
#include <QUrl>
#include <functional>

class QTcpSocket;

namespace zupo::test {

using RawHeaders = QList<QPair<QByteArray, QByteArray>>;

struct StubRequest
{
    QByteArray Method;
    QByteArray Target;   // raw request target: path and query as sent
    RawHeaders Headers;  // in arrival order, names as sent
    QByteArray Body;     // de-chunked when sent chunked

    QByteArray Path() const;   // Target before "?"
    QByteArray Query() const;  // Target after "?", empty when none
    bool HasHeader(const QByteArray &name) const;
    QByteArray Header(const QByteArray &name) const;  // first with that name, any case
    QList<QByteArray> HeaderNames() const;
};

struct StubReply
{
    enum class Encoding { Identity, Gzip, Deflate };

    int Status = 200;
    QByteArray Body;
    RawHeaders Headers;                     // sent as given, after the status line
    QByteArray ContentType = "application/json; charset=utf-8";
    Encoding ContentEncoding = Encoding::Identity;  // compresses Body and sets Content-Encoding
    int DelayMs = 0;                         // answer after this long (server-side timer)
    bool Drop = false;                       // close the connection without answering
    qsizetype SendOnly = -1;                 // send only the first bytes of the (coded) body, then
                                             // keep the connection open: a body that never ends

    static StubReply Json(const QByteArray &json, int status = 200);
    static StubReply Text(const QByteArray &text, int status = 200);
};

class StubServer : public QObject
{
    Q_OBJECT
public:
    explicit StubServer(QObject *parent = nullptr);
    ~StubServer() override;

    // Listens on 127.0.0.1 on a free port; false when that fails.
    bool Start();
    quint16 Port() const;
    QUrl BaseUrl() const;                       // http://127.0.0.1:PORT
    QString Url(const QString &pathAndQuery) const;  // BaseUrl + "/path?query"

    void SetHandler(std::function<StubReply(const StubRequest &)> handler);
    void Enqueue(const StubReply &reply);
    void Route(const QByteArray &method, const QByteArray &path, const StubReply &reply);

    const QList<StubRequest> &Requests() const { return _requests; }
    StubRequest LastRequest() const { return _requests.isEmpty() ? StubRequest{} : _requests.last(); }
    void ClearRequests() { _requests.clear(); }

    // An address on which nothing listens: stands in for "no network".
    static QUrl ClosedPortUrl();

    static QByteArray Gzip(const QByteArray &data);
    static QByteArray Deflate(const QByteArray &data);  // zlib format, as "deflate" means in HTTP

signals:
    void RequestReceived(const zupo::test::StubRequest &request);
    // The client closed the connection while a delayed reply to request was pending (it gave up).
    void ClosedUnanswered(const zupo::test::StubRequest &request);

private:
    void OnNewConnection();
    void OnReadyRead(QTcpSocket *socket);
    void Answer(QTcpSocket *socket, const StubRequest &request);
    StubReply Choose(const StubRequest &request);

    QTcpServer _server;
    std::function<StubReply(const StubRequest &)> _handler;
    QList<StubReply> _queue;
    QList<QPair<QPair<QByteArray, QByteArray>, StubReply>> _routes;
    QList<StubRequest> _requests;
    QHash<QTcpSocket *, QByteArray> _buffers;
    QHash<QTcpSocket *, StubRequest> _waiting; // delayed replies not sent yet
};

} // namespace zupo::test
