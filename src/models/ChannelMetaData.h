#pragma once
// The channel list, unpaged.

#include "models/ChannelModel.h"

namespace zupo {

class ChannelMetaData : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QList<zupo::ChannelModel *>, Records)
public:
    Q_INVOKABLE explicit ChannelMetaData(QObject *parent = nullptr) : NotifyObject(parent) {}
};

} // namespace zupo
