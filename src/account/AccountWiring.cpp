/*
 * Fills the account seams with calls into the application and lets other features start the same
 * browser sign-ins. The seams reach App or ZupoActionHelper when they are called, not when they
 * are wired. Sign-in results pass through one template that reshapes them for the feature that
 * asked. The assignments go into the shared AccountServices object, so a later Reset drops them
 * until the wiring runs again.
 */
#include "account/AccountWiring.h"

#include "account/AccountServices.h"
#include "account/BrowserSignIn.h"
#include "account/FacebookAuthenticationHelper.h"
#include "account/KwazoAuthenticationHelper.h"
#include "account/FullScreenLoginModal.h"
#include "account/FullScreenRestrictCommentsModal.h"
#include "account/FullScreenVerifyModal.h"
#include "account/ImportLoggedOutPage.h"
#include "account/KwazoLoginPage.h"
#include "account/SettingsPage.h"
#include "account/SignupPage.h"
#include "app/application/App.h"
#include "feed/ZupoActionHelper.h"
#include "feed/ZupoViewModel.h"
#include "web/SkrivoService.h"
#include "people/FindFriendsPage.h"
#include "platform/auth/WebAuthenticationBroker.h"
#include "upload/UploadServices.h"

namespace zupo {

namespace {
// A browser sign-in handed to a feature in that feature's own result shape
// (find friends and the settings page each keep theirs).
template <typename Result, QCoro::Task<AuthenticationResult> (*SignIn)()>
QCoro::Task<Result> ConnectWith()
{
    QCoro::Task<AuthenticationResult> run = SignIn();
    const AuthenticationResult result = co_await run;
    // A Result type must take the success flag first and the message second, since both are passed
    // by position.
    co_return Result{result.Success, result.ErrorMessage};
}
} // namespace

void InitializeAccount()
{
    auto &s = AccountServices::Current();
    s.Api = [] { return &App::Api(); };
    s.Launch = [](const QUrl &url) { App::Launch(url); };
    s.ClearLastPage = [] { App::SetClearLastPage(true); };
    s.LogEvent = [](ClientEvent *event) { App::SkrivoService().Log(event); };
    // The feed's action helper: the post read from the server, then the action.
    s.LikePost = [](QString postId) -> QCoro::Task<> {
        // postId is a by-value parameter, so the coroutine keeps its own copy while it waits; a
        // reference could dangle once the caller has moved on.
        auto read = ZupoActionHelper::GetZupo(postId);
        std::unique_ptr<ZupoViewModel> post = co_await read;
        // Like gets a bare pointer; post owns the model and stays in the coroutine until the
        // awaited task ends.
        auto like = ZupoActionHelper::Like(post.get());
        co_await like;
    };
    s.RezupoPost = [](QString postId) -> QCoro::Task<> {
        auto read = ZupoActionHelper::GetZupo(postId);
        std::unique_ptr<ZupoViewModel> post = co_await read;
        auto rezupo = ZupoActionHelper::Rezupo(post.get());
        co_await rezupo;
    };
    // Only an id is needed here, so the helper's task is handed back without reading a post.
    s.FollowUser = [](QString userId) { return ZupoActionHelper::FollowUser(userId); };
    // Account connections: the desktop's browser with our loopback listener,
    // for the posting pages' share toggles and find friends.
    platform::auth::SetBroker(std::make_shared<platform::auth::LoopbackBroker>([](const QUrl &url) { App::Launch(url); }));
    UploadServices::Current().ConnectKwazo = [] { return KwazoAuthenticationHelper::AuthenticateAsync(); };
    UploadServices::Current().ConnectFacebook = [] { return FacebookAuthenticationHelper::AuthenticateAsync(); };
    KwazoAuthentication() = &ConnectWith<KwazoConnection, &KwazoAuthenticationHelper::AuthenticateAsync>;
    SettingsPage::SetKwazoAuthenticator(
        &ConnectWith<SettingsPage::Authentication, &KwazoAuthenticationHelper::AuthenticateAsync>);
    SettingsPage::SetFacebookAuthenticator(
        &ConnectWith<SettingsPage::Authentication, &FacebookAuthenticationHelper::AuthenticateAsync>);
    // BrowserSignIn::Run navigates to this overlay by its type name, so the name has to be
    // registered before a sign-in starts.
    BrowserSignInOverlay::Register();
    FullScreenLoginModal::Register();
    SignupPage::Register();
    ImportLoggedOutPage::Register();
    KwazoLoginPage::Register();
    FullScreenVerifyModal::Register();
    FullScreenRestrictCommentsModal::Register();
}

} // namespace zupo
