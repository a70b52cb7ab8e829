#include "web/WebSettings.h"

#include "app/ResourceHelper.h"

#include <QLocale>
#include <QMutex>
#include <QUuid>

namespace zupo {

namespace {
// Used until the app installs its settings store: environment and system only.
class DefaultWebSettings final : public IWebSettings
{
public:
    std::optional<Session> ZupoSession() const override { return std::nullopt; }
    QString ClientVersion() const override { return QStringLiteral(ZUPO_VERSION ".0"); }
    QString DeviceId() const override
    {
        static const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        return id;
    }
    QString KwazoConsumerKey() const override { return qEnvironmentVariable("ZUPO_KWAZO_CONSUMER_KEY"); }
    QString KwazoConsumerSecret() const override { return qEnvironmentVariable("ZUPO_KWAZO_CONSUMER_SECRET"); }
    QList<QUrl> ZupoHosts() const override
    {
        QList<QUrl> hosts;
        for (const char *name : {"ZUPO_API_URL", "ZUPO_MEDIA_URL"}) {
            const QUrl url(qEnvironmentVariable(name));
            if (url.isValid() && !url.host().isEmpty()) hosts << url;
        }
        return hosts;
    }
    QStringList PreferredLanguages() const override { return QLocale::system().uiLanguages(); }
    QString DefaultAvatarUrl() const override
    {
        const QString media = qEnvironmentVariable("ZUPO_MEDIA_URL");
        return media.isEmpty() ? QString() : media + QStringLiteral("/avatars/default.jpg");
    }
    QString GetString(const QString &key) const override { return ResourceHelper::GetString(key); }
};

QMutex gLock;
std::shared_ptr<IWebSettings> &Slot()
{
    static std::shared_ptr<IWebSettings> current = std::make_shared<DefaultWebSettings>();
    return current;
}
} // namespace

void ResetAcceptLang();  // WebDataProvider: a new settings source may speak another language

std::shared_ptr<const IWebSettings> WebSettings::Current()
{
    QMutexLocker lock(&gLock);
    return Slot();
}

void WebSettings::Set(std::shared_ptr<IWebSettings> settings)
{
    {
        QMutexLocker lock(&gLock);
        Slot() = settings ? std::move(settings) : std::make_shared<DefaultWebSettings>();
    }
    ResetAcceptLang();
}

bool WebSettings::IsZupoHost(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty()) return false;
    for (const QUrl &host : Current()->ZupoHosts()) {
        if (host.scheme().compare(url.scheme(), Qt::CaseInsensitive) == 0
            && host.host().compare(url.host(), Qt::CaseInsensitive) == 0
            && host.port(host.scheme() == QLatin1String("https") ? 443 : 80)
                == url.port(url.scheme() == QLatin1String("https") ? 443 : 80))
            return true;
    }
    return false;
}

} // namespace zupo
