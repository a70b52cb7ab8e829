#include "web/EndpointHosts.h"

#include <QMutex>

namespace zupo {

namespace {
QMutex g_lock;
std::optional<EndpointHosts> g_override;

QString Trimmed(QString url)
{
    while (url.endsWith(QLatin1Char('/'))) url.chop(1);
    return url;
}

QString FromEnvironment(const char *name, const char *fallback)
{
    const QString v = qEnvironmentVariable(name);
    return Trimmed(v.isEmpty() ? QString::fromLatin1(fallback) : v);
}
} // namespace

EndpointHosts EndpointHosts::Current()
{
    {
        QMutexLocker lock(&g_lock);
        if (g_override) return *g_override;
    }
    EndpointHosts h;
    h.Api = FromEnvironment("ZUPO_API_URL", "https://api.zupo.co");
    h.Media = FromEnvironment("ZUPO_MEDIA_URL", "https://media.zupo.co");
    h.Kwazo = FromEnvironment("ZUPO_KWAZO_API_URL", "https://api.kwazo.com");
    h.FacebookGraph = FromEnvironment("ZUPO_FACEBOOK_GRAPH_URL", "https://graph.facebook.com");
    h.MicrosoftLive = FromEnvironment("ZUPO_LIVE_API_URL", "https://apis.live.net");
    return h;
}

void EndpointHosts::Set(std::optional<EndpointHosts> hosts)
{
    QMutexLocker lock(&g_lock);
    if (hosts) {
        hosts->Api = Trimmed(hosts->Api);
        hosts->Media = Trimmed(hosts->Media);
        hosts->Kwazo = Trimmed(hosts->Kwazo);
        hosts->FacebookGraph = Trimmed(hosts->FacebookGraph);
        hosts->MicrosoftLive = Trimmed(hosts->MicrosoftLive);
    }
    g_override = std::move(hosts);
}

} // namespace zupo
