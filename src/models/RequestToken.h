#pragma once
// A Kwazo OAuth request token; the account connection fills the verifier.

#include "core/NotifyObject.h"
#include "core/json/Serialization.h"

namespace zupo {

class RequestToken : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, OAuth_Token)
    ZUPO_PROPERTY(QString, OAuth_Token_Secret)
    ZUPO_PROPERTY(QString, OAuth_Callback_Confirmed)
    ZUPO_PROPERTY(QString, OAuth_Verifier)
public:
    Q_INVOKABLE explicit RequestToken(QObject *parent = nullptr) : NotifyObject(parent) {}
};

} // namespace zupo

ZUPO_JSON_LIST(zupo::RequestToken)
