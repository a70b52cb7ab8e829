#pragma once
// Settings the web client reads, set by the test: session, versions, keys,
// Zupo hosts, languages and recognisable localized texts.

#include "models/WebSettings.h"

#include <QHash>

namespace zupo::test {

class FakeWebSettings : public IWebSettings
{
public:
    std::optional<Session> SessionValue;
    QString Version = QStringLiteral("1.2.3.4");
    QString Device = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
    QString ConsumerKey = QStringLiteral("test-consumer-key");
    QString ConsumerSecret = QStringLiteral("test-consumer-secret");
    QList<QUrl> Hosts;
    QStringList Languages{QStringLiteral("en-US")};

    std::optional<Session> ZupoSession() const override { return SessionValue; }
    QString ClientVersion() const override { return Version; }
    QString DeviceId() const override { return Device; }
    QString KwazoConsumerKey() const override { return ConsumerKey; }
    QString KwazoConsumerSecret() const override { return ConsumerSecret; }
    QList<QUrl> ZupoHosts() const override { return Hosts; }
    QStringList PreferredLanguages() const override { return Languages; }
    QString DefaultAvatarUrl() const override { return QStringLiteral("https://media.zupo.test/avatars/default.jpg"); }
    // "text of KEY", so a test can tell which entry was shown.
    QString GetString(const QString &key) const override { return QStringLiteral("text of ") + key; }

    void SignIn(const QString &userId, const QString &key) { SessionValue = Session{userId, key}; }

    // Installs a fresh fake (the previous one is dropped) and returns it.
    static std::shared_ptr<FakeWebSettings> Install(const QList<QUrl> &zupoHosts = {})
    {
        auto fake = std::make_shared<FakeWebSettings>();
        fake->Hosts = zupoHosts;
        WebSettings::Set(fake);
        return fake;
    }
};

} // namespace zupo::test
