#include "models/ZupoModel.h"

#include "web/OAuth.h"
#include "web/WebSettings.h"

#include <QUrl>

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
    if (!Private() || !session || !WebSettings::IsZupoHost(QUrl(ThumbnailUrl()))) return ThumbnailUrl();
    const QChar joiner = ThumbnailUrl().contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
    return ThumbnailUrl() + joiner + QStringLiteral("zupo-session-id=") + OAuth::OAuthUrlEncode(session->Key);
}

} // namespace zupo
