#pragma once
// The navigation pane: tab buttons, logo, pin and mute toggles, the badge of
// new notifications and the signed-in user's colour. It highlights the tab of
// the page the root frame shows (100 ms after each navigation), navigates when
// a tab is tapped, and follows the event bus.

#include "core/EventAggregator.h"
#include "core/Events.h"
#include "core/NavTab.h"
#include "app/navigation/NotifyPage.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <chrono>
#include <memory>

namespace platform::ui {
class Frame;
}

namespace zupo {

class ViewContext;
class ZupoUserModel;

class LeftNavPaneControl : public NotifyPage,
                           public IEventHandler<LoggedIn>,
                           public IEventHandler<SigningOut>,
                           public IEventHandler<UserUpdated>,
                           public IEventHandler<NotificationCountUpdated>,
                           public IEventHandler<PinStateChanged>,
                           public IEventHandler<ChannelTimelineNavigation>,
                           public IEventHandler<SearchExploreUpdated>,
                           public IEventHandler<MuteStateChanged>
{
    Q_OBJECT
    ZUPO_PROPERTY(bool, IsHomeActive)
    ZUPO_PROPERTY(bool, IsSearchActive)
    ZUPO_PROPERTY(bool, IsNotificationsActive)
    ZUPO_PROPERTY(bool, IsMeActive)
    ZUPO_PROPERTY(bool, IsFriendsActive)
    ZUPO_PROPERTY(bool, IsUploadActive)
    ZUPO_PROPERTY(bool, IsDebugActive)
    ZUPO_PROPERTY(int, CurrentTab)
    ZUPO_PROPERTY(int, NewNotificationsCount)
    ZUPO_PROPERTY(bool, IsAuthenticated)
    ZUPO_PROPERTY(bool, IsMuted)
    ZUPO_PROPERTY_INIT(bool, IsMuteVisible, true)
    ZUPO_PROPERTY(bool, IsExploreShowing)
    ZUPO_PROPERTY(bool, IsChannelActive)
    ZUPO_PROPERTY(bool, IsPinnable)
    ZUPO_PROPERTY(bool, IsPinned)
    // The pin toggle's own state (Off, On, or Hover while the pointer is over it).
    ZUPO_PROPERTY(int, PinToggleState)
    ZUPO_PROPERTY_INIT(bool, PinHasHoverVisual, true)
    Q_PROPERTY(bool NewNotificationsAlertVisibility READ NewNotificationsAlertVisibility NOTIFY NewNotificationsCountChanged)
    Q_PROPERTY(bool IsUploadVisible READ IsUploadVisible NOTIFY VisibilityRulesChanged)
    Q_PROPERTY(bool IsFindFriendsVisible READ IsFindFriendsVisible NOTIFY VisibilityRulesChanged)
    Q_PROPERTY(QObject *User READ UserObject NOTIFY UserChanged)
    Q_PROPERTY(QString UserBrush READ UserBrush NOTIFY UserChanged)
    Q_PROPERTY(int IsMutedState READ IsMutedState NOTIFY IsMutedChanged)
    Q_PROPERTY(int PinButtonState READ PinButtonState NOTIFY IsPinnedChanged)
    Q_PROPERTY(bool IsDebugMode READ IsDebugMode CONSTANT)
public:
    static constexpr const char *ZupoGreenBrush = "#00BF8F";

    explicit LeftNavPaneControl(ViewContext *context, QObject *parent = nullptr);
    ~LeftNavPaneControl() override;

    bool NewNotificationsAlertVisibility() const { return NewNotificationsCount() > 0; }
    bool IsUploadVisible() const { return IsAuthenticated(); }
    bool IsFindFriendsVisible() const
    {
        return IsAuthenticated() && (CurrentTab() == int(NavTab::Home) || CurrentTab() == int(NavTab::Friends));
    }
    std::shared_ptr<ZupoUserModel> User() const { return _user; }
    QObject *UserObject() const;
    void SetUser(std::shared_ptr<ZupoUserModel> user);
    QString UserBrush() const;
    int IsMutedState() const { return IsMuted() ? 1 : 0; }
    int PinButtonState() const { return IsPinned() ? 1 : 0; }
    bool IsDebugMode() const { return false; }

    // The pane's first load: follow the root frame, read the mute setting.
    Q_INVOKABLE void OnLoaded();
    void SetActiveTab(NavTab tab, bool keepMute);
    // How long after a navigation the pane looks at the page (tests shorten it).
    void SetFollowDelay(std::chrono::milliseconds d) { _followDelay = d; }
    // The tab for the page shown (the table of the following rule).
    void FollowNavigation();

    Q_INVOKABLE void TapLogo() { TapHome(); }
    Q_INVOKABLE void TapHome();
    Q_INVOKABLE void TapSearch();
    Q_INVOKABLE void TapNotifications();
    Q_INVOKABLE void TapMe();
    Q_INVOKABLE void TapFindFriends();
    Q_INVOKABLE void TapUpload();
    Q_INVOKABLE void TapDebug();
    Q_INVOKABLE void ToggleMute();
    Q_INVOKABLE void TogglePin();
    QCoro::Task<> TogglePinAsync();
    Q_INVOKABLE void PinPointerEntered();
    Q_INVOKABLE void PinPointerExited();

    void Handle(const LoggedIn &) override;
    void Handle(const SigningOut &) override;
    void Handle(const UserUpdated &) override;
    void Handle(const NotificationCountUpdated &) override;
    void Handle(const PinStateChanged &) override;
    void Handle(const ChannelTimelineNavigation &) override;
    void Handle(const SearchExploreUpdated &) override;
    void Handle(const MuteStateChanged &) override;

signals:
    void VisibilityRulesChanged();
    void UserChanged();

private:
    QCoro::Task<> OnLoggedIn();
    platform::ui::Frame *Root() const;
    bool Shows(const char *pageType) const; // the root frame shows a page of that type now
    void NavigateRoot(const char *pageType);
    std::shared_ptr<EventAggregator> Bus() const;
    QPointer<ViewContext> _context;
    std::shared_ptr<ZupoUserModel> _user;
    std::chrono::milliseconds _followDelay{100};
    bool _loaded = false;
    int _followGeneration = 0;
};

} // namespace zupo
