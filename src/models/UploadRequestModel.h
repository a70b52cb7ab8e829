/*
 * Carries the values of a new post as bindable properties and pairs each one with a camel-case
 * JSON key through a json: class info line, so ChannelId is capitalised in C++ and channelId in
 * the body. A property added here needs its own line to follow the same spelling.
 */
#pragma once
// Body of the post creation: the caption, the two upload keys, sharing flags and entities.

#include "core/NotifyObject.h"
#include "core/json/Serialization.h"
#include "models/Entity.h"

namespace zupo {

class UploadRequestModel : public NotifyObject
{
    Q_OBJECT
    Q_CLASSINFO("json:ChannelId", "channelId")
    Q_CLASSINFO("json:Description", "description")
    Q_CLASSINFO("json:ThumbnailUrl", "thumbnailUrl")
    Q_CLASSINFO("json:VideoUrl", "videoUrl")
    Q_CLASSINFO("json:PostToKwazo", "postToKwazo")
    Q_CLASSINFO("json:PostToFacebook", "postToFacebook")
    Q_CLASSINFO("json:Entities", "entities")
    ZUPO_PROPERTY(QString, ChannelId)
    ZUPO_PROPERTY(QString, Description)
    ZUPO_PROPERTY(QString, ThumbnailUrl)
    ZUPO_PROPERTY(QString, VideoUrl)
    ZUPO_PROPERTY(bool, PostToKwazo)
    ZUPO_PROPERTY(bool, PostToFacebook)
    ZUPO_PROPERTY(QList<zupo::Entity *>, Entities)
public:
    Q_INVOKABLE explicit UploadRequestModel(QObject *parent = nullptr) : NotifyObject(parent) {}
};

} // namespace zupo

ZUPO_JSON_LIST(zupo::UploadRequestModel)
