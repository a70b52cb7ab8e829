#pragma once
// An entry of the media cache list.

#include "core/NotifyObject.h"
#include "core/json/Serialization.h"

namespace zupo {

class ZupoCacheModel : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, PostId)
    ZUPO_PROPERTY(qint64, TimeCached)
    ZUPO_PROPERTY(qint64, Bytes)
public:
    Q_INVOKABLE explicit ZupoCacheModel(QObject *parent = nullptr) : NotifyObject(parent) {}
};

} // namespace zupo

ZUPO_JSON_LIST(zupo::ZupoCacheModel)
