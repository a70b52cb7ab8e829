#pragma once
// What the web client reads of the app's settings, over the settings store.

#include "web/WebSettings.h"

namespace zupo {

class AppWebSettings : public IWebSettings
{
public:
    std::optional<Session> ZupoSession() const override;
    QString ClientVersion() const override;
    QString DeviceId() const override;
    QString KwazoConsumerKey() const override;
    QString KwazoConsumerSecret() const override;
    QList<QUrl> ZupoHosts() const override;
    QStringList PreferredLanguages() const override;
    QString DefaultAvatarUrl() const override;
    QString GetString(const QString &key) const override;
};

} // namespace zupo
