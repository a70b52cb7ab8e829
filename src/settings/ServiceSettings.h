#pragma once
// The addresses and keys of the services the app and the background host
// talk to: each reads the environment variable ZUPO_<NAME> first, then the
// stored setting of the same key, then its default (keys and secrets empty).

#include <QList>
#include <QString>

namespace zupo {

class ApplicationSettingsBase;

struct ServiceSetting
{
    const char *Key;         // stored setting key
    const char *Environment; // override variable
    const char *Default;
};

class ServiceSettings
{
public:
    static const QList<ServiceSetting> &All();
    // The value of the service setting named key; a stored value of the
    // wrong type gives the default (logged).
    static QString Value(const ApplicationSettingsBase &store, const char *key);
};

} // namespace zupo
