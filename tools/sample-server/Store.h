#pragma once
// The sample server's world: users, posts, likes, re-posts, comments, follows,
// blocks, follow requests, notifications, channels, sessions and uploads.
// Records are kept as JSON objects under the server's own field names (not the
// wire names: the replies are built from them in Api.cpp), so the whole state
// can be written to and read from one file.

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QString>

namespace zupo::sample {

// How many generated clips, avatars and channel icons the media folder holds
// (the build generates exactly these; see make-media.sh).
struct MediaCounts
{
    int Clips = 60;
    int Avatars = 12;
    int Channels = 8;
};

class Store
{
public:
    // An empty world; Seed() fills it with the sample data.
    Store() = default;

    // posts: how many posts to make (0: one per clip); posts past the clips
    // reuse them in turn, so long timelines need no more media.
    // activities: how many more activities ann has, older than the sample ones.
    void Seed(const MediaCounts &media, int posts = 0, int activities = 0);
    // count more comments on a post, older than the seeded ones (ApiComments.cpp)
    void AddSampleComments(qint64 postId, int count);

    // Persistence: the whole state as one JSON object (FromJson returns false and
    // leaves the store untouched when the object is not a state this server wrote).
    QJsonObject ToJson() const;
    bool FromJson(const QJsonObject &state);

    qint64 NewId() { return _nextId++; }

    // Sign-in: the user id for an e-mail address (any case) and password, or 0.
    qint64 CheckPassword(const QString &email, const QString &password) const;
    static QJsonObject HashPassword(const QString &password);
    void SetPassword(QJsonObject &user, const QString &password) const;

    // Sessions are stored by the hash of their key, never the key itself.
    QString NewSession(qint64 userId);
    qint64 SessionUser(const QString &key) const;

    qint64 UserByEmail(const QString &email) const;
    qint64 UserByName(const QString &name) const;
    qint64 UserByKwazoId(const QString &kwazoId) const;

    static QString Pair(qint64 a, qint64 b) { return QString::number(a) + u'>' + QString::number(b); }
    bool Follows(qint64 follower, qint64 followee) const { return follows.contains(Pair(follower, followee)); }
    bool Blocks(qint64 blocker, qint64 blocked) const { return blocks.contains(Pair(blocker, blocked)); }
    bool Likes(qint64 userId, qint64 postId) const { return likeIndex.contains(Pair(userId, postId)); }
    bool Requested(qint64 from, qint64 to) const;
    qint64 RepostOf(qint64 userId, qint64 postId) const;

    // Whether viewer (0: signed out) may see the posts of author.
    bool CanSee(qint64 viewer, qint64 author) const;

    QList<qint64> Followers(qint64 userId) const;
    QList<qint64> Following(qint64 userId) const;
    qint64 LikeCount(qint64 postId) const;
    qint64 RepostCount(qint64 postId) const;
    qint64 CommentCount(qint64 postId) const;
    QList<qint64> PostsOf(qint64 userId) const; // newest first

    void AddLike(qint64 userId, qint64 postId);
    void RemoveLike(qint64 userId, qint64 postId);
    void RemovePost(qint64 postId);

    // Adds an activity for `to`; likes, re-posts and comments of one post are
    // grouped into one unread item with the list of users behind it.
    void Notify(qint64 to, const QString &type, qint64 from, qint64 postId = 0,
                const QString &commentText = {});

    QMap<qint64, QJsonObject> users, posts, comments, reposts, notifications, channels;
    QJsonArray likes; // {userId, postId, at}, oldest first
    QSet<QString> likeIndex, follows, blocks, hiddenReposts;
    QJsonArray requests; // pending follow requests {from, to, at}
    QHash<QString, qint64> sessions; // key hash (hex) -> user id
    QMap<QString, QJsonObject> uploads; // upload key -> {userId, kind}
    QHash<QString, QString> codes; // "userId/email" or "userId/phone" -> code
    QJsonObject stats; // jot batches and events, complaints, feedback, loop reports

private:
    void Reindex();
    qint64 _nextId = 1166000000000000000LL;
};

// Notification kinds: the type text and its number, as the activity feed names them.
struct ActivityKind
{
    const char *Type;
    int Id;
};
extern const ActivityKind ActivityKinds[];
extern const int ActivityKindCount;
int ActivityKindId(const QString &type);

QString IsoTime(const QDateTime &t);
QDateTime FromIso(const QJsonValue &v);

} // namespace zupo::sample
