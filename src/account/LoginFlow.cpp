/*
 * Holds the steps that follow a granted sign-in token, shared by the sign-in pages. TakeToken
 * frees the token from its reply, EstablishSession stores it together with its user, ResumeAction
 * carries on with what the user wanted, and the publish methods tell a window's bus. The session
 * has to be established before the action is resumed, since liking or following acts for the
 * signed-in user. SignInErrorText and Copy serve the callers around these steps.
 */
#include "account/LoginFlow.h"

#include "account/AccountServices.h"
#include "account/LoggedInSuccessActionParam.h"
#include "people/UserListNavModel.h"
#include "app/navigation/NavigationExtensions.h"
#include "app/navigation/NavigationHelper.h"
#include "app/navigation/ViewContext.h"
#include "core/EventAggregator.h"
#include "core/Events.h"
#include "core/PageTypes.h"
#include "core/ResourceHelper.h"
#include "core/async/DispatcherEx.h"
#include "core/json/Serialization.h"
#include "models/BaseZupoResponseModel.h"
#include "models/ZupoTimelinePageParams.h"
#include "web/EndpointRecords.h"
#include "web/ErrorCodes.h"
#include "models/ZupoAuthToken.h"
#include "models/ZupoAuthTokenResult.h"
#include "models/ZupoUserModel.h"
#include "platform/ui/Frame.h"
#include "settings/ApplicationSettings.h"
#include "web/WebDataProvider.h"

#include <QLoggingCategory>

namespace zupo {

Q_LOGGING_CATEGORY(lcLoginFlow, "zupo.account.login")

QCoro::Task<bool> LoginFlow::EstablishSession(std::shared_ptr<ZupoAuthToken> token)
{
    auto &settings = ApplicationSettings::Current();
    auto &services = AccountServices::Current();
    // A reply without a key or user would store a session that signs nobody in.
    if (!token || token->Key().isEmpty() || token->UserId().isEmpty() || !services.Api) co_return false;
    // GetUserMe is handed no token, so the session is stored before it is called. If the user
    // cannot be read the session is set back to null, so that none stays without its user.
    settings.SetZupoSession(token);
    auto me = co_await services.Api()->GetUserMe();
    if (me.HasError() || !me.Model || !me.Model->Data) {
        settings.SetZupoSession(nullptr);
        qCInfo(lcLoginFlow) << "signed in, but the user could not be read; the session is dropped";
        co_return false;
    }
    ZupoUserModel *user = me.Model->Data;
    // Ownership moves in three steps: the user is cut from its QObject parent, the reply forgets
    // it, and the shared pointer takes over. Leaving one out could have two owners delete the same
    // object.
    user->setParent(nullptr);
    me.Model->Data = nullptr;
    settings.SetUser(std::shared_ptr<ZupoUserModel>(user));
    co_return true;
}

// Can be used once per reply: Data is null afterwards, so a second call returns null.
std::shared_ptr<ZupoAuthToken> LoginFlow::TakeToken(ZupoAuthTokenResult *reply)
{
    if (!reply || !reply->Data) return nullptr;
    ZupoAuthToken *data = reply->Data;
    data->setParent(nullptr);
    reply->Data = nullptr;
    return std::shared_ptr<ZupoAuthToken>(data);
}

namespace {
void GoHome(platform::ui::Frame *frame)
{
    if (frame) frame->Navigate(QString::fromLatin1(PageTypes::HomeTimelinePage));
}

void BackOrHome(const LoggedInSuccessActionParam &p, platform::ui::Frame *frame, NavigationHelper *navigation)
{
    // Going back needs both the flag and a page to return to; otherwise the home timeline opens.
    if (p.UseBackStack() && navigation && navigation->CanGoBack()) navigation->GoBack();
    else GoHome(frame);
}

void OpenWithClearLastPage(platform::ui::Frame *frame, const char *pageType, const QObject *parameter)
{
    // The hook is optional and runs before the navigation, even when there is no frame to
    // navigate.
    if (AccountServices::Current().ClearLastPage) AccountServices::Current().ClearLastPage();
    // The parameter is a local object of ResumeAction that ends with its case block, so the
    // pointer must not be kept beyond this call.
    if (frame) NavigationExtensions::NavigateWithObject(frame, QString::fromLatin1(pageType), parameter);
}
} // namespace

QCoro::Task<> LoginFlow::ResumeAction(std::shared_ptr<LoggedInSuccessActionParam> p, platform::ui::Frame *frame,
                                      NavigationHelper *navigation, bool allowImport)
{
    // No action at all goes home, unlike an action of kind None, which stays where it is.
    if (!p) {
        GoHome(frame);
        co_return;
    }
    // Only a list that is not the signed-out timeline has a page to go back to.
    p->SetUseBackStack(p->Source() != ZupoListTypes::LoggedOut);
    auto &services = AccountServices::Current();
    // The frame and the navigation helper can be destroyed while a hook below is awaited. The
    // guarded pointers then turn null and the navigation is skipped.
    QPointer<platform::ui::Frame> target(frame);
    QPointer<NavigationHelper> helper(navigation);
    // The back-stack flag was just overwritten from Source. A like from the signed-out timeline
    // therefore ends on the home page, one from another list goes back if it can.
    switch (p->LoginSuccessAction()) {
    case LoginSuccessActions::Like:
        // The hook is awaited before leaving, so the like is finished when the next page opens.
        // Without a hook only the navigation happens.
        if (services.LikePost) co_await services.LikePost(p->ZupoId());
        BackOrHome(*p, target, helper);
        break;
    case LoginSuccessActions::Rezupo:
        if (services.RezupoPost) co_await services.RezupoPost(p->ZupoId());
        BackOrHome(*p, target, helper);
        break;
    case LoginSuccessActions::Follow:
        if (services.FollowUser) co_await services.FollowUser(p->UserId());
        BackOrHome(*p, target, helper);
        break;
    case LoginSuccessActions::LikeCount:
    case LoginSuccessActions::RezupoCount: {
        // Both count actions open the same page; this flag picks the list source and its matching
        // title. LikeCount gives Likes with "LikesTitle".
        const bool likes = p->LoginSuccessAction() == LoginSuccessActions::LikeCount;
        UserListNavModel list;
        list.SetSource(likes ? ZupoUserListTypes::Likes : ZupoUserListTypes::Rezupos);
        list.SetPageTitle(ResourceHelper::GetString(likes ? QStringLiteral("LikesTitle") : QStringLiteral("RezuposTitle")));
        list.SetZupoId(p->ZupoId());
        OpenWithClearLastPage(target, PageTypes::ZupoUserListPage, &list);
        break;
    }
    case LoginSuccessActions::SimilarZupos: {
        ZupoTimelinePageParams params;
        params.SetTitle(ResourceHelper::GetString(QStringLiteral("PeopleAlsoWatchedTitle")));
        params.SetType(ZupoListTypes::SimilarZupos);
        params.SetPostId(p->ZupoId());
        // An explicit false, which differs from leaving the optional unset.
        params.SetIsGridMode(std::optional<bool>(false));
        OpenWithClearLastPage(target, PageTypes::ZupoTimelinePage, &params);
        break;
    }
    case LoginSuccessActions::Comments: {
        ZupoTimelinePageParams params;
        params.SetType(ZupoListTypes::SingleZupo);
        params.SetPostId(p->ZupoId());
        params.SetIsGridMode(std::optional<bool>(false));
        params.SetShowComments(true);
        OpenWithClearLastPage(target, PageTypes::ZupoTimelinePage, &params);
        break;
    }
    case LoginSuccessActions::Import:
        // Callers that pass false for allowImport get no navigation here and have to open the next
        // page themselves.
        if (allowImport && target) target->Navigate(QString::fromLatin1(PageTypes::ImportSharePage));
        break;
    case LoginSuccessActions::None:
        break;
    }
}

void LoginFlow::PublishLoggedIn(std::shared_ptr<LoggedInSuccessActionParam> action)
{
    // Uses the view that is current at the time of the call, so code that has awaited in between
    // may reach another window's bus.
    if (auto bus = ViewContext::Current()->Bus()) bus->Publish(LoggedIn{std::move(action), false});
}

QCoro::Task<> LoginFlow::PublishLoggedInOnMainView()
{
    // The main window may not exist while only the share window is open; then there is nobody to
    // tell.
    auto bus = EventAggregator::GetNullableMainViewEventAggregator();
    if (!bus) co_return;
    // The event carries no action, since it was already resumed in the window that signed in.
    auto publish = [bus] { bus->Publish(LoggedIn{}); };
    auto published = DispatcherEx::InvokeBackground(std::move(publish));
    co_await published;
}

QString LoginFlow::SignInErrorText(const ApiResult<void> &result, const BaseZupoResponseModelBase *envelope,
                                   const QString &defaultText)
{
    // The order matters: a lost connection is reported first, but only if no HTTP response
    // arrived. Then comes the deactivated account, and last the reply's own message or the default
    // text.
    if (result.HasConnectivityError() && !result.HttpResponse)
        return ResourceHelper::GetString(QStringLiteral("error_auth_check_internet_connection"));
    if (envelope && envelope->Code() == ZupoKnownErrors::AccountDeactivated)
        return ResourceHelper::GetString(QStringLiteral("AccountDeactivatedError"));
    return result.GetErrorMessage(defaultText);
}

std::shared_ptr<LoggedInSuccessActionParam> LoginFlow::Copy(const LoggedInSuccessActionParam *action)
{
    if (!action) return nullptr;
    // The copy has no QObject parent, so the shared pointer alone decides how long it lives.
    // Properties are copied one by one: a new one in LoggedInSuccessActionParam must be added here
    // or it is lost on the way.
    auto copy = std::make_shared<LoggedInSuccessActionParam>();
    copy->SetUseBackStack(action->UseBackStack());
    copy->SetLoginSuccessAction(action->LoginSuccessAction());
    copy->SetZupoId(action->ZupoId());
    copy->SetUserId(action->UserId());
    copy->SetSource(action->Source());
    return copy;
}

} // namespace zupo
