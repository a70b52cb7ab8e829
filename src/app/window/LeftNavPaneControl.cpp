/*
 * Keeps the tab highlight, badge, mute and pin state of the navigation pane, fed from two sides.
 * Root frame navigations lead, after a delay, to FollowNavigation, which maps the page type to a
 * tab and calls SetActiveTab; bus events arrive in the Handle overloads and set the remaining
 * state. Taps only navigate the root frame or publish an event, and the highlight catches up
 * through the same path. Work that waits holds a weak pointer to the pane and checks it after each
 * wait, because the pane can be destroyed meanwhile.
 */
#include "app/window/LeftNavPaneControl.h"

#include <QThread>

#include "app/application/App.h"
#include "settings/ApplicationSettings.h"
#include "core/async/Async.h"
#include "app/navigation/BasePage.h"
#include "core/async/DispatcherEx.h"
#include "app/application/NeighbourServices.h"
#include "core/PageTypes.h"
#include "app/navigation/ViewContext.h"
#include "models/ZupoUserModel.h"
#include "models/ZupoToggleButtonState.h"
#include "platform/ui/Frame.h"

#include <QCoro/QCoroTimer>
#include <QTimer>

namespace zupo {

LeftNavPaneControl::LeftNavPaneControl(ViewContext *context, QObject *parent) : NotifyPage(parent), _context(context)
{
    auto &settings = ApplicationSettings::Current();
    // A stored session alone counts as signed in. These first values are set before the
    // connections below exist, so they do not raise VisibilityRulesChanged.
    SetIsAuthenticated(settings.ZupoSession() != nullptr);
    SetUser(settings.User());
    Bus()->Subscribe(this);
    // Derived visibilities follow the values they are made of.
    connect(this, &LeftNavPaneControl::IsAuthenticatedChanged, this, &LeftNavPaneControl::VisibilityRulesChanged);
    // Each change of IsPinned overwrites the toggle's look, Hover included.
    connect(this, &LeftNavPaneControl::IsPinnedChanged, this, [this] { SetPinToggleState(PinButtonState()); });
}

LeftNavPaneControl::~LeftNavPaneControl() = default;

std::shared_ptr<EventAggregator> LeftNavPaneControl::Bus() const
{
    // Falls back to the main view's bus when the pane has no context or has outlived it.
    return (_context ? _context.data() : ViewContext::Main())->Bus();
}

platform::ui::Frame *LeftNavPaneControl::Root() const { return _context ? _context->RootFrame() : nullptr; }

QObject *LeftNavPaneControl::UserObject() const { return _user.get(); }

void LeftNavPaneControl::SetUser(std::shared_ptr<ZupoUserModel> user)
{
    // Compares the pointers, not the contents of the two records.
    if (_user == user) return;
    _user = std::move(user);
    emit UserChanged();
    emit PropertyChanged(QStringLiteral("User"));
    emit PropertyChanged(QStringLiteral("UserBrush"));
}

QString LeftNavPaneControl::UserBrush() const
{
    // The user's profile colour once the user record carries one.
    if (_user) {
        // Looked up by name, so a record without the property gives an invalid value and the
        // default green is used, as it is for an empty colour.
        const QVariant colour = _user->property("ProfileBgBrush");
        if (colour.isValid() && !colour.toString().isEmpty()) return colour.toString();
    }
    return QString::fromLatin1(ZupoGreenBrush);
}

void LeftNavPaneControl::OnLoaded()
{
    // A second load must not connect again: each navigation would then start two timers.
    if (_loaded) return;
    _loaded = true;
    if (auto *f = Root())
        connect(f, &platform::ui::Frame::Navigated, this, [this] {
            // Look at the page once it is in place; a later navigation wins.
            const int generation = ++_followGeneration;
            // Each navigation takes a new number, and only the timer holding the latest one acts.
            // With the 100 ms delay and navigations at 0 and 60 ms, the timer at 100 ms holds 1
            // while the counter is 2 and does nothing; the one at 160 ms follows. The timer is
            // bound to the pane and dies with it.
            QTimer::singleShot(_followDelay, this, [this, generation] {
                if (generation == _followGeneration) FollowNavigation();
            });
        });
    SetIsMuted(ApplicationSettings::Current().IsMuted());
}

void LeftNavPaneControl::SetActiveTab(NavTab tab, bool keepMute)
{
    // Stored first, because the mute rule and IsFindFriendsVisible below read it. All flags are
    // then cleared before one is set, so at most one tab is lit, and none for NavTab::None.
    SetCurrentTab(int(tab));
    SetIsHomeActive(false);
    SetIsSearchActive(false);
    SetIsNotificationsActive(false);
    SetIsMeActive(false);
    SetIsFriendsActive(false);
    SetIsUploadActive(false);
    SetIsDebugActive(false);
    switch (tab) {
    case NavTab::Home: SetIsHomeActive(true); break;
    case NavTab::Search: SetIsSearchActive(true); break;
    case NavTab::Notifications: SetIsNotificationsActive(true); break;
    case NavTab::Me: SetIsMeActive(true); break;
    case NavTab::Friends: SetIsFriendsActive(true); break;
    case NavTab::Upload: SetIsUploadActive(true); break;
    case NavTab::Debug: SetIsDebugActive(true); break;
    case NavTab::None: break;
    }
    // Mute is hidden only when all three hold: keepMute is false, the tab is Search and explore is
    // showing. A channel timeline passes keepMute as true and so keeps the button under the Search
    // tab.
    SetIsMuteVisible(!(!keepMute && CurrentTab() == int(NavTab::Search) && IsExploreShowing()));
    // IsFindFriendsVisible depends on the tab but is notified through this signal, not through
    // CurrentTabChanged.
    emit VisibilityRulesChanged();
    emit PropertyChanged(QStringLiteral("IsUploadVisible"));
    emit PropertyChanged(QStringLiteral("IsFindFriendsVisible"));
}

void LeftNavPaneControl::FollowNavigation()
{
    auto *f = Root();
    auto *page = f ? qobject_cast<BasePage *>(f->Content()) : nullptr;
    if (!page) {
        SetActiveTab(NavTab::None, false);
        return;
    }
    // Matches the page by its type name. The four upload pages share one tab, a timeline counts as
    // Search only while a channel is active, and a page not listed clears the highlight.
    const QString t = page->TypeName();
    auto is = [&](const char *name) { return t == QLatin1String(name); };
    if (is(PageTypes::HomeTimelinePage)) SetActiveTab(NavTab::Home, false);
    else if (is(PageTypes::SearchPage)) SetActiveTab(NavTab::Search, false);
    else if (is(PageTypes::NotificationsPage)) SetActiveTab(NavTab::Notifications, false);
    else if (is(PageTypes::MePage)) SetActiveTab(NavTab::Me, false);
    else if (is(PageTypes::FindFriendsPage)) SetActiveTab(NavTab::Friends, false);
    else if (is(PageTypes::UploadStartPage) || is(PageTypes::UploadEditPage) || is(PageTypes::UploadDetailsPage)
             || is(PageTypes::UploadSharePage))
        SetActiveTab(NavTab::Upload, false);
    else if (is(PageTypes::ZupoTimelinePage) && IsChannelActive()) SetActiveTab(NavTab::Search, true);
    else SetActiveTab(NavTab::None, false);
}

void LeftNavPaneControl::NavigateRoot(const char *pageType)
{
    if (auto *f = Root()) f->Navigate(QString::fromLatin1(pageType));
}

bool LeftNavPaneControl::Shows(const char *pageType) const
{
    auto *f = Root();
    auto *page = f ? qobject_cast<BasePage *>(f->Content()) : nullptr;
    return page && page->TypeName() == QLatin1String(pageType);
}

// A tap goes by the page shown, not by the highlight, which follows a
// navigation a moment later: Home tapped right after a profile opened from
// the feed goes home.
void LeftNavPaneControl::TapHome()
{
    if (Shows(PageTypes::HomeTimelinePage)) Bus()->Publish(ScrollToTop{});
    else NavigateRoot(PageTypes::HomeTimelinePage);
}

void LeftNavPaneControl::TapSearch() { NavigateRoot(PageTypes::SearchPage); }

void LeftNavPaneControl::TapNotifications()
{
    // Here the count is left alone: updates are already ignored while this tab is current.
    if (Shows(PageTypes::NotificationsPage)) {
        Bus()->Publish(ScrollToTop{});
        return;
    }
    NavigateRoot(PageTypes::NotificationsPage);
    // The badge clears with the tap, without waiting for the delayed highlight.
    SetNewNotificationsCount(0);
}

void LeftNavPaneControl::TapMe() { NavigateRoot(PageTypes::MePage); }

void LeftNavPaneControl::TapFindFriends()
{
    if (!Shows(PageTypes::FindFriendsPage)) NavigateRoot(PageTypes::FindFriendsPage);
}

void LeftNavPaneControl::TapUpload()
{
    // The tab flag covers all four upload pages, so a tap in the middle of an upload does not go
    // back to the start page.
    if (!IsUploadActive()) NavigateRoot(PageTypes::UploadStartPage);
}

void LeftNavPaneControl::TapDebug()
{
    if (!IsDebugActive()) NavigateRoot(PageTypes::DebugTestingPage);
}

void LeftNavPaneControl::ToggleMute()
{
    SetIsMuted(!IsMuted());
    // Saved before the event goes out, so a handler that reads the setting finds the new value.
    ApplicationSettings::Current().SetIsMuted(IsMuted());
    Bus()->Publish(MuteSettingChanged{IsMuted()});
}

void LeftNavPaneControl::TogglePin() { RunDetached(TogglePinAsync(), "pin toggle"); }

QCoro::Task<> LeftNavPaneControl::TogglePinAsync()
{
    auto *f = Root();
    // Null for a page that cannot be pinned, and the toggle then does nothing.
    auto *pinnable = f ? dynamic_cast<IPinnable *>(f->Content()) : nullptr;
    if (!pinnable) co_return;
    QPointer<LeftNavPaneControl> self(this);
    const bool pinned = co_await pinnable->TogglePin();
    if (!self) co_return;
    SetIsPinned(pinned);
    // Must follow SetIsPinned, whose change handler would overwrite the hover look. After
    // unpinning, the toggle goes to Off and then Hover, as the pointer is taken to be still over
    // it; after pinning, it stays On.
    PinPointerEntered();
}

void LeftNavPaneControl::PinPointerEntered()
{
    // Only an Off toggle with a hover visual takes the hover look.
    if (PinHasHoverVisual() && PinToggleState() == ZupoToggleButtonStates::Off)
        SetPinToggleState(ZupoToggleButtonStates::Hover);
}

void LeftNavPaneControl::PinPointerExited()
{
    // Only the hover look is undone; a pinned toggle stays On.
    if (PinToggleState() == ZupoToggleButtonStates::Hover) SetPinToggleState(ZupoToggleButtonStates::Off);
}

void LeftNavPaneControl::Handle(const LoggedIn &)
{
    // The share window's sign-in publishes from the pool; the pane is the GUI thread's.
    if (QThread::currentThread() != thread()) {
        // The coroutine is started inside the queued call, so all of it begins on the pane's
        // thread.
        QMetaObject::invokeMethod(
            this, [this] { RunDetached(OnLoggedIn(), "signed-in pane update"); }, Qt::QueuedConnection);
        return;
    }
    RunDetached(OnLoggedIn(), "signed-in pane update");
}

QCoro::Task<> LeftNavPaneControl::OnLoggedIn()
{
    QPointer<LeftNavPaneControl> self(this);
    // The action and its task are named locals: g++ 12 destroys a lambda that
    // is a temporary of the co_await twice, and with it the QPointer it holds
    // (the pane's weak count went one too low and its guard was freed early).
    std::function<void()> apply = [self] {
        if (!self) return;
        self->SetIsAuthenticated(true);
        self->SetUser(ApplicationSettings::Current().User());
    };
    QCoro::Task<> applied = DispatcherEx::BeginInvoke(apply);
    co_await applied;
    if (!self) co_return;
    // Runs after the pane shows the user. A missing checker or tile helper is skipped.
    if (auto *checker = App::NotificationCheckerInstance()) co_await checker->Start();
    if (!self) co_return;
    if (auto *tiles = App::TileHelperInstance()) co_await tiles->ResetMainTile(true);
}

void LeftNavPaneControl::Handle(const SigningOut &)
{
    SetIsAuthenticated(false);
    // Without a user, UserBrush returns to the default green.
    SetUser(nullptr);
}

void LeftNavPaneControl::Handle(const UserUpdated &) { SetUser(ApplicationSettings::Current().User()); }

void LeftNavPaneControl::Handle(const NotificationCountUpdated &e)
{
    // The poller publishes from its timer; while the activity tab is shown the count is ignored.
    if (CurrentTab() == int(NavTab::Notifications)) return;
    QPointer<LeftNavPaneControl> self(this);
    // Copied out because the lambda may run after this call has returned, when the event can be
    // gone.
    const int count = e.NewNotificationsCount;
    RunDetached(DispatcherEx::BeginInvoke([self, count] {
                    if (self) self->SetNewNotificationsCount(count);
                }),
                "badge count");
}

void LeftNavPaneControl::Handle(const PinStateChanged &e)
{
    // Signed out, the pin stays hidden whatever the page asks for.
    SetIsPinnable(e.IsPinVisible && IsAuthenticated());
    SetIsPinned(e.IsPinPressed);
}

void LeftNavPaneControl::Handle(const ChannelTimelineNavigation &e)
{
    SetIsChannelActive(e.IsActive);
    // Lights Search at once; the stored flag later lets FollowNavigation choose the same tab for
    // the timeline page.
    if (e.IsActive) SetIsSearchActive(true);
}

// Only stores the value; the mute button changes at the next SetActiveTab or MuteStateChanged.
void LeftNavPaneControl::Handle(const SearchExploreUpdated &e) { SetIsExploreShowing(e.IsExploreShowing); }

void LeftNavPaneControl::Handle(const MuteStateChanged &e)
{
    // A request to hide mute counts only on the Search tab with explore showing: on Home,
    // IsMuteVisible = false still leaves the button visible.
    SetIsMuteVisible(e.IsMuteVisible || CurrentTab() != int(NavTab::Search) || !IsExploreShowing());
}

} // namespace zupo
