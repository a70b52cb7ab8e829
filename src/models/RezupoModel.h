/*
 * Holds two ids, RepostId and PostId, and a Created time, each tied by a class info entry to its
 * camelCase key, such as repostId for RepostId.
 */
#pragma once
// Reply of re-posting a post.

#include "core/NotifyObject.h"
#include "core/json/Serialization.h"

namespace zupo {

class RezupoModel : public NotifyObject
{
    Q_OBJECT
    Q_CLASSINFO("json:RepostId", "repostId")
    Q_CLASSINFO("json:PostId", "postId")
    Q_CLASSINFO("json:Created", "created")
    ZUPO_PROPERTY(QString, RepostId)
    ZUPO_PROPERTY(QString, PostId)
    ZUPO_PROPERTY(zupo::DateTime, Created)
public:
    Q_INVOKABLE explicit RezupoModel(QObject *parent = nullptr) : NotifyObject(parent) {}
};

} // namespace zupo

ZUPO_JSON_LIST(zupo::RezupoModel)
