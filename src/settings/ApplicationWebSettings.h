#pragma once
// The web client's view of the settings store: the session, versions, keys
// and hosts come from ApplicationSettings, texts from the string table.
// The app installs it at start: WebSettings::Set(std::make_shared<ApplicationWebSettings>()).

#include "models/WebSettings.h"

namespace zupo {

class ApplicationSettings;

class ApplicationWebSettings : public IWebSettings
{
public:
    // nullptr: ApplicationSettings::Current()
    explicit ApplicationWebSettings(ApplicationSettings *settings = nullptr);

    std::optional<Session> ZupoSession() const override;
    QString ClientVersion() const override;
    QString DeviceId() const override;
    QString KwazoConsumerKey() const override;
    QString KwazoConsumerSecret() const override;
    QList<QUrl> ZupoHosts() const override;
    QStringList PreferredLanguages() const override;
    QString DefaultAvatarUrl() const override; // on the media host
    QString GetString(const QString &key) const override;

private:
    ApplicationSettings &Settings() const;
    ApplicationSettings *_settings;
};

} // namespace zupo
