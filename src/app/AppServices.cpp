// The web-facing services of App: the web client, the client-event queue and
// the user read of the launch. Kept apart from App.cpp, whose coroutine
// helpers and the web client's headers do not mix.
#include "app/App.h"

#include "models/BaseZupoResponseModel.h"
#include "models/SkrivoService.h"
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
        g_api = new WebDataProvider(qApp);
        g_api->SetSignOutHandler([] { return App::SignOut(); });
    }
    return *g_api;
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
