/*
 * Answers the requests of a sample HTTP API from a store of users, posts and activity, with JSON
 * replies. Handle works out the signed-in user from the session key, then picks a route by method
 * and path segments; the chosen handler checks its input, reads or changes the store, and builds
 * its reply from the shared record functions. User 0 stands for nobody signed in, and an id of 0
 * for none. Handlers that change the store call Changed afterwards. Files are uploaded first and
 * later named by key in a post or profile, and MediaFile maps a media path back to a file.
 */
#include "Api.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <cstdio>

namespace zupo::sample {

namespace {

// The bytes are read as Latin-1, so a literal holding UTF-8 text outside ASCII would come out as
// wrong characters. Keep the literals passed here plain ASCII.
const QString K(const char *s) { return QString::fromLatin1(s); }
// The yes/no fields of the records go out as the numbers 1 and 0, not as JSON booleans; the
// success field of a reply is a real boolean.
int Flag(bool b) { return b ? 1 : 0; }
// Entity ranges count Unicode characters, while QString::size counts UTF-16 units. For the letter
// a followed by one emoji, size() is 3 but this gives 2.
int CodePoints(const QString &s) { return int(s.toUcs4().size()); }

// Gives two hex digits per byte, so RandomHex(16) yields the 32 characters that MediaFile's
// pattern for uploads expects. The bytes come from the operating system's generator, not from a
// seeded sequence that could repeat.
QString RandomHex(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    for (auto &c : raw)
        c = char(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(raw.toHex());
}

// A non-negative decimal integer, all of the text.
bool ParseCount(const QString &text, qint64 *out)
{
    // Nineteen digits is the length of the largest qint64, 9223372036854775807. A larger 19-digit
    // text still matches the pattern, but toLongLong then clears ok and the parse fails. A sign or
    // an empty text does not match. On failure *out keeps its old value, which callers rely on for
    // their defaults.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,19}$"));
    bool ok = false;
    const qint64 v = digits.match(text).hasMatch() ? text.toLongLong(&ok) : 0;
    if (ok)
        *out = v;
    return ok;
}

// Flushed at once, so that a line somebody is waiting for, such as a verification code, shows up
// while the server keeps running.
void Log(const QString &line)
{
    std::fprintf(stderr, "%s\n", qPrintable(line));
    std::fflush(stderr);
}

} // namespace

// ---- request helpers ----

QByteArray Request::Header(const QByteArray &name) const
{
    // Names are compared without regard to case, as HTTP asks, and the first match wins. An absent
    // header gives an empty value, so it looks the same as one sent empty.
    for (const auto &h : HeaderList)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

// Splits a URL-encoded body into name and value pairs in the order sent, keeping repeated names.
// That lets the follow-many route read several userIds[] fields from one form.
QList<QPair<QString, QString>> Request::Form() const
{
    QList<QPair<QString, QString>> out;
    for (const QByteArray &piece : Body.split('&')) {
        if (piece.isEmpty())
            continue;
        const qsizetype eq = piece.indexOf('=');
        // The plus signs must become spaces before percent-decoding. In a+b=1%2B2 the name turns
        // into "a b" and the value into "1+2"; the other way round, the decoded plus would be lost
        // as well.
        auto decode = [](QByteArray b) { return QUrl::fromPercentEncoding(b.replace('+', ' ')); };
        // A piece without an equals sign counts as a name with an empty value. The split is at the
        // first equals sign, so later ones stay in the value.
        out.append({decode(piece.left(eq < 0 ? piece.size() : eq)), eq < 0 ? QString() : decode(piece.mid(eq + 1))});
    }
    return out;
}

// Parses the body again on each call and returns the first pair of that name. Pass present where
// an empty field and a missing one must be told apart, since both return an empty string.
QString Request::FormValue(const QString &name, bool *present) const
{
    for (const auto &p : Form())
        if (p.first == name) {
            if (present)
                *present = true;
            return p.second;
        }
    if (present)
        *present = false;
    return {};
}

// The counterpart of FormValue for the URL. It has no plus-to-space step of its own, unlike Form.
QString Request::QueryValue(const QString &name, bool *present) const
{
    const bool has = Query.hasQueryItem(name);
    if (present)
        *present = has;
    return has ? Query.queryItemValue(name, QUrl::FullyDecoded) : QString();
}

// ---- replies ----

Reply Api::Envelope(const QJsonValue &data)
{
    // Null and undefined data leave the data key out altogether, which is how calls without an
    // argument answer when there is nothing to return.
    QJsonObject o{{K("code"), K("")}, {K("error"), K("")}, {K("success"), true}};
    if (!data.isUndefined() && !data.isNull())
        o[K("data")] = data;
    return {200, QJsonDocument(o).toJson(QJsonDocument::Compact)};
}

// The status is the HTTP one, while code is the API's own number inside the body. They may differ:
// a dead session is sent as status 401 with code 103.
Reply Api::Error(int status, const QString &code, const QString &message)
{
    const QJsonObject o{{K("code"), code}, {K("error"), message}, {K("success"), false}};
    return {status, QJsonDocument(o).toJson(QJsonDocument::Compact)};
}

// Code 100 says that no session was given, which a client can tell from the 103 that Handle sends
// for a key that no longer works.
static Reply NeedSession() { return {401, QJsonDocument(QJsonObject{{K("code"), K("100")}, {K("error"), K("Please sign in first.")}, {K("success"), false}}).toJson(QJsonDocument::Compact)}; }
// For a signed-in user who may not do something. Posts answers differently for a post the viewer
// may not see: there it says not found, so the reply does not confirm that the post exists.
static Reply Forbidden(const QString &m) { return {403, QJsonDocument(QJsonObject{{K("code"), K("403")}, {K("error"), m}, {K("success"), false}}).toJson(QJsonDocument::Compact)}; }

// ---- records ----

QString Api::Url(const QString &mediaRef) const
{
    // An empty reference stays empty instead of turning into a link to the bare media folder. The
    // reference avatars/avatar-00.jpg becomes the base address plus /media/avatars/avatar-00.jpg,
    // whose path MediaFile takes apart again.
    return mediaRef.isEmpty() ? QString() : _base + QStringLiteral("/media/") + mediaRef;
}

// Describes user id as viewer sees them; an unknown id gives an empty object. The relation flags
// are all guarded by viewer, so they are 0 when nobody is signed in. Follow, request and block
// flags come in both directions, and the order of the two arguments decides which one is meant.
QJsonObject Api::UserRecord(qint64 viewer, qint64 id) const
{
    const QJsonObject u = _store.users.value(id);
    if (u.isEmpty())
        return {};
    qint64 loops = 0, likes = 0;
    const QList<qint64> own = _store.PostsOf(id);
    for (qint64 p : own)
        loops += qint64(_store.posts[p][K("loops")].toDouble());
    // Counts the likes this user gave, not those their posts received. The comparison adds 1 for a
    // match and 0 otherwise.
    for (const auto &l : _store.likes)
        likes += l.toObject()[K("userId")].toInteger() == id;
    QJsonObject o{
        {K("userId"), id},
        {K("username"), u[K("username")]},
        {K("avatarUrl"), Url(u[K("avatar")].toString())},
        {K("description"), u[K("description")]},
        {K("location"), u[K("location")]},
        {K("profileBackground"), u[K("color")]},
        {K("followerCount"), qint64(_store.Followers(id).size())},
        {K("followingCount"), qint64(_store.Following(id).size())},
        {K("postCount"), qint64(own.size())},
        {K("likeCount"), likes},
        {K("loopCount"), loops},
        {K("following"), Flag(viewer && _store.Follows(viewer, id))},
        {K("followRequested"), Flag(viewer && _store.Requested(viewer, id))},
        {K("followApprovalPending"), Flag(viewer && _store.Requested(id, viewer))},
        {K("blocking"), Flag(viewer && _store.Blocks(viewer, id))},
        {K("blocked"), Flag(viewer && _store.Blocks(id, viewer))},
        {K("private"), Flag(u[K("private")].toBool())},
        {K("verified"), Flag(u[K("verified")].toBool())},
        {K("kwazoConnected"), Flag(u[K("kwazoConnected")].toBool())},
        {K("facebookConnected"), Flag(u[K("facebookConnected")].toBool())},
        {K("explicitContent"), Flag(u[K("explicit")].toBool())},
        {K("hiddenEmail"), Flag(u[K("hiddenEmail")].toBool())},
        {K("hiddenPhoneNumber"), Flag(u[K("hiddenPhone")].toBool())},
        {K("hiddenKwazo"), Flag(u[K("hiddenKwazo")].toBool())},
    };
    if (!u[K("kwazoName")].toString().isEmpty())
        o[K("kwazoScreenname")] = u[K("kwazoName")];
    if (viewer == id) {
        // contact details only to their owner
        o[K("email")] = u[K("email")];
        o[K("phoneNumber")] = u[K("phone")];
        o[K("verifiedEmail")] = Flag(u[K("verifiedEmail")].toBool());
        o[K("verifiedPhoneNumber")] = Flag(u[K("verifiedPhone")].toBool());
    }
    return o;
}

// Describes a post as viewer sees it, joining the post with its author's name, avatar and privacy.
// A nonzero repostId means the post is listed because somebody reposted it, and adds who that was;
// 0 means the post stands for itself. Visibility is not checked here, so callers filter with
// CanSee or Visible before they ask for a record.
QJsonObject Api::PostRecord(qint64 viewer, qint64 id, qint64 repostId) const
{
    const QJsonObject p = _store.posts.value(id);
    const qint64 author = p[K("userId")].toInteger();
    const QJsonObject u = _store.users.value(author);
    const double loops = p[K("loops")].toDouble();
    const QString permalink = _base + QStringLiteral("/p/") + QString::number(id);
    QJsonObject o{
        {K("postId"), id},
        {K("userId"), author},
        {K("username"), u[K("username")]},
        {K("avatarUrl"), Url(u[K("avatar")].toString())},
        {K("profileBackground"), u[K("color")]},
        {K("liked"), Flag(viewer && _store.Likes(viewer, id))},
        {K("private"), Flag(u[K("private")].toBool())},
        {K("thumbnailUrl"), Url(p[K("thumb")].toString())},
        {K("videoUrl"), Url(p[K("video")].toString())},
        {K("videoLowUrl"), Url(p[K("video")].toString())},
        {K("shareUrl"), permalink},
        {K("permalinkUrl"), permalink},
        {K("description"), p[K("description")]},
        {K("commentSettings"), p[K("commentSettings")]},
        {K("created"), p[K("created")]},
        {K("likes"), QJsonObject{{K("count"), _store.LikeCount(id)}}},
        {K("reposts"), QJsonObject{{K("count"), _store.RepostCount(id)}}},
        {K("comments"), QJsonObject{{K("count"), _store.CommentCount(id)}}},
        {K("loops"), QJsonObject{{K("count"), loops},
                                 {K("velocity"), p[K("velocity")].toDouble()},
                                 {K("onFire"), Flag(p[K("velocity")].toDouble() >= 6)}}},
        {K("following"), Flag(viewer && _store.Follows(viewer, author))},
        {K("entities"), p[K("entities")].toArray()},
    };
    if (!p[K("venue")].toString().isEmpty())
        o[K("venueName")] = p[K("venue")];
    // The id is sent so that a client can undo its repost, since the DELETE route needs the
    // repost's own id besides the post's.
    if (const qint64 mine = viewer ? _store.RepostOf(viewer, id) : 0)
        o[K("myRepostId")] = mine;
    // A plain substring test, so #musical counts too, and #Music does not. The made-up track name
    // takes the last three digits of the id: post 1234 gets "Tone 234".
    if (p[K("description")].toString().contains(QLatin1String("#music")))
        o[K("audio_tracks")] = QJsonArray{QJsonObject{
            {K("track"), QJsonObject{{K("artistName"), K("The Sine Waves")},
                                     {K("trackName"), QStringLiteral("Tone %1").arg(id % 1000)},
                                     {K("albumArtist"), K("The Sine Waves")}}}}};
    // The reposting user is described with the same viewer, so their follow and block flags are
    // right for whoever reads the list.
    if (repostId) {
        const qint64 by = _store.reposts[repostId][K("userId")].toInteger();
        o[K("repost")] = QJsonObject{{K("repostId"), repostId}, {K("user"), UserRecord(viewer, by)}};
    }
    return o;
}

// Embeds the whole record of the commenter, so a list of comments can be shown without further
// requests. If that user is no longer stored, the user field is an empty object.
QJsonObject Api::CommentRecord(qint64 viewer, qint64 id) const
{
    const QJsonObject c = _store.comments.value(id);
    return {{K("commentId"), id},
            {K("postId"), c[K("postId")]},
            {K("comment"), c[K("text")]},
            {K("entities"), c[K("entities")].toArray()},
            {K("user"), UserRecord(viewer, c[K("userId")].toInteger())},
            {K("created"), c[K("at")]}};
}

// One stored name and one stored icon fill all the name and icon fields a client may look for.
QJsonObject Api::ChannelRecord(qint64 id) const
{
    const QJsonObject c = _store.channels.value(id);
    const QString icon = Url(c[K("icon")].toString());
    return {{K("channelId"), id},
            {K("channel"), c[K("name")]},
            {K("exploreName"), c[K("name")]},
            {K("iconFullUrl"), icon},
            {K("exploreIconFullUrl"), icon},
            {K("exploreRetinaIconFullUrl"), icon},
            {K("backgroundColor"), c[K("color")]}};
}

// What each kind of activity says after the user's name, and whether the item
// is about somebody at all (milestones and tips are not).
static QString ActivityText(const QString &type, int others, bool *aboutUser)
{
    *aboutUser = true;
    // One other person gives " and 1 other", three give " and 3 others", and zero or less gives
    // nothing. The types that can be grouped put this text before their verb; the later ones leave
    // it out.
    const QString more = others > 0 ? QStringLiteral(" and %1 other%2").arg(others).arg(others > 1 ? "s" : "") : QString();
    if (type == QLatin1String("followed")) return more + K(" followed you");
    if (type == QLatin1String("liked")) return more + K(" liked your post");
    if (type == QLatin1String("count")) return more + K(" liked your posts");
    if (type == QLatin1String("grouped comment")) return more + K(" commented on your post");
    if (type == QLatin1String("reposted")) return more + K(" reposted your post");
    if (type == QLatin1String("kwazo friend joined")) return K(", your Kwazo friend, joined Zupo");
    if (type == QLatin1String("address book friend joined")) return K(", from your contacts, joined Zupo");
    if (type == QLatin1String("mentioned post")) return K(" mentioned you in a post");
    if (type == QLatin1String("mentioned comment")) return K(" mentioned you in a comment");
    if (type == QLatin1String("mentioned")) return K(" mentioned you");
    if (type == QLatin1String("follow approved")) return K(" approved your follow request");
    if (type == QLatin1String("follow request")) return K(" wants to follow you");
    if (type == QLatin1String("friend post")) return K(" posted for the first time in a while");
    if (type == QLatin1String("friend first post")) return K(" posted their first post");
    if (type == QLatin1String("friend hiatus post")) return K(" is back with a new post");
    if (type == QLatin1String("repost repost")) return K(" reposted a post you reposted");
    if (type == QLatin1String("repost like")) return K(" liked a post you reposted");
    if (type == QLatin1String("repost comment")) return K(" commented on a post you reposted");
    if (type == QLatin1String("recommendation")) return K(" is someone you might like to follow");
    *aboutUser = false;
    // From here on the texts are whole sentences and stand without a name in front, unlike those
    // above, which start with a space or a comma to follow the user name.
    if (type == QLatin1String("milestone followers")) return K("You reached 10 followers!");
    if (type == QLatin1String("milestone user loops")) return K("Your posts were looped 10,000 times!");
    if (type == QLatin1String("milestone post loops")) return K("Your post was looped 1,000 times!");
    if (type == QLatin1String("milestone posts")) return K("You made 5 posts!");
    if (type == QLatin1String("first pop now")) return K("Your post is on Popular Now!");
    if (type == QLatin1String("first friend finder")) return K("Find your friends on Zupo");
    if (type == QLatin1String("first explore")) return K("Explore channels and tags");
    if (type == QLatin1String("campaign channel")) return K("A new channel is waiting for you");
    if (type == QLatin1String("post admin removed")) return K("One of your posts was removed");
    if (type == QLatin1String("timeline list")) return K("See what is popular this week");
    return K("Something happened");
}

// Builds one feed item from the stored notification. Text, link and pictures depend on whether the
// item is about a user, whether its post still exists and which type it has; a new type needs a
// text in ActivityText and may need a link of its own below.
QJsonObject Api::NotificationRecord(qint64 viewer, qint64 id) const
{
    const QJsonObject n = _store.notifications.value(id);
    const QString type = n[K("type")].toString();
    const qint64 from = n[K("from")].toInteger();
    const qint64 postId = n[K("postId")].toInteger();
    // The user list includes the one named in the text, hence minus one. An empty list gives -1,
    // which the tests for more than 0 treat as nobody else.
    const int others = int(n[K("users")].toArray().size()) - 1;
    bool aboutUser = false;
    const QString tail = ActivityText(type, others, &aboutUser);
    const QString name = _store.users.value(from)[K("username")].toString();
    QJsonObject o{
        {K("type"), type},
        {K("notificationTypeId"), ActivityKindId(type)},
        {K("isNew"), Flag(n[K("isNew")].toBool())},
        {K("notificationId"), id},
        {K("activityId"), id},
        {K("created"), n[K("created")]},
        {K("lastActivityTime"), n[K("lastActivity")]},
    };
    // The link is overwritten step by step, so the order of the blocks is the precedence: the
    // user, then the post, then the list of people, and last a target fixed by the type.
    QString link;
    // The entity marks where the name sits in the body. It starts at 0 because the body begins
    // with the name, and its end is counted in characters, not UTF-16 units.
    if (aboutUser && _store.users.contains(from)) {
        o[K("body")] = name + tail;
        o[K("shortBody")] = name + tail;
        const QJsonArray entities{QJsonObject{{K("type"), K("user")},
                                              {K("id"), QString::number(from)},
                                              {K("title"), name},
                                              {K("text"), name},
                                              {K("link"), QStringLiteral("zupo://user/") + QString::number(from)},
                                              {K("range"), QJsonArray{0, CodePoints(name)}}}};
        o[K("entities")] = entities;
        o[K("shortBodyEntities")] = entities;
        o[K("user")] = UserRecord(viewer, from);
        o[K("userId")] = from;
        o[K("avatarUrl")] = Url(_store.users.value(from)[K("avatar")].toString());
        link = QStringLiteral("zupo://user/") + QString::number(from);
    } else {
        o[K("body")] = tail;
        o[K("shortBody")] = tail;
        o[K("entities")] = QJsonArray{};
    }
    if (postId && _store.posts.contains(postId)) {
        o[K("post")] = PostRecord(viewer, postId);
        o[K("postId")] = postId;
        o[K("thumbnailUrl")] = Url(_store.posts[postId][K("thumb")].toString());
        link = QStringLiteral("zupo://post/") + QString::number(postId);
    }
    // When several people did the same thing, neither one user nor the post is enough of a target,
    // so the item opens the list of all of them.
    if (others > 0)
        link = QStringLiteral("zupo://activity/") + QString::number(id) + QStringLiteral("/userList");
    // Milestones lead to the viewer's own profile, except the one about a single post's loops,
    // which keeps the post link set above.
    if (type == QLatin1String("campaign channel"))
        link = QStringLiteral("zupo://channels/") + QString::number(n[K("channelId")].toInteger());
    else if (type == QLatin1String("timeline list"))
        link = QStringLiteral("zupo://timelines/popular");
    else if (type == QLatin1String("first pop now"))
        link = QStringLiteral("zupo://popular-now");
    else if (type == QLatin1String("first friend finder"))
        link = QStringLiteral("zupo://find-friends");
    else if (type == QLatin1String("first explore"))
        link = QStringLiteral("zupo://explore");
    else if (type.startsWith(QLatin1String("milestone")) && type != QLatin1String("milestone post loops"))
        link = QStringLiteral("zupo://user/") + QString::number(viewer);
    if (!link.isEmpty())
        o[K("link")] = link;
    if (!n[K("commentText")].toString().isEmpty()) {
        o[K("commentText")] = n[K("commentText")];
        o[K("commentTextEntities")] = QJsonArray{};
    }
    // Milestones get a picture card as well. Without a post the lookup gives an empty object, and
    // Url then turns the missing references into empty addresses.
    if (type.startsWith(QLatin1String("milestone"))) {
        const QJsonObject p = _store.posts.value(postId);
        o[K("milestone")] = QJsonObject{
            {K("overlayColor"), K("0x52C6A8")},
            {K("backgroundImageUrl"), Url(p[K("thumb")].toString())},
            {K("title"), tail},
            {K("overlayAlpha"), K("0.65")},
            {K("iconUrl"), Url(_store.users.value(viewer)[K("avatar")].toString())},
            {K("gaussianBlurRadius"), K("12")},
            {K("backgroundVideoUrl"), Url(p[K("video")].toString())},
            {K("milestoneUrl"), link},
        };
    }
    return o;
}

// Shapes a pending follow request like a feed item. Requests have no read mark, so isNew is always
// 1; UsersApi likewise counts each pending request as unread.
QJsonObject Api::FollowRequestRecord(qint64 viewer, const QJsonObject &r) const
{
    const qint64 from = r[K("from")].toInteger();
    const QString name = _store.users.value(from)[K("username")].toString();
    bool aboutUser = false;
    const QString body = name + ActivityText(K("follow request"), 0, &aboutUser);
    // A request has no id of its own, so one is made from the requester's. From user 100 it is 78,
    // and the same operation on 78 gives 100 back, so two requesters do not share an id.
    const qint64 id = from ^ 0x2A; // stable per requester
    return {{K("type"), K("follow request")},
            {K("notificationTypeId"), 13},
            {K("body"), body},
            {K("isNew"), 1},
            {K("notificationId"), id},
            {K("activityId"), id},
            {K("user"), UserRecord(viewer, from)},
            {K("userId"), from},
            {K("avatarUrl"), Url(_store.users.value(from)[K("avatar")].toString())},
            {K("created"), r[K("at")]},
            {K("lastActivityTime"), r[K("at")]},
            {K("link"), QStringLiteral("zupo://user/") + QString::number(from)},
            {K("entities"), QJsonArray{QJsonObject{{K("type"), K("user")},
                                                   {K("id"), QString::number(from)},
                                                   {K("title"), name},
                                                   {K("text"), name},
                                                   {K("range"), QJsonArray{0, CodePoints(name)}}}}}};
}

// ---- paging and lists ----

Api::Page Api::PageOf(const Request &r, int defaultSize) const
{
    // Reads page and size from the URL. An absent parameter keeps its default, while one that is
    // present but bad clears Ok, and callers must test Ok before they use the numbers.
    Page p;
    p.Size = defaultSize;
    bool has = false;
    qint64 v = 0;
    const QString page = r.QueryValue(K("page"), &has);
    if (has) {
        // With page up to 100000 and size up to 500, the largest start is 99999 * 500 =
        // 49,999,500. A size of 0 is refused here, which is why Notifications answers it before
        // calling this.
        if (!ParseCount(page, &v) || v < 1 || v > 100000)
            p.Ok = false;
        else
            p.Number = int(v);
    }
    const QString size = r.QueryValue(K("size"), &has);
    if (has) {
        if (!ParseCount(size, &v) || v < 1 || v > 500)
            p.Ok = false;
        else
            p.Size = int(v);
    }
    return p;
}

// Cuts one page out of an ordered list and turns it into post records. An anchor in the request
// sets the start whatever the page number is. Without one, anchorPaging true starts at the top,
// and false starts where the page number says.
Reply Api::Timeline(qint64 viewer, const QList<Entry> &entries, const Request &r, bool anchorPaging)
{
    const Page page = PageOf(r);
    if (!page.Ok)
        return BadRequest(K("The page or size parameter is not a valid number."));
    bool hasAnchor = false;
    const QString anchor = r.QueryValue(K("anchor"), &hasAnchor);
    // Pages count from 1: page 3 of size 20 starts at entry 40.
    qint64 offset = qint64(page.Number - 1) * page.Size;
    if (hasAnchor && !anchor.isEmpty()) {
        if (!ParseCount(anchor, &offset))
            return BadRequest(K("The anchor parameter is not one this server gave out."));
    } else if (anchorPaging) {
        offset = 0;
    }
    QJsonArray records;
    // A start beyond the end simply gives an empty list of records, not an error.
    for (qint64 i = offset; i < entries.size() && i < offset + page.Size; ++i)
        records.append(PostRecord(viewer, entries[i].PostId, entries[i].RepostId));
    // The anchor handed out is the position of the next entry. With 45 entries and size 20, the
    // anchor 20 returns entries 20 to 39 and hands out 40; that one returns the last five, and
    // since 60 is past the end the next anchor is empty.
    const qint64 next = offset + page.Size;
    const bool more = next < entries.size();
    QJsonObject data{{K("records"), records},
                     {K("anchorStr"), more ? QString::number(next) : QString()},
                     {K("anchor"), more ? next : 0},
                     {K("count"), qint64(entries.size())},
                     {K("size"), page.Size},
                     {K("nextPage"), more ? QJsonValue(page.Number + 1) : QJsonValue()},
                     {K("previousPage"), page.Number > 1 ? QJsonValue(page.Number - 1) : QJsonValue()}};
    return Envelope(data);
}

// The same kind of page as Timeline but for people, in the order of ids, and positioned by page
// number alone. The count is that of the whole list, not of the page.
Reply Api::Users(qint64 viewer, const QList<qint64> &ids, const Request &r)
{
    const Page page = PageOf(r);
    if (!page.Ok)
        return BadRequest(K("The page or size parameter is not a valid number."));
    const qint64 offset = qint64(page.Number - 1) * page.Size;
    QJsonArray records;
    for (qint64 i = offset; i < ids.size() && i < offset + page.Size; ++i)
        records.append(UserRecord(viewer, ids[i]));
    const bool more = offset + page.Size < ids.size();
    return Envelope(QJsonObject{{K("anchor"), more ? QString::number(offset + page.Size) : QString()},
                                {K("nextPage"), more ? QJsonValue(page.Number + 1) : QJsonValue()},
                                {K("previousPage"), page.Number > 1 ? QJsonValue(page.Number - 1) : QJsonValue()},
                                {K("count"), qint64(ids.size())},
                                {K("size"), page.Size},
                                {K("records"), records}});
}

// Drops ids of posts that are gone and posts whose author the viewer may not see, keeping the
// order. The entries carry repost id 0, so they appear as the posts themselves. Filtering comes
// before paging so that pages are full and counts leave out what is hidden.
QList<Api::Entry> Api::Visible(qint64 viewer, const QList<qint64> &postIds) const
{
    QList<Entry> out;
    for (qint64 id : postIds)
        if (_store.posts.contains(id) && _store.CanSee(viewer, _store.posts[id][K("userId")].toInteger()))
            out.append({id, 0});
    return out;
}

QList<qint64> Api::AllPostsNewestFirst() const
{
    // dates read once, not at every comparison: long timelines are sorted per request
    QList<QPair<QDateTime, qint64>> byTime;
    byTime.reserve(_store.posts.size());
    for (auto it = _store.posts.cbegin(); it != _store.posts.cend(); ++it)
        byTime.append({FromIso(it.value()[K("created")]), it.key()});
    // A stable sort, so posts of the same time keep the store's order and do not swap places
    // between two page requests.
    std::stable_sort(byTime.begin(), byTime.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QList<qint64> ids;
    ids.reserve(byTime.size());
    for (const auto &p : byTime)
        ids << p.second;
    return ids;
}

// Ranks all posts, best first, without regard to who may see them; callers pass the result through
// Visible or use it only for ordering.
QList<qint64> Api::Popular() const
{
    QList<qint64> ids = AllPostsNewestFirst();
    QHash<qint64, double> score;
    // A like weighs as much as 5000 loops. A post with 2000 loops and 3 likes scores 20 + 150 =
    // 170 and beats one with 10000 loops and no likes, which scores 100. Scores are worked out
    // once per post, because the sort compares each post many times.
    for (qint64 id : ids)
        score[id] = _store.posts[id][K("loops")].toDouble() / 100 + 50.0 * _store.LikeCount(id);
    // The ids arrive newest first and the sort is stable, so of two posts with equal scores the
    // newer one comes first.
    std::stable_sort(ids.begin(), ids.end(), [&score](qint64 a, qint64 b) { return score[a] > score[b]; });
    return ids;
}

// Orders all users by the sum of their posts' velocities, highest first. Users without posts are
// in the list too, so callers that need a post must check for one.
QList<qint64> Api::TrendingUsers() const
{
    QList<qint64> ids = _store.users.keys();
    QHash<qint64, double> velocity;
    for (qint64 u : ids)
        for (qint64 p : _store.PostsOf(u))
            velocity[u] += _store.posts[p][K("velocity")].toDouble();
    std::stable_sort(ids.begin(), ids.end(), [&velocity](qint64 a, qint64 b) { return velocity[a] > velocity[b]; });
    return ids;
}

// Collects a post's tags from two places, the tag entities a client sent and the #words in the
// text, as either may lack what the other has.
static QStringList TagsOf(const QJsonObject &post)
{
    QStringList tags;
    for (const auto &e : post[QStringLiteral("entities")].toArray()) {
        const QJsonObject o = e.toObject();
        if (o[QStringLiteral("type")].toString() == QLatin1String("tag"))
            tags << o[QStringLiteral("title")].toString().toLower();
    }
    static const QRegularExpression hash(QStringLiteral("#(\\w+)"));
    // The capture leaves out the # sign. Both sources are put in lower case, so a tag entity "Cat"
    // and a text with #cat and #CAT end up as the single tag "cat" once duplicates are removed.
    for (auto it = hash.globalMatch(post[QStringLiteral("description")].toString()); it.hasNext();)
        tags << it.next().captured(1).toLower();
    tags.removeDuplicates();
    return tags;
}

// An id must be above 0, because 0 means none throughout. Note that the text "0" is still written
// to *id although the result is false, so use *id only after true.
bool Api::IdArg(const QString &text, qint64 *id) const { return ParseCount(text, id) && *id > 0; }

// ---- dispatch ----

qint64 Api::Viewer(const Request &r, bool *invalid) const
{
    // The header is tried first and the URL parameter of the same name only when the header is
    // absent or empty.
    QString key = QString::fromUtf8(r.Header("zupo-session-id"));
    if (key.isEmpty())
        key = r.QueryValue(K("zupo-session-id"));
    const qint64 id = _store.SessionUser(key);
    // No key at all is an ordinary visitor, user 0. A key that belongs to nobody is reported
    // apart, so Handle can tell the client that its session ended instead of serving it as a
    // visitor.
    if (invalid)
        *invalid = !key.isEmpty() && !id;
    return id;
}

// The entry point for API requests. The session is judged before any route, so a dead key is
// refused even on routes that need no sign-in, sign-in itself included. After that the first
// matching route wins, so fixed words must be tested before the handlers that read the same
// segment as an id.
Reply Api::Handle(const Request &r)
{
    const QStringList &s = r.Segments;
    if (s.isEmpty())
        return NotFound();
    bool invalid = false;
    const qint64 viewer = Viewer(r, &invalid);
    if (invalid)
        return Error(401, K("103"), K("Your session is no longer valid. Please sign in again."));
    const QString &top = s[0];
    const QByteArray &m = r.Method;

    // Uploads are routed before the general size check below because Upload applies its own limits
    // for videos and images. The last path segment has to be there but is not read; the server
    // chooses the key itself.
    if (top == QLatin1String("upload") && s.size() == 3 && m == "PUT") {
        if (s[1] == QLatin1String("videos")) return Upload(r, viewer, K("video"));
        if (s[1] == QLatin1String("thumbs")) return Upload(r, viewer, K("thumb"));
        if (s[1] == QLatin1String("avatars")) return Upload(r, viewer, K("avatar"));
        return NotFound();
    }
    if (r.Body.size() > MaxRequestBytes)
        return Error(413, K("413"), K("The request is too large."));
    if (top == QLatin1String("timelines"))
        return Timelines(r, viewer, s);
    // Only POST on the bare path creates a post. Anything else goes to Posts, which answers not
    // found when no id follows.
    if (top == QLatin1String("posts"))
        return s.size() == 1 && m == "POST" ? CreatePost(r, viewer) : Posts(r, viewer, s);
    if (top == QLatin1String("search") || (top == QLatin1String("tags") && s.size() == 3 && s[1] == QLatin1String("search")))
        return Search(r, viewer, s);
    if (top == QLatin1String("users")) {
        // value() gives an empty string when there is no second segment, so the comparisons below
        // simply fail for the bare path.
        const QString sub = s.value(1);
        // These words take the place where UsersApi expects a user id, so they have to be caught
        // before it is called.
        if (sub == QLatin1String("authenticate") || sub == QLatin1String("reactivate"))
            return m == "POST" ? SignIn(r, s) : NotFound();
        if (s.size() == 1)
            return m == "POST" ? SignUp(r) : NotFound();
        if (sub == QLatin1String("forgotPassword") && s.size() == 2 && m == "GET") {
            bool has = false;
            const QString email = r.QueryValue(K("email"), &has);
            if (!has || !email.contains(u'@'))
                return BadRequest(K("Please give the e-mail address of your account."));
            // The reply is the same whether or not the account exists; only the log tells. Both
            // texts go in with one arg call, so a %2 inside the address is not taken for the
            // second placeholder.
            Log(QStringLiteral("password reset asked for %1%2").arg(email, _store.UserByEmail(email) ? QString() : K(" (no such account)")));
            return Envelope();
        }
        if ((sub == QLatin1String("verifyEmail") || sub == QLatin1String("verifyPhoneNumber")) && s.size() == 2 && m == "POST")
            return Verify(r, viewer, sub == QLatin1String("verifyEmail") ? K("email") : K("phone"));
        if (sub == QLatin1String("search") && s.size() == 3)
            return Search(r, viewer, s);
        return UsersApi(r, viewer, s);
    }
    if (top == QLatin1String("channels") && s.size() == 2 && s[1] == QLatin1String("featured") && m == "GET") {
        bool has = false;
        const QString all = r.QueryValue(K("all"), &has);
        if (has && all != QLatin1String("1") && all != QLatin1String("0"))
            return BadRequest(K("The all parameter must be 0 or 1."));
        QJsonArray records;
        int n = 0;
        // Without all=1 only the first six channels of the store are sent; n counts the channels
        // passed, not those added.
        for (auto it = _store.channels.begin(); it != _store.channels.end(); ++it, ++n)
            if (all == QLatin1String("1") || n < 6)
                records.append(ChannelRecord(it.key()));
        return Envelope(QJsonObject{{K("records"), records}});
    }
    if (top == QLatin1String("complaints") && s.size() == 2 && s[1] == QLatin1String("menu") && m == "GET")
        return Menu();
    if (top == QLatin1String("recommendations") && s.size() == 3 && s[1] == QLatin1String("similarUsersByFollowers") && m == "GET") {
        qint64 id = 0;
        if (!IdArg(s[2], &id) || !_store.users.contains(id))
            return NotFound();
        // First come the people this user follows, then their followers who are not in the list
        // yet. The viewer and those the viewer already follows are left out; for a visitor nobody
        // is filtered this way.
        QList<qint64> similar;
        const QList<qint64> theirs = _store.Followers(id);
        for (qint64 u : _store.Following(id))
            if (u != viewer && !(viewer && _store.Follows(viewer, u)))
                similar << u;
        for (qint64 u : theirs)
            if (u != viewer && !similar.contains(u) && !(viewer && _store.Follows(viewer, u)))
                similar << u;
        return Users(viewer, similar, r);
    }
    if (s.size() == 1 && m == "POST" && (top == QLatin1String("loops") || top == QLatin1String("feedback") || top == QLatin1String("jot"))) {
        QJsonParseError err{};
        const QJsonDocument doc = QJsonDocument::fromJson(r.Body, &err);
        // The three kinds of report share the parsing and need no session, so viewer may be 0
        // below.
        if (err.error != QJsonParseError::NoError || !doc.isObject())
            return BadRequest(K("The body is not a JSON object."));
        const QJsonObject body = doc.object();
        if (top == QLatin1String("loops")) {
            if (!body[K("loops")].isArray())
                return BadRequest(K("loops must be a list."));
            // The whole batch is checked before any loop is counted. A bad entry in the middle
            // then refuses the request without the earlier entries having been added, and a client
            // can send the batch again without counting them twice.
            QList<QPair<qint64, double>> adds;
            for (const auto &v : body[K("loops")].toArray()) {
                const QJsonObject o = v.toObject();
                qint64 id = 0;
                const QJsonValue pid = o[K("postId")];
                // Clients may send the id as a number or as text. A missing one reads as empty
                // text, which IdArg refuses.
                if (pid.isDouble())
                    id = pid.toInteger();
                else if (!IdArg(pid.toString(), &id))
                    return BadRequest(K("postId is missing or not an id."));
                // The default of -1 makes a missing count fail the range test. Counts from 0 to
                // 100000 are taken per entry, fractions included.
                const double count = o[K("count")].toDouble(-1);
                if (!o[K("count")].isDouble() || count < 0 || count > 100000)
                    return BadRequest(K("count must be a number of loops."));
                // A post deleted since the client looped it is passed over quietly, so that the
                // rest of the batch still counts.
                if (_store.posts.contains(id))
                    adds.append({id, count});
            }
            for (const auto &[id, count] : adds)
                _store.posts[id][K("loops")] = _store.posts[id][K("loops")].toDouble() + count;
            _store.stats[K("loopReports")] = _store.stats[K("loopReports")].toInteger() + 1;
            Changed();
            return Envelope(QJsonObject{{K("nextAfter"), _nextAfter}});
        }
        if (top == QLatin1String("feedback")) {
            if (body[K("action")].toString() != QLatin1String("close") || !body[K("reference")].isString())
                return BadRequest(K("feedback needs a reference and the action close."));
            _store.stats[K("feedback")] = _store.stats[K("feedback")].toInteger() + 1;
            DismissInjection(viewer, body[K("reference")].toString());
            Changed();
            return Envelope();
        }
        // Events are only counted, as one batch and its number of events; what is in them is not
        // kept.
        if (!body[K("events")].isArray())
            return BadRequest(K("events must be a list."));
        _store.stats[K("jotBatches")] = _store.stats[K("jotBatches")].toInteger() + 1;
        _store.stats[K("jotEvents")] = _store.stats[K("jotEvents")].toInteger() + body[K("events")].toArray().size();
        Changed();
        return Envelope();
    }
    return NotFound();
}

// ---- timelines ----

Reply Api::Timelines(const Request &r, qint64 viewer, const QStringList &s)
{
    // Timelines are read-only. Each route below gathers post ids in its own order, has them
    // filtered for the viewer and leaves the paging to Timeline.
    if (r.Method != "GET")
        return NotFound();
    // Missing segments read as empty strings and match none of the fixed words; n is tested as
    // well so that longer paths do not slip into a shorter route.
    const QString a = s.value(1), b = s.value(2), c = s.value(3);
    const int n = int(s.size());
    qint64 id = 0;
    if (a == QLatin1String("graph") && n == 2) {
        if (!viewer)
            return NeedSession();
        // the user's own posts, those of the people they follow, and their re-posts
        struct Item { QDateTime At; Entry E; };
        QList<Item> items;
        // Following somebody is not enough by itself: CanSee is asked too, so the visibility rules
        // hold in the home timeline as they do elsewhere.
        for (qint64 p : _store.posts.keys()) {
            const qint64 author = _store.posts[p][K("userId")].toInteger();
            if ((author == viewer || _store.Follows(viewer, author)) && _store.CanSee(viewer, author))
                items.append({FromIso(_store.posts[p][K("created")]), {p, 0}});
        }
        // Reposts are dated by when they were made, not by the age of the post. An old post
        // reposted today therefore stands at the top, and it may appear again further down as the
        // original.
        for (auto it = _store.reposts.begin(); it != _store.reposts.end(); ++it) {
            const qint64 by = it->value(K("userId")).toInteger();
            const qint64 p = it->value(K("postId")).toInteger();
            // Skips the viewer's own reposts and those of people whose reposts the viewer has
            // hidden. The original author must be visible to the viewer as well, or a repost would
            // show a private post to outsiders.
            if (by != viewer && _store.Follows(viewer, by) && !_store.hiddenReposts.contains(Store::Pair(viewer, by))
                && _store.posts.contains(p) && _store.CanSee(viewer, _store.posts[p][K("userId")].toInteger()))
                items.append({FromIso(it->value(K("at"))), {p, it.key()}});
        }
        // Sorting is needed because posts and reposts were gathered one after the other. At equal
        // times posts stay ahead of reposts, as they were added first.
        std::stable_sort(items.begin(), items.end(), [](const Item &x, const Item &y) { return x.At > y.At; });
        QList<Entry> entries;
        for (const auto &i : items)
            entries.append(i.E);
        return WithInjection(Timeline(viewer, entries, r, true), viewer, r);
    }
    if (a == QLatin1String("lists") && n == 4 && c == QLatin1String("posts")) {
        // The id has to be well formed but does not narrow the list. Posts are filtered as for a
        // visitor without a session, while the records are still made for the viewer, so liked and
        // following are right.
        if (!IdArg(b, &id))
            return BadRequest(K("The location id is not valid."));
        return Timeline(viewer, Visible(0, AllPostsNewestFirst()), r, false);
    }
    if (a == QLatin1String("tags") && n == 3) {
        QList<qint64> ids;
        // TagsOf returns lower case, so the tag from the path is lowered before it is compared.
        for (qint64 p : AllPostsNewestFirst())
            if (TagsOf(_store.posts[p]).contains(b.toLower()))
                ids << p;
        return Timeline(viewer, Visible(viewer, ids), r, false);
    }
    if (a == QLatin1String("popular") && n == 2)
        return Timeline(viewer, Visible(viewer, Popular()), r, false);
    // Has to stand before the routes with a user id: there, "trending" would fail as an id and
    // give not found. Each user with posts adds one, the first that PostsOf lists.
    if (a == QLatin1String("users") && b == QLatin1String("trending") && n == 3) {
        QList<qint64> ids;
        for (qint64 u : TrendingUsers()) {
            const QList<qint64> own = _store.PostsOf(u);
            if (!own.isEmpty())
                ids << own.first();
        }
        return Timeline(viewer, Visible(viewer, ids), r, false);
    }
    if (a == QLatin1String("channels") && n == 4 && (c == QLatin1String("popular") || c == QLatin1String("recent"))) {
        if (!IdArg(b, &id) || !_store.channels.contains(id))
            return NotFound();
        QList<qint64> ids;
        // Both orders come from lists over all posts, which are then narrowed to the channel;
        // narrowing keeps the order.
        for (qint64 p : c == QLatin1String("popular") ? Popular() : AllPostsNewestFirst())
            if (_store.posts[p][K("channelId")].toInteger() == id)
                ids << p;
        return Timeline(viewer, Visible(viewer, ids), r, false);
    }
    if (a == QLatin1String("users") && (n == 3 || (n == 4 && c == QLatin1String("likes")))) {
        if (!IdArg(b, &id) || !_store.users.contains(id))
            return NotFound();
        bool hasSort = false;
        const QString sort = r.QueryValue(K("sort"), &hasSort);
        if (n == 4) {
            QList<qint64> liked;
            // Walks backwards so that likes stored later come first.
            for (qsizetype i = _store.likes.size() - 1; i >= 0; --i) {
                const QJsonObject l = _store.likes[i].toObject();
                if (l[K("userId")].toInteger() == id)
                    liked << l[K("postId")].toInteger();
            }
            // Whoever may not see this user may not see what they liked either. Visible then
            // checks each liked post against its own author, which is a separate question.
            if (!_store.CanSee(viewer, id))
                liked.clear();
            if (sort == QLatin1String("top")) {
                const QList<qint64> pop = Popular();
                // Popular is sorted best first, so a smaller position means a more popular post.
                // Liked posts that no longer exist have position -1 and sort to the front, but
                // Visible removes them.
                std::stable_sort(liked.begin(), liked.end(), [&pop](qint64 x, qint64 y) { return pop.indexOf(x) < pop.indexOf(y); });
            }
            else if (sort == QLatin1String("oldest"))
                std::reverse(liked.begin(), liked.end());
            return Timeline(viewer, Visible(viewer, liked), r, true);
        }
        bool hasReposts = false;
        // Leaving the parameter out means the same as 1: reposts are mixed in unless the client
        // sends 0.
        const QString withReposts = r.QueryValue(K("reposts"), &hasReposts);
        if (hasReposts && withReposts != QLatin1String("0") && withReposts != QLatin1String("1"))
            return BadRequest(K("reposts must be 0 or 1."));
        QList<Entry> entries;
        // For a user the viewer may not see, the answer is an empty timeline and not an error.
        if (_store.CanSee(viewer, id)) {
            struct Item { QDateTime At; Entry E; };
            QList<Item> items;
            for (qint64 p : _store.PostsOf(id))
                items.append({FromIso(_store.posts[p][K("created")]), {p, 0}});
            if (withReposts != QLatin1String("0"))
                for (auto it = _store.reposts.begin(); it != _store.reposts.end(); ++it)
                    if (it->value(K("userId")).toInteger() == id) {
                        const qint64 p = it->value(K("postId")).toInteger();
                        // A repost points at someone else's post, so that author's visibility is
                        // checked too, not just the reposting user's.
                        if (_store.posts.contains(p) && _store.CanSee(viewer, _store.posts[p][K("userId")].toInteger()))
                            items.append({FromIso(it->value(K("at"))), {p, it.key()}});
                    }
            std::stable_sort(items.begin(), items.end(), [](const Item &x, const Item &y) { return x.At > y.At; });
            if (sort == QLatin1String("top")) {
                const QList<qint64> pop = Popular();
                // Runs on the list already sorted by time, and being stable it leaves entries of
                // equal rank newest first.
                std::stable_sort(items.begin(), items.end(), [&pop](const Item &x, const Item &y) {
                    return pop.indexOf(x.E.PostId) < pop.indexOf(y.E.PostId);
                });
            }
            else if (sort == QLatin1String("oldest"))
                std::reverse(items.begin(), items.end());
            for (const auto &i : items)
                entries.append(i.E);
        }
        return Timeline(viewer, entries, r, true);
    }
    if (a == QLatin1String("posts") && n == 3) {
        // One post is served as a timeline with a single entry, so a client can read it like any
        // other list. A hidden post gives the same answer as a missing one.
        if (!IdArg(b, &id) || !_store.posts.contains(id) || !_store.CanSee(viewer, _store.posts[id][K("userId")].toInteger()))
            return NotFound();
        return Timeline(viewer, {{id, 0}}, r, false);
    }
    if (a == QLatin1String("similar") && b == QLatin1String("post") && n == 4) {
        if (!IdArg(c, &id) || !_store.posts.contains(id))
            return NotFound();
        const QStringList tags = TagsOf(_store.posts[id]);
        const qint64 channel = _store.posts[id][K("channelId")].toInteger();
        QList<qint64> ids;
        for (qint64 p : Popular()) {
            if (p == id)
                continue;
            const QStringList theirs = TagsOf(_store.posts[p]);
            const bool shared = std::any_of(theirs.begin(), theirs.end(), [&tags](const QString &t) { return tags.contains(t); });
            if (shared || _store.posts[p][K("channelId")].toInteger() == channel)
                ids << p;
        }
        return Timeline(viewer, Visible(viewer, ids), r, false);
    }
    return NotFound();
}

// ---- posts ----

Reply Api::Posts(const Request &r, qint64 viewer, const QStringList &s)
{
    qint64 id = 0;
    // The post must exist and be visible to the viewer before any action on it is considered, so
    // the branches below may use id and author without testing them again.
    if (s.size() < 2 || !IdArg(s[1], &id) || !_store.posts.contains(id))
        return NotFound();
    const qint64 author = _store.posts[id][K("userId")].toInteger();
    if (!_store.CanSee(viewer, author))
        return NotFound();
    const QByteArray &m = r.Method;
    const QString what = s.value(2);
    const int n = int(s.size());

    if (what == QLatin1String("likes") && n == 3 && m == "GET") {
        QList<qint64> ids;
        // Walks backwards, so those whose likes were stored last come first.
        for (qsizetype i = _store.likes.size() - 1; i >= 0; --i) {
            const QJsonObject l = _store.likes[i].toObject();
            if (l[K("postId")].toInteger() == id)
                ids << l[K("userId")].toInteger();
        }
        return Users(viewer, ids, r);
    }
    if (what == QLatin1String("reposts") && n == 3 && m == "GET") {
        QList<qint64> ids;
        for (const auto &rp : _store.reposts)
            if (rp[K("postId")].toInteger() == id)
                ids << rp[K("userId")].toInteger();
        return Users(viewer, ids, r);
    }
    if (what == QLatin1String("comments") && (n == 3 || n == 4) && m == "GET")
        return Comments(r, viewer, id, author, s);

    // everything below changes something and needs a session
    if (!viewer)
        return NeedSession();
    // Existing but foreign posts give 403 here and not 404, as the viewer has already passed the
    // visibility check.
    if (n == 2 && m == "DELETE") {
        if (author != viewer)
            return Forbidden(K("Only the author can delete a post."));
        _store.RemovePost(id);
        Changed();
        return Envelope();
    }
    if (what == QLatin1String("likes") && n == 3 && (m == "POST" || m == "DELETE")) {
        if (m == "POST") {
            // Liking twice is answered as a success but stores nothing new and, more to the point,
            // does not notify the author again.
            if (!_store.Likes(viewer, id)) {
                _store.AddLike(viewer, id);
                _store.Notify(author, K("liked"), viewer, id);
            }
        } else {
            _store.RemoveLike(viewer, id);
        }
        Changed();
        return Envelope();
    }
    if (what == QLatin1String("repost") && n == 3 && m == "POST") {
        // Looks for a repost the viewer already made. If there is one, its id and date are
        // returned as they are, so repeating the request neither adds a second repost nor sends
        // another notice.
        qint64 rid = _store.RepostOf(viewer, id);
        if (author == viewer)
            return Forbidden(K("You cannot repost your own post."));
        if (!rid) {
            rid = _store.NewId();
            _store.reposts.insert(rid, QJsonObject{{K("id"), rid}, {K("postId"), id}, {K("userId"), viewer},
                                                   {K("at"), IsoTime(QDateTime::currentDateTimeUtc())}});
            _store.Notify(author, K("reposted"), viewer, id);
            Changed();
        }
        return Envelope(QJsonObject{{K("repostId"), rid}, {K("postId"), id}, {K("created"), _store.reposts[rid][K("at")]}});
    }
    if (what == QLatin1String("repost") && n == 4 && m == "DELETE") {
        qint64 rid = 0;
        // The repost must belong to the post in the path. Otherwise an address naming post 5 could
        // delete a repost of post 7.
        if (!IdArg(s[3], &rid) || !_store.reposts.contains(rid) || _store.reposts[rid][K("postId")].toInteger() != id)
            return NotFound();
        if (_store.reposts[rid][K("userId")].toInteger() != viewer)
            return Forbidden(K("That repost is somebody else's."));
        _store.reposts.remove(rid);
        Changed();
        return Envelope();
    }
    if (what == QLatin1String("comments") && n == 3 && m == "POST")
        return Comments(r, viewer, id, author, s);
    if (what == QLatin1String("commentSettings") && n == 3 && m == "PUT") {
        const QString v = r.FormValue(K("v"));
        // The value is judged before the author is, so a wrong value gives 400 even to somebody
        // who could not change the setting anyway.
        if (v != QLatin1String("enabled") && v != QLatin1String("private") && v != QLatin1String("disabled"))
            return BadRequest(K("v must be enabled, private or disabled."));
        if (author != viewer)
            return Forbidden(K("Only the author can change who may comment."));
        _store.posts[id][K("commentSettings")] = v;
        Changed();
        return Envelope();
    }
    if (what == QLatin1String("description") && n == 3 && m == "PUT") {
        QJsonParseError err{};
        const QJsonDocument doc = QJsonDocument::fromJson(r.Body, &err);
        // The object test has to come before the lookup of a key in the document. The description
        // may be an empty text, but it must be there as text.
        if (err.error != QJsonParseError::NoError || !doc.isObject() || !doc[K("description")].isString())
            return BadRequest(K("A caption needs its description."));
        if (author != viewer)
            return Forbidden(K("Only the author can edit the caption."));
        _store.posts[id][K("description")] = doc[K("description")].toString();
        // Entities are replaced along with the text, because their ranges point into it. If none
        // are sent, the old ones are cleared and not kept.
        _store.posts[id][K("entities")] = doc[K("entities")].toArray();
        Changed();
        return Envelope(QJsonObject{{K("description"), doc[K("description")]},
                                    {K("entities"), doc[K("entities")].toArray()},
                                    {K("ZupoId"), QString::number(id)}});
    }
    if (what == QLatin1String("complaints") && n == 3 && m == "POST") {
        bool has = false;
        // The code may be left out here, in contrast to complaints about users, but one that is
        // sent must be known. Complaints are counted and logged, not stored with the post.
        const QString code = r.FormValue(K("code"), &has);
        if (has && !QStringList{K("spam"), K("annoying"), K("esc"), K("abuse"), K("nudity"), K("violence")}.contains(code))
            return BadRequest(K("That is not a complaint this server knows."));
        _store.stats[K("complaints")] = _store.stats[K("complaints")].toInteger() + 1;
        Log(QStringLiteral("complaint about post %1: %2").arg(id).arg(has ? code : K("(no code)")));
        Changed();
        return Envelope();
    }
    return NotFound();
}

// The menu of reasons a client shows when reporting. Every value offered must be one that the
// complaint routes accept: those for posts are checked in Posts and those for people in UsersApi,
// so a new choice has to be added in both places.
Reply Api::Menu() const
{
    auto choice = [](const char *title, const char *value, const char *confirmation) {
        return QJsonObject{{K("title"), K(title)}, {K("value"), K(value)}, {K("confirmation"), K(confirmation)}};
    };
    const char *thanks = "Thanks for telling us. We will look into it.";
    const QJsonArray post{choice("It's spam", "spam", thanks), choice("It's annoying", "annoying", thanks),
                          choice("It shows nudity", "nudity", thanks), choice("It shows violence", "violence", thanks)};
    const QJsonArray user{choice("They post spam", "spam", thanks), choice("They are abusive", "abuse", thanks),
                          choice("They are under age", "esc", thanks)};
    return Envelope(QJsonObject{
        {K("post"), QJsonObject{{K("prompt"), K("Why are you reporting this post?")}, {K("choices"), post}}},
        {K("comment"), QJsonObject{{K("prompt"), K("Why are you reporting this comment?")}, {K("choices"), post}}},
        {K("user"), QJsonObject{{K("prompt"), K("Why are you reporting this person?")}, {K("choices"), user}}}});
}

// ---- users ----

Reply Api::UsersApi(const Request &r, qint64 viewer, const QStringList &s)
{
    // The routes come in stages: first the fixed words that stand where an id would, then reads,
    // then writes that need a session, and last the changes to the viewer's own account. A new
    // route has to go into the stage whose checks it needs, because each stage relies on the tests
    // before it.
    const QByteArray &m = r.Method;
    const int n = int(s.size());
    const QString a = s.value(1), b = s.value(2), c = s.value(3), d = s.value(4);

    if (a == QLatin1String("me") && n == 2 && m == "GET")
        return viewer ? Envelope(UserRecord(viewer, viewer)) : NeedSession();
    qint64 id = 0;
    if (a == QLatin1String("profiles") && n == 3 && m == "GET") {
        if (!IdArg(b, &id) || !_store.users.contains(id))
            return NotFound();
        return Envelope(UserRecord(viewer, id));
    }
    if (a == QLatin1String("followers") && n == 2 && m == "POST") {
        if (!viewer)
            return NeedSession();
        // All ids are read before anybody is followed, so a malformed one refuses the form as a
        // whole.
        QList<qint64> ids;
        for (const auto &[name, value] : r.Form()) {
            qint64 other = 0;
            if (name != QLatin1String("userIds[]") || !IdArg(value, &other))
                return BadRequest(K("userIds[] must hold user ids."));
            ids << other;
        }
        // Unknown users, the viewer and people who block the viewer are skipped without an error,
        // so one stale id does not spoil the rest. An id sent twice has no further effect, since
        // by then the follow or request is there.
        for (qint64 other : ids)
            if (_store.users.contains(other) && other != viewer && !_store.Blocks(other, viewer)) {
                // A private account gets a request to approve, a public one is followed at once
                // and told about it.
                if (_store.users[other][K("private")].toBool()) {
                    if (!_store.Follows(viewer, other) && !_store.Requested(viewer, other))
                        _store.requests.append(QJsonObject{{K("from"), viewer}, {K("to"), other},
                                                           {K("at"), IsoTime(QDateTime::currentDateTimeUtc())}});
                } else if (!_store.Follows(viewer, other)) {
                    _store.follows.insert(Store::Pair(viewer, other));
                    _store.Notify(other, K("followed"), viewer);
                }
            }
        Changed();
        return Envelope();
    }
    // From here on the second segment is the id of an existing user, not necessarily the viewer.
    if (!IdArg(a, &id) || !_store.users.contains(id))
        return NotFound();

    // reads
    if (m == "GET") {
        if (b == QLatin1String("followers") && n == 3)
            return Users(viewer, _store.Followers(id), r);
        if (b == QLatin1String("following") && n == 3)
            return Users(viewer, _store.Following(id), r);
        if (b == QLatin1String("following") && c == QLatin1String("suggested")) {
            if (!viewer)
                return NeedSession();
            QList<qint64> ids;
            // Filters by what user id follows, and by blocks in both directions. The longer path
            // with five segments keeps just those connected to Kwazo.
            for (qint64 u : TrendingUsers())
                if (u != id && !_store.Follows(id, u) && !_store.Blocks(id, u) && !_store.Blocks(u, id)
                    && (n == 4 || _store.users[u][K("kwazoConnected")].toBool()))
                    ids << u;
            if (n == 4)
                return Users(viewer, ids, r);
            if (n == 5 && d == QLatin1String("kwazo")) {
                // This variant returns a bare list as its data, without the paging fields that
                // Users adds.
                QJsonArray list;
                for (qint64 u : ids)
                    list.append(UserRecord(viewer, u));
                return Envelope(list);
            }
            return NotFound();
        }
        if (b == QLatin1String("activityCounts") && n == 3) {
            if (!viewer)
                return NeedSession();
            if (viewer != id)
                return Forbidden(K("Activity counts are private."));
            // Unread means new notifications plus all open follow requests. With three new
            // notifications and two requests the count is 5, and the requests stay in it until
            // they are approved or declined.
            int unread = 0;
            for (const auto &x : _store.notifications)
                unread += x[K("to")].toInteger() == id && x[K("isNew")].toBool();
            for (const auto &x : _store.requests)
                unread += x.toObject()[K("to")].toInteger() == id;
            return Envelope(QJsonObject{{K("notifications"), unread}, {K("messages"), 0}});
        }
        if (b == QLatin1String("notifications"))
            return Notifications(r, viewer, s);
        return NotFound();
    }

    // writes
    if (!viewer)
        return NeedSession();
    if (b == QLatin1String("followers") && n == 3 && (m == "POST" || m == "DELETE")) {
        if (id == viewer)
            return BadRequest(K("You cannot follow yourself."));
        if (m == "POST") {
            // A block in either direction prevents following, not just one made by the other
            // person.
            if (_store.Blocks(id, viewer) || _store.Blocks(viewer, id))
                return Forbidden(K("You cannot follow this person."));
            // For a private account a request is stored, and only one per pair: asking again
            // changes nothing. Somebody already followed falls through both branches, so no second
            // notice is sent.
            if (_store.users[id][K("private")].toBool() && !_store.Follows(viewer, id)) {
                if (!_store.Requested(viewer, id))
                    _store.requests.append(QJsonObject{{K("from"), viewer}, {K("to"), id},
                                                       {K("at"), IsoTime(QDateTime::currentDateTimeUtc())}});
            } else if (!_store.Follows(viewer, id)) {
                _store.follows.insert(Store::Pair(viewer, id));
                _store.Notify(id, K("followed"), viewer);
            }
        } else {
            // Unfollowing also withdraws a request that is still open. Without that, the other
            // person could approve it later and the viewer would be following them after all.
            _store.follows.remove(Store::Pair(viewer, id));
            // Runs from the end because removeAt shifts the later entries down; going forwards,
            // the entry after a removed one would be skipped.
            for (qsizetype i = _store.requests.size() - 1; i >= 0; --i) {
                const QJsonObject o = _store.requests[i].toObject();
                if (o[K("from")].toInteger() == viewer && o[K("to")].toInteger() == id)
                    _store.requests.removeAt(i);
            }
        }
        Changed();
        return Envelope();
    }
    if (b == QLatin1String("complaints") && n == 3 && m == "POST") {
        bool has = false;
        const QString code = r.FormValue(K("code"), &has);
        if (!has || !QStringList{K("spam"), K("annoying"), K("esc"), K("abuse")}.contains(code))
            return BadRequest(K("That is not a complaint this server knows."));
        _store.stats[K("complaints")] = _store.stats[K("complaints")].toInteger() + 1;
        Log(QStringLiteral("complaint about user %1: %2").arg(id).arg(code));
        Changed();
        return Envelope();
    }
    if (b == QLatin1String("comments") && n == 3 && m == "DELETE") {
        // the comments this user left on the signed-in user's posts
        _store.comments.removeIf([this, id, viewer](const auto &it) {
            // Both conditions are needed: written by user id, and under a post of the viewer. A
            // comment whose post is gone finds author 0 there and is left alone.
            return it.value()[K("userId")].toInteger() == id
                   && _store.posts.value(it.value()[K("postId")].toInteger())[K("userId")].toInteger() == viewer;
        });
        Changed();
        return Envelope();
    }
    if (b == QLatin1String("followers") && c == QLatin1String("reposts") && n == 4 && m == "DELETE") {
        // The pair reads viewer first, then the person whose reposts are hidden. The home timeline
        // looks it up in the same order; the follow itself stays.
        _store.hiddenReposts.insert(Store::Pair(viewer, id));
        Changed();
        return Envelope();
    }

    // the rest acts on the signed-in user's own account
    if (id != viewer)
        return Forbidden(K("You can only change your own account."));
    // A reference into the store, so writing to me changes the account directly. Do not add or
    // remove users while it is in use, or it may no longer point at this account.
    QJsonObject &me = _store.users[id];
    // The form may hold any selection of fields, and those not sent stay as they are. All checks
    // come first and the writing starts only after the last of them, so a refused form leaves the
    // account untouched.
    if (n == 2 && m == "PUT") {
        const auto form = r.Form();
        // Tells a field sent empty, which clears a value such as the location, from one not sent
        // at all, which leaves it alone.
        auto has = [&form](const char *name) {
            return std::any_of(form.begin(), form.end(), [name](const auto &p) { return p.first == QLatin1String(name); });
        };
        auto value = [&r](const char *name) { return r.FormValue(K(name)); };
        static const QRegularExpression colour(QStringLiteral("^0x[0-9A-Fa-f]{6}$"));
        if (has("username") && (value("username").trimmed().isEmpty() || value("username").size() > 30))
            return BadRequest(K("A user name has 1 to 30 characters."));
        // A name found under the user's own id is no clash, so a client may send the unchanged
        // name along with other fields.
        if (has("username") && _store.UserByName(value("username")) && _store.UserByName(value("username")) != id)
            return BadRequest(K("That user name is taken."));
        // An empty colour clears the choice (the profile shows the default).
        if (has("profileBackground") && !value("profileBackground").isEmpty()
            && !colour.match(value("profileBackground")).hasMatch())
            return BadRequest(K("profileBackground must be 0x and six hexadecimal digits, or empty."));
        if (has("email") && (!value("email").contains(u'@') || value("email").contains(u' ')))
            return BadRequest(K("That is not an e-mail address."));
        if (has("email") && _store.UserByEmail(value("email")) && _store.UserByEmail(value("email")) != id)
            return BadRequest(K("That e-mail address is already in use."));
        if (has("private") && value("private") != QLatin1String("1") && value("private") != QLatin1String("0"))
            return BadRequest(K("private must be 1 or 0."));
        QString avatar;
        if (has("avatarUrl")) {
            const QString key = value("avatarUrl");
            // The field holds an upload key, not an address. An unknown key gives an empty object;
            // the other tests keep a user from taking somebody else's upload or a thumbnail as an
            // avatar.
            const QJsonObject up = _store.uploads.value(key);
            if (up.isEmpty() || up[K("userId")].toInteger() != id || up[K("kind")].toString() != QLatin1String("avatar"))
                return BadRequest(K("avatarUrl is not an avatar you uploaded."));
            avatar = QStringLiteral("uploads/") + key + QStringLiteral(".jpg");
        }
        // The client unlinks an account by writing "\s" into its credentials
        // (and an empty Facebook id).
        const QString unlinked = QStringLiteral("\\s");
        const bool kwazoUnlink = has("kwazoId") && value("kwazoId") == unlinked;
        const bool facebookUnlink = has("facebookOauthToken") && value("facebookOauthToken") == unlinked
            && value("facebookId").isEmpty();
        // Unlinking is let through first because it has no real credentials. In other cases id and
        // token must both be sent and filled, so that no half-linked account is stored.
        if (!kwazoUnlink && (has("kwazoId") || has("kwazoOauthToken")) && (value("kwazoId").isEmpty() || value("kwazoOauthToken").isEmpty()))
            return BadRequest(K("kwazoId and kwazoOauthToken are needed together."));
        if (!facebookUnlink && has("facebookId") && (value("facebookId").isEmpty() || value("facebookOauthToken").isEmpty()))
            return BadRequest(K("facebookId and facebookOauthToken are needed together."));
        // Some fields have one name in the form and another in the store, such as
        // profileBackground and color. Each pair gives the form's name first.
        const QPair<const char *, const char *> plain[] = {{"username", "username"}, {"description", "description"},
                                                           {"location", "location"}, {"profileBackground", "color"},
                                                           {"phoneNumber", "phone"}};
        for (const auto &[wire, field] : plain)
            if (has(wire))
                me[K(field)] = value(wire);
        // An address that differs only in upper and lower case counts as the same, so the stored
        // one and its verified mark are kept. A truly different address has to be verified anew.
        if (has("email") && value("email").compare(me[K("email")].toString(), Qt::CaseInsensitive) != 0) {
            me[K("email")] = value("email");
            me[K("verifiedEmail")] = false;
        }
        if (has("phoneNumber"))
            me[K("verifiedPhone")] = false;
        if (has("private"))
            me[K("private")] = value("private") == QLatin1String("1");
        if (!avatar.isEmpty())
            me[K("avatar")] = avatar;
        if (kwazoUnlink) {
            me[K("kwazoId")] = QString();
            me[K("kwazoConnected")] = false;
            me[K("kwazoName")] = QString();
        } else if (has("kwazoId")) {
            me[K("kwazoId")] = value("kwazoId");
            me[K("kwazoConnected")] = true;
            // The account's user name has been updated by now, so a form that changes both uses
            // the new one: ann becomes ann_kw. A name stored earlier is kept.
            if (me[K("kwazoName")].toString().isEmpty())
                me[K("kwazoName")] = me[K("username")].toString() + QStringLiteral("_kw");
        }
        if (facebookUnlink)
            me[K("facebookConnected")] = false;
        else if (has("facebookId"))
            me[K("facebookConnected")] = true;
        Changed();
        return Envelope(QJsonObject{{K("avatarUrl"), Url(me[K("avatar")].toString())}});
    }
    if (b == QLatin1String("preferences") && n == 3 && m == "PUT") {
        // Pairs of form name and stored name, as in the profile form above.
        const QPair<const char *, const char *> flags[] = {
            {"hiddenKwazo", "hiddenKwazo"}, {"hiddenPhoneNumber", "hiddenPhone"}, {"hiddenEmail", "hiddenEmail"}};
        for (const auto &[wire, field] : flags) {
            bool has = false;
            const QString v = r.FormValue(K(wire), &has);
            if (has && v != QLatin1String("1") && v != QLatin1String("0"))
                return BadRequest(QStringLiteral("%1 must be 1 or 0.").arg(K(wire)));
        }
        // A second pass on purpose: the first has checked all the flags, so a bad third flag
        // cannot leave the first two already changed.
        for (const auto &[wire, field] : flags) {
            bool has = false;
            const QString v = r.FormValue(K(wire), &has);
            if (has)
                me[K(field)] = v == QLatin1String("1");
        }
        Changed();
        return Envelope();
    }
    if (b == QLatin1String("explicit") && n == 3 && (m == "POST" || m == "DELETE")) {
        // One line serves both methods: POST stores true and DELETE stores false.
        me[K("explicit")] = m == "POST";
        Changed();
        return Envelope();
    }
    if (b == QLatin1String("blocked") && n == 4 && (m == "POST" || m == "DELETE")) {
        qint64 other = 0;
        if (!IdArg(c, &other) || !_store.users.contains(other))
            return NotFound();
        if (other == viewer)
            return BadRequest(K("You cannot block yourself."));
        if (m == "POST") {
            // A block also ends the relation in both directions: the two follows and any open
            // requests between the pair go as well. Lifting the block later does not bring them
            // back.
            _store.blocks.insert(Store::Pair(viewer, other));
            _store.follows.remove(Store::Pair(viewer, other));
            _store.follows.remove(Store::Pair(other, viewer));
            // Backwards again, so that removing an entry does not make the loop skip the next.
            for (qsizetype i = _store.requests.size() - 1; i >= 0; --i) {
                const QJsonObject o = _store.requests[i].toObject();
                const qint64 f = o[K("from")].toInteger(), t = o[K("to")].toInteger();
                if ((f == viewer && t == other) || (f == other && t == viewer))
                    _store.requests.removeAt(i);
            }
        } else {
            _store.blocks.remove(Store::Pair(viewer, other));
        }
        Changed();
        return Envelope();
    }
    if (b == QLatin1String("followers") && c == QLatin1String("requests") && n == 5 && (m == "PUT" || m == "DELETE")) {
        qint64 from = 0;
        // Without an open request there is nothing to approve or decline. This also keeps PUT from
        // making somebody a follower who has not asked.
        if (!IdArg(d, &from) || !_store.Requested(from, viewer))
            return NotFound();
        for (qsizetype i = _store.requests.size() - 1; i >= 0; --i) {
            const QJsonObject o = _store.requests[i].toObject();
            if (o[K("from")].toInteger() == from && o[K("to")].toInteger() == viewer)
                _store.requests.removeAt(i);
        }
        if (m == "PUT") {
            // The pair is follower first, so here it is the requester who now follows the viewer.
            // The request was removed above in both cases; declining sends no notice.
            _store.follows.insert(Store::Pair(from, viewer));
            _store.Notify(from, K("follow approved"), viewer);
        }
        Changed();
        return Envelope();
    }
    if (b == QLatin1String("following") && c == QLatin1String("suggested") && d == QLatin1String("contacts") && n == 5 && m == "PUT") {
        QJsonParseError err{};
        const QJsonDocument book = QJsonDocument::fromJson(r.FormValue(K("addressBook")).toUtf8(), &err);
        if (err.error != QJsonParseError::NoError || !book.isArray())
            return BadRequest(K("addressBook must be a JSON list of contacts."));
        // Leaves just the digits, so spaces, brackets, dashes and a leading plus do not matter.
        // The text is taken by value because remove changes it in place.
        auto digits = [](QString t) { return t.remove(QRegularExpression(QStringLiteral("[^0-9]"))); };
        QJsonArray list;
        for (auto it = _store.users.begin(); it != _store.users.end(); ++it) {
            if (it.key() == viewer)
                continue;
            // Looks through the address book for each user and not the reverse, so a user matching
            // two contacts is listed once; the break below sees to that.
            for (const auto &v : book.array()) {
                const QJsonObject contact = v.toObject();
                // Only the last seven digits are compared, so that a number matches with or
                // without its country code: 1 555 010 4477 and 555-010-4477 both end in 0104477. A
                // contact without digits matches no one by phone, and users who hide their number
                // are found by name alone.
                const QString phone = digits(contact[K("phoneNumber")].toString());
                const QString mine = digits(it->value(K("phone")).toString());
                if ((!phone.isEmpty() && !it->value(K("hiddenPhone")).toBool() && phone.right(7) == mine.right(7))
                    || contact[K("name")].toString().compare(it->value(K("username")).toString(), Qt::CaseInsensitive) == 0) {
                    list.append(UserRecord(viewer, it.key()));
                    break;
                }
            }
        }
        return Envelope(list);
    }
    return NotFound();
}

// Serves the feed, the open follow requests and the people behind one grouped item. The id in the
// path must be the viewer's own, since nobody may read another user's notices.
Reply Api::Notifications(const Request &r, qint64 viewer, const QStringList &s)
{
    if (!viewer)
        return NeedSession();
    qint64 me = 0;
    if (!IdArg(s[1], &me) || me != viewer)
        return Forbidden(K("Notifications are private."));
    const int n = int(s.size());
    if (n == 4 && s[3] == QLatin1String("followRequests")) {
        QJsonArray records;
        // New requests are appended, so walking backwards lists the latest first. The list comes
        // as one page without a next one.
        for (qsizetype i = _store.requests.size() - 1; i >= 0; --i) {
            const QJsonObject o = _store.requests[i].toObject();
            if (o[K("to")].toInteger() == viewer)
                records.append(FollowRequestRecord(viewer, o));
        }
        return Envelope(QJsonObject{{K("records"), records}, {K("anchor"), K("")}, {K("nextPage"), QJsonValue()}});
    }
    if (s.value(3) != QLatin1String("grouped"))
        return NotFound();
    QList<qint64> ids;
    for (auto it = _store.notifications.begin(); it != _store.notifications.end(); ++it)
        if (it->value(K("to")).toInteger() == viewer)
            ids << it.key();
    // Sorted by last activity and not by creation, so an older item moves up again when somebody
    // joins it.
    std::sort(ids.begin(), ids.end(), [this](qint64 x, qint64 y) {
        return FromIso(_store.notifications[x][K("lastActivity")]) > FromIso(_store.notifications[y][K("lastActivity")]);
    });
    if (n == 6 && s[5] == QLatin1String("users")) {
        qint64 aid = 0;
        // The item must be among the viewer's own, which ids holds. A notification addressed to
        // somebody else is reported as not found.
        if (!IdArg(s[4], &aid) || !ids.contains(aid))
            return NotFound();
        QList<qint64> who;
        // People whose accounts are gone are dropped here, as no record could be made for them.
        for (const auto &v : _store.notifications[aid][K("users")].toArray())
            if (_store.users.contains(v.toInteger()))
                who << v.toInteger();
        return Users(viewer, who, r);
    }
    if (n != 4)
        return NotFound();
    bool hasClear = false;
    const QString clear = r.QueryValue(K("clear"), &hasClear);
    if (hasClear && clear != QLatin1String("0") && clear != QLatin1String("1"))
        return BadRequest(K("clear must be 0 or 1."));
    // an unread count of 0 asks for a page of size 0: an empty page
    if (r.QueryValue(K("size")) == QLatin1String("0"))
        return Envelope(QJsonObject{{K("records"), QJsonArray()},
                                    {K("anchor"), QString()},
                                    {K("nextPage"), QJsonValue()},
                                    {K("previousPage"), QJsonValue()}});
    const Page page = PageOf(r);
    if (!page.Ok)
        return BadRequest(K("The page or size parameter is not a valid number."));
    // The page number gives the start unless an anchor is sent. ParseCount then overwrites offset
    // with the anchor's position.
    qint64 offset = qint64(page.Number - 1) * page.Size;
    const QString anchor = r.QueryValue(K("anchor"));
    if (!anchor.isEmpty() && !ParseCount(anchor, &offset))
        return BadRequest(K("The anchor parameter is not one this server gave out."));
    // The records have to be built before the marks are cleared below; otherwise nothing in the
    // reply would ever show as new.
    QJsonArray records;
    for (qint64 i = offset; i < ids.size() && i < offset + page.Size; ++i)
        records.append(NotificationRecord(viewer, ids[i]));
    const bool more = offset + page.Size < ids.size();
    // Leaving clear out counts as 1. The whole feed is marked as read, not just the page returned,
    // so the unread count falls to the number of open requests.
    if (clear != QLatin1String("0")) {
        // reading the feed marks it read, unless asked not to
        for (qint64 id : ids)
            _store.notifications[id][K("isNew")] = false;
        Changed();
    }
    return Envelope(QJsonObject{{K("records"), records},
                                {K("anchor"), more ? QString::number(offset + page.Size) : QString()},
                                {K("nextPage"), more ? QJsonValue(page.Number + 1) : QJsonValue()},
                                {K("previousPage"), page.Number > 1 ? QJsonValue(page.Number - 1) : QJsonValue()}});
}

// ---- search ----

Reply Api::Search(const Request &r, qint64 viewer, const QStringList &s)
{
    // Three paths lead here: tags/search/{query}, users/search/{query} and search/ with the query
    // in q. Handle has made sure that the first two have their third segment.
    if (r.Method != "GET")
        return NotFound();
    const QString a = s.value(1);
    // Counts in how many posts a matching tag appears. TagsOf names a tag once per post, so
    // writing it twice in a caption does not raise the count. The map is ordered by key, so tags
    // come out alphabetically.
    auto tagList = [this](const QString &q, bool prefix) {
        QMap<QString, int> counts;
        for (const auto &p : _store.posts)
            for (const QString &t : TagsOf(p))
                if (prefix ? t.startsWith(q, Qt::CaseInsensitive) : t.contains(q, Qt::CaseInsensitive))
                    ++counts[t];
        QJsonArray records;
        // Tags have no stored id, so one is derived from the text with a fixed seed, which gives
        // equal tags equal ids. It is cut to 48 bits to stay within the range, up to 2^53, that a
        // JSON number read as a double holds exactly.
        for (auto it = counts.begin(); it != counts.end(); ++it)
            records.append(QJsonObject{{K("tagId"), qint64(qHash(it.key(), 0x5a17) & 0xFFFFFFFFFFFFLL)},
                                       {K("tag"), it.key()},
                                       {K("postCount"), it.value()}});
        return records;
    };
    // With prefix set only the start of the user name counts, as when completing a mention.
    // Otherwise the text may be anywhere in the name or the description.
    auto userList = [this](const QString &q, bool prefix) {
        QList<qint64> ids;
        for (auto it = _store.users.begin(); it != _store.users.end(); ++it) {
            const QString name = it->value(K("username")).toString();
            if (prefix ? name.startsWith(q, Qt::CaseInsensitive)
                       : (name.contains(q, Qt::CaseInsensitive) || it->value(K("description")).toString().contains(q, Qt::CaseInsensitive)))
                ids << it.key();
        }
        return ids;
    };
    // Looks in the captions and keeps the order of the list it filters. Visible comes last, so
    // hidden posts appear neither in the results nor in their count.
    auto postList = [this, viewer](const QString &q, const QString &sort) {
        QList<qint64> ids;
        for (qint64 p : sort == QLatin1String("top") ? Popular() : AllPostsNewestFirst())
            if (_store.posts[p][K("description")].toString().contains(q, Qt::CaseInsensitive))
                ids << p;
        return Visible(viewer, ids);
    };

    // A leading # is dropped, since the tags are kept without it.
    if (s[0] == QLatin1String("tags")) // /tags/search/{query}
        return Envelope(QJsonObject{{K("records"), tagList(s[2].startsWith(u'#') ? s[2].mid(1) : s[2], true)}});
    if (s[0] == QLatin1String("users")) { // /users/search/{query}
        bool hasType = false;
        const QString type = r.QueryValue(K("st"), &hasType);
        QString q = s[2];
        if (q.startsWith(u'@'))
            q = q.mid(1);
        // With st=mention only names that begin with the query are returned; any other value, or
        // none, searches names and descriptions.
        return Users(viewer, userList(q, type == QLatin1String("mention")), r);
    }
    bool hasQ = false;
    const QString q = r.QueryValue(K("q"), &hasQ);
    const QString sort = r.QueryValue(K("sort"));
    if (!hasQ)
        return BadRequest(K("q is missing."));
    if (sort != QLatin1String("top") && sort != QLatin1String("recent"))
        return BadRequest(K("sort must be top or recent."));
    if (a == QLatin1String("posts") && s.size() == 2)
        return Timeline(viewer, postList(q, sort), r, false);
    if (a == QLatin1String("sectioned") && s.size() == 2) {
        const QString mode = r.QueryValue(K("mode"));
        if (mode != QLatin1String("typing") && mode != QLatin1String("search"))
            return BadRequest(K("mode must be typing or search."));
        // Sections default to 10 entries each. The same page and size apply to all three, so a
        // short section may be empty on page 2 while a longer one goes on.
        const Page page = PageOf(r, 10);
        if (!page.Ok)
            return BadRequest(K("The page or size parameter is not a valid number."));
        // Drops one leading # or @, so that "#cat" finds the tag cat and also users and posts with
        // that text.
        const QString term = q.startsWith(u'#') || q.startsWith(u'@') ? q.mid(1) : q;
        // Cuts the requested page from a full list and adds the paging fields. The lists are built
        // whole beforehand, so count is the total: 23 matches on page 3 of size 10 give three
        // records, a count of 23 and no next page.
        auto section = [&page](const QJsonArray &all) {
            QJsonArray records;
            const qint64 offset = qint64(page.Number - 1) * page.Size;
            for (qint64 i = offset; i < all.size() && i < offset + page.Size; ++i)
                records.append(all[i]);
            const bool more = offset + page.Size < all.size();
            return QJsonObject{{K("count"), qint64(all.size())},
                               {K("nextPage"), more ? QJsonValue(page.Number + 1) : QJsonValue()},
                               {K("previousPage"), page.Number > 1 ? QJsonValue(page.Number - 1) : QJsonValue()},
                               {K("anchor"), more ? QString::number(offset + page.Size) : QString()},
                               {K("size"), page.Size},
                               {K("records"), records}};
        };
        QJsonArray users, posts;
        for (qint64 u : userList(term, false))
            users.append(UserRecord(viewer, u));
        const QJsonArray tags = tagList(term, false);
        for (const Entry &e : postList(term, sort))
            posts.append(PostRecord(viewer, e.PostId));
        // At most three tags that start with the term, taken in alphabetical order. An empty term
        // is the start of every tag, which is why the reply below sends no suggestions for it.
        QJsonArray suggestions;
        for (const auto &t : tagList(term, true))
            if (suggestions.size() < 3)
                suggestions.append(QJsonObject{{K("query"), u'#' + t.toObject()[K("tag")].toString()}});
        // How many results a client should show at first, never more than were found: while
        // typing, 2 users give 2 and 8 users give 3. The records themselves are not cut to this
        // number.
        const int shown = mode == QLatin1String("typing") ? 3 : 10;
        return Envelope(QJsonObject{
            {K("suggestions"), term.isEmpty() ? QJsonArray{} : suggestions},
            {K("results"), QJsonArray{
                               QJsonObject{{K("displayCount"), int(std::min<qsizetype>(shown, users.size()))}, {K("users"), section(users)}},
                               QJsonObject{{K("displayCount"), int(std::min<qsizetype>(shown, tags.size()))}, {K("tags"), section(tags)}},
                               QJsonObject{{K("displayCount"), int(std::min<qsizetype>(shown, posts.size()))}, {K("posts"), section(posts)}},
                           }}});
    }
    return NotFound();
}

// ---- sign-in, sign-up, verification ----

Reply Api::SignIn(const Request &r, const QStringList &s)
{
    // The path may end in kwazo, for signing in through a linked account; without it, the form
    // holds an e-mail address and password.
    const bool kwazo = s.size() == 3 && s[2] == QLatin1String("kwazo");
    if (s.size() != 2 && !kwazo)
        return NotFound();
    qint64 id = 0;
    if (kwazo) {
        // The first field that is missing or empty is named in the reply.
        for (const char *field : {"deviceToken", "kwazoId", "kwazoOauthSecret", "kwazoOauthToken"})
            if (r.FormValue(K(field)).isEmpty())
                return BadRequest(QStringLiteral("%1 is missing.").arg(K(field)));
        id = _store.UserByKwazoId(r.FormValue(K("kwazoId")));
        if (!id)
            return Error(401, K("101"), K("No Zupo account is connected to this Kwazo account."));
        // Only the reactivate path wakes a deactivated account. The ordinary sign-in refuses it
        // with a code of its own, so a client can offer to reactivate.
        if (s[1] == QLatin1String("reactivate"))
            _store.users[id][K("deactivated")] = false;
        else if (_store.users[id][K("deactivated")].toBool())
            return Error(403, K("187"), K("This Zupo account is deactivated."));
    } else {
        bool hasUser = false, hasPassword = false;
        const QString email = r.FormValue(K("username"), &hasUser);
        const QString password = r.FormValue(K("password"), &hasPassword);
        if (!hasUser || !hasPassword)
            return BadRequest(K("username and password are needed."));
        // The field is called username on the wire but holds the e-mail address. The reply does
        // not say which of the two was wrong.
        id = _store.CheckPassword(email, password);
        if (!id)
            return Error(401, K("101"), K("That e-mail address and password do not match an account."));
    }
    // Both ways of signing in meet here with a known id. The key returned is what a client sends
    // back in zupo-session-id on later requests.
    const QString key = _store.NewSession(id);
    Log(QStringLiteral("%1 signed in").arg(_store.users[id][K("username")].toString()));
    Changed();
    return Envelope(QJsonObject{{K("userId"), id}, {K("key"), key}});
}

// Creates an account either from a Kwazo id or from an e-mail address and password. The new record
// is put together apart from the store and inserted only after all checks have passed, so a
// refused sign-up leaves nothing behind.
Reply Api::SignUp(const Request &r)
{
    const QString username = r.FormValue(K("username")).trimmed();
    const QString kwazoId = r.FormValue(K("kwazoId"));
    // The name is trimmed before it is measured, so blanks alone do not make a name.
    if (username.isEmpty() || username.size() > 30)
        return BadRequest(K("A user name has 1 to 30 characters."));
    if (_store.UserByName(username))
        return BadRequest(K("That user name is taken."));
    QJsonObject u{{K("username"), username}, {K("description"), K("")}, {K("location"), K("")},
                  {K("color"), K("0x52C6A8")}, {K("avatar"), K("avatars/avatar-00.jpg")},
                  {K("created"), IsoTime(QDateTime::currentDateTimeUtc())}};
    // A filled Kwazo id decides the kind of account. Such an account gets no e-mail address, phone
    // number or password here, even if the form has them.
    if (!kwazoId.isEmpty()) {
        if (r.FormValue(K("kwazoOauthToken")).isEmpty() || r.FormValue(K("kwazoOauthSecret")).isEmpty())
            return BadRequest(K("kwazoOauthToken and kwazoOauthSecret are needed."));
        // One Kwazo account may belong to one Zupo account only, because signing in that way finds
        // the user by this id.
        if (_store.UserByKwazoId(kwazoId))
            return BadRequest(K("That Kwazo account already has a Zupo account."));
        u[K("kwazoId")] = kwazoId;
        u[K("kwazoConnected")] = true;
        u[K("kwazoName")] = username + QStringLiteral("_kw");
    } else {
        const QString email = r.FormValue(K("email")).trimmed();
        const QString password = r.FormValue(K("password"));
        static const QRegularExpression mail(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
        if (!mail.match(email).hasMatch())
            return BadRequest(K("That is not an e-mail address."));
        if (_store.UserByEmail(email))
            return BadRequest(K("That e-mail address is already in use."));
        if (password.size() < 6)
            return BadRequest(K("A password has at least 6 characters."));
        u[K("email")] = email;
        u[K("phone")] = r.FormValue(K("phoneNumber"));
        // Writes into the new record, not into the store, so it has to happen before the insert
        // below.
        _store.SetPassword(u, password);
    }
    // The id is drawn after the last check, so refused sign-ups do not use any up.
    const qint64 id = _store.NewId();
    u[K("id")] = id;
    _store.users.insert(id, u);
    Log(QStringLiteral("new account %1").arg(username));
    Changed();
    // The value must be exactly "true" to open a session right away. Otherwise the reply has no
    // key and the user signs in as a separate step.
    if (r.FormValue(K("authenticate")) == QLatin1String("true"))
        return Envelope(QJsonObject{{K("userId"), id}, {K("key"), _store.NewSession(id)}});
    return Envelope(QJsonObject{{K("userId"), id}});
}

// Two steps behind one address. Without the field t a new code is made, and with it the code is
// checked. The value of what is email or phone; it picks both the slot for the code and the mark
// to set.
Reply Api::Verify(const Request &r, qint64 viewer, const QString &what)
{
    if (!viewer)
        return NeedSession();
    // One slot per user and kind, such as 12/email, so the codes for address and phone do not mix.
    // Asking again replaces the earlier code, which then stops working.
    const QString slot = QString::number(viewer) + u'/' + what;
    bool has = false;
    const QString code = r.FormValue(K("t"), &has);
    if (!has) {
        // A number from 0 to 999999, padded with zeros to six digits: 42 becomes 000042.
        const QString fresh = QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(1000000), 6, 10, QLatin1Char('0'));
        _store.codes.insert(slot, fresh);
        // the sample server's way of "sending" the code: its log
        Log(QStringLiteral("verification code for %1 (%2): %3")
                .arg(_store.users[viewer][K("username")].toString(), what == QLatin1String("email") ? K("e-mail") : K("phone"), fresh));
        Changed();
        return Envelope();
    }
    // The test for an empty code is needed. When no code was asked for, the lookup gives an empty
    // string, and an empty t would match it.
    if (code.isEmpty() || _store.codes.value(slot) != code)
        return BadRequest(K("That code is not right. Ask for a new one and try again."));
    // Taken out before the mark is set, so that a code works once.
    _store.codes.remove(slot);
    _store.users[viewer][what == QLatin1String("email") ? K("verifiedEmail") : K("verifiedPhone")] = true;
    Changed();
    return Envelope();
}

// ---- uploads and post creation ----

Reply Api::Upload(const Request &r, qint64 viewer, const QString &kind)
{
    // Stores one uploaded file and returns its key. The checks go from cheap to specific: session,
    // size, declared type, then the first bytes of the content.
    if (!viewer)
        return NeedSession();
    const bool video = kind == QLatin1String("video");
    const qint64 limit = video ? MaxVideoBytes : MaxImageBytes;
    // The declared length is tested as well as the bytes held, so an upload announced as too large
    // is refused even if less of it is in the body. A missing header reads as 0 and passes.
    if (r.Body.size() > limit || r.Header("Content-Length").toLongLong() > limit)
        return Error(413, K("413"), K("The file is too large."));
    // Only the part before a semicolon counts, in lower case, so "Image/JPEG; name=a" is taken as
    // image/jpeg.
    const QByteArray type = r.Header("Content-Type").split(';').first().trimmed().toLower();
    if (type != (video ? "video/mp4" : "image/jpeg"))
        return Error(415, K("415"), video ? K("Videos must be sent as video/mp4.") : K("Images must be sent as image/jpeg."));
    // An MP4 file begins with a four-byte box size followed by the letters ftyp, and a JPEG file
    // with the bytes FF D8 FF. This catches files sent under the wrong type; it does not prove
    // that the rest can be decoded.
    const bool looksRight = video ? r.Body.size() >= 12 && r.Body.mid(4, 4) == "ftyp"
                                  : r.Body.startsWith("\xFF\xD8\xFF");
    if (!looksRight)
        return BadRequest(video ? K("That is not an MP4 file.") : K("That is not a JPEG file."));
    // The name on disk comes from the server and nothing of the client's goes into it. MediaFile
    // accepts exactly this form of 32 lower-case hex digits.
    const QString key = RandomHex(16);
    QDir().mkpath(_folders.Uploads);
    // QSaveFile writes to a temporary file and puts it in place on commit. If a write falls short
    // or the commit fails, no partial file appears under the final name.
    QSaveFile file(_folders.Uploads + u'/' + key + (video ? QStringLiteral(".mp4") : QStringLiteral(".jpg")));
    if (!file.open(QIODevice::WriteOnly) || file.write(r.Body) != r.Body.size() || !file.commit())
        return Error(500, K("500"), K("The upload could not be stored."));
    // Registered only after the file is in place, so a known key has a stored file behind it.
    // Owner and kind are kept because CreatePost and the profile form check both.
    _store.uploads.insert(key, QJsonObject{{K("userId"), viewer}, {K("kind"), kind}, {K("bytes"), qint64(r.Body.size())}});
    Changed();
    Reply reply = Envelope();
    // The key travels in a header, not in the body. A client sends it back as videoUrl,
    // thumbnailUrl or avatarUrl.
    reply.Extra.append(qMakePair(QByteArray("X-Upload-Key"), key.toLatin1()));
    return reply;
}

// Turns two earlier uploads, a video and a thumbnail, into a post. All input is checked before an
// id is drawn or anything is stored.
Reply Api::CreatePost(const Request &r, qint64 viewer)
{
    if (!viewer)
        return NeedSession();
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(r.Body, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return BadRequest(K("The body is not a JSON object."));
    const QJsonObject body = doc.object();
    // True if the key names an upload of the right kind that belongs to the viewer and is not yet
    // part of a post. A missing or unknown key finds an empty object and fails the first test.
    auto own = [this, viewer](const QJsonValue &v, const char *kind) {
        const QJsonObject up = _store.uploads.value(v.toString());
        return !up.isEmpty() && up[K("userId")].toInteger() == viewer && up[K("kind")].toString() == QLatin1String(kind)
               && !up[K("used")].toBool();
    };
    if (!own(body[K("videoUrl")], "video"))
        return BadRequest(K("videoUrl is not a video you uploaded."));
    if (!own(body[K("thumbnailUrl")], "thumb"))
        return BadRequest(K("thumbnailUrl is not a thumbnail you uploaded."));
    if (body.contains(K("description")) && !body[K("description")].isString())
        return BadRequest(K("description must be text."));
    if (body.contains(K("entities")) && !body[K("entities")].isArray())
        return BadRequest(K("entities must be a list."));
    // Stays 0 when the post goes into no channel; the field is then left out of the stored post.
    qint64 channel = 0;
    if (body.contains(K("channelId"))) {
        const QJsonValue c = body[K("channelId")];
        // The id may come as a number or as text, and both ways put it into channel before the
        // last test looks it up. A channelId that is sent but unusable is an error, not the same
        // as leaving it out.
        if (!(c.isDouble() ? (channel = c.toInteger()) > 0 : IdArg(c.toString(), &channel)) || !_store.channels.contains(channel))
            return BadRequest(K("channelId is not a channel."));
    }
    const QString videoKey = body[K("videoUrl")].toString(), thumbKey = body[K("thumbnailUrl")].toString();
    const qint64 id = _store.NewId();
    const QString created = IsoTime(QDateTime::currentDateTimeUtc());
    // The references must have the form folder/name, with the extensions Upload gave the files.
    // MediaFile compares them letter for letter to find the post a file belongs to.
    QJsonObject post{{K("id"), id},
                     {K("userId"), viewer},
                     {K("description"), body[K("description")].toString()},
                     {K("entities"), body[K("entities")].toArray()},
                     {K("video"), QStringLiteral("uploads/") + videoKey + QStringLiteral(".mp4")},
                     {K("thumb"), QStringLiteral("uploads/") + thumbKey + QStringLiteral(".jpg")},
                     {K("commentSettings"), K("enabled")},
                     {K("created"), created},
                     {K("loops"), 0.0},
                     {K("velocity"), 0.0}};
    if (channel)
        post[K("channelId")] = channel;
    _store.posts.insert(id, post);
    // Marks both uploads as taken, so that a second post cannot be made from the same files.
    _store.uploads[videoKey][K("used")] = true;
    _store.uploads[thumbKey][K("used")] = true;
    for (const auto &e : body[K("entities")].toArray()) {
        const QJsonObject o = e.toObject();
        qint64 mentioned = 0;
        // The id of a mention may be a number or text, so it is turned into text first and parsed
        // in one way. Mentions without a usable id are passed over, and the post stands all the
        // same.
        if (o[K("type")].toString() == QLatin1String("mention") && IdArg(o[K("id")].toVariant().toString(), &mentioned))
            _store.Notify(mentioned, K("mentioned post"), viewer, id);
    }
    Log(QStringLiteral("%1 posted %2").arg(_store.users[viewer][K("username")].toString()).arg(id));
    Changed();
    return Envelope(QJsonObject{{K("permalinkUrl"), _base + QStringLiteral("/p/") + QString::number(id)},
                                {K("postId"), id},
                                {K("videoUrl"), Url(post[K("video")].toString())},
                                {K("created"), created}});
}

// ---- media ----

QString Api::MediaFile(const QStringList &s, qint64 viewer) const
{
    // The default avatar: the first sample avatar stands in for it.
    if (s == QStringList{K("avatars"), K("default.jpg")}) {
        // This path lies outside /media and is open to visitors; no post can hide it.
        const QString path = QDir(_folders.Media).filePath(QStringLiteral("avatars/avatar-00.jpg"));
        return QFileInfo(path).isFile() ? path : QString();
    }
    // /media/<folder>/<name>: only names this server hands out, nothing else
    if (s.size() != 3 || s[0] != QLatin1String("media"))
        return {};
    // Neither pattern allows a slash or two dots in a row, so a name cannot lead out of its
    // folder.
    static const QRegularExpression generated(QStringLiteral("^(clip|thumb|avatar|channel)-[0-9]{2}\\.(mp4|jpg)$"));
    static const QRegularExpression uploaded(QStringLiteral("^([0-9a-f]{32})\\.(mp4|jpg)$"));
    // The same form as the video and thumb fields of a post, which makes the search for the post
    // below a plain comparison.
    const QString ref = s[1] + u'/' + s[2];
    QString root;
    if (s[1] == QLatin1String("uploads")) {
        const auto m = uploaded.match(s[2]);
        // The right form is not enough: the key must be a registered upload, so a stray file in
        // the folder is not served.
        if (!m.hasMatch() || !_store.uploads.contains(m.captured(1)))
            return {};
        root = _folders.Uploads;
    } else if (QStringList{K("clips"), K("thumbs"), K("avatars"), K("channels")}.contains(s[1])) {
        const auto m = generated.match(s[2]);
        // The name must fit its folder. In clips, clip-01.mp4 passes because "clips" starts with
        // "clip", while thumb-01.jpg there is refused.
        if (!m.hasMatch() || !s[1].startsWith(m.captured(1)))
            return {};
        root = _folders.Media;
    } else {
        return {};
    }
    // a post's clip and thumbnail follow the post's visibility
    for (const auto &p : _store.posts)
        if (p[K("video")].toString() == ref || p[K("thumb")].toString() == ref)
            if (!_store.CanSee(viewer, p[K("userId")].toInteger()))
                return {};
    // The uploads folder is itself the root, so just the name is added. The sample media lie in
    // subfolders, and there the folder stays part of the path.
    const QString path = QDir(root).filePath(s[1] == QLatin1String("uploads") ? s[2] : ref);
    // An empty result means there is nothing to serve, whether the file is missing, the name is
    // refused or the post is hidden.
    return QFileInfo(path).isFile() ? path : QString();
}

} // namespace zupo::sample
