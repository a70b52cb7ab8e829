#pragma once
// The state of a toggle button: the like and re-post buttons of a post, the
// follow state of a user, privacy switches, the navigation pane's pin and mute.

#include <QObject>

namespace zupo {

class ZupoToggleButtonStates
{
    Q_GADGET
public:
    enum ZupoToggleButtonState : int {
        Off = 0,             // off, or a follow button of a user who cannot be followed
        On = 1,
        Disabled = 2,
        NotFollowing = 3,
        Following = 4,
        FollowRequested = 5, // a request to follow a private account is pending
        Hover = 6,           // Off with the pointer over it (only where a hover visual exists)
    };
    Q_ENUM(ZupoToggleButtonState)

};

using ZupoToggleButtonState = ZupoToggleButtonStates::ZupoToggleButtonState;

} // namespace zupo
