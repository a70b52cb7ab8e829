#include "people/FollowAll.h"

#include "app/application/App.h"
#include "models/ZupoUserModel.h"
#include "web/WebDataProvider.h"

namespace zupo {

QCoro::Task<bool> FollowAll(QList<ZupoUserModel *> users)
{
    // held weakly: the page's lists may be reloaded while the request runs
    QList<QPointer<ZupoUserModel>> collected;
    for (ZupoUserModel *u : users)
        if (u && !u->Following()) collected.append(u);
    if (collected.isEmpty()) co_return true;
    QStringList ids;
    for (const auto &u : collected) ids << u->UserId();
    auto reply = co_await App::Api().BulkFollowUsers(ids);
    if (reply.HasError()) co_return false;
    // a private account gets a request, not a follow
    for (const auto &u : collected)
        if (u) {
            if (u->Private()) u->SetFollowRequested(true);
            else u->SetFollowing(true);
        }
    co_return true;
}

} // namespace zupo
