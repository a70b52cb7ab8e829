#pragma once
// Keeps the toasts of a process that has ended clickable. The background
// host's run ends within its budget, but its toasts stay on the desktop: a
// click on one must still open what it announces. Before the host exits it
// starts a watcher (the host's own program with "--watch-toasts MARK"),
// which listens for the clicks on the toasts the store names MARK as raiser
// of and hands each click's launch text on. It ends when none of them is
// left: each clicked, closed or expired, or raised anew by another process;
// also when the notification server goes away, and after a day at most.

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

class QDBusServiceWatcher;

namespace platform::notifications {

class ToastWatcher : public QObject
{
    Q_OBJECT
public:
    static constexpr int CheckIntervalMs = 60 * 1000;
    static constexpr int LifetimeMs = 24 * 60 * 60 * 1000;

    // open: what a click does with the toast's launch text.
    ToastWatcher(QString mark, std::function<void(const QString &)> open, QObject *parent = nullptr);
    ~ToastWatcher() override;

    // Starts listening; false when there is nothing to watch (no toast of
    // the mark, no session bus, no notification server).
    bool Start();
    int Watched() const { return int(_launches.size()); }

    // The session bus name a watcher of the mark holds while it listens.
    static QString BusName(const QString &mark);
    // Starts the watcher program and waits until it listens (at most
    // timeoutMs); true when it does.
    static bool HandOver(const QString &program, const QStringList &arguments, const QString &mark,
                         int timeoutMs = 5000);

signals:
    // Nothing is left to watch.
    void Finished();

private slots:
    void OnActionInvoked(uint id, const QString &actionKey);
    void OnClosed(uint id, uint reason);

private:
    void Check();
    void Drop(uint id);

    QString _mark;
    std::function<void(const QString &)> _open;
    QHash<uint, QString> _launches;
    QTimer _check;
    QTimer _lifetime;
    QDBusServiceWatcher *_server = nullptr;
    bool _finished = false;
};

} // namespace platform::notifications
