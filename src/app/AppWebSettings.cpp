/*
 * Answers the web client's questions at call time from ApplicationSettings::Current(), the system
 * locale or ResourceHelper, and holds no state of its own.
 */
#include "app/AppWebSettings.h"

#include "app/ApplicationSettings.h"
#include "app/ResourceHelper.h"
#include "models/ZupoAuthToken.h"

#include <QLocale>

namespace zupo {

std::optional<IWebSettings::Session> AppWebSettings::ZupoSession() const
{
    auto token = ApplicationSettings::Current().ZupoSession();
    // Without a stored token the answer is nullopt, not a Session with empty fields, so a caller
    // can tell the two apart.
    if (!token) return std::nullopt;
    return Session{token->UserId(), token->Key()};
}

QString AppWebSettings::ClientVersion() const { return ApplicationSettings::Current().ClientVersion(); }
QString AppWebSettings::DeviceId() const { return ApplicationSettings::Current().DeviceId(); }
QString AppWebSettings::KwazoConsumerKey() const { return ApplicationSettings::Current().KwazoConsumerKey(); }
QString AppWebSettings::KwazoConsumerSecret() const { return ApplicationSettings::Current().KwazoConsumerSecret(); }

QList<QUrl> AppWebSettings::ZupoHosts() const
{
    const auto &s = ApplicationSettings::Current();
    return {QUrl(s.ApiUrl()), QUrl(s.MediaUrl())};
}

QStringList AppWebSettings::PreferredLanguages() const { return QLocale::system().uiLanguages(); }

QString AppWebSettings::DefaultAvatarUrl() const
{
    const QString media = ApplicationSettings::Current().MediaUrl();
    // An empty media URL gives an empty string, since the path alone would name no host.
    return media.isEmpty() ? QString() : media + QStringLiteral("/avatars/default.jpg");
}

QString AppWebSettings::GetString(const QString &key) const { return ResourceHelper::GetString(key); }

} // namespace zupo
