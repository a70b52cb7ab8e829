#pragma once
// The application's home: one post list showing the signed-in user's home
// feed, or, without a session, the timeline of the device's region under the
// signed-out header. It follows sign-in and sign-out through the event bus and
// saves the list's state only once the list has finished loading.

#include "app/navigation/BasePage.h"
#include "core/EventAggregator.h"
#include "core/Events.h"
#include "feed/ZupoListControl.h"

namespace zupo {

class HomeTimelinePage : public BasePage, public IEventHandler<SigningOut>, public IEventHandler<LoggedIn>
{
    Q_OBJECT
    Q_PROPERTY(QObject *ZupoList READ ZupoListObject CONSTANT)
    // The signed-out header's control (sign-in and sign-up buttons).
    Q_PROPERTY(QObject *LoggedOutHeader READ LoggedOutHeader CONSTANT)
    ZUPO_PROPERTY(bool, IsAuthenticated)
public:
    static constexpr const char *TypeName = "Zupo.Views.HomeTimelinePage";

    explicit HomeTimelinePage(QObject *parent = nullptr);
    ~HomeTimelinePage() override;

    ZupoListControl *ZupoList() const { return _zupoList; }
    QObject *ZupoListObject() const { return _zupoList; }
    QObject *LoggedOutHeader() const;

    void Handle(const SigningOut &message) override;
    void Handle(const LoggedIn &message) override;

    // The last activation, for tests and the view (it runs unawaited).
    QCoro::Task<> LoadStateAsync(LoadStateEventArgs e);


protected:
    void LoadState(QObject *sender, LoadStateEventArgs &e) override;
    void SaveState(QObject *sender, SaveStateEventArgs &e) override;

private:
    ZupoListControl *_zupoList;
    QObject *_loggedOutHeader;
};

// Registers the feed's pages with the page registry.
void RegisterFeedPages();

} // namespace zupo
