#pragma once
// The navigation pane's tabs. Stored and published as integers, so the values are fixed.

#include <QtGlobal>

namespace zupo {

enum class NavTab : qint32 {
    None = 0,
    Home = 1,
    Search = 2,
    Notifications = 3,
    Me = 4,
    Friends = 5,
    Upload = 6,
    Debug = 7,
};

} // namespace zupo
