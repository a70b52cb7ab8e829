#pragma once
// One job of the persistent upload queue (settings file "UploadJobs").

#include "app/NotifyObject.h"
#include "app/Serialization.h"

namespace zupo {

class UploadJob : public NotifyObject
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit UploadJob(QObject *parent = nullptr) : NotifyObject(parent) {}
};

} // namespace zupo

ZUPO_JSON_LIST(zupo::UploadJob)
