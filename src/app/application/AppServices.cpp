// The web-facing services of App: the web client, the client-event queue and
// the user read of the launch. Kept apart from App.cpp, whose coroutine
// helpers and the web client's headers do not mix.
#include "app/application/App.h"

#include "settings/ApplicationSettings.h"
#include "core/EventAggregator.h"
#include "core/Events.h"
#include "app/navigation/ViewContext.h"
#include "models/BaseZupoResponseModel.h"
#include "web/SkrivoService.h"
#include "models/ZupoUserModel.h"
#include "web/DataConsistencyProvider.h"
#include "web/WebDataProvider.h"

#include <QCoreApplication>
#include <QMutex>

namespace zupo {

namespace {
QMutex g_servicesLock; // first reads of the services may race (pool threads)
WebDataProvider *g_api = nullptr;
zupo::SkrivoService *g_skrivo = nullptr;
} // namespace

WebDataProvider &App::Api()
{
    QMutexLocker l(&g_servicesLock);
    if (!g_api) {
        // Not a child of the application object: its children go once the
        // application has shut down, and requests the client ends then leave
        // Qt's network thread holding their objects for good. A post routine
        // deletes it while the application still runs its shut-down.
        g_api = new WebDataProvider();
        g_api->SetSignOutHandler([] { return App::SignOut(); });
        qAddPostRoutine([] {
            // Callers that resume inside still find it (refusing new calls).
            delete g_api;
            g_api = nullptr;
        });
    }
    return *g_api;
}

void App::CancelWebCalls()
{
    WebDataProvider *api = nullptr;
    {
        QMutexLocker l(&g_servicesLock);
        api = g_api;
    }
    // Unlocked: the callers resume inside and may ask for services.
    if (api) api->CancelAll();
}

DataConsistencyProvider &App::DataConsistency() { return DataConsistencyProvider::Current(); }

zupo::SkrivoService &App::SkrivoService()
{
    QMutexLocker l(&g_servicesLock);
    if (!g_skrivo) {
        l.unlock();
        WebDataProvider *api = &Api();
        l.relock();
        if (!g_skrivo) g_skrivo = new zupo::SkrivoService(api, zupo::SkrivoService::DefaultPeriod, qApp);
    }
    return *g_skrivo;
}

void App::InstallUserModelServices()
{
    ZupoUserModel::Services services;
    services.FollowUser = [](QString userId, bool isPrivate) -> QCoro::Task<bool> {
        auto result = co_await Api().FollowUser(std::move(userId), isPrivate);
        co_return !result.HasError();
    };
    services.UnfollowUser = [](QString userId, bool isPrivate) -> QCoro::Task<bool> {
        auto result = co_await Api().UnfollowUser(std::move(userId), isPrivate);
        co_return !result.HasError();
    };
    services.ShowLoginDialog = [](const ZupoUserModel &user, int action) { ShowLoginDialog(action, user.UserId()); };
    services.FollowingChanged = [](bool isIncrement) {
        ViewContext::Current()->Bus()->Publish(UpdateFollowing{isIncrement});
        // The store's own record: later reads in this session see the count.
        if (auto me = ApplicationSettings::Current().User())
            me->SetFollowingCount(me->FollowingCount() + (isIncrement ? 1 : -1));
    };
    ZupoUserModel::SetServices(std::move(services));
}

QCoro::Task<std::shared_ptr<ZupoUserModel>> App::FetchUser(QString userId)
{
    auto result = co_await Api().GetUser(userId);
    if (result.HasError() || !result.Model || !result.Model->Data) co_return std::shared_ptr<ZupoUserModel>();
    ZupoUserModel *user = result.Model->Data;
    user->setParent(nullptr);
    // The envelope goes with the result; the user record lives on in the store.
    co_return std::shared_ptr<ZupoUserModel>(user);
}

} // namespace zupo
