/*
 * Keeps tiles, the launcher badge and toasts in one shared JSON store, and reaches the desktop
 * over the session bus for the badge and the toasts. A tile change stays in the store: ChangeTile
 * reads one tile entry, edits it and puts it back. A badge count is stored, then sent, so it can
 * be sent again later. A toast goes to the notification server first; the id that comes back leads
 * to its launch text in memory and, for a tagged toast, is stored beside a mark of the raising
 * process. On a click that mark decides whether this process reports it.
 */
#include "platform/notifications/Notifications.h"

#include "platform/notifications/TileStore.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QJsonArray>
#include <QJsonObject>
#include <QUuid>
#include <QtDebug>
#include <functional>

namespace platform::notifications {

namespace {
constexpr int kQueueLength = 5;
const QString kNotifyService = QStringLiteral("org.freedesktop.Notifications");
const QString kNotifyPath = QStringLiteral("/org/freedesktop/Notifications");
// The longest wait for one bus call. A first toast makes two blocking calls, GetCapabilities and
// Notify, so Show can hold its thread for about 6000 ms.
constexpr int kBusTimeoutMs = 3000;

QString TileKey(const QString &tileId) { return tileId.isEmpty() ? QStringLiteral("$app") : tileId; }

// JSON objects are held by value here, so the edited tile must be put back into tiles and tiles
// into root; without either insert the change is lost. A tile with no entry yet starts as an empty
// object.
void ChangeTile(const QString &tileId, const std::function<void(QJsonObject &)> &change)
{
    TileStore::Current().Update([&](QJsonObject &root) {
        QJsonObject tiles = root.value(QStringLiteral("tiles")).toObject();
        QJsonObject tile = tiles.value(TileKey(tileId)).toObject();
        change(tile);
        tiles.insert(TileKey(tileId), tile);
        root.insert(QStringLiteral("tiles"), tiles);
    });
}

QJsonObject StoredTile(const QString &tileId)
{
    return TileStore::Current().Read().value(QStringLiteral("tiles")).toObject().value(TileKey(tileId)).toObject();
}

// A signal has no reply, and a launcher that starts later has missed it; Resend covers that case.
// A count of 0 goes out with "count-visible" false.
void SendBadge(int count)
{
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/zupo/LauncherEntry"),
                                                     QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                     QStringLiteral("Update"));
    QVariantMap properties;
    // The bus type follows the C++ type, and the launcher interface takes a 64-bit count, so a
    // plain int would go out as the wrong type.
    properties.insert(QStringLiteral("count"), qint64(count));
    properties.insert(QStringLiteral("count-visible"), count > 0);
    signal << QStringLiteral("application://%1.desktop").arg(QLatin1String(kDesktopEntry)) << properties;
    if (!QDBusConnection::sessionBus().send(signal)) qInfo("badge: no session bus; the count stays in the store only");
}

void StoreBadge(int count)
{
    TileStore::Current().Update([count](QJsonObject &root) {
        root.insert(QStringLiteral("badge"), QJsonObject{{QStringLiteral("count"), count}});
    });
}

// The newline keeps pairs apart: group "ab" with tag "c" and group "a" with tag "bc" would both be
// "abc" without it.
QString ToastKey(const QString &tag, const QString &group) { return group + u'\n' + tag; }

// The ampersand has to be replaced first: "a<b" becomes "a&lt;b", but with the ampersand last it
// would end as "a&amp;lt;b".
QString Escaped(QString text)
{
    return text.replace(u'&', QLatin1String("&amp;")).replace(u'<', QLatin1String("&lt;")).replace(u'>', QLatin1String("&gt;"));
}
} // namespace

// ---------------------------------------------------------------- tiles

TileUpdater::TileUpdater(QString tileId) : _tileId(std::move(tileId)) {}

// Only the payloads go; the tile's queue flag stays as it was.
void TileUpdater::Clear()
{
    ChangeTile(_tileId, [](QJsonObject &tile) { tile.insert(QStringLiteral("payloads"), QJsonArray()); });
}

// Sets the flag alone. Payloads already stored stay until the next Update, which starts from an
// empty array when the flag is off.
void TileUpdater::EnableNotificationQueue(bool enable)
{
    ChangeTile(_tileId, [enable](QJsonObject &tile) { tile.insert(QStringLiteral("queue"), enable); });
}

void TileUpdater::Update(const QDomDocument &content)
{
    const QString xml = content.toString(-1);
    ChangeTile(_tileId, [&xml](QJsonObject &tile) {
        // With the queue on and p1 to p5 stored, adding p6 drops p1 and leaves p2 to p6. With the
        // flag off or never set, the array starts empty and ends with just the new payload.
        QJsonArray payloads = tile.value(QStringLiteral("queue")).toBool() ? tile.value(QStringLiteral("payloads")).toArray()
                                                                         : QJsonArray();
        payloads.append(xml);
        while (payloads.size() > kQueueLength) payloads.removeFirst();
        tile.insert(QStringLiteral("payloads"), payloads);
    });
}

QStringList TileUpdater::Payloads() const
{
    QStringList out;
    for (const QJsonValue &v : StoredTile(_tileId).value(QStringLiteral("payloads")).toArray()) out << v.toString();
    return out;
}

bool TileUpdater::IsQueueEnabled() const { return StoredTile(_tileId).value(QStringLiteral("queue")).toBool(); }

// ---------------------------------------------------------------- badge

void BadgeUpdater::Update(const QDomDocument &content)
{
    bool ok = false;
    // "7" gives 7 and "0" gives 0. A word, a missing attribute or "-1" takes the branch below and
    // clears the badge.
    const int count = content.documentElement().attribute(QStringLiteral("value")).toInt(&ok);
    if (!ok || count < 0) {
        // glyph badges have no count on a Linux launcher
        Clear();
        return;
    }
    // Stored before it is sent, so the count is there for Resend even when no session bus takes
    // the signal.
    StoreBadge(count);
    SendBadge(count);
}

void BadgeUpdater::Clear()
{
    StoreBadge(0);
    SendBadge(0);
}

int BadgeUpdater::Count()
{
    return TileStore::Current().Read().value(QStringLiteral("badge")).toObject().value(QStringLiteral("count")).toInt();
}

void BadgeUpdater::Resend() { SendBadge(Count()); }

// ---------------------------------------------------------------- toasts

ToastNotifier &ToastNotifier::Current()
{
    static ToastNotifier *notifier = new ToastNotifier(); // lives as long as the process
    return *notifier;
}

ToastNotifier::ToastNotifier() = default;

// A valid answer is kept and not asked for again. A failure is not kept, so a server that starts
// later is found by the next toast.
std::optional<QStringList> ToastNotifier::Capabilities()
{
    if (_capabilities) return _capabilities;
    QDBusMessage call = QDBusMessage::createMethodCall(kNotifyService, kNotifyPath, kNotifyService,
                                                       QStringLiteral("GetCapabilities"));
    const QDBusReply<QStringList> reply = QDBusConnection::sessionBus().call(call, QDBus::Block, kBusTimeoutMs);
    if (!reply.isValid()) return std::nullopt;
    _capabilities = reply.value();
    return _capabilities;
}

// A tag and group with no entry, and XML that does not parse, both give an empty string, the same
// as a toast without a launch attribute.
QString ToastNotifier::StoredLaunch(const QString &tag, const QString &group)
{
    const QJsonObject toast =
        TileStore::Current().Read().value(QStringLiteral("toasts")).toObject().value(ToastKey(tag, group)).toObject();
    QDomDocument doc;
    if (!doc.setContent(toast.value(QStringLiteral("xml")).toString())) return QString();
    return doc.documentElement().attribute(QStringLiteral("launch"));
}

bool ToastNotifier::Show(const ToastNotification &toast)
{
    const QDomElement root = toast.Content.documentElement();
    const QString launch = root.attribute(QStringLiteral("launch"));
    QString summary, body;
    const QDomNodeList texts = root.elementsByTagName(QStringLiteral("text"));
    // The id attribute picks the text, not its position: "1" is the summary, "2" the body, and
    // others are skipped. If an id occurs twice, the later text wins.
    for (int i = 0; i < texts.size(); ++i) {
        const QDomElement t = texts.at(i).toElement();
        if (t.attribute(QStringLiteral("id")) == QLatin1String("1")) summary = t.text();
        else if (t.attribute(QStringLiteral("id")) == QLatin1String("2")) body = t.text();
    }
    const std::optional<QStringList> capabilities = Capabilities();
    if (!capabilities) {
        qInfo("toast: no notification server; the toast is dropped");
        return false;
    }
    // a server that reads markup in bodies gets the outside text escaped
    if (capabilities->contains(QStringLiteral("body-markup"))) body = Escaped(body);

    const QString key = ToastKey(toast.Tag, toast.Group);
    const QJsonObject stored =
        TileStore::Current().Read().value(QStringLiteral("toasts")).toObject().value(key).toObject();
    // A nonzero id asks the server to replace that notification; 0 asks for a new one. Untagged
    // toasts pass 0, and so does a tag with no stored entry, because a missing serverId reads as
    // 0.
    const uint replaces = toast.Tag.isEmpty() ? 0u : uint(stored.value(QStringLiteral("serverId")).toInteger());

    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QString::fromLatin1(kDesktopEntry));
    QDBusMessage call =
        QDBusMessage::createMethodCall(kNotifyService, kNotifyPath, kNotifyService, QStringLiteral("Notify"));
    // "default" is the action key a click sends back to OnActionInvoked. The closing -1 leaves the
    // expiry time to the server.
    call << QStringLiteral("Zupo") << replaces << QString::fromLatin1(kDesktopEntry) << summary << body
         << QStringList{QStringLiteral("default"), QStringLiteral("Open")} << hints << qint32(-1);
    const QDBusReply<uint> reply = QDBusConnection::sessionBus().call(call, QDBus::Block, kBusTimeoutMs);
    if (!reply.isValid()) {
        qInfo("toast: the notification server refused the toast (%s); dropped", qPrintable(reply.error().message()));
        return false;
    }
    const uint id = reply.value();
    // A replacing toast gets the id of the one it replaced, so this overwrites the old launch text
    // and a click opens the newest.
    _launchById.insert(id, launch);
    if (!_listening) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        _listening = bus.connect(kNotifyService, kNotifyPath, kNotifyService, QStringLiteral("ActionInvoked"), this,
                                 SLOT(OnActionInvoked(uint, QString)));
        bus.connect(kNotifyService, kNotifyPath, kNotifyService, QStringLiteral("NotificationClosed"), this,
                    SLOT(OnClosed(uint, uint)));
    }
    // Untagged toasts are known only to _launchById. For a tagged one the new entry takes the
    // place of the earlier one under the same key, and so passes the right to its clicks to this
    // process.
    if (!toast.Tag.isEmpty()) {
        const QString xml = toast.Content.toString(-1);
        TileStore::Current().Update([&](QJsonObject &rootObject) {
            QJsonObject toasts = rootObject.value(QStringLiteral("toasts")).toObject();
            toasts.insert(key, QJsonObject{{QStringLiteral("tag"), toast.Tag},
                                           {QStringLiteral("group"), toast.Group},
                                           {QStringLiteral("xml"), xml},
                                           {QStringLiteral("serverId"), qint64(id)},
                                           {QStringLiteral("raiser"), RaiserMark()}});
            rootObject.insert(QStringLiteral("toasts"), toasts);
        });
    }
    return true;
}

void ToastNotifier::OnActionInvoked(uint id, const QString &actionKey)
{
    if (actionKey != QLatin1String("default")) return;
    const auto it = _launchById.constFind(id);
    if (it == _launchById.cend()) return; // another program's notification
    const QString launch = *it;
    if (!StillRaisedBy(id, RaiserMark())) {
        // the host or the app replaced it since: the click is theirs
        _launchById.remove(id);
        return;
    }
    // The entry stays after a click; OnClosed removes it when the server reports the notification
    // closed.
    emit Activated(launch);
}

void ToastNotifier::OnClosed(uint id, uint) { _launchById.remove(id); }

// Clearing the map brings OpenCount to 0, since closings are no longer heard. Resetting the flag
// lets a later Show connect again.
void ToastNotifier::StopListening()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.disconnect(kNotifyService, kNotifyPath, kNotifyService, QStringLiteral("ActionInvoked"), this,
                   SLOT(OnActionInvoked(uint, QString)));
    bus.disconnect(kNotifyService, kNotifyPath, kNotifyService, QStringLiteral("NotificationClosed"), this,
                   SLOT(OnClosed(uint, uint)));
    _listening = false;
    _launchById.clear();
}

// Made at the first call and the same until the process ends. Id128 gives 32 hex digits without
// braces or dashes, so ToastWatcher::BusName keeps the mark whole.
QString ToastNotifier::RaiserMark()
{
    static const QString mark = QUuid::createUuid().toString(QUuid::Id128);
    return mark;
}

// Works from the store, not _launchById, so another process can ask for the toasts of a mark, as
// ToastWatcher does. Untagged toasts are not stored and so are not returned.
QHash<uint, QString> ToastNotifier::RaisedBy(const QString &mark)
{
    QHash<uint, QString> out;
    const QJsonObject toasts = TileStore::Current().Read().value(QStringLiteral("toasts")).toObject();
    for (const QJsonValue &v : toasts) {
        const QJsonObject toast = v.toObject();
        if (toast.value(QStringLiteral("raiser")).toString() != mark) continue;
        QDomDocument doc;
        if (!doc.setContent(toast.value(QStringLiteral("xml")).toString())) continue;
        out.insert(uint(toast.value(QStringLiteral("serverId")).toInteger()),
                   doc.documentElement().attribute(QStringLiteral("launch")));
    }
    return out;
}

// Say A shows id 7 and B replaces it under the same tag and group: the entry now holds B's mark,
// so 7 with A gives false and 7 with B gives true. An id with no entry, such as an untagged
// toast's, gives true.
bool ToastNotifier::StillRaisedBy(uint id, const QString &mark)
{
    const QJsonObject toasts = TileStore::Current().Read().value(QStringLiteral("toasts")).toObject();
    for (const QJsonValue &v : toasts) {
        const QJsonObject toast = v.toObject();
        if (uint(toast.value(QStringLiteral("serverId")).toInteger()) == id)
            return toast.value(QStringLiteral("raiser")).toString() == mark;
    }
    return true;
}

} // namespace platform::notifications
