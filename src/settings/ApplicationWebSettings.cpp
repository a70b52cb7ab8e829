/*
 * Answers the web client's questions from the settings store. The getters for stored values go
 * through Settings() and keep no copy, so a changed setting shows in the next call; languages come
 * from the system locale and texts from the resource table instead.
 */
#include "settings/ApplicationWebSettings.h"

#include <QLocale>

#include "settings/ApplicationSettings.h"
#include "core/ResourceHelper.h"
#include "models/ZupoAuthToken.h"

namespace zupo {

ApplicationWebSettings::ApplicationWebSettings(ApplicationSettings *settings) : _settings(settings) {}

ApplicationSettings &ApplicationWebSettings::Settings() const
{
    // Resolved on each call, so without a store of its own the object follows whichever one is
    // current.
    return _settings ? *_settings : ApplicationSettings::Current();
}

std::optional<IWebSettings::Session> ApplicationWebSettings::ZupoSession() const
{
    const auto session = Settings().ZupoSession();
    if (!session) return std::nullopt;
    return Session{session->UserId(), session->Key()};
}

QString ApplicationWebSettings::ClientVersion() const { return Settings().ClientVersion(); }
QString ApplicationWebSettings::DeviceId() const { return Settings().DeviceId(); }
QString ApplicationWebSettings::KwazoConsumerKey() const { return Settings().KwazoConsumerKey(); }
QString ApplicationWebSettings::KwazoConsumerSecret() const { return Settings().KwazoConsumerSecret(); }

QList<QUrl> ApplicationWebSettings::ZupoHosts() const
{
    QList<QUrl> hosts;
    for (const QString &address : {Settings().ApiUrl(), Settings().MediaUrl()}) {
        const QUrl url(address);
        // An address without a scheme, such as "api.zupo.example", parses as a path with no host
        // and is left out.
        if (url.isValid() && !url.host().isEmpty()) hosts << url;
    }
    return hosts;
}

QStringList ApplicationWebSettings::PreferredLanguages() const { return QLocale::system().uiLanguages(); }
QString ApplicationWebSettings::DefaultAvatarUrl() const
{
    QString media = Settings().MediaUrl();
    while (media.endsWith(u'/')) media.chop(1);
    return media.isEmpty() ? QString() : media + QStringLiteral("/avatars/default.jpg");
}

QString ApplicationWebSettings::GetString(const QString &key) const { return ResourceHelper::GetString(key); }

} // namespace zupo
