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

    // When another instance runs: sends it args and returns true.
    bool TryForward(const QStringList &args, int timeoutMs = 2000);
    // Becomes the running instance; false when the socket cannot be made.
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
