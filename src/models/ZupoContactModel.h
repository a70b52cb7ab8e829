#pragma once
// One address-book contact, sent in the find-friends request.

#include "core/NotifyObject.h"
#include "core/json/Serialization.h"

namespace zupo {

class ZupoContactModel : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, name)
    ZUPO_PROPERTY(QString, phoneNumber)
public:
    Q_INVOKABLE explicit ZupoContactModel(QObject *parent = nullptr) : NotifyObject(parent) {}
};

} // namespace zupo

ZUPO_JSON_LIST(zupo::ZupoContactModel)
