#pragma once
// Control base with property-change notification: the C++ side of a user
// control (root visual, title bar, error overlay, ...) whose QML view binds to it.

#include "app/NotifyObject.h"

namespace zupo {

class NotifyControl : public QObject
{
    Q_OBJECT
    ZUPO_NOTIFY_BASE
public:
    explicit NotifyControl(QObject *parent = nullptr) : QObject(parent) {}
};

} // namespace zupo
