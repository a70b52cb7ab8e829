/*
 * Registers the post and its nested records under fixed type names, and computes two values of a
 * post on each call. RecordType turns the Type text into an enum value, while ThumbnailUrlAuth
 * combines ThumbnailUrl, Private and the current session.
 */
#include "models/ZupoModel.h"

#include "core/json/TypeTable.h"
#include "models/Entity.h"
#include "models/ZupoUserModel.h"
#include "core/Extensions.h"
#include "models/WebSettings.h"

#include <QUrl>

// Posts travel in the session-state file with type names, and so does every
// record inside them.
ZUPO_REGISTER_TYPE(zupo::ZupoModel, "Zupo.Models.ZupoModel, Zupo.Windows")
ZUPO_REGISTER_TYPE(zupo::ZupoStatModel, "Zupo.Models.ZupoStatModel, Zupo.Windows")
ZUPO_REGISTER_TYPE(zupo::ZupoLoopModel, "Zupo.Models.ZupoLoopModel, Zupo.Windows")
ZUPO_REGISTER_TYPE(zupo::RepostModel, "Zupo.Models.RepostModel, Zupo.Windows")
ZUPO_REGISTER_TYPE(zupo::Track, "Zupo.Models.Track, Zupo.Windows")
ZUPO_REGISTER_TYPE(zupo::AudioTracks, "Zupo.Models.AudioTracks, Zupo.Windows")
ZUPO_REGISTER_TYPE(zupo::Entity, "Zupo.Models.Entity, Zupo.Windows")
ZUPO_REGISTER_TYPE(zupo::UserMentionModel, "Zupo.Models.UserMentionModel, Zupo.Windows")
ZUPO_REGISTER_TYPE(zupo::HashtagModel, "Zupo.Models.HashtagModel, Zupo.Windows")
ZUPO_REGISTER_TYPE(zupo::ZupoUserModel, "Zupo.Models.ZupoUserModel, Zupo.Windows")

namespace zupo {

zupo::RecordType ZupoModel::RecordType() const
{
    if (Type().isEmpty()) return RecordTypes::Post;
    return ParseEnumIgnoringCase<zupo::RecordType>(Type(), RecordTypes::Unknown);
}

QString ZupoModel::ThumbnailUrlAuth() const
{
    if (ThumbnailUrl().isNull()) return QString();
    const auto session = WebSettings::Session();
    // One missing condition is enough to return the address unchanged: the post is public, nobody
    // is signed in, or the host is foreign.
    if (!Private() || !session || !WebSettings::IsZupoHost(QUrl(ThumbnailUrl()))) return ThumbnailUrl();
    // An address ending in "a.jpg?w=1" already has a query and gets "&", a plain "a.jpg" gets "?".
    const QChar joiner = ThumbnailUrl().contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
    return ThumbnailUrl() + joiner + QStringLiteral("zupo-session-id=") + Extensions::UrlEncodeUnreserved(session->Key);
}

} // namespace zupo
