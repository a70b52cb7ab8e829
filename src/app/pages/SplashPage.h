#pragma once
// The first page of a window: waits until JSON reading works and its view is
// loaded, records the running version as the migration version, then opens
// its launch target, which replaces it in the history.

#include "app/navigation/BasePage.h"

#include <QCoro/QCoroTask>
#include <chrono>

namespace zupo {

class LaunchParameters;

class SplashPage : public BasePage
{
    Q_OBJECT
    ZUPO_PROPERTY(bool, IsViewLoaded)
public:
    Q_INVOKABLE explicit SplashPage(QObject *parent = nullptr);

    LaunchParameters *Param() const;

    // The view calls this once it is shown.
    Q_INVOKABLE void ViewLoaded() { SetIsViewLoaded(true); }

    QCoro::Task<> WaitTilCanDeserialize();
    // The retry interval of the warm-up (tests shorten it).
    static void SetRetryInterval(std::chrono::milliseconds interval);
    // What the warm-up reads; replaceable so a test can make it fail first.
    static void SetWarmUpReader(std::function<void(const QString &json)> reader);
    static const QString &ZupoListJson();

signals:
    void Finished();

protected:
    void LoadState(QObject *sender, LoadStateEventArgs &e) override;

private:
    QCoro::Task<> Run();
};

} // namespace zupo
