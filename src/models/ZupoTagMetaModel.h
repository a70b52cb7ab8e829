#pragma once
// A list of tags, unpaged.

#include "models/ZupoTagModel.h"

namespace zupo {

class ZupoTagMetaModel : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QList<zupo::ZupoTagModel *>, Records)
public:
    Q_INVOKABLE explicit ZupoTagMetaModel(QObject *parent = nullptr) : NotifyObject(parent) {}
};

} // namespace zupo
