/*
 * Works out values the reply records do not hold ready-made: thumbnail addresses that carry a
 * session key, enum members for textual kinds, and a notification body with its entities put in.
 * The getters compute afresh on each call and store nothing. The thumbnail getters ask
 * ApplicationSettings for the session, so a call for a private post can lead to a vault read.
 */
#include "background/tasks/BackgroundRecords.h"

#include "background/tasks/BackgroundSettings.h"
#include "core/EntityText.h"

// Written under the app's names, so the app's pages read them; the profile
// parameter is written under the name the pages of profiles had before and
// read under both.
ZUPO_REGISTER_BACKGROUND_TYPE(zupo::background::ZupoTimelinePageParams, "Zupo.Models.ZupoTimelinePageParams, Zupo.Windows")
ZUPO_REGISTER_BACKGROUND_TYPE(zupo::background::ProfileNavigationViewModel,
                              "Zupo.ViewModels.ProfileNavigationViewModel, Zupo.Windows")
ZUPO_REGISTER_BACKGROUND_TYPE(zupo::background::ProfileNavigationViewModel,
                              "Zupo.Models.ProfileNavigationViewModel, Zupo.Windows")

namespace zupo::background {

namespace {
// With key k, a private "a.jpg" becomes "a.jpg?zupo-session-id=k"; without a session the result is
// null, not the bare address.
QString WithSessionKey(const QString &url, bool isPrivate)
{
    if (url.isNull()) return QString();
    if (!isPrivate) return url;
    const auto session = ApplicationSettings::Current().ZupoSession();
    if (!session) return QString();
    return url + QStringLiteral("?zupo-session-id=") + session->Key();
}
} // namespace

zupo::background::EntityType Entity::EntityType() const { return ParseEnumIgnoringCase(Type(), EntityUnknown); }

QString ZupoModel::ThumbnailUrlAuth() const { return WithSessionKey(ThumbnailUrl(), Private()); }

zupo::InteractionType InteractionModel::InteractionType() const
{
    if (Type().isEmpty()) return InteractionTypes::Unknown;
    // Enum names cannot hold spaces, so "a b" is matched as "ab"; the copy keeps Type itself
    // unchanged.
    return ParseEnumIgnoringCase(QString(Type()).remove(QLatin1Char(' ')), InteractionTypes::Unknown);
}

QString InteractionModel::ThumbnailUrlAuth() const { return WithSessionKey(ThumbnailUrl(), Private()); }

QString InteractionModel::FormattedBody() const
{
    QList<EntityReplacement> ranges;
    for (const Entity *e : Entities()) {
        // Range()[0] and Range()[1] are read next, so an entity with fewer than two numbers must
        // be dropped here.
        if (!e || e->Range().size() < 2) continue;
        ranges.append({e->Range()[0], e->Range()[1], EntityText::DisplayText(e->EntityType() == tag, e->Title(), e->Text())});
    }
    return EntityText::Replace(Body(), ranges);
}

} // namespace zupo::background
