#pragma once
// Page base with property-change notification: a platform page plus the
// same SetProperty/PropertyChanged members as NotifyObject.

#include "core/NotifyObject.h"
#include "app/controls/Behaviors.h"
#include "app/controls/Styles.h"
#include "platform/ui/Page.h"

namespace zupo {

class NotifyPage : public platform::ui::Page
{
    Q_OBJECT
    ZUPO_NOTIFY_BASE
    // Attaches behaviours and makes state triggers for the view (Behaviors.h).
    Q_PROPERTY(QObject *Behaviors READ Behaviors CONSTANT)
    // The handlers of the shared item templates (Styles.h).
    Q_PROPERTY(QObject *Styles READ StylesObject CONSTANT)
    // Always visible; views bind to it as the other bases' views do.
    Q_PROPERTY(bool TabletVisible READ TabletVisible CONSTANT)
public:
    explicit NotifyPage(QObject *parent = nullptr) : platform::ui::Page(parent) {}
    QObject *Behaviors() const { return BehaviorFactory::Instance(); }
    QObject *StylesObject() const { return Styles::Instance(); }
    bool TabletVisible() const { return true; }
};

} // namespace zupo
