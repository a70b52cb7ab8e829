/*
 * Holds the id, permalink, video address and creation time of a post; no class info gives these
 * properties other JSON keys.
 */
#pragma once
// Reply data of the post creation.

#include "core/NotifyObject.h"
#include "core/json/Serialization.h"

namespace zupo {

class UploadResult : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, PermalinkUrl)
    ZUPO_PROPERTY(QString, PostId)
    ZUPO_PROPERTY(QString, VideoUrl)
    ZUPO_PROPERTY(zupo::DateTime, Created)
public:
    Q_INVOKABLE explicit UploadResult(QObject *parent = nullptr) : NotifyObject(parent) {}
};

} // namespace zupo

ZUPO_JSON_LIST(zupo::UploadResult)
