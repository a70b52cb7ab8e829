#pragma once
// Navigation parameter of the profile pages.

#include "core/NotifyObject.h"
#include "core/json/Serialization.h"

namespace zupo {

class ProfileNavigationViewModel : public NotifyObject
{
    Q_OBJECT
    // the background host writes the tab's name
    Q_CLASSINFO("jsonnames:NavigationState", "Posts")
    ZUPO_PROPERTY(int, NavigationState) // the profile tab, first tab 0
    ZUPO_PROPERTY(QString, CurrentZupoID)
    ZUPO_PROPERTY(QString, UserId)

public:
    Q_INVOKABLE explicit ProfileNavigationViewModel(QObject *parent = nullptr) : NotifyObject(parent) {}
};

} // namespace zupo
