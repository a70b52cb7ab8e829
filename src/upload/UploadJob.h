#pragma once
// One job of the persistent upload queue (settings file "UploadJobs").

#include "core/NotifyObject.h"
#include "core/json/Serialization.h"

namespace zupo {

class UploadJob : public NotifyObject
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit UploadJob(QObject *parent = nullptr) : NotifyObject(parent) {}
};

} // namespace zupo

ZUPO_JSON_LIST(zupo::UploadJob)
