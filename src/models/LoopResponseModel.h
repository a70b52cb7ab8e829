#pragma once
// Reply of the loop report: how long to wait before the next.

#include "core/NotifyObject.h"
#include "core/json/Serialization.h"

namespace zupo {

class LoopResponseModel : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(int, nextAfter)
public:
    Q_INVOKABLE explicit LoopResponseModel(QObject *parent = nullptr) : NotifyObject(parent) {}
};

} // namespace zupo

ZUPO_JSON_LIST(zupo::LoopResponseModel)
