/*
 * Runs each browser sign-in over a small HTTP listener of its own. AuthenticateAsync launches the
 * browser and then waits on the Finished signal, while Accept and Read handle what comes in.
 * Finish is the one place an outcome is set, be it from a request, the timer or Cancel, and it
 * wakes the waiter through the event loop, so that loop has to keep running. Sockets do not belong
 * to the session, which may be gone while a reply is still going out.
 */
#include "platform/auth/WebAuthenticationBroker.h"

#include <QCoro/QCoroSignal>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace platform::auth {

Q_LOGGING_CATEGORY(lcBroker, "zupo.platform.auth")

namespace {

// Handed out by reference because SetBroker assigns through it; the pointer is null until then.
std::shared_ptr<IWebAuthenticationBroker> &Installed()
{
    static std::shared_ptr<IWebAuthenticationBroker> broker;
    return broker;
}

// The largest request head the listener reads; a browser's is far smaller.
constexpr qsizetype MaxHead = 16 * 1024;

const QByteArray DonePage =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Signed in</title></head>"
    "<body><p>You can close this tab and go back to the app.</p></body></html>";

// The fragment never reaches a server: this page sends it back as a query.
const QByteArray RelayPage =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Signing in</title></head><body>"
    "<p>One moment&hellip;</p><script>"
    "location.replace(location.pathname + 'relay?' + location.hash.substring(1));"
    "</script></body></html>";

void Answer(QTcpSocket *socket, const char *status, const QByteArray &body)
{
    socket->write(QByteArray("HTTP/1.1 ") + status
                  + "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
                    "Referrer-Policy: no-referrer\r\nConnection: close\r\nContent-Length: "
                  + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    // Closes only after the buffered reply has been written; abort() here would cut it off.
    socket->disconnectFromHost();
}

class LoopbackSession : public QObject, public IWebAuthenticationSession
{
    Q_OBJECT
public:
    LoopbackSession(LoopbackBroker::Launcher launch, std::chrono::milliseconds timeout)
        : _launch(std::move(launch)), _timeout(timeout)
    {
        // Port 0 lets the system pick a free one. On failure the session stays inert: CallbackUri
        // is empty and AuthenticateAsync returns the default result at once.
        if (!_server.listen(QHostAddress::LocalHost, 0)) {
            qCWarning(lcBroker) << "no loopback listener for the browser sign-in:" << _server.errorString();
            return;
        }
        QByteArray random(16, Qt::Uninitialized);
        for (char &c : random) c = char(QRandomGenerator::system()->bounded(256));
        // 16 bytes give 32 hex digits between two slashes. The closing slash matters: the relay
        // page appends "relay?" to its own path, and Read expects exactly _path + "relay".
        _path = '/' + random.toHex() + '/';
        connect(&_server, &QTcpServer::newConnection, this, &LoopbackSession::Accept);
        connect(this, &LoopbackSession::Finished, this, &LoopbackSession::MarkFinished);
        _timer.setSingleShot(true);
        connect(&_timer, &QTimer::timeout, this, [this] { Finish({WebAuthenticationStatus::UserCancel, {}, 0}); });
    }

    QUrl CallbackUri() const override
    {
        if (!_server.isListening()) return {};
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(_server.serverPort()).arg(QString::fromLatin1(_path)));
    }

    QCoro::Task<WebAuthenticationResult> AuthenticateAsync(QUrl startUri) override
    {
        // A session serves one sign-in. Once _done is set, even by a Cancel before the start, the
        // default result (UserCancel) comes back and no browser is opened.
        if (!_server.isListening() || !_launch || _running || _done) co_return WebAuthenticationResult{};
        _running = true;
        _timer.start(_timeout);
        _launch(startUri);
        // If _launch ran an event loop, the signal may have fired already; it is sent only once,
        // so waiting for it then would never end.
        if (!_finished) co_await qCoro(this, &LoopbackSession::Finished);
        _running = false;
        co_return _result;
    }

    void Cancel() override { Finish({WebAuthenticationStatus::UserCancel, {}, 0}); }

signals:
    void Finished();

private slots:
    void MarkFinished() { _finished = true; }

private:
    void Accept()
    {
        while (QTcpSocket *socket = _server.nextPendingConnection()) {
            // Not the session's child: an answer is still being sent when the
            // session's owner drops it; a silent peer is dropped after a while.
            socket->setParent(nullptr);
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QTimer::singleShot(30000, socket, [socket] {
                socket->abort();
                socket->deleteLater();
            });
            const QHostAddress peer = socket->peerAddress();
            if (!peer.isLoopback()) {
                socket->abort();
                continue;
            }
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
        }
    }

    void Read(QTcpSocket *socket)
    {
        // A request may come in pieces, so the bytes are kept on the socket until a blank line
        // ends the head. After "GET /x HTTP/1.1\r\n" alone, end is -1 and the next readyRead adds
        // to it.
        QByteArray head = socket->property("head").toByteArray() + socket->readAll();
        if (head.size() > MaxHead) {
            socket->abort();
            return;
        }
        socket->setProperty("head", head);
        const qsizetype end = head.indexOf("\r\n\r\n");
        if (end < 0) return;
        const QList<QByteArray> line = head.left(head.indexOf("\r\n")).split(' ');
        // A connection accepted before the listener closed can still send a request; _done turns
        // it away.
        if (line.size() != 3 || line[0] != "GET" || _done) {
            Answer(socket, "404 Not Found", QByteArray());
            return;
        }
        const QByteArray target = line[1];
        const qsizetype q = target.indexOf('?');
        const QByteArray path = q < 0 ? target : target.left(q);
        const QByteArray query = q < 0 ? QByteArray() : target.mid(q + 1);
        // Taken before Finish, which closes the listener: from then on CallbackUri returns an
        // empty address.
        const QString callback = CallbackUri().toString();
        if (path == _path && q < 0) {
            // Back without a query: what the service answered is in the fragment.
            Answer(socket, "200 OK", RelayPage);
        } else if (path == _path) {
            Answer(socket, "200 OK", DonePage);
            Finish({WebAuthenticationStatus::Success, callback + u'?' + QString::fromLatin1(query), 0});
        } else if (path == _path + "relay") {
            Answer(socket, "200 OK", DonePage);
            // Puts the fragment back: "relay?a=1" yields the callback with "#a=1". Without a
            // fragment the page asks for "relay?", the query is empty and the bare callback is
            // returned, still as Success.
            Finish({WebAuthenticationStatus::Success, query.isEmpty() ? callback : callback + u'#' + QString::fromLatin1(query), 0});
        } else {
            Answer(socket, "404 Not Found", QByteArray());
        }
    }

    void Finish(WebAuthenticationResult result)
    {
        // The first outcome wins: a Cancel that follows an answer before the waiter resumes leaves
        // the result at Success.
        if (_done) return;
        _done = true;
        _result = std::move(result);
        _timer.stop();
        _server.close();
        // Queued: the waiting caller may drop this session as soon as it resumes.
        QMetaObject::invokeMethod(this, &LoopbackSession::Finished, Qt::QueuedConnection);
    }

    LoopbackBroker::Launcher _launch;
    std::chrono::milliseconds _timeout;
    QTcpServer _server;
    QTimer _timer;
    QByteArray _path;
    bool _running = false;
    bool _done = false;
    bool _finished = false;
    WebAuthenticationResult _result;
};

} // namespace

LoopbackBroker::LoopbackBroker(Launcher launch, std::chrono::milliseconds timeout)
    : _launch(std::move(launch)), _timeout(timeout)
{
}

std::unique_ptr<IWebAuthenticationSession> LoopbackBroker::Open()
{
    return std::make_unique<LoopbackSession>(_launch, _timeout);
}

// The raw pointer shares no ownership; replacing the broker with SetBroker may destroy what it
// points to.
IWebAuthenticationBroker *Broker() { return Installed().get(); }
void SetBroker(std::shared_ptr<IWebAuthenticationBroker> broker) { Installed() = std::move(broker); }

} // namespace platform::auth

#include "WebAuthenticationBroker.moc"
