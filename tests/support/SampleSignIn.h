#pragma once
// A sample user signed in at the sample server, with the session stored in a
// memory vault that the app of the test process reads: the app starts signed in.

#include "models/ZupoAuthToken.h"
#include "platform/security/CredentialVault.h"
#include "settings/ApplicationSettings.h"
#include "support/EndToEnd.h"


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

} // namespace zupo::test
