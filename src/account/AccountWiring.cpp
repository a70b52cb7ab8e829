#include "account/AccountWiring.h"

#include "account/AccountServices.h"
#include "account/FullScreenLoginModal.h"
#include "account/FullScreenRestrictCommentsModal.h"
#include "account/FullScreenVerifyModal.h"
#include "account/ImportLoggedOutPage.h"
#include "account/SignupPage.h"
#include "app/application/App.h"
#include "feed/ZupoActionHelper.h"
#include "feed/ZupoViewModel.h"
#include "models/SkrivoService.h"

namespace zupo {

void InitializeAccount()
{
    auto &s = AccountServices::Current();
    s.Api = [] { return &App::Api(); };
    s.Launch = [](const QUrl &url) { App::Launch(url); };
    s.ClearLastPage = [] { App::SetClearLastPage(true); };
    s.LogEvent = [](ClientEvent *event) { App::SkrivoService().Log(event); };
    // The feed's action helper: the post read from the server, then the action.
    s.LikePost = [](QString postId) -> QCoro::Task<> {
        auto read = ZupoActionHelper::GetZupo(postId);
        std::unique_ptr<ZupoViewModel> post = co_await read;
        auto like = ZupoActionHelper::Like(post.get());
        co_await like;
    };
    s.RezupoPost = [](QString postId) -> QCoro::Task<> {
        auto read = ZupoActionHelper::GetZupo(postId);
        std::unique_ptr<ZupoViewModel> post = co_await read;
        auto rezupo = ZupoActionHelper::Rezupo(post.get());
        co_await rezupo;
    };
    s.FollowUser = [](QString userId) { return ZupoActionHelper::FollowUser(userId); };
    FullScreenLoginModal::Register();
    SignupPage::Register();
    ImportLoggedOutPage::Register();
    FullScreenVerifyModal::Register();
    FullScreenRestrictCommentsModal::Register();
}

} // namespace zupo
