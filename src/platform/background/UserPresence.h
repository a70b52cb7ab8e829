#pragma once
// Whether the user is at the device, for tasks registered with the
// "user not present" condition: the login manager's idle hint of this
// session. When it cannot be asked the user counts as present, so such a
// task rather waits than runs under the user's hands.

#include <functional>

namespace platform::background {

class UserPresence
{
public:
    static bool IsUserPresent();
    // Replaces the answer (tests); an empty function restores logind.
    static void SetAnswer(std::function<bool()> answer);
};

} // namespace platform::background
