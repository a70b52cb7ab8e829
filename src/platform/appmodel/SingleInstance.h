#pragma once
// One running app per user and data folder: a second start hands its command
// line to the running one over a local socket and exits.

#include <QLocalServer>
#include <QObject>
#include <QStringList>

namespace platform::appmodel {

class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // key: what makes instances the same (the user and their data folder).
    explicit SingleInstance(const QString &key, QObject *parent = nullptr);

    enum class Forward {
        Sent,       // the running instance has the arguments
        Queued,     // it runs but did not answer in time: it reads them when it goes on
        Unreached,  // it runs but took no connection in time (or is not this user's): nothing was sent
        NoInstance, // nobody runs
    };
    // Hands args to a running instance.
    Forward TryForward(const QStringList &args, int timeoutMs = 2000);
    // Becomes the running instance; false when another instance holds the
    // name (a live one, however slow: a dead one's name is free again).
    bool Listen();
    QString ServerName() const { return _name; }

    // The server name for the current user and local data folder.
    static QString DefaultKey();

signals:
    void ArgumentsReceived(const QStringList &args);

private:
    QString _name;
    QLocalServer _server;
};

} // namespace platform::appmodel
