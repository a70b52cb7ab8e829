#pragma once
// Body of the caption edit; the post id goes under its property name.

#include "core/NotifyObject.h"
#include "core/json/Serialization.h"
#include "models/Entity.h"

namespace zupo {

class EditCaptionModel : public NotifyObject
{
    Q_OBJECT
    Q_CLASSINFO("json:Description", "description")
    Q_CLASSINFO("json:Entities", "entities")
    ZUPO_PROPERTY(QString, Description)
    ZUPO_PROPERTY(QList<zupo::Entity *>, Entities)
    ZUPO_PROPERTY(QString, ZupoId)
public:
    Q_INVOKABLE explicit EditCaptionModel(QObject *parent = nullptr) : NotifyObject(parent) {}
};

} // namespace zupo

ZUPO_JSON_LIST(zupo::EditCaptionModel)
