#pragma once
// Control base with property-change notification: the C++ side of a user
// control (root visual, title bar, error overlay, ...) whose QML view binds to it.

#include "app/NotifyObject.h"
#include "app/Behaviors.h"

namespace zupo {

class NotifyControl : public QObject
{
    Q_OBJECT
    ZUPO_NOTIFY_BASE
    // Attaches behaviours and makes state triggers for the view (Behaviors.h).
    Q_PROPERTY(QObject *Behaviors READ Behaviors CONSTANT)
public:
    explicit NotifyControl(QObject *parent = nullptr) : QObject(parent) {}
    QObject *Behaviors() const { return BehaviorFactory::Instance(); }
};

} // namespace zupo
