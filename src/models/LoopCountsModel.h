#pragma once
// One item of a loop report: the post, a time stamp in whole seconds and the loops counted.

#include "core/NotifyObject.h"
#include "core/json/Serialization.h"

namespace zupo {

class LoopCountsModel : public NotifyObject
{
    Q_OBJECT
    Q_CLASSINFO("json:PostId", "postId")
    Q_CLASSINFO("json:ts", "ts")
    Q_CLASSINFO("json:count", "count")
    ZUPO_PROPERTY(QString, PostId)
    ZUPO_PROPERTY(qint64, ts)
    ZUPO_PROPERTY(qint64, count)
public:
    Q_INVOKABLE explicit LoopCountsModel(QObject *parent = nullptr) : NotifyObject(parent) {}
};

} // namespace zupo

ZUPO_JSON_LIST(zupo::LoopCountsModel)
