/*
 * Loads the page in two steps: the signed-in user first, whose profile colour tints the list, then
 * the list control's activation. HasError links the steps, as LoadStateAsync goes on to the list
 * only while it is false.
 */
#include "people/ZupoUserListPage.h"

#include "app/application/App.h"
#include "core/async/Async.h"
#include "people/UserListNavModel.h"
#include "web/WebDataProvider.h"

namespace zupo {

ZupoUserListPage::ZupoUserListPage(QObject *parent) : BasePage(parent), _userListing(new ZupoUserListControl(this)) {}

void ZupoUserListPage::LoadState(QObject *sender, LoadStateEventArgs &e)
{
    BasePage::LoadState(sender, e);
    RunDetached(LoadStateAsync(), "user list page");
}

void ZupoUserListPage::Retry_Click()
{
    if (IsLoadingContentGridShowing()) return;
    // Must be cleared before loading: FetchAndSetUser only ever raises the flag, and a stale one
    // would keep the list from being activated.
    SetHasError(false);
    SetPageErrorTemplate(QString());
    RunDetached(LoadStateAsync(), "user list page");
}

QCoro::Task<> ZupoUserListPage::FetchAndSetUser()
{
    QPointer<ZupoUserListPage> self(this);
    auto reply = co_await App::Api().GetUserMe();
    if (!self) co_return;
    if (reply.HasError() || !reply.Model || !reply.Model->Data) {
        SetHasError(true);
        SetPageErrorTemplate(reply.HasConnectivityError() ? QStringLiteral("ConnectivityErrorTemplate")
                                                          : QStringLiteral("GeneralErrorTemplate"));
        co_return;
    }
    ZupoUserModel *user = reply.Model->Data;
    // Detached from the reply, which would otherwise delete the user that _user is about to own.
    user->setParent(nullptr);
    _user.reset(user);
}

QCoro::Task<> ZupoUserListPage::LoadStateAsync()
{
    SetIsLoadingContentGridShowing(true);
    QPointer<ZupoUserListPage> self(this);
    const auto *parameter = NavigationObjectAs<UserListNavModel>();
    if (!parameter) {
        SetPageErrorTemplate(QStringLiteral("GeneralErrorTemplate"));
        SetHasError(true);
        SetIsLoadingContentGridShowing(false);
        co_return;
    }
    // Copied before the first co_await, so nothing depends on the navigation object living through
    // the requests.
    const QString title = parameter->PageTitle();
    const ZupoUserListType source = parameter->Source();
    const QString zupoId = parameter->ZupoId();
    const QString activityId = parameter->ActivityId();
    SetPageTitle(title);
    co_await FetchAndSetUser();
    if (!self) co_return;
    if (!HasError()) {
        // OnActivate has no parameter for the activity id, so it is set before the call.
        _userListing->ActivityId = activityId;
        // The user id stays empty because likes, re-posts and activity users are requested by post
        // or activity id. A failure of the list shows in the list's own flags and template, not in
        // the page's.
        auto activation = _userListing->OnActivate(QString(), source, _user->ProfileBgBrush(), {}, zupoId, nullptr);
        co_await activation;
        if (!self) co_return;
    }
    SetIsLoadingContentGridShowing(false);
}

} // namespace zupo
