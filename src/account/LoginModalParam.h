/*
 * Hands the sign-in modal its opening tab, Login unless set, and the action that goes with the
 * sign-in.
 */
#pragma once
// Navigation parameter of the sign-in and sign-up modal.

#include "account/LoggedInSuccessActionParam.h"

namespace zupo {

class LoginModalPivotTypes
{
    Q_GADGET
public:
    // LoginViewModel passes these numbers through its int property SelectedPivot, where 1 means
    // Signup.
    enum LoginModalPivotType : int { Login = 0, Signup = 1 };
    Q_ENUM(LoginModalPivotType)
};
using LoginModalPivotType = LoginModalPivotTypes::LoginModalPivotType;

class LoginModalParam : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY_INIT(zupo::LoginModalPivotTypes::LoginModalPivotType, PivotType, LoginModalPivotTypes::Login)
    ZUPO_PROPERTY(zupo::LoggedInSuccessActionParam *, LoggedInSuccessAction)

public:
    Q_INVOKABLE explicit LoginModalParam(QObject *parent = nullptr) : NotifyObject(parent) {}
};

} // namespace zupo
