#pragma once
// Navigation parameter of the sign-up page: what to pre-fill and the action
// to resume once the new account is signed in.

#include "account/LoggedInSuccessActionParam.h"

namespace zupo {

class SignupPageParams : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, Username)
    ZUPO_PROPERTY(QString, Email)
    ZUPO_PROPERTY(QString, PhoneNumber)
    ZUPO_PROPERTY(QString, AvatarUrl)
    ZUPO_PROPERTY(zupo::LoggedInSuccessActionParam *, LoggedInSuccessAction)

public:
    Q_INVOKABLE explicit SignupPageParams(QObject *parent = nullptr) : NotifyObject(parent) {}
};

} // namespace zupo
