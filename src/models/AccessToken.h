#pragma once
// A Kwazo OAuth access token, filled field by field from the token reply.

#include "core/NotifyObject.h"
#include "core/json/Serialization.h"

namespace zupo {

class AccessToken : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, OAuth_Token)
    ZUPO_PROPERTY(QString, OAuth_Token_Secret)
    ZUPO_PROPERTY(QString, User_Id)
    ZUPO_PROPERTY(QString, Screen_Name)
public:
    Q_INVOKABLE explicit AccessToken(QObject *parent = nullptr) : NotifyObject(parent) {}
};

} // namespace zupo

ZUPO_JSON_LIST(zupo::AccessToken)
