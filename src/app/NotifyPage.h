#pragma once
// Page base with property-change notification: a platform page plus the
// same SetProperty/PropertyChanged members as NotifyObject.

#include "app/NotifyObject.h"
#include "platform/ui/Page.h"

namespace zupo {

class NotifyPage : public platform::ui::Page
{
    Q_OBJECT
    ZUPO_NOTIFY_BASE
    // Always visible; views bind to it as the other bases' views do.
    Q_PROPERTY(bool TabletVisible READ TabletVisible CONSTANT)
public:
    explicit NotifyPage(QObject *parent = nullptr) : platform::ui::Page(parent) {}
    bool TabletVisible() const { return true; }
};

} // namespace zupo
