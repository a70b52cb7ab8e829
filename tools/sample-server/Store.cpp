/*
 * Keeps the sample world in memory as JSON records in maps keyed by id, and answers who follows,
 * likes or may see what by scanning them or by looking up "a>b" pair strings in sets. The lookups
 * return 0 for "none", so no real record may have the id 0. Likes are held twice, in the array
 * that is saved and in likeIndex for quick tests, and a change to one must reach the other. ToJson
 * and FromJson carry the state between runs; likeIndex is not saved but rebuilt.
 */
#include "Store.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>

#include <algorithm>

namespace zupo::sample {

// Searched by text, so the order does not matter, but a text must not appear twice: the first
// match wins. No entry uses the number 0, which ActivityKindId returns for an unknown text.
const ActivityKind ActivityKinds[] = {
    {"follow request", 13},      {"followed", 15},
    {"liked", 16},               {"grouped comment", 17},
    {"reposted", 18},            {"kwazo friend joined", 19},
    {"address book friend joined", 20}, {"mentioned post", 21},
    {"mentioned comment", 22},   {"mentioned", 23},
    {"follow approved", 24},     {"milestone followers", 25},
    {"milestone user loops", 26}, {"milestone post loops", 27},
    {"milestone posts", 28},     {"friend post", 29},
    {"friend first post", 30},   {"repost repost", 32},
    {"repost like", 33},         {"first pop now", 34},
    {"first friend finder", 35}, {"first explore", 36},
    {"campaign channel", 38},    {"recommendation", 39},
    {"friend hiatus post", 40},  {"repost comment", 41},
    {"post admin removed", 42},  {"timeline list", 43},
    {"count", 14},
};
// The header declares the array without a size, so sizeof works only here and other files need
// this count.
const int ActivityKindCount = int(sizeof(ActivityKinds) / sizeof(ActivityKinds[0]));

int ActivityKindId(const QString &type)
{
    for (const auto &k : ActivityKinds)
        if (type == QLatin1String(k.Type))
            return k.Id;
    return 0;
}

QString IsoTime(const QDateTime &t)
{
    // Six fractional digits and no zone, the way the service writes its dates.
    return t.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QStringLiteral("000");
}

QDateTime FromIso(const QJsonValue &v)
{
    // The text carries no zone, so Qt reads it as local time. Setting the spec to UTC keeps the
    // clock digits and changes only their meaning, which undoes IsoTime: 12:00 written as UTC is
    // 12:00 UTC again on any machine.
    QDateTime t = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
    t.setTimeSpec(Qt::UTC);
    return t;
}

static QByteArray Hex(const QByteArray &b) { return b.toHex(); }

// Makes a fresh 16-byte salt for each call, so the same password gives a different record each
// time. CheckPassword repeats the derivation with the same digest, 4096 rounds and 32 bytes;
// changing these in one place only would make stored passwords fail.
QJsonObject Store::HashPassword(const QString &password)
{
    QByteArray salt(16, Qt::Uninitialized);
    for (auto &c : salt)
        c = char(QRandomGenerator::system()->bounded(256));
    const QByteArray hash = QPasswordDigestor::deriveKeyPbkdf2(
        QCryptographicHash::Sha256, password.toUtf8(), salt, 4096, 32);
    return {{QStringLiteral("salt"), QString::fromLatin1(Hex(salt))},
            {QStringLiteral("hash"), QString::fromLatin1(Hex(hash))}};
}

void Store::SetPassword(QJsonObject &user, const QString &password) const
{
    user[QStringLiteral("password")] = HashPassword(password);
}

// Finds the user by e-mail, derives the hash again from the stored salt and compares the hex
// texts. An unknown address and a wrong password both give 0, so the caller cannot tell them
// apart.
qint64 Store::CheckPassword(const QString &email, const QString &password) const
{
    const qint64 id = UserByEmail(email);
    if (!id)
        return 0;
    const QJsonObject pw = users[id][QStringLiteral("password")].toObject();
    const QByteArray salt = QByteArray::fromHex(pw[QStringLiteral("salt")].toString().toLatin1());
    const QByteArray hash = QPasswordDigestor::deriveKeyPbkdf2(
        QCryptographicHash::Sha256, password.toUtf8(), salt, 4096, 32);
    // The conditional covers the whole && expression. A user without a password record has an
    // empty salt and is refused whatever the password.
    return Hex(hash) == pw[QStringLiteral("hash")].toString().toLatin1() && !salt.isEmpty() ? id : 0;
}

static QString KeyHash(const QString &key)
{
    return QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Returns 24 random bytes as 48 hex digits. Only the hash goes into sessions, so this return value
// is the one chance to hand the key out; it cannot be read back later.
QString Store::NewSession(qint64 userId)
{
    QByteArray raw(24, Qt::Uninitialized);
    for (auto &c : raw)
        c = char(QRandomGenerator::system()->bounded(256));
    const QString key = QString::fromLatin1(raw.toHex());
    sessions.insert(KeyHash(key), userId);
    return key;
}

qint64 Store::SessionUser(const QString &key) const
{
    if (key.isEmpty())
        return 0;
    const qint64 id = sessions.value(KeyHash(key), 0);
    // A session can outlast its user record, for instance in a loaded state; it then counts as
    // signed out.
    return users.contains(id) ? id : 0;
}

// Walks the users in ascending id order, so the lowest id wins if two share an address. The empty
// test matters because a user without an e-mail reads as an empty text and would match an empty
// argument. UserByName works the same way.
qint64 Store::UserByEmail(const QString &email) const
{
    for (auto it = users.begin(); it != users.end(); ++it)
        if (!email.isEmpty()
            && it->value(QStringLiteral("email")).toString().compare(email, Qt::CaseInsensitive) == 0)
            return it.key();
    return 0;
}

qint64 Store::UserByName(const QString &name) const
{
    for (auto it = users.begin(); it != users.end(); ++it)
        if (!name.isEmpty()
            && it->value(QStringLiteral("username")).toString().compare(name, Qt::CaseInsensitive) == 0)
            return it.key();
    return 0;
}

// Unlike the e-mail and name lookups, this comparison is case-sensitive.
qint64 Store::UserByKwazoId(const QString &kwazoId) const
{
    for (auto it = users.begin(); it != users.end(); ++it)
        if (!kwazoId.isEmpty() && it->value(QStringLiteral("kwazoId")).toString() == kwazoId)
            return it.key();
    return 0;
}

bool Store::Requested(qint64 from, qint64 to) const
{
    for (const auto &r : requests) {
        const QJsonObject o = r.toObject();
        if (o[QStringLiteral("from")].toInteger() == from && o[QStringLiteral("to")].toInteger() == to)
            return true;
    }
    return false;
}

// Returns the id of the re-post record, not that of the post, or 0 when the user has not re-posted
// it.
qint64 Store::RepostOf(qint64 userId, qint64 postId) const
{
    for (auto it = reposts.begin(); it != reposts.end(); ++it)
        if (it->value(QStringLiteral("userId")).toInteger() == userId
            && it->value(QStringLiteral("postId")).toInteger() == postId)
            return it.key();
    return 0;
}

// An unknown author is never visible. A block counts only in the direction author to viewer: a
// viewer who blocked the author still passes this test. A public author is then visible to
// everyone left, a private one to themselves and their followers.
bool Store::CanSee(qint64 viewer, qint64 author) const
{
    const QJsonObject u = users.value(author);
    if (u.isEmpty())
        return false;
    if (viewer && Blocks(author, viewer))
        return false;
    return !u[QStringLiteral("private")].toBool() || viewer == author || Follows(viewer, author);
}

QList<qint64> Store::Followers(qint64 userId) const
{
    // Goes through the users rather than splitting the pair strings, so a pair naming a user who
    // no longer exists is left out, and the result is in ascending id order. Following does the
    // same with the pair turned round.
    QList<qint64> out;
    for (auto it = users.begin(); it != users.end(); ++it)
        if (Follows(it.key(), userId))
            out << it.key();
    return out;
}

QList<qint64> Store::Following(qint64 userId) const
{
    QList<qint64> out;
    for (auto it = users.begin(); it != users.end(); ++it)
        if (Follows(userId, it.key()))
            out << it.key();
    return out;
}

qint64 Store::LikeCount(qint64 postId) const
{
    qint64 n = 0;
    // The comparison yields 0 or 1, so the sum is the number of matching records. This scans the
    // array; likeIndex can only answer for one user and post.
    for (const auto &l : likes)
        n += l.toObject()[QStringLiteral("postId")].toInteger() == postId;
    return n;
}

qint64 Store::RepostCount(qint64 postId) const
{
    qint64 n = 0;
    for (const auto &r : reposts)
        n += r[QStringLiteral("postId")].toInteger() == postId;
    return n;
}

qint64 Store::CommentCount(qint64 postId) const
{
    qint64 n = 0;
    for (const auto &c : comments)
        n += c[QStringLiteral("postId")].toInteger() == postId;
    return n;
}

QList<qint64> Store::PostsOf(qint64 userId) const
{
    // Dates read once, not at every comparison: every user record of a
    // timeline's page sorts its author's posts, and so does seeding.
    QList<QPair<QDateTime, qint64>> byTime;
    for (auto it = posts.begin(); it != posts.end(); ++it)
        if (it->value(QStringLiteral("userId")).toInteger() == userId)
            byTime.append({FromIso(it->value(QStringLiteral("created"))), it.key()});
    // The map hands posts over in ascending id order and the sort is stable, so posts with equal
    // dates stay in that order, lower id first.
    std::stable_sort(byTime.begin(), byTime.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QList<qint64> out;
    out.reserve(byTime.size());
    for (const auto &p : byTime)
        out << p.second;
    return out;
}

// A second like of the same post changes nothing, which keeps one array entry for each index
// entry. New likes go to the end, so the array stays oldest first.
void Store::AddLike(qint64 userId, qint64 postId)
{
    if (Likes(userId, postId))
        return;
    likes.append(QJsonObject{{QStringLiteral("userId"), userId},
                             {QStringLiteral("postId"), postId},
                             {QStringLiteral("at"), IsoTime(QDateTime::currentDateTimeUtc())}});
    likeIndex.insert(Pair(userId, postId));
}

void Store::RemoveLike(qint64 userId, qint64 postId)
{
    // Runs backwards because removeAt shifts the later entries down; going forwards would skip the
    // entry after each one removed.
    for (qsizetype i = likes.size() - 1; i >= 0; --i) {
        const QJsonObject o = likes[i].toObject();
        if (o[QStringLiteral("userId")].toInteger() == userId && o[QStringLiteral("postId")].toInteger() == postId)
            likes.removeAt(i);
    }
    likeIndex.remove(Pair(userId, postId));
}

// Takes everything that refers to the post along with it. postId must not be 0: a notification
// without a post reads as 0 here and would be removed too.
void Store::RemovePost(qint64 postId)
{
    posts.remove(postId);
    for (qsizetype i = likes.size() - 1; i >= 0; --i)
        if (likes[i].toObject()[QStringLiteral("postId")].toInteger() == postId)
            likes.removeAt(i);
    for (auto *map : {&reposts, &comments, &notifications})
        map->removeIf([postId](const auto &it) {
            return it.value()[QStringLiteral("postId")].toInteger() == postId;
        });
    // Likes were taken from the array alone, so the index is rebuilt once at the end.
    Reindex();
}

// Drops activities a user causes for themselves and those for unknown users. A like, re-post or
// comment on a post joins the unread item of the same receiver, type and post if there is one;
// anything else gets an item of its own.
void Store::Notify(qint64 to, const QString &type, qint64 from, qint64 postId, const QString &commentText)
{
    if (to == from || !users.contains(to))
        return;
    const QString now = IsoTime(QDateTime::currentDateTimeUtc());
    const bool grouped = type == QLatin1String("liked") || type == QLatin1String("reposted")
                         || type == QLatin1String("grouped comment");
    if (grouped && postId) {
        for (auto it = notifications.begin(); it != notifications.end(); ++it) {
            QJsonObject &n = it.value();
            // An item that is no longer new is left alone, so the next like after it was read
            // opens a new item.
            if (n[QStringLiteral("to")].toInteger() == to && n[QStringLiteral("type")].toString() == type
                && n[QStringLiteral("postId")].toInteger() == postId && n[QStringLiteral("isNew")].toBool()) {
                QJsonArray who = n[QStringLiteral("users")].toArray();
                // Newest first, without repeats: a like by 5 and then by 7 gives [7, 5]. If 5
                // comes again the list stays as it is, but from becomes 5 and lastActivity moves
                // on, while created keeps the time of the first.
                if (!who.contains(from))
                    who.prepend(from);
                n[QStringLiteral("users")] = who;
                n[QStringLiteral("from")] = from;
                n[QStringLiteral("lastActivity")] = now;
                if (!commentText.isEmpty())
                    n[QStringLiteral("commentText")] = commentText;
                return;
            }
        }
    }
    const qint64 id = NewId();
    QJsonObject n{{QStringLiteral("id"), id},
                  {QStringLiteral("to"), to},
                  {QStringLiteral("type"), type},
                  {QStringLiteral("from"), from},
                  {QStringLiteral("users"), QJsonArray{from}},
                  {QStringLiteral("isNew"), true},
                  {QStringLiteral("created"), now},
                  {QStringLiteral("lastActivity"), now}};
    if (postId)
        n[QStringLiteral("postId")] = postId;
    if (!commentText.isEmpty())
        n[QStringLiteral("commentText")] = commentText;
    notifications.insert(id, n);
}

// ---- persistence ----

template <typename Map>
static QJsonArray Values(const Map &m)
{
    // Drops the map keys, so each record must hold its own id; FromJson takes the key from there.
    QJsonArray a;
    for (const auto &v : m)
        a.append(v);
    return a;
}

static QJsonArray Strings(const QSet<QString> &s)
{
    QStringList l(s.begin(), s.end());
    // A QSet has no fixed order; sorting makes equal sets give equal text in the state file.
    l.sort();
    return QJsonArray::fromStringList(l);
}

QJsonObject Store::ToJson() const
{
    QJsonObject sess;
    for (auto it = sessions.begin(); it != sessions.end(); ++it)
        sess.insert(it.key(), it.value());
    QJsonObject up;
    for (auto it = uploads.begin(); it != uploads.end(); ++it)
        up.insert(it.key(), it.value());
    QJsonObject cd;
    for (auto it = codes.begin(); it != codes.end(); ++it)
        cd.insert(it.key(), it.value());
    return {{QStringLiteral("format"), QStringLiteral("zupo-sample-state/1")},
            {QStringLiteral("nextId"), _nextId},
            {QStringLiteral("users"), Values(users)},
            {QStringLiteral("posts"), Values(posts)},
            {QStringLiteral("comments"), Values(comments)},
            {QStringLiteral("reposts"), Values(reposts)},
            {QStringLiteral("notifications"), Values(notifications)},
            {QStringLiteral("channels"), Values(channels)},
            {QStringLiteral("likes"), likes},
            {QStringLiteral("follows"), Strings(follows)},
            {QStringLiteral("blocks"), Strings(blocks)},
            {QStringLiteral("hiddenReposts"), Strings(hiddenReposts)},
            {QStringLiteral("requests"), requests},
            {QStringLiteral("sessions"), sess},
            {QStringLiteral("uploads"), up},
            {QStringLiteral("codes"), cd},
            {QStringLiteral("stats"), stats}};
}

// Fills a separate store and moves it over this one at the end, so a refused state changes
// nothing. Only the format, users and posts are required; other parts that are absent load as
// empty.
bool Store::FromJson(const QJsonObject &state)
{
    if (state[QStringLiteral("format")].toString() != QLatin1String("zupo-sample-state/1")
        || !state[QStringLiteral("users")].isArray() || !state[QStringLiteral("posts")].isArray())
        return false;
    Store s;
    auto load = [&state](const char *name, QMap<qint64, QJsonObject> &into) {
        for (const auto &v : state[QLatin1String(name)].toArray()) {
            const QJsonObject o = v.toObject();
            // A record without an id, or with one that is not an integer, reads as 0 and is
            // skipped. The ids lie beyond 2^53, where a double loses digits, so they are read with
            // toInteger.
            if (o[QStringLiteral("id")].toInteger())
                into.insert(o[QStringLiteral("id")].toInteger(), o);
        }
    };
    load("users", s.users);
    load("posts", s.posts);
    load("comments", s.comments);
    load("reposts", s.reposts);
    load("notifications", s.notifications);
    load("channels", s.channels);
    s.likes = state[QStringLiteral("likes")].toArray();
    auto set = [&state](const char *name, QSet<QString> &into) {
        for (const auto &v : state[QLatin1String(name)].toArray())
            into.insert(v.toString());
    };
    set("follows", s.follows);
    set("blocks", s.blocks);
    set("hiddenReposts", s.hiddenReposts);
    s.requests = state[QStringLiteral("requests")].toArray();
    const QJsonObject sess = state[QStringLiteral("sessions")].toObject();
    for (auto it = sess.begin(); it != sess.end(); ++it)
        s.sessions.insert(it.key(), it.value().toInteger());
    const QJsonObject up = state[QStringLiteral("uploads")].toObject();
    for (auto it = up.begin(); it != up.end(); ++it)
        s.uploads.insert(it.key(), it.value().toObject());
    const QJsonObject cd = state[QStringLiteral("codes")].toObject();
    for (auto it = cd.begin(); it != cd.end(); ++it)
        s.codes.insert(it.key(), it.value().toString());
    s.stats = state[QStringLiteral("stats")].toObject();
    // Without a saved nextId the counter of the present store carries on.
    s._nextId = state[QStringLiteral("nextId")].toInteger(_nextId);
    s.Reindex();
    *this = std::move(s);
    return true;
}

void Store::Reindex()
{
    // Must run after any direct change to likes; until then Likes answers from the old index.
    likeIndex.clear();
    for (const auto &l : likes) {
        const QJsonObject o = l.toObject();
        likeIndex.insert(Pair(o[QStringLiteral("userId")].toInteger(), o[QStringLiteral("postId")].toInteger()));
    }
}

} // namespace zupo::sample
