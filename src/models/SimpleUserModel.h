#pragma once
// A minimal user record.

#include "core/NotifyObject.h"
#include "core/json/Serialization.h"

namespace zupo {

class SimpleUserModel : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, Id)
    ZUPO_PROPERTY(bool, KwazoConnected)
public:
    Q_INVOKABLE explicit SimpleUserModel(QObject *parent = nullptr) : NotifyObject(parent) {}
};

} // namespace zupo

ZUPO_JSON_LIST(zupo::SimpleUserModel)

namespace zupo {

// Derives from SimpleUserModel and adds nothing.
class UserModel : public SimpleUserModel
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit UserModel(QObject *parent = nullptr) : SimpleUserModel(parent) {}
};

} // namespace zupo
