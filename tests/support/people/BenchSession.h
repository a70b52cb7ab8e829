#pragma once
// The people pages' services in a bench process, signed in as a sample user:
// a memory vault, the application object, a root frame and the session. Left
// signed out, with no vault, when it goes.

#include <memory>

#include "app/application/App.h"
#include "app/navigation/ViewContext.h"
#include "core/async/DispatcherEx.h"
#include "models/ZupoAuthToken.h"
#include "people/PeopleWiring.h"
#include "platform/security/CredentialVault.h"
#include "platform/ui/Frame.h"
#include "settings/ApplicationSettings.h"
#include "support/EndToEnd.h"

namespace zupo::test {

class BenchSession
{
public:
    explicit BenchSession(const SampleSession &session)
    {
        platform::security::SetVault(&_vault);
        InitializePeople();
        _app = std::make_unique<App>();
        DispatcherEx::SetMainView(_app.get());
        _root = std::make_unique<platform::ui::Frame>();
        ViewContext::Main()->SetRootFrame(_root.get());
        auto token = std::make_shared<ZupoAuthToken>();
        token->SetUserId(session.UserId);
        token->SetKey(session.Key);
        ApplicationSettings::Current().SetZupoSession(token);
    }
    ~BenchSession()
    {
        ApplicationSettings::Current().SetZupoSession(nullptr);
        platform::security::SetVault(nullptr);
    }
    BenchSession(const BenchSession &) = delete;
    BenchSession &operator=(const BenchSession &) = delete;

private:
    platform::security::MemoryVault _vault;
    std::unique_ptr<App> _app;
    std::unique_ptr<platform::ui::Frame> _root;
};

} // namespace zupo::test
