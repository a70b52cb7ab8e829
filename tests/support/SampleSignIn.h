#pragma once
// A sample user signed in at the sample server, with the session stored in a
// memory vault that the app of the test process reads: the app starts signed in.

#include "models/ZupoAuthToken.h"
#include "platform/security/CredentialVault.h"
#include "settings/ApplicationSettings.h"
#include "support/EndToEnd.h"

#include <QTemporaryDir>

namespace zupo::test {

inline std::optional<SampleSession> StartSignedIn(const QString &baseUrl, const QString &email,
                                                  platform::security::MemoryVault &vault)
{
    const auto session = SignInAtServer(baseUrl, email);
    if (!session) return std::nullopt;
    platform::security::SetVault(&vault);
    auto token = std::make_shared<ZupoAuthToken>();
    token->SetUserId(session->UserId);
    token->SetKey(session->Key);
    ApplicationSettings::Current().SetZupoSession(token);
    return session;
}

// The sample server with its request log in a folder of its own, the app
// pointed at it and a sample user signed in; the vault goes with it.
struct SignedInSampleServer
{
    QTemporaryDir Dir;
    QString Log;
    std::unique_ptr<SampleServerProcess> Server;
    platform::security::MemoryVault Vault;
    std::optional<SampleSession> Session;

    bool Start(const QString &email, QStringList arguments = {})
    {
        if (!Dir.isValid()) return false;
        Log = Dir.filePath(QStringLiteral("requests.log"));
        Server = StartSampleServer(Log, arguments);
        if (!Server) return false;
        Session = StartSignedIn(Server->BaseUrl(), email, Vault);
        return Session.has_value();
    }
    ~SignedInSampleServer() { platform::security::SetVault(nullptr); }
};

} // namespace zupo::test
