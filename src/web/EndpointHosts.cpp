/*
 * Hands out the base addresses from the override if one is set, otherwise from the settings, read
 * anew on each call. Both routes strip trailing slashes, so a path that starts with "/" can be
 * appended directly.
 */
#include "web/EndpointHosts.h"

#include "settings/ApplicationSettings.h"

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

} // namespace

EndpointHosts EndpointHosts::Current()
{
    {
        // The lock is held only while the override is checked and copied; the settings are read
        // after its release.
        QMutexLocker lock(&g_lock);
        if (g_override) return *g_override;
    }
    // The settings catalogue: each address with its ZUPO_* override.
    const ApplicationSettings &s = ApplicationSettings::Current();
    EndpointHosts h;
    h.Api = Trimmed(s.ApiUrl());
    h.Media = Trimmed(s.MediaUrl());
    h.Kwazo = Trimmed(s.KwazoApiUrl());
    h.FacebookGraph = Trimmed(s.FacebookGraphUrl());
    h.MicrosoftLive = Trimmed(s.LiveApiUrl());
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
