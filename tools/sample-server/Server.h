#pragma once
// The HTTP side of the sample server: loopback only, the API of Api.cpp, the
// media files with range requests, the control endpoint for injected faults,
// gzip for clients that ask for it, and the state file after every change.

#include "Api.h"

#include <QAbstractHttpServer>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>

#include <QTcpServer>

#include <memory>

class QTcpSocket;

namespace zupo::sample {

// One rule of POST /_control/faults: which requests it hits and what it does.
struct Fault
{
    QString Pattern;           // path pattern, "*" matches any run of characters
    QRegularExpression Match;  // Pattern, anchored
    QByteArray Method;         // empty: any method
    int Status = 0;            // answer with this status and an error envelope
    QString Code;              // envelope code of that answer (default: the status)
    QString Error;             // envelope error text of that answer
    int DelayMs = 0;           // wait before answering
    QString Body;              // "truncated", "notJson", "empty" or empty
    bool Drop = false;         // close the connection without an answer
    int Count = 1;             // requests it applies to; -1: until cleared
    // Requests a delay holds now and the most it held at once: one whose
    // client went away is no longer held. Shared by the rule's copies.
    struct Held
    {
        int Now = 0;
        int Most = 0;
    };
    std::shared_ptr<Held> Holding = std::make_shared<Held>();

    QJsonObject ToJson() const;
    static bool FromJson(const QJsonObject &o, Fault *out, QString *error);
};

// Accepts loopback peers only and watches every connection's bytes before
// the HTTP layer buffers them: a request whose announced or received size
// passes the largest upload is answered 413 and cut off at once.
class GuardedTcpServer : public QTcpServer
{
public:
    explicit GuardedTcpServer(qint64 limit, QObject *parent = nullptr) : QTcpServer(parent), _limit(limit) {}
    // Called when the HTTP layer has a whole request: the count starts again.
    static void RequestDone(QTcpSocket *socket);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void Watch(QTcpSocket *socket);
    qint64 _limit;
};

// The request as the endpoint code reads it, and its request-log line
// (method, raw target and query).
Request FromHttp(const QHttpServerRequest &request);
QByteArray RequestLine(const QHttpServerRequest &request);

class Server : public QAbstractHttpServer
{
public:
    Server(Store &store, Folders folders, QString stateFile, QObject *parent = nullptr);

    // Listens on 127.0.0.1 (port 0: a free one); false when that fails.
    bool Listen(quint16 port);
    QString BaseUrl() const { return _api.BaseUrl(); }

    void Save();

    // One line per request into `path` (appended, flushed at once): method and
    // target with its query, and for POST /loops the body. False when the file
    // cannot be opened.
    bool SetRequestLog(const QString &path);
    // Request-log lines end with " [session=NAME polling=VALUE]" (RequestNotes.cpp).
    void SetRequestLogNotes(bool on) { _requestNotes = on; }
    // One line into the request log (the stand-in services log there too).
    void LogRequest(const QByteArray &line);
    // truncate: announce the whole body but send only its first half
    static void Write(QTcpSocket *socket, const Request &request, const Reply &reply, bool truncate = false);
    void SetNextAfter(int seconds) { _api.SetNextAfter(seconds); }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    void Answer(QPointer<QTcpSocket> socket, const Request &request, const Fault &fault, bool faulted);
    Reply Compute(const Request &request);
    Reply Control(const Request &request);
    Reply Media(const Request &request);

    Store &_store;
    Api _api;
    QString _stateFile;
    QList<Fault> _faults;
    QFile _requestLog;
    bool _requestNotes = false;
    QByteArray RequestNotes(const Request &r) const;
};

} // namespace zupo::sample
