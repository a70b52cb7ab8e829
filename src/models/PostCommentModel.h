/*
 * Pairs a comment's text with its list of entities and maps both properties to lower-case JSON
 * keys, so the C++ names can stay capitalized.
 */
#pragma once
// Body of a new comment.

#include "core/NotifyObject.h"
#include "core/json/Serialization.h"
#include "models/Entity.h"

namespace zupo {

class PostCommentModel : public NotifyObject
{
    Q_OBJECT
    Q_CLASSINFO("json:Comment", "comment")
    Q_CLASSINFO("json:Entities", "entities")
    ZUPO_PROPERTY(QString, Comment)
    ZUPO_PROPERTY(QList<zupo::Entity *>, Entities)
public:
    Q_INVOKABLE explicit PostCommentModel(QObject *parent = nullptr) : NotifyObject(parent) {}
};

} // namespace zupo

ZUPO_JSON_LIST(zupo::PostCommentModel)
