#include "platform/appmodel/SingleInstance.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <sys/socket.h>
#include <unistd.h>

namespace platform::appmodel {

SingleInstance::SingleInstance(const QString &key, QObject *parent) : QObject(parent), _name(key) {}

QString SingleInstance::DefaultKey()
{
    const QByteArray folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation).toUtf8();
    const QByteArray hash = QCryptographicHash::hash(folder, QCryptographicHash::Sha1).toHex().left(16);
    return QStringLiteral("zupo-%1-%2").arg(uint(getuid())).arg(QString::fromLatin1(hash));
}

namespace {
// Whether a connection attempt failed because nobody listens on the name.
bool NobodyListens(QLocalSocket::LocalSocketError error)
{
    return error == QLocalSocket::ServerNotFoundError || error == QLocalSocket::ConnectionRefusedError;
}

// Whether the process at the other end of a local connection runs as this
// user. An abstract socket name has no file permissions: anyone on the
// machine may connect to it, or take the name before us.
bool PeerIsThisUser(qintptr descriptor)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    return getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid();
}
} // namespace

SingleInstance::Forward SingleInstance::TryForward(const QStringList &args, int timeoutMs)
{
    QLocalSocket socket;
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(_name);
    if (!socket.waitForConnected(timeoutMs))
        return NobodyListens(socket.error()) ? Forward::NoInstance : Forward::Unreached;
    // Our command line (files, links) goes to no one else's process.
    if (!PeerIsThisUser(socket.socketDescriptor())) {
        qWarning("the single-instance name is held by another user's process");
        return Forward::Unreached;
    }
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out << args;
    QDataStream frame(&socket);
    frame << quint32(payload.size());
    socket.write(payload);
    // Into the connection's buffer: a running instance that is slow (or
    // stopped) reads them when it goes on, even after this process ended.
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(timeoutMs)) return Forward::Unreached;
    // The running instance answers once it has the arguments.
    if (!socket.waitForReadyRead(timeoutMs)) return Forward::Queued;
    return socket.read(1) == "1" ? Forward::Sent : Forward::Queued;
}

bool SingleInstance::Listen()
{
    // The name lives in the abstract namespace, not in the file system: no
    // file has to be made (a full disk or a missing temp folder cannot stop
    // it), an instance that dies takes its name with it, and binding it is
    // atomic, so of two starts at once exactly one listens and the other
    // hands over to it. A live instance's name, stopped or busy, is never
    // taken over.
    _server.setSocketOptions(QLocalServer::AbstractNamespaceOption);
    if (!_server.listen(_name)) return false;
    connect(&_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *c = _server.nextPendingConnection()) {
            if (!PeerIsThisUser(c->socketDescriptor())) {
                c->abort();
                c->deleteLater();
                continue;
            }
            QPointer<QLocalSocket> socket(c);
            connect(c, &QLocalSocket::disconnected, c, &QObject::deleteLater);
            auto readArguments = [this, socket] {
                if (!socket || socket->bytesAvailable() < 4) return;
                const QByteArray head = socket->peek(4);
                QDataStream hs(head);
                quint32 size = 0;
                hs >> size;
                if (size > 1 << 20) { // nobody sends a megabyte of arguments
                    socket->abort();
                    return;
                }
                if (socket->bytesAvailable() < qint64(4 + size)) return;
                socket->read(4);
                QDataStream in(socket->read(size));
                QStringList args;
                in >> args;
                if (in.status() != QDataStream::Ok) {
                    socket->abort();
                    return;
                }
                socket->write("1");
                socket->flush();
                emit ArgumentsReceived(args);
            };
            connect(c, &QLocalSocket::readyRead, this, readArguments);
            // A start that sent while this instance was busy: its bytes may be here already.
            if (c->bytesAvailable() > 0) readArguments();
        }
    });
    return true;
}

} // namespace platform::appmodel
