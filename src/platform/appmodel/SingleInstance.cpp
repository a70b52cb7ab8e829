#include "platform/appmodel/SingleInstance.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <algorithm>
#include <unistd.h>

namespace platform::appmodel {

SingleInstance::SingleInstance(const QString &key, QObject *parent) : QObject(parent), _name(key) {}

QString SingleInstance::DefaultKey()
{
    const QByteArray folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation).toUtf8();
    const QByteArray hash = QCryptographicHash::hash(folder, QCryptographicHash::Sha1).toHex().left(16);
    return QStringLiteral("zupo-%1-%2").arg(uint(getuid())).arg(QString::fromLatin1(hash));
}

bool SingleInstance::TryForward(const QStringList &args, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(_name);
    if (!socket.waitForConnected(timeoutMs)) return false;
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out << args;
    QDataStream frame(&socket);
    frame << quint32(payload.size());
    socket.write(payload);
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    // An instance that accepted the connection is running, if busy: its
    // answer may come late, and giving up on it here would make this start a
    // second app that takes the socket name over. Wait longer for the answer.
    socket.waitForReadyRead(std::max(timeoutMs, 30000));
    return true;
}

bool SingleInstance::Listen()
{
    _server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!_server.listen(_name)) {
        // A socket left by a crashed instance: nobody answered TryForward.
        QLocalServer::removeServer(_name);
        if (!_server.listen(_name)) return false;
    }
    connect(&_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *c = _server.nextPendingConnection()) {
            QPointer<QLocalSocket> socket(c);
            connect(c, &QLocalSocket::disconnected, c, &QObject::deleteLater);
            connect(c, &QLocalSocket::readyRead, this, [this, socket] {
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
            });
        }
    });
    return true;
}

} // namespace platform::appmodel
