#pragma once
// What the web client reads from the app's settings when it prepares a call.
// Read on every call, so a sign-in or sign-out shows on the next request.
// By default it reads the app's settings store; tests install fakes.

#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <optional>

namespace zupo {

class IWebSettings
{
public:
    struct Session
    {
        QString UserId;
        QString Key;
    };

    virtual ~IWebSettings() = default;
    // The stored "ZupoSession", when one is stored.
    virtual std::optional<Session> ZupoSession() const = 0;
    virtual QString ClientVersion() const = 0;
    virtual QString DeviceId() const = 0;
    virtual QString KwazoConsumerKey() const = 0;
    virtual QString KwazoConsumerSecret() const = 0;
    // The API and media base addresses: their hosts are the only ones that may
    // see the session key.
    virtual QList<QUrl> ZupoHosts() const = 0;
    // The user's preferred languages, first one first ("de-DE", "en-GB" ...).
    virtual QStringList PreferredLanguages() const = 0;
    // The deployment's default avatar image.
    virtual QString DefaultAvatarUrl() const = 0;
    // Localized text of a string-table key.
    virtual QString GetString(const QString &key) const = 0;
};

class WebSettings
{
public:
    static std::shared_ptr<const IWebSettings> Current();
    // Installs the settings the client reads; none restores the default,
    // which reads ApplicationSettings::Current().
    static void Set(std::shared_ptr<IWebSettings> settings);

    // Whether url goes to one of the Zupo hosts (same scheme, host and port).
    static bool IsZupoHost(const QUrl &url);
    static std::optional<IWebSettings::Session> Session() { return Current()->ZupoSession(); }
};

} // namespace zupo
