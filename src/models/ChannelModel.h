#pragma once
// An explore channel.

#include "app/NotifyObject.h"
#include "app/Serialization.h"

namespace zupo {

class ChannelModel : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, IconFullUrl)
    ZUPO_PROPERTY(QString, ChannelId)
    ZUPO_PROPERTY(QString, ExploreName)
    ZUPO_PROPERTY(QString, ExploreIconFullUrl)
    ZUPO_PROPERTY(QString, ExploreRetinaIconFullUrl)
    ZUPO_PROPERTY(QString, BackgroundColor)
    Q_PROPERTY(QString Uri READ Uri NOTIFY ExploreIconFullUrlChanged)
public:
    Q_INVOKABLE explicit ChannelModel(QObject *parent = nullptr) : NotifyObject(parent) {}
    // The explore tile image: the normal one, else the high-resolution one.
    QString Uri() const { return ExploreIconFullUrl().isEmpty() ? ExploreRetinaIconFullUrl() : ExploreIconFullUrl(); }
};

} // namespace zupo

ZUPO_JSON_LIST(zupo::ChannelModel)
