#pragma once
// One page of any post timeline.

#include "models/IncrementalLoadingBaseModel.h"
#include "models/ZupoModel.h"

namespace zupo {

class ZupoTimelineMetaData : public IncrementalLoadingBaseModel
{
    Q_OBJECT
    ZUPO_PROPERTY(QList<zupo::ZupoModel *>, Records)
    ZUPO_PROPERTY(QString, AnchorStr)  // the anchor to send for the next page
public:
    Q_INVOKABLE explicit ZupoTimelineMetaData(QObject *parent = nullptr) : IncrementalLoadingBaseModel(parent) {}
};

} // namespace zupo
