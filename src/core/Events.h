#pragma once
// The records carried by the event bus (EventAggregator). Each is a plain
// value with public fields and no behaviour; a subscriber receives one by
// deriving from IEventHandler<Record>.

#include <QPointF>
#include <QString>
#include <optional>
#include <memory>

#include "core/NavTab.h"

namespace zupo {

// The action to resume after a sign-in; declared by the account pages.
class LoggedInSuccessActionParam;

struct ActiveTabChange
{
    NavTab Tab = NavTab::None;
};

struct AppResuming
{
};

struct ChannelTimelineNavigation
{
    bool IsActive = false;
};

struct CommentSettingsChange
{
    // one of "enabled", "disabled", "private"
    QString CommentSetting;
};

struct FollowRequestResponse
{
    QString UserId;
};

struct LoggedIn
{
    // none when there is nothing to resume
    std::shared_ptr<LoggedInSuccessActionParam> LoginSuccessAction;
    bool IgnoreListRefresh = false;
};

struct LoginModalClosed
{
};

struct MuteSettingChanged
{
    bool IsMuted = false;
};

struct MuteStateChanged
{
    bool IsMuteVisible = false;
};

struct NavigateToChannelTabEvent
{
    int Type = 0; // the kind of list to show
    QString ChannelId;
    QString Title;
    QString ZupoToPlayId;
    // The grid's offset to return to; none in list mode.
    std::optional<double> GridScrollPosition;
    bool DontAddToBackstack = false;
};

struct NotificationCountUpdated
{
    qint32 NewNotificationsCount = 0;
};

struct PinStateChanged
{
    bool IsPinVisible = false;
    bool IsPinPressed = false;
};

struct ScrollToTop
{
};

struct SearchExploreUpdated
{
    bool IsExploreShowing = false;
};

struct SigningOut
{
};

struct TitleBarChanged
{
};

struct UpdateFollowing
{
    bool IsIncrement = false;
};

struct UserBlocked
{
    QString UserId;
};

struct UserUnblocked
{
};

struct UserUpdated
{
};

struct ZupoBlocked
{
    QString UserId;
};

} // namespace zupo
