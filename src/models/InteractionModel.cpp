/*
 * Works out an activity item's kind and its display text from the raw fields on each call; nothing
 * is cached here.
 */
#include "models/InteractionModel.h"

#include "core/EntityText.h"

#include "models/EntityHelper.h"

#include <QHash>
#include <algorithm>

namespace zupo {

zupo::InteractionType InteractionModel::InteractionType() const
{
    // The numeric kind is tested first, so a follow request wins over whatever Type says.
    if (NotificationTypeId() == InteractionTypes::FollowRequest) return InteractionTypes::FollowRequest;
    if (Type().isEmpty()) return InteractionTypes::Unknown;
    // Spaces are removed from a copy: "friend post" becomes "friendpost", which matches FriendPost
    // (29).
    return ParseEnumIgnoringCase<zupo::InteractionType>(QString(Type()).remove(QLatin1Char(' ')),
                                                        InteractionTypes::Unknown);
}

QString InteractionModel::FormattedBody() const
{
    QList<EntityReplacement> ranges;
    for (const Entity *e : Entities()) {
        // Skipping short ranges keeps the reads of [0] and [1] in bounds.
        if (!e || e->Range().size() < 2) continue;
        ranges.append({e->Range()[0], e->Range()[1],
                       EntityText::DisplayText(e->EntityType() == EntityTypes::tag, e->Title(), e->Text())});
    }
    return EntityText::Replace(Body(), ranges);
}

} // namespace zupo
