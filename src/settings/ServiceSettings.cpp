/*
 * Resolves the service settings from one table. Value scans it for the key, and the row found
 * supplies both the environment variable to try and the default to fall back on, so a further
 * setting needs only a further row.
 */
#include "settings/ServiceSettings.h"

#include "settings/ApplicationSettingsBase.h"

#include <QtDebug>

namespace zupo {

const QList<ServiceSetting> &ServiceSettings::All()
{
    // Built once, on the first call, and handed out by reference from then on.
    static const QList<ServiceSetting> settings = {
        {"ApiUrl", "ZUPO_API_URL", "https://api.zupo.example"},
        {"MediaUrl", "ZUPO_MEDIA_URL", "https://media.zupo.example"},
        {"KwazoApiUrl", "ZUPO_KWAZO_API_URL", "https://api.kwazo.example"},
        {"KwazoConsumerKey", "ZUPO_KWAZO_CONSUMER_KEY", ""},
        {"KwazoConsumerSecret", "ZUPO_KWAZO_CONSUMER_SECRET", ""},
        {"KwazoCallbackUrl", "ZUPO_KWAZO_CALLBACK_URL", "https://zupo.example/"},
        {"FacebookGraphUrl", "ZUPO_FACEBOOK_GRAPH_URL", "https://graph.facebook.com"},
        {"FacebookAppId", "ZUPO_FACEBOOK_APP_ID", ""},
        {"LiveApiUrl", "ZUPO_LIVE_API_URL", "https://apis.live.net"},
        {"HelpUrl", "ZUPO_HELP_URL", "https://zupo.example/help"},
        {"WebUrl", "ZUPO_WEB_URL", "https://zupo.example"},
        {"CrashAppId", "ZUPO_CRASH_APP_ID", ""},
        {"PasswordResetUrl", "ZUPO_PASSWORD_RESET_URL", "https://zupo.example/forgot-password"},
        {"FacebookWebUrl", "ZUPO_FACEBOOK_WEB_URL", "https://www.facebook.com"},
    };
    return settings;
}

QString ServiceSettings::Value(const ApplicationSettingsBase &store, const char *key)
{
    for (const ServiceSetting &s : All()) {
        if (qstrcmp(s.Key, key) != 0) continue;
        const QString fromEnvironment = qEnvironmentVariable(s.Environment);
        // A variable that is set but empty counts as unset, so it cannot blank out a stored value.
        if (!fromEnvironment.isEmpty()) return fromEnvironment;
        try {
            return store.GetValue(QString::fromLatin1(s.Key), QString::fromUtf8(s.Default));
        } catch (const SettingTypeError &e) {
            qWarning("settings: %s; using the default", e.what());
            return QString::fromUtf8(s.Default);
        }
    }
    // Reached only for a key that is not in the table; the store is not asked for it.
    return QString();
}

} // namespace zupo
