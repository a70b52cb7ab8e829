#pragma once
// The session of a signed-in user, kept in the vault as "ZupoSession".

#include "core/NotifyObject.h"
#include "core/json/Serialization.h"

namespace zupo {

class ZupoAuthToken : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, UserId)
    ZUPO_PROPERTY(QString, Key)

public:
    Q_INVOKABLE explicit ZupoAuthToken(QObject *parent = nullptr) : NotifyObject(parent) {}
};

} // namespace zupo

ZUPO_JSON_LIST(zupo::ZupoAuthToken)
