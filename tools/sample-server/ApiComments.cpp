// The comments of a post: paged from the newest end (the first page holds
// the newest comments, oldest of them first; each anchor leads to the
// comments before those already handed out, for a pane that loads earlier
// comments above), and a new comment with its mentions and tags.
#include "Api.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace zupo::sample {

namespace {
QString L(const char *s) { return QString::fromLatin1(s); }

// A whole decimal number of at most 9 digits; false for anything else.
bool Number(const QString &text, qint64 *out)
{
    // The digit test also turns away signs, spaces and decimal points. Nine digits keep the value
    // below 1,000,000,000, so the paging sums built from it stay well within qint64. On failure
    // *out is left as it was.
    if (text.isEmpty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); }))
        return false;
    *out = text.toLongLong();
    return true;
}
} // namespace

// Three segments mean the whole list of the post, a fourth names one comment to end the page on.
// GET lists for anyone, signed in or not; POST adds a comment and accepts just the three-segment
// form.
Reply Api::Comments(const Request &r, qint64 viewer, qint64 postId, qint64 author, const QStringList &s)
{
    const int n = int(s.size());
    if (r.Method == "GET") {
        // oldest first; each time read once
        QList<QPair<QDateTime, qint64>> dated;
        for (auto it = _store.comments.begin(); it != _store.comments.end(); ++it)
            if (it->value(L("postId")).toInteger() == postId)
                dated.append({FromIso(it->value(L("at"))), it.key()});
        // Pairs compare by time first and then by id, so comments with the same time keep one
        // fixed order. The paging needs that, because an anchor is only a count of positions from
        // the newest end.
        std::sort(dated.begin(), dated.end());
        QList<qint64> ids;
        ids.reserve(dated.size());
        for (const auto &d : dated)
            ids << d.second;
        // page 0 (the client's) and page 1 are the newest page
        qint64 page = 1, size = 20, skipped = 0;
        bool has = false;
        const QString pageText = r.QueryValue(L("page"), &has);
        if (has && (!Number(pageText, &page) || page > 100000))
            return BadRequest(L("The page or size parameter is not a valid number."));
        page = std::max<qint64>(page, 1);
        const QString sizeText = r.QueryValue(L("size"), &has);
        if (has && (!Number(sizeText, &size) || size < 1 || size > 5000))
            return BadRequest(L("The page or size parameter is not a valid number."));
        // Counts comments to leave out at the newest end: page 3 with size 20 skips 40. A
        // non-empty anchor then overwrites this count, while an empty one leaves the page's count
        // in force.
        skipped = (page - 1) * size;
        const QString anchor = r.QueryValue(L("anchor"), &has);
        if (has && !anchor.isEmpty() && !Number(anchor, &skipped))
            return BadRequest(L("The anchor parameter is not one this server gave out."));
        // Skipping more than there is clamps end to 0, which gives an empty page with no next page
        // instead of a negative index.
        qint64 end = std::max<qint64>(0, ids.size() - skipped);
        if (n == 4) { // the page that ends with one comment
            qint64 focus = 0;
            if (!IdArg(s[3], &focus) || !ids.contains(focus))
                return NotFound();
            // The named comment becomes the last record, whatever page or anchor said. The id must
            // be among this post's comments, so a comment of another post gets a 404.
            end = ids.indexOf(focus) + 1;
        }
        // With 45 comments and size 20, the first page covers indexes 25 to 44 and hands out
        // anchor "20". That anchor gives end 25, begin 5 and anchor "40"; the third page holds
        // indexes 0 to 4 and an empty anchor, since begin is 0.
        const qint64 begin = std::max<qint64>(0, end - size);
        QJsonArray records;
        for (qint64 i = begin; i < end; ++i)
            records.append(CommentRecord(viewer, ids[i]));
        const bool more = begin > 0;
        return Envelope(QJsonObject{{L("records"), records},
                                    {L("anchor"), more ? QString::number(ids.size() - begin) : QString()},
                                    {L("count"), qint64(ids.size())},
                                    {L("nextPage"), more ? QJsonValue(page + 1) : QJsonValue()},
                                    {L("previousPage"), page > 1 ? QJsonValue(page - 1) : QJsonValue()}});
    }
    if (r.Method != "POST" || n != 3)
        return NotFound();
    if (!viewer)
        return Error(401, L("100"), L("Please sign in first."));
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(r.Body, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject() || !doc[L("comment")].isString())
        return BadRequest(L("A comment needs its text."));
    const QString text = doc[L("comment")].toString();
    // Trimming is only for the blank check: the limit counts the untrimmed text, and that text is
    // what gets stored.
    if (text.trimmed().isEmpty() || text.size() > 500)
        return BadRequest(L("A comment has 1 to 500 characters."));
    // The post's author passes under either setting. "disabled" stops everybody else, "private"
    // stops those for whom Follows(author, viewer) is false, and a missing or different value
    // restricts nobody. The argument order of Follows matters here.
    const QString setting = _store.posts[postId][L("commentSettings")].toString();
    if (author != viewer && (setting == L("disabled") || (setting == L("private") && !_store.Follows(author, viewer))))
        return Error(403, L("403"), L("Comments on this post are restricted."));
    const qint64 cid = _store.NewId();
    // The record must be in the store before the end of the method, where CommentRecord looks it
    // up by cid for the reply.
    _store.comments.insert(cid, QJsonObject{{L("id"), cid}, {L("postId"), postId}, {L("userId"), viewer},
                                            {L("text"), text}, {L("entities"), doc[L("entities")].toArray()},
                                            {L("at"), IsoTime(QDateTime::currentDateTimeUtc())}});
    _store.Notify(author, L("grouped comment"), viewer, postId, text);
    // Entries that are not objects, have another type or carry an id IdArg refuses are passed over
    // without failing the comment. Going through QVariant lets the id be a JSON string or a
    // number.
    for (const auto &e : doc[L("entities")].toArray()) {
        const QJsonObject o = e.toObject();
        qint64 mentioned = 0;
        if (o[L("type")].toString() == L("mention") && IdArg(o[L("id")].toVariant().toString(), &mentioned))
            _store.Notify(mentioned, L("mentioned comment"), viewer, postId, text);
    }
    // Called last, so that the callback finds the comment and its notifications already made.
    Changed();
    return Envelope(CommentRecord(viewer, cid));
}

// Adds records straight to the store, without notifications. Nothing is added when there are no
// users or count is zero or less.
void Store::AddSampleComments(qint64 postId, int count)
{
    const QList<qint64> userIds = users.keys();
    const qint64 author = posts[postId][QStringLiteral("userId")].toInteger();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < count && !userIds.isEmpty(); ++i) {
        qint64 by = userIds[i % userIds.size()];
        // The author's turn goes to the next user: with three users and the author second, the
        // first four comments come from users 1, 3, 3 and 1. A lone user who is the author still
        // writes them, since the index wraps back.
        if (by == author)
            by = userIds[(i + 1) % userIds.size()];
        const qint64 cid = NewId();
        // oldest first, a second apart, all before the newest seeded comment
        comments.insert(cid, QJsonObject{{QStringLiteral("id"), cid},
                                         {QStringLiteral("postId"), postId},
                                         {QStringLiteral("userId"), by},
                                         {QStringLiteral("text"), QStringLiteral("Comment number %1").arg(i + 1)},
                                         {QStringLiteral("entities"), QJsonArray()},
                                         {QStringLiteral("at"), IsoTime(now.addSecs(-100000 - (count - i)))}});
    }
}

} // namespace zupo::sample
