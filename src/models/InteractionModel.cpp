#include "models/InteractionModel.h"

#include "models/EntityHelper.h"

#include <QHash>
#include <algorithm>

namespace zupo {

zupo::InteractionType InteractionModel::InteractionType() const
{
    if (NotificationTypeId() == InteractionTypes::FollowRequest) return InteractionTypes::FollowRequest;
    if (Type().isEmpty()) return InteractionTypes::Unknown;
    return ParseEnumIgnoringCase<zupo::InteractionType>(QString(Type()).remove(QLatin1Char(' ')),
                                                        InteractionTypes::Unknown);
}

QString InteractionModel::FormattedBody() const
{
    const QString &body = Body();
    if (body.isNull()) return QString("");

    // Code point -> UTF-16 index, and the first entity (in list order) per start.
    QList<qsizetype> starts;
    for (qsizetype i = 0; i < body.size();) {
        starts.append(i);
        i += (body.at(i).isHighSurrogate() && i + 1 < body.size() && body.at(i + 1).isLowSurrogate()) ? 2 : 1;
    }
    const qsizetype codePoints = starts.size();
    starts.append(body.size());
    struct Placed
    {
        const Entity *entity;
        qsizetype end;
    };
    QHash<qsizetype, Placed> byStart;
    for (const Entity *e : Entities()) {
        if (!e || e->Range().size() < 2) continue;
        const qsizetype s = e->Range()[0];
        qsizetype end = e->Range()[1];
        if (s < 0 || s >= codePoints || end < s) continue;
        end = end == s ? s + 1 : std::min<qsizetype>(end, codePoints);
        if (!byStart.contains(starts[s])) byStart.insert(starts[s], Placed{e, starts[end]});
    }

    QString out;
    out.reserve(body.size());
    for (qsizetype i = 0; i < body.size();) {
        const QChar c = body.at(i);
        const auto found = byStart.constFind(i);
        if (found == byStart.constEnd()) {
            const bool pair = c.isHighSurrogate() && i + 1 < body.size() && body.at(i + 1).isLowSurrogate();
            out += pair ? body.mid(i, 2) : QString(c);
            i += pair ? 2 : 1;
            continue;
        }
        const Entity *e = found->entity;
        if (e->EntityType() == EntityTypes::tag) out += QStringLiteral("#") + e->Title();
        else out += e->Title().isEmpty() ? e->Text() : e->Title();
        i = found->end;
    }
    return out;
}

} // namespace zupo
