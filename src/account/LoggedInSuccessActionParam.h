/*
 * Describes what to carry on with once a sign-in succeeds: the kind of action, the ids it works on
 * and the list it came from. LoginFlow::ResumeAction reads it and picks the next page.
 */
#pragma once
// The action resumed after a successful sign-in.

#include "core/NotifyObject.h"
#include "core/json/Serialization.h"
#include "models/ZupoListType.h"

namespace zupo {

class LoginSuccessActions
{
    // Lets Q_ENUM register the enum with the meta-object system without making this class a
    // QObject.
    Q_GADGET
public:
    enum LoginSuccessAction : int {
        None = 0,
        Like = 1,
        LikeCount = 2,
        Rezupo = 3,
        RezupoCount = 4,
        Follow = 5,
        SimilarZupos = 6,
        Comments = 7,
        Import = 8,
    };
    Q_ENUM(LoginSuccessAction)
};
using LoginSuccessAction = LoginSuccessActions::LoginSuccessAction;

// Follow uses UserId; None and Import use neither id, the other kinds use ZupoId.
class LoggedInSuccessActionParam : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(bool, UseBackStack)
    ZUPO_PROPERTY_INIT(zupo::LoginSuccessActions::LoginSuccessAction, LoginSuccessAction, LoginSuccessActions::None)
    ZUPO_PROPERTY(QString, ZupoId)
    ZUPO_PROPERTY(QString, UserId)
    ZUPO_PROPERTY_INIT(zupo::ZupoListTypes::ZupoListType, Source, ZupoListTypes::None)

public:
    Q_INVOKABLE explicit LoggedInSuccessActionParam(QObject *parent = nullptr) : NotifyObject(parent) {}
};

} // namespace zupo
