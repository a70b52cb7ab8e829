#pragma once
// The header above signed-out timelines: the title and the sign-in and
// sign-up buttons, which open the sign-in modal on the matching tab.

#include "app/controls/NotifyControl.h"

namespace zupo {

class LoggedOutHeaderControl : public NotifyControl
{
    Q_OBJECT
    // "Wide" or "Narrow", by the control's width.
    ZUPO_PROPERTY_INIT(QString, VisualState, QStringLiteral("Wide"))
public:
    // Below this width the header stacks tighter.
    static constexpr double NarrowWidth = 500;

    explicit LoggedOutHeaderControl(QObject *parent = nullptr) : NotifyControl(parent) {}

    // The view has moved the focus to HiddenButton first, so no text box keeps it.
    Q_INVOKABLE void Login_OnTapped();
    Q_INVOKABLE void SignUp_OnTapped();
    Q_INVOKABLE void SizeChanged(double width);
    Q_INVOKABLE QString Text(const QString &key) const;
};

} // namespace zupo
