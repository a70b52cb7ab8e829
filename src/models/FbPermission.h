#pragma once
// One Facebook permission and its status.

#include "core/NotifyObject.h"
#include "core/json/Serialization.h"

namespace zupo {

class FbPermission : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, Permission)
    ZUPO_PROPERTY(QString, Status)
public:
    Q_INVOKABLE explicit FbPermission(QObject *parent = nullptr) : NotifyObject(parent) {}
};

} // namespace zupo

ZUPO_JSON_LIST(zupo::FbPermission)
