/*
 * Holds the web settings in use for the whole process and tells whether an address belongs to one
 * of their hosts. Readers get a shared pointer, so the settings they hold stay alive when Set
 * swaps in others. A null passed to Set brings back the application's own settings.
 */
#include "models/WebSettings.h"

#include "settings/ApplicationWebSettings.h"

#include <QLocale>
#include <QMutex>

namespace zupo {

namespace {
QMutex gLock;
// Call this only with gLock held, since it hands out a reference to the shared pointer itself.
std::shared_ptr<IWebSettings> &Slot()
{
    static std::shared_ptr<IWebSettings> current = std::make_shared<ApplicationWebSettings>();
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
        Slot() = settings ? std::move(settings) : std::make_shared<ApplicationWebSettings>();
    }
    // Runs after the lock is released: gLock is not recursive, so a reset that asked for Current()
    // under it would deadlock.
    ResetAcceptLang();
}

bool WebSettings::IsZupoHost(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty()) return false;
    for (const QUrl &host : Current()->ZupoHosts()) {
        // Scheme, host and port must all agree. A port left out counts as 443 for https and 80
        // otherwise, so an https address without a port matches the same host written with :443
        // but not with :8443.
        if (host.scheme().compare(url.scheme(), Qt::CaseInsensitive) == 0
            && host.host().compare(url.host(), Qt::CaseInsensitive) == 0
            && host.port(host.scheme() == QLatin1String("https") ? 443 : 80)
                == url.port(url.scheme() == QLatin1String("https") ? 443 : 80))
            return true;
    }
    return false;
}

} // namespace zupo
