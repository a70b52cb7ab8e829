#pragma once
// Navigation parameter of the home timeline page (the sign-up link sets it).

#include "core/NotifyObject.h"
#include "core/json/Serialization.h"

namespace zupo {

class HomeTimelineNavigationParameters : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(bool, ShowSignUp)

public:
    Q_INVOKABLE explicit HomeTimelineNavigationParameters(QObject *parent = nullptr) : NotifyObject(parent) {}
};

} // namespace zupo
