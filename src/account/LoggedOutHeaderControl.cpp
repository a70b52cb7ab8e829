/*
 * Opens the sign-in modal on the tab that matches the tapped button and switches the header's
 * layout by width.
 */
#include "account/LoggedOutHeaderControl.h"

#include "account/FullScreenLoginModal.h"
#include "core/ResourceHelper.h"

namespace zupo {

void LoggedOutHeaderControl::Login_OnTapped() { FullScreenLoginModal::Open(LoginModalPivotTypes::Login, nullptr); }

void LoggedOutHeaderControl::SignUp_OnTapped() { FullScreenLoginModal::Open(LoginModalPivotTypes::Signup, nullptr); }

void LoggedOutHeaderControl::SizeChanged(double width)
{
    // The limit itself counts as wide: 499 gives "Narrow", 500 gives "Wide".
    SetVisualState(width < NarrowWidth ? QStringLiteral("Narrow") : QStringLiteral("Wide"));
}

QString LoggedOutHeaderControl::Text(const QString &key) const { return ResourceHelper::GetString(key); }

} // namespace zupo
