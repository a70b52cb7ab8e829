/*
 * Wraps a list of LoopCountsModel records in one bindable object, tied to the lower-case JSON key
 * "loops" by its class info line.
 */
#pragma once
// The loop report body.

#include "core/NotifyObject.h"
#include "core/json/Serialization.h"
#include "models/LoopCountsModel.h"

namespace zupo {

class UploadLoopsModel : public NotifyObject
{
    Q_OBJECT
    Q_CLASSINFO("json:loops", "loops")
    ZUPO_PROPERTY(QList<zupo::LoopCountsModel *>, loops)
public:
    Q_INVOKABLE explicit UploadLoopsModel(QObject *parent = nullptr) : NotifyObject(parent) {}
};

} // namespace zupo

ZUPO_JSON_LIST(zupo::UploadLoopsModel)
