#pragma once
// One saved draft as the drafts list ("EditingDrafts") keeps it.

#include "core/NotifyObject.h"
#include "core/json/Serialization.h"
#include "models/Entity.h"

namespace zupo {

class DraftViewModel : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, DraftId)
    ZUPO_PROPERTY(QString, Description)
    ZUPO_PROPERTY(QList<zupo::Entity *>, Entities)
    ZUPO_PROPERTY(QString, ThumbnailUri) // absolute file URI of the draft's "thumb.jpg"
    ZUPO_PROPERTY(QString, VideoPath)    // absolute file URI of the draft's "draft.mp4"
    ZUPO_PROPERTY(qint64, Duration)      // ticks
    ZUPO_PROPERTY(bool, IsPlaying)
    ZUPO_PROPERTY(QString, SecondaryBrush)
public:
    Q_INVOKABLE explicit DraftViewModel(QObject *parent = nullptr) : NotifyObject(parent) {}
};

} // namespace zupo

ZUPO_JSON_LIST(zupo::DraftViewModel)
