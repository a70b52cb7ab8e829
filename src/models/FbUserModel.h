#pragma once
// The connected Facebook account, kept in the vault as "FbSession".

#include "core/NotifyObject.h"
#include "core/json/Serialization.h"

namespace zupo {

class FbUserModel : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, Id)
    ZUPO_PROPERTY(QString, Name)
    ZUPO_PROPERTY(QString, UserName)
    ZUPO_PROPERTY(QString, Token)

public:
    Q_INVOKABLE explicit FbUserModel(QObject *parent = nullptr) : NotifyObject(parent) {}
};

} // namespace zupo

ZUPO_JSON_LIST(zupo::FbUserModel)
