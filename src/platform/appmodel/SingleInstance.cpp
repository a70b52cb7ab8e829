#include "platform/appmodel/SingleInstance.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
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
} // namespace

SingleInstance::Forward SingleInstance::TryForward(const QStringList &args, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(_name);
    if (!socket.waitForConnected(timeoutMs))
        return NobodyListens(socket.error()) ? Forward::NoInstance : Forward::Unreached;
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
    // With socket options set, QLocalServer puts its socket in place by
    // renaming it over any file of that name, a live instance's included.
    // So look first: a live instance accepts a connection (even a stopped
    // one: the system queues it); only a socket that refuses it was left by
    // an instance that died, and may be taken over.
    {
        QLocalSocket probe;
        probe.connectToServer(_name);
        const bool alive = probe.waitForConnected(1000) || !NobodyListens(probe.error());
        probe.abort();
        if (alive) return false;
    }
    QLocalServer::removeServer(_name);
    _server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!_server.listen(_name)) return false;
    connect(&_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *c = _server.nextPendingConnection()) {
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
