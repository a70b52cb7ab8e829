#pragma once
// Tiles, the badge and toasts as a Linux desktop has them:
// - a tile is its entry in the tile store with up to five XML payloads
//   (the notification queue); nothing draws them, the store is their record;
// - the badge is the launcher's count (com.canonical.Unity.LauncherEntry,
//   "count" and "count-visible"), kept in the store so the app can send it
//   again at start;
// - a toast is a desktop notification (org.freedesktop.Notifications): its
//   first text is the summary, its second the body, its "launch" attribute
//   what a click opens. Its XML, tag, group and the server's id are kept in
//   the store, so the next toast of the same tag and group replaces it.

#include <QDomDocument>
#include <QObject>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace platform::notifications {

// The desktop entry the launcher and the notifications belong to.
inline constexpr const char *kDesktopEntry = "zupo";

class TileUpdater
{
public:
    // An empty id is the application's own (main) tile.
    explicit TileUpdater(QString tileId = QString());

    void Clear();
    void EnableNotificationQueue(bool enable);
    // Queues the payload (the five newest are kept), or replaces the content
    // when the queue is off.
    void Update(const QDomDocument &content);

    // What the tile shows now, oldest first.
    QStringList Payloads() const;
    bool IsQueueEnabled() const;

private:
    QString _tileId;
};

class BadgeUpdater
{
public:
    // A "<badge value="N"/>" document: a number sets the count (0 hides it).
    static void Update(const QDomDocument &content);
    static void Clear();
    // The count last set (0 when none).
    static int Count();
    // Sends the stored count to the launcher again (the app at start).
    static void Resend();
};

struct ToastNotification
{
    QDomDocument Content;
    QString Tag;
    QString Group;
};

class ToastNotifier : public QObject
{
    Q_OBJECT
public:
    static ToastNotifier &Current();

    // Shows the toast; false when there is no notification server (the toast
    // is dropped and logged).
    bool Show(const ToastNotification &toast);

    // The launch text of the toast last shown with that tag and group, from the store.
    static QString StoredLaunch(const QString &tag, const QString &group);

    // Who raised the stored toasts: a mark of this process, kept with each
    // tagged toast in the store. A toast that replaced another on the
    // server keeps its id there, so a click counts only for the process
    // whose mark the store holds for that id.
    static QString RaiserMark();
    // The tagged toasts the store names this mark as raiser of: server id
    // and launch text.
    static QHash<uint, QString> RaisedBy(const QString &mark);
    // True unless the store says another process raised the toast with this
    // server id since.
    static bool StillRaisedBy(uint id, const QString &mark);

    // How many toasts this process raised that were not closed yet.
    int OpenCount() const { return int(_launchById.size()); }
    // Clicks on this process's toasts are no longer handled here (another
    // process watches them now).
    void StopListening();

signals:
    // The user clicked a toast this process raised: its launch text.
    void Activated(const QString &launchArguments);

private slots:
    void OnActionInvoked(uint id, const QString &actionKey);
    void OnClosed(uint id, uint reason);

private:
    ToastNotifier();
    std::optional<QStringList> Capabilities();

    QHash<uint, QString> _launchById;
    std::optional<QStringList> _capabilities;
    bool _listening = false;
};

} // namespace platform::notifications
