/*
 * Carries two integer counters, Notifications and Messages, as a QObject record that the JSON
 * layer can read by property name.
 */
#pragma once
// Activity counts.

#include "core/NotifyObject.h"
#include "core/json/Serialization.h"

namespace zupo {

class ActivityCountsModel : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(int, Notifications)
    ZUPO_PROPERTY(int, Messages)
public:
    Q_INVOKABLE explicit ActivityCountsModel(QObject *parent = nullptr) : NotifyObject(parent) {}
};

} // namespace zupo

ZUPO_JSON_LIST(zupo::ActivityCountsModel)
