#include "feed/HomeTimelinePage.h"

#include "core/async/Async.h"
#include "core/async/DispatcherEx.h"
#include "app/navigation/ViewContext.h"
#include "account/LoggedInSuccessActionParam.h"
#include "account/LoggedOutHeaderControl.h"
#include "feed/HomeTimelineNavigationParameters.h"
#include "platform/ui/PageRegistry.h"

namespace zupo {

HomeTimelinePage::HomeTimelinePage(QObject *parent)
    : BasePage(parent), _zupoList(new ZupoListControl(this)), _loggedOutHeader(new LoggedOutHeaderControl(this))
{
    _zupoList->SetIsGridEnabled(true);
    _zupoList->SetIsListMode(true);
    _zupoList->NavigationHelper = NavigationHelper();
    // The page hears sign-in and sign-out on its view's bus while it lives.
    if (auto bus = ViewContext::Current()->Bus()) bus->Subscribe(this);
}

HomeTimelinePage::~HomeTimelinePage()
{
    if (auto bus = ViewContext::Current()->Bus()) bus->Unsubscribe(this);
}

void HomeTimelinePage::LoadState(QObject *sender, LoadStateEventArgs &e)
{
    BasePage::LoadState(sender, e);
    RunDetached(LoadStateAsync(e), "home timeline");
}

QCoro::Task<> HomeTimelinePage::LoadStateAsync(LoadStateEventArgs e)
{
    FeedServices &services = FeedServices::Current();
    services.Log([] { return new ViewImpressionEvent(Views::Timeline); });
    SetIsAuthenticated(services.HasSession());
    _zupoList->SetHeaderVisible(!IsAuthenticated());
    QPointer<HomeTimelinePage> self(this);
    if (!IsAuthenticated()) {
        const auto *parameters = NavigationObjectAs<HomeTimelineNavigationParameters>();
        _zupoList->ShowSignUpDialog = parameters && parameters->ShowSignUp();
        _zupoList->SetSource(ZupoListTypes::LoggedOut);
        co_await _zupoList->OnActivate(nullptr); // always a fresh load
        if (!self) co_return;
        // Coming back to the page (or a reload on resumption) must not open
        // the sign-up dialog again.
        _zupoList->ShowSignUpDialog = false;
        ClearNavigationParameter();
    } else {
        const bool wasLoggedOut = _zupoList->Source == ZupoListTypes::LoggedOut;
        _zupoList->SetSource(ZupoListTypes::HomeTimeline);
        if (wasLoggedOut) co_await _zupoList->OnActivate(nullptr); // just signed in: from the start
        else co_await _zupoList->OnActivate(&e);
    }
}

void HomeTimelinePage::SaveState(QObject *, SaveStateEventArgs &e)
{
    // A feed still loading is not saved.
    _zupoList->OnDeactivate(_zupoList->IsFinishedLoading ? &e.PageState : nullptr);
}

void HomeTimelinePage::Handle(const SigningOut &)
{
    SetIsAuthenticated(false);
    _zupoList->Clear();
}

void HomeTimelinePage::Handle(const LoggedIn &)
{
    // The list replays the action and reloads as the home feed itself (it
    // hears the same LoggedIn); the page only leaves the signed-out state, so
    // its next activation loads the feed from the start.
    // LoggedIn may come from a pool thread (the share window's sign-in).
    QPointer<HomeTimelinePage> self(this);
    RunDetached(DispatcherEx::BeginInvoke([self] {
                    if (!self) return;
                    self->SetIsAuthenticated(true);
                    self->_zupoList->SetHeaderVisible(false);
                    self->_zupoList->IsFinishedLoading = false;
                }),
                "signed in");
}

QObject *HomeTimelinePage::LoggedOutHeader() const { return _loggedOutHeader; }

void RegisterFeedPages()
{
    platform::ui::PageRegistry::Register<HomeTimelinePage>(QString::fromLatin1(HomeTimelinePage::TypeName),
                                                          QUrl(QStringLiteral("qrc:/Zupo/Feed/HomeTimelinePage.qml")));
}

} // namespace zupo
