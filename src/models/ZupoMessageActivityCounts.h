/*
 * Pairs two integer counters, notifications and messages, in one record that JSON can fill and a
 * view can bind to.
 */
#pragma once
// Activity counts, bindable.

#include "core/NotifyObject.h"
#include "core/json/Serialization.h"

namespace zupo {

class ZupoMessageActivityCounts : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(int, Notifications)
    ZUPO_PROPERTY(int, Messages)
public:
    Q_INVOKABLE explicit ZupoMessageActivityCounts(QObject *parent = nullptr) : NotifyObject(parent) {}
};

} // namespace zupo

ZUPO_JSON_LIST(zupo::ZupoMessageActivityCounts)
