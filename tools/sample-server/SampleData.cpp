// The sample world the server starts with: twelve users (one private), sixty
// posts with mentions and tags, likes, re-posts, comments, follows, a block,
// follow requests, channels and one notification of every activity kind.
// Everything is derived from fixed tables, so two fresh starts look alike.

#include "Store.h"

namespace zupo::sample {

namespace {

// One row of the user table. Its index drives most of what Seed derives for the user.
struct SampleUser
{
    const char *Name;
    const char *Color;
    const char *Location;
    const char *About;
};

// Moving a row changes more than the order: every third user from ann on gets a Kwazo name (ann,
// dev, gus, jun), and PrivateUser, DeactivatedUser and the follow lists below pick users by index.
const SampleUser Users[] = {
    {"ann", "0x52C6A8", "Lisbon", "Loops about light and shadows"},
    {"bob", "0xE8743B", "Oslo", "Bikes, fractals and bad jokes"},
    {"cleo", "0x19A979", "Nairobi", "Dancing in six seconds"},
    {"dev", "0x945ECF", "Pune", "Glitch art every day"},
    {"eli", "0x13A4B4", "Quito", "Nature, slowly"},
    {"fay", "0x000000", "Cork", "Retro colour bars forever"},
    {"gus", "0x333333", "Graz", "Street and city loops"},
    {"hana", "0xF2C80F", "Kyoto", "Cats. Only cats."},
    {"ivo", "0x5899DA", "Split", "Music in tiny pieces"},
    {"jun", "0xBF399E", "Busan", "Comedy, mostly accidental"},
    {"kai", "0x6C8893", "Perth", "Sports highlights, looped"},
    {"mia", "0xEE6868", "Basel", "Friends only"},
};
constexpr int UserCount = int(sizeof(Users) / sizeof(Users[0]));
// Has to be the last row: Seed takes indexes modulo UserCount - 1 where the private user must not
// come up.
constexpr int PrivateUser = 11; // mia
constexpr int DeactivatedUser = 9; // jun: his Kwazo sign-in answers "187" until he reactivates

const char *const Channels[][2] = {
    {"Comedy", "0xFFB300"}, {"Art", "0x8E24AA"},    {"Music", "0x1E88E5"}, {"Animals", "0x43A047"},
    {"Nature", "0x00897B"}, {"Sports", "0xE53935"}, {"Weird", "0x6D4C41"}, {"Family", "0xFB8C00"},
};

const char *const Tags[] = {"loop", "sunset", "cats", "music", "dance", "art",
                            "fractal", "retro", "glitch", "nature", "city", "comedy"};
constexpr int TagCount = int(sizeof(Tags) / sizeof(Tags[0]));

const char *const Phrases[] = {
    "Morning light", "Watch till the end", "🎉 Party time", "Six seconds of calm", "Colour test",
    "Found this on my walk", "Again and again", "Best loop so far", "Tiny worlds", "Don't blink",
    "Weekend mood ☀️", "Patterns everywhere",
};
constexpr int PhraseCount = int(sizeof(Phrases) / sizeof(Phrases[0]));

// Builds a caption and its entities; ranges count code points, as the service does.
class Caption
{
public:
    // Adds plain text without an entity. Spaces between entities are added this way too, by the
    // caller.
    void Text(const QString &t) { _text += t; }
    void Mention(qint64 id, const QString &name)
    {
        Entity(QStringLiteral("mention"), QString::number(id), name, u'@' + name,
               QStringLiteral("zupo://user/") + QString::number(id));
    }
    void Tag(const QString &tag)
    {
        Entity(QStringLiteral("tag"), tag, tag, u'#' + tag, QStringLiteral("zupo://tag/") + tag);
    }
    QString Description() const { return _text; }
    QJsonArray Entities() const { return _entities; }

private:
    // A QString counts UTF-16 units, so an emoji such as 🎉 has size 2 there but is one code point
    // here.
    static int CodePoints(const QString &s) { return int(s.toUcs4().size()); }
    // Appends the text and records where it lies, as a start and an end one past its last code
    // point. For post 2, "🎉 Party time " is 13 code points, so "#cats" gets the range 13 to 18;
    // UTF-16 units would have put it one further on.
    void Entity(const QString &type, const QString &id, const QString &title, const QString &text,
                const QString &link)
    {
        // Measured before the text is appended, or the range would begin at its end.
        const int start = CodePoints(_text);
        _text += text;
        _entities.append(QJsonObject{{QStringLiteral("type"), type},
                                     {QStringLiteral("id"), id},
                                     {QStringLiteral("title"), title},
                                     {QStringLiteral("text"), text},
                                     {QStringLiteral("link"), link},
                                     {QStringLiteral("range"), QJsonArray{start, start + CodePoints(text)}}});
    }
    QString _text;
    QJsonArray _entities;
};

} // namespace

void Store::Seed(const MediaCounts &media, int postCount, int activityCount)
{
    *this = Store();
    // Read once, so that all times keep exact distances from each other.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Maps a row of Users to the id the store gave it; the index arithmetic below goes through
    // this list.
    QList<qint64> uid;
    for (int i = 0; i < UserCount; ++i) {
        const qint64 id = NewId();
        uid << id;
        const QString name = QString::fromLatin1(Users[i].Name);
        // The Kwazo ids are 700000 plus the index, gus having "700006", which keeps them apart
        // from the fixed accounts of KwazoStandIn. Accounts were made 400 days ago for ann and
        // seven days later for each next row.
        QJsonObject u{
            {QStringLiteral("id"), id},
            {QStringLiteral("username"), name},
            {QStringLiteral("email"), name + QStringLiteral("@example.com")},
            {QStringLiteral("description"), QString::fromUtf8(Users[i].About)},
            {QStringLiteral("location"), QString::fromLatin1(Users[i].Location)},
            {QStringLiteral("color"), QString::fromLatin1(Users[i].Color)},
            {QStringLiteral("phone"), QStringLiteral("+1555010%1").arg(i, 4, 10, QLatin1Char('0'))},
            {QStringLiteral("avatar"),
             QStringLiteral("avatars/avatar-%1.jpg").arg(i % media.Avatars, 2, 10, QLatin1Char('0'))},
            {QStringLiteral("private"), i == PrivateUser},
            {QStringLiteral("verified"), i % 4 == 1},
            {QStringLiteral("verifiedEmail"), i % 2 == 0},
            {QStringLiteral("verifiedPhone"), false},
            {QStringLiteral("kwazoName"), i % 3 == 0 ? name + QStringLiteral("_kw") : QString()},
            {QStringLiteral("kwazoId"), i % 3 == 0 ? QString::number(700000 + i) : QString()},
            {QStringLiteral("kwazoConnected"), i % 3 == 0},
            {QStringLiteral("deactivated"), i == DeactivatedUser},
            {QStringLiteral("created"), IsoTime(now.addDays(-400 + i * 7))},
        };
        // Has to come before the insert, which stores a copy of u.
        SetPassword(u, QStringLiteral("sample-pass"));
        users.insert(id, u);
    }

    for (int c = 0; c < int(sizeof(Channels) / sizeof(Channels[0])); ++c) {
        const qint64 id = NewId();
        channels.insert(id, QJsonObject{
                                {QStringLiteral("id"), id},
                                {QStringLiteral("name"), QString::fromLatin1(Channels[c][0])},
                                {QStringLiteral("color"), QString::fromLatin1(Channels[c][1])},
                                {QStringLiteral("icon"), QStringLiteral("channels/channel-%1.jpg")
                                                             .arg(c % media.Channels, 2, 10, QLatin1Char('0'))},
                            });
    }
    const QList<qint64> channelIds = channels.keys();

    // Posts: spread over the users, newest first by index; mia has four private ones.
    QList<qint64> pid;
    const int total = postCount > 0 ? postCount : media.Clips;
    for (int i = 0; i < total; ++i) {
        // Posts go round the users in turn, so a user has none when the total does not reach their
        // row: mia needs at least 12.
        const int author = i % UserCount;
        const qint64 id = NewId();
        pid << id;
        Caption cap;
        cap.Text(QString::fromUtf8(Phrases[i % PhraseCount]));
        if (i % 3 == 0) {
            // The offset runs from 1 to 5, so a post does not mention its own author. Post 33 is
            // by jun (9), and 9 + 1 + 3 = 13 wraps to 1, bob.
            const int other = (author + 1 + i % 5) % UserCount;
            cap.Text(QStringLiteral(" with "));
            cap.Mention(uid[other], QString::fromLatin1(Users[other].Name));
        }
        cap.Text(QStringLiteral(" "));
        cap.Tag(QString::fromLatin1(Tags[i % TagCount]));
        if (i % 2 == 0) {
            cap.Text(QStringLiteral(" "));
            // The second tag always differs from the first: the indexes differ by 4i + 3, which is
            // odd and so no multiple of the 12 tags. Post 0 gets #loop and #music.
            cap.Tag(QString::fromLatin1(Tags[(i * 5 + 3) % TagCount]));
        }
        // Clip and thumbnail share this number, counted from 00. With more posts than clips the
        // numbers start over.
        const QString clip = QStringLiteral("%1").arg(i % media.Clips, 2, 10, QLatin1Char('0'));
        // Posts lie five hours apart, the first one hour old, the second six. Loop counts are
        // scattered by a multiplication and a remainder: post 3 gives 23757 + 100 + 0.4 = 23857.4.
        posts.insert(id, QJsonObject{
                             {QStringLiteral("id"), id},
                             {QStringLiteral("userId"), uid[author]},
                             {QStringLiteral("description"), cap.Description()},
                             {QStringLiteral("entities"), cap.Entities()},
                             {QStringLiteral("video"), QStringLiteral("clips/clip-") + clip + QStringLiteral(".mp4")},
                             {QStringLiteral("thumb"), QStringLiteral("thumbs/thumb-") + clip + QStringLiteral(".jpg")},
                             {QStringLiteral("channelId"), channelIds[i % channelIds.size()]},
                             {QStringLiteral("commentSettings"), QStringLiteral("enabled")},
                             {QStringLiteral("created"), IsoTime(now.addSecs(-3600LL * (i * 5 + 1)))},
                             // a few counts carry a fraction, as the service's do
                             {QStringLiteral("loops"), double((i * 7919) % 50000 + 100) + (i % 10 == 3 ? 0.4 : 0.0)},
                             {QStringLiteral("velocity"), (i % 7) * 1.5},
                             {QStringLiteral("venue"), i % 4 == 0 ? QString::fromLatin1(Users[author].Location)
                                                                   : QString()},
                         });
    }

    // Follows: everyone follows ann and their two neighbours; ann follows five.
    for (int a = 0; a < UserCount; ++a) {
        if (a == PrivateUser)
            continue;
        if (a != 0)
            follows.insert(Pair(uid[a], uid[0]));
        // The remainder by 11 wraps around before mia, so nobody comes to follow her here. For kai
        // (10) the neighbours are 0 and 1, ann and bob; he follows ann already, and the repeated
        // pair changes nothing in the set.
        follows.insert(Pair(uid[a], uid[(a + 1) % (UserCount - 1)]));
        follows.insert(Pair(uid[a], uid[(a + 2) % (UserCount - 1)]));
    }
    // Two of the five, bob and cleo, are already there as ann's neighbours.
    for (int b : {1, 2, 3, 4, 5})
        follows.insert(Pair(uid[0], uid[b]));
    follows.remove(Pair(uid[0], uid[0]));
    for (int a = 0; a < UserCount; ++a)
        follows.remove(Pair(uid[a], uid[a]));
    // mia is private: cleo and ann's neighbour eli follow her, bob and gus asked to.
    follows.insert(Pair(uid[2], uid[PrivateUser]));
    follows.insert(Pair(uid[4], uid[PrivateUser]));
    follows.insert(Pair(uid[PrivateUser], uid[0]));
    follows.insert(Pair(uid[PrivateUser], uid[2]));
    // The index also sets the age: bob asked 10 minutes ago and gus an hour ago.
    for (int r : {1, 6})
        requests.append(QJsonObject{{QStringLiteral("from"), uid[r]},
                                    {QStringLiteral("to"), uid[PrivateUser]},
                                    {QStringLiteral("at"), IsoTime(now.addSecs(-600 * r))}});
    // jun blocks kai
    blocks.insert(Pair(uid[9], uid[10]));

    // Likes, re-posts and comments, spread deterministically.
    for (int i = 0; i < pid.size(); ++i) {
        const qint64 author = posts[pid[i]][QStringLiteral("userId")].toInteger();
        for (int u = 0; u < UserCount; ++u) {
            // Authors do not like or re-post their own posts, nor does anyone who may not see the
            // author.
            if (uid[u] == author || !CanSee(uid[u], author))
                continue;
            // Picks every fifth user, starting at a point that shifts with the post. On ann's post
            // 0 the rows 0, 5 and 10 match; ann is the author, which leaves fay and kai.
            if ((i * 7 + u * 3) % 5 == 0)
                AddLike(uid[u], pid[i]);
            // At most one user fits for each post, because u stays below 13. For post 2 it is bob,
            // as 2 + 11 = 13; for post 11 only row 12 would fit, and there is none.
            if ((i + u * 11) % 13 == 0) {
                const qint64 rid = NewId();
                reposts.insert(rid, QJsonObject{{QStringLiteral("id"), rid},
                                                {QStringLiteral("postId"), pid[i]},
                                                {QStringLiteral("userId"), uid[u]},
                                                {QStringLiteral("at"), IsoTime(now.addSecs(-1800LL * (i + u)))}});
            }
        }
        // Zero to three comments for each post, fewer when the author's turn comes up.
        for (int c = 0; c < i % 4; ++c) {
            // Steps of 5 modulo 11 give different commenters and leave out mia. On dev's post 3
            // they are eli (4), jun (9) and then dev (3), who is skipped, so two comments remain.
            const int u = (i + c * 5 + 1) % (UserCount - 1);
            if (uid[u] == author)
                continue;
            Caption text;
            text.Text(c % 2 ? QStringLiteral("So good ") : QStringLiteral("Love this, "));
            text.Mention(author, users[author][QStringLiteral("username")].toString());
            // Only a third comment carries a tag, so both forms of entity list occur.
            if (c == 2) {
                text.Text(QStringLiteral(" "));
                text.Tag(QStringLiteral("loop"));
            }
            const qint64 cid = NewId();
            comments.insert(cid, QJsonObject{{QStringLiteral("id"), cid},
                                             {QStringLiteral("postId"), pid[i]},
                                             {QStringLiteral("userId"), uid[u]},
                                             {QStringLiteral("text"), text.Description()},
                                             {QStringLiteral("entities"), text.Entities()},
                                             {QStringLiteral("at"), IsoTime(now.addSecs(-900LL * (i + c + 1)))}});
        }
    }

    // One activity record, `ago` and `lastAgo` seconds before now; the callers
    // add the post, comment text or channel their kind carries.
    auto activity = [&](qint64 owner, const QString &type, qint64 from, const QJsonArray &people, bool isNew,
                        qint64 ago, qint64 lastAgo) {
        return QJsonObject{{QStringLiteral("id"), NewId()},
                           {QStringLiteral("to"), owner},
                           {QStringLiteral("type"), type},
                           {QStringLiteral("from"), from},
                           {QStringLiteral("users"), people},
                           {QStringLiteral("isNew"), isNew},
                           {QStringLiteral("created"), IsoTime(now.addSecs(-ago))},
                           {QStringLiteral("lastActivity"), IsoTime(now.addSecs(-lastAgo))}};
    };
    // Stores a copy under the record's own id, so the optional fields have to be set before this
    // call.
    auto insert = [&](const QJsonObject &n) { notifications.insert(n[QStringLiteral("id")].toInteger(), n); };

    // One activity of every kind for ann and for mia (the private account),
    // newest first; the first few unread.
    auto addEveryKind = [&](qint64 owner) {
        // Needs the posts to be in the store already. The list may be empty, and the activities
        // then go without a postId.
        const QList<qint64> ownPosts = PostsOf(owner);
        QList<qint64> others;
        for (qint64 u : uid)
            if (u != owner) others << u;
        for (int k = 0; k < ActivityKindCount; ++k) {
            const QString type = QString::fromLatin1(ActivityKinds[k].Type);
            if (ActivityKinds[k].Id == 13 || ActivityKinds[k].Id == 14)
                continue; // follow requests are served from the request list; counts are mia's own below
            // The last of the others is left out by the remainder: mia for ann, and kai for mia.
            // With k = 9, ann's activity comes from kai, and the second person wraps round to bob.
            const qint64 from = others[k % (others.size() - 1)];
            // k also counts the kinds skipped above, which leaves a gap in the times. The first
            // record was created 20 minutes ago and last active 19 minutes ago.
            QJsonObject n = activity(owner, type, from, QJsonArray{from, others[(k + 1) % (others.size() - 1)]}, k < 6,
                                     1200LL * (k + 1), 1200LL * (k + 1) - 60);
            // Kinds about people rather than a post get no postId.
            if (!type.startsWith(QLatin1String("follow")) && !type.contains(QLatin1String("joined"))
                && type != QLatin1String("recommendation") && !ownPosts.isEmpty())
                n[QStringLiteral("postId")] = ownPosts[k % ownPosts.size()];
            if (type.contains(QLatin1String("comment")))
                n[QStringLiteral("commentText")] = QStringLiteral("Nice one!");
            // The one kind here that points to a channel.
            if (type == QLatin1String("campaign channel"))
                n[QStringLiteral("channelId")] = channelIds.first();
            insert(n);
        }
    };
    const qint64 ann = uid[0];
    const QList<qint64> annPosts = PostsOf(ann);
    addEveryKind(ann);
    const qint64 mia = uid[PrivateUser];
    addEveryKind(mia);
    // mia's count row (several people liked her posts) and a kind this client
    // does not know, which it must leave out
    insert(activity(mia, QStringLiteral("count"), uid[1], QJsonArray{uid[1], uid[2], uid[3], uid[4], uid[5]}, true,
                    300, 240));
    insert(activity(mia, QStringLiteral("hologram"), uid[2], QJsonArray{uid[2]}, true, 500, 480));
    // --activities: more of ann's, older than the kinds above, for long lists
    static const char *const Repeated[] = {"liked", "followed", "reposted", "grouped comment"};
    for (int i = 0; i < activityCount; ++i) {
        const QString type = QString::fromLatin1(Repeated[i % 4]);
        // Runs over rows 1 to 11, so ann gets no activity from herself.
        const qint64 from = uid[1 + i % (UserCount - 1)];
        // Starts two days back and goes one minute further for each record. Number 5 is "followed"
        // by gus, two days and five minutes ago.
        const qint64 ago = 86400LL * 2 + 60LL * i;
        QJsonObject n = activity(ann, type, from, QJsonArray{from}, false, ago, ago);
        // Of the four repeated kinds, "followed" is the one without a post.
        if (!type.startsWith(QLatin1String("follow")) && !annPosts.isEmpty())
            n[QStringLiteral("postId")] = annPosts[i % annPosts.size()];
        if (type.contains(QLatin1String("comment")))
            n[QStringLiteral("commentText")] = QStringLiteral("Again!");
        insert(n);
    }
    // Comes last, so nothing that seeding may have left in stats remains.
    stats = QJsonObject{};
}

} // namespace zupo::sample
