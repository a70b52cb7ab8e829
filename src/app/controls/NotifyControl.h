#pragma once
// Control base with property-change notification: the C++ side of a user
// control (root visual, title bar, error overlay, ...) whose QML view binds to it.

#include "core/NotifyObject.h"
#include "app/controls/Behaviors.h"
#include "app/controls/Styles.h"

namespace zupo {

class NotifyControl : public QObject
{
    Q_OBJECT
    ZUPO_NOTIFY_BASE
    // Attaches behaviours and makes state triggers for the view (Behaviors.h).
    Q_PROPERTY(QObject *Behaviors READ Behaviors CONSTANT)
    // The handlers of the shared item templates (Styles.h).
    Q_PROPERTY(QObject *Styles READ StylesObject CONSTANT)
public:
    explicit NotifyControl(QObject *parent = nullptr) : QObject(parent) {}
    QObject *Behaviors() const { return BehaviorFactory::Instance(); }
    QObject *StylesObject() const { return Styles::Instance(); }
};

} // namespace zupo
