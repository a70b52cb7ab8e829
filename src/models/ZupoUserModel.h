#pragma once
// A Zupo user; kept in the vault as "User" for the signed-in user.

#include "app/NotifyObject.h"
#include "app/Serialization.h"

namespace zupo {

class ZupoUserModel : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(bool, KwazoConnected)
    ZUPO_PROPERTY(bool, FacebookConnected)

public:
    Q_INVOKABLE explicit ZupoUserModel(QObject *parent = nullptr) : NotifyObject(parent) {}
};

} // namespace zupo

ZUPO_JSON_LIST(zupo::ZupoUserModel)
