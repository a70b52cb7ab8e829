#include "people/ProfilePage.h"

#include "app/application/App.h"
#include "app/navigation/PageStateExtensions.h"
#include "app/navigation/ViewContext.h"
#include "background/app/TilePins.h"
#include "core/async/Async.h"
#include "web/ClientEvents.h"
#include "web/SkrivoService.h"
#include "models/ZupoUserModel.h"
#include "models/ProfileNavigationViewModel.h"
#include "platform/ui/Page.h"
#include "settings/ApplicationSettings.h"
#include "web/DataConsistencyProvider.h"

namespace zupo {

namespace {
ProfileControl::ProfileTab TabOf(int state)
{
    return state >= ProfileControl::Posts && state <= ProfileControl::Following ? ProfileControl::ProfileTab(state)
                                                                                : ProfileControl::Posts;
}
} // namespace

// ---- ProfilePage

ProfilePage::ProfilePage(QObject *parent) : BasePage(parent), _profile(new ProfileControl(this))
{
    // The frame keeps a visited profile for going back and forth.
    SetCacheMode(platform::ui::NavigationCacheMode::Enabled);
    _profile->NavigationHelper = NavigationHelper();
}

ProfileNavigationViewModel *ProfilePage::NavigationParameter() const
{
    return NavigationObjectAs<ProfileNavigationViewModel>();
}

void ProfilePage::LoadState(QObject *sender, LoadStateEventArgs &e)
{
    BasePage::LoadState(sender, e);
    ++_showing;
    RunDetached(LoadStateAsync(e), "profile page");
}

QCoro::Task<> ProfilePage::LoadStateAsync(LoadStateEventArgs e)
{
    QPointer<ProfilePage> self(this);
    // Left (or shown again) while this load waited: the control was put away
    // then, and activating it now would leave a hidden page's control active,
    // so that the page reused for the next user loads nothing.
    const quint64 showing = _showing;
    const auto gone = [&] { return !self || _showing != showing; };
    const ProfileNavigationViewModel *parameter = NavigationParameter();
    const QString requested = parameter ? parameter->UserId() : QString();
    // The parameter's tab is for a new visit, set before the control shows
    // anything; coming back (Back, Forward, a restore) shows the tab that was
    // left, which the control puts back from the page's state.
    if (parameter && !e.PageState) {
        _profile->CurrentTab = TabOf(parameter->NavigationState());
        emit _profile->CurrentTabChanged();
    }
    // A page shown before comes back as it was, but only for the user it
    // showed: reused for another user it loads that user instead.
    if (IsFinishedLoading && (requested.isEmpty() || requested == UserId)) {
        co_await _profile->OnActivate(UserId, true, &e, nullptr, false);
        if (gone()) co_return;
    }
    SetIsLoading(true);
    App::SkrivoService().Log(new ViewImpressionEvent(Views::Profile));
    if (parameter && !requested.isEmpty()) UserId = requested;
    const QString me = ApplicationSettings::Current().UserId();
    auto *saved = e.PageState ? PageStateExtensions::LoadValueOrDefault<ZupoUserModel *>(&e, QStringLiteral("ProfileControl.User"), nullptr)
                              : nullptr;
    if (!e.PageState) {
        co_await _profile->OnActivate(UserId, true, &e, nullptr, false);
    } else if (saved && (me.isEmpty() || saved->UserId() != me)) {
        App::DataConsistency().ProcessOtherUser(*saved);
        co_await _profile->OnActivate(UserId, true, &e, saved, false);
    } else {
        co_await _profile->OnActivate(UserId, true, nullptr, nullptr, false);
    }
    if (gone()) co_return;
    SetIsLoading(false);
    IsFinishedLoading = true;
    ITilePins *pins = TilePins::Current();
    App::PublishPinState(this, true, pins && pins->ProfileTileExists(_profile->User()));
}

void ProfilePage::SaveState(QObject *, SaveStateEventArgs &e)
{
    ++_showing;
    _profile->OnDeactivate(_profile->IsFinishedLoading ? &e.PageState : nullptr);
    _profile->Clear();
    App::PublishPinState(this, false, false);
}

QCoro::Task<bool> ProfilePage::TogglePin()
{
    ITilePins *pins = TilePins::Current();
    QPointer<ZupoUserModel> user(_profile->User());
    if (!pins || !user) co_return false;
    if (pins->ProfileTileExists(user)) {
        co_await pins->DeleteProfileTile(user);
        co_return false;
    }
    co_return co_await pins->CreateProfileTile(user);
}

// ---- MePage

MePage::MePage(QObject *parent) : BasePage(parent), _profile(new ProfileControl(this))
{
    SetCacheMode(platform::ui::NavigationCacheMode::Enabled);
    _profile->NavigationHelper = NavigationHelper();
    if (auto bus = ViewContext::Current()->Bus()) bus->Subscribe(this);
}

MePage::~MePage()
{
    if (auto bus = ViewContext::Current()->Bus()) bus->Unsubscribe(this);
}

ProfileNavigationViewModel *MePage::NavigationParameter() const { return NavigationObjectAs<ProfileNavigationViewModel>(); }

void MePage::LoadState(QObject *sender, LoadStateEventArgs &e)
{
    BasePage::LoadState(sender, e);
    RunDetached(LoadStateAsync(e), "me page");
}

QCoro::Task<> MePage::LoadStateAsync(LoadStateEventArgs e)
{
    QPointer<MePage> self(this);
    SetIsLoading(true);
    App::SkrivoService().Log(new ViewImpressionEvent(Views::Profile));
    UserId = ApplicationSettings::Current().UserId();
    if (const ProfileNavigationViewModel *parameter = NavigationParameter()) {
        _profile->CurrentTab = TabOf(parameter->NavigationState());
        emit _profile->CurrentTabChanged();
    }
    const bool resync = App::DataConsistency().ResyncZupos();
    std::shared_ptr<ZupoUserModel> stored = ApplicationSettings::Current().User();
    co_await _profile->OnActivate(UserId, true, &e, stored.get(), resync);
    if (!self) co_return;
    SetIsLoading(false);
}

void MePage::SaveState(QObject *, SaveStateEventArgs &e)
{
    _profile->OnDeactivate(_profile->IsFinishedLoading ? &e.PageState : nullptr);
    _profile->Clear();
}

void MePage::Handle(const SigningOut &) { _profile->Clear(); }

void MePage::Handle(const LoggedIn &) {}

} // namespace zupo
