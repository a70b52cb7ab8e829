#include "account/AccountWiring.h"

#include "account/AccountServices.h"
#include "account/FullScreenLoginModal.h"
#include "app/application/App.h"
#include "models/SkrivoService.h"

namespace zupo {

void InitializeAccount()
{
    auto &s = AccountServices::Current();
    s.Api = [] { return &App::Api(); };
    s.Launch = [](const QUrl &url) { App::Launch(url); };
    s.ClearLastPage = [] { App::SetClearLastPage(true); };
    s.LogEvent = [](ClientEvent *event) { App::SkrivoService().Log(event); };
    // LikePost, RezupoPost and FollowUser stay empty until the feed's action
    // helper (a post read from the server, then the action) is there.
    FullScreenLoginModal::Register();
}

} // namespace zupo
