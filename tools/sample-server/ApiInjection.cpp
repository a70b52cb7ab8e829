// The home feed's promoted card: a "postMosaic" record (its posts, a
// reference, a link) first on the first page of the signed-in home feed,
// until the viewer dismisses that reference through POST /feedback.
#include "Api.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace zupo::sample {

namespace {
const QString kReference = QStringLiteral("mosaic-popular-now");
// Viewer 7 gives "7:mosaic-popular-now". Lookup and dismissal both build the key here, so the two
// cannot drift apart.
QString DismissKey(qint64 viewer, const QString &reference) { return QString::number(viewer) + u':' + reference; }
} // namespace

// Takes the first five popular posts this viewer may see, in Popular's order. Fewer posts, or
// none, still make a card.
QJsonObject Api::InjectionRecord(qint64 viewer) const
{
    QJsonArray posts;
    for (const Entry &e : Visible(viewer, Popular())) {
        if (posts.size() == 5) break;
        posts.append(PostRecord(viewer, e.PostId));
    }
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("postMosaic")},
                       {QStringLiteral("postId"), QStringLiteral("0")},
                       {QStringLiteral("description"), QStringLiteral("Popular right now")},
                       {QStringLiteral("reference"), kReference},
                       {QStringLiteral("link"), QStringLiteral("zupo://popular-now")},
                       {QStringLiteral("records"), posts}};
}

// Works on a finished reply. Errors, viewer 0, requests with a non-empty anchor and viewers who
// dismissed the card get it back unchanged.
Reply Api::WithInjection(Reply reply, qint64 viewer, const Request &r) const
{
    bool hasAnchor = false;
    const QString anchor = r.QueryValue(QStringLiteral("anchor"), &hasAnchor);
    if (reply.Status != 200 || !viewer || (hasAnchor && !anchor.isEmpty())
        || _dismissedInjections.contains(DismissKey(viewer, kReference)))
        return reply;
    QJsonObject envelope = QJsonDocument::fromJson(reply.Body).object();
    QJsonObject data = envelope.value(QStringLiteral("data")).toObject();
    QJsonArray records = data.value(QStringLiteral("records")).toArray();
    // An empty feed stays empty rather than showing the card alone. A body without data or records
    // ends here too, as the missing values read as empty.
    if (records.isEmpty()) return reply;
    records.prepend(InjectionRecord(viewer));
    // Qt's JSON objects are copies, so the changed array has to go back into data, and data into
    // the envelope. The other fields, such as the anchor, keep their values and do not count the
    // card.
    data.insert(QStringLiteral("records"), records);
    envelope.insert(QStringLiteral("data"), data);
    reply.Body = QJsonDocument(envelope).toJson(QJsonDocument::Compact);
    return reply;
}

// Any reference is stored, but only kReference is ever looked up. Repeats change nothing in the
// set, and viewer 0 is ignored.
void Api::DismissInjection(qint64 viewer, const QString &reference)
{
    if (viewer) _dismissedInjections.insert(DismissKey(viewer, reference));
}

} // namespace zupo::sample
