/*
 * Joins the activity records of one page and an Anchor string to the next and previous page marks
 * inherited from IncrementalLoadingBaseModel.
 */
#pragma once
// One page of the activity feed.

#include "models/IncrementalLoadingBaseModel.h"
#include "models/InteractionModel.h"

namespace zupo {

class InteractionMetaModel : public IncrementalLoadingBaseModel
{
    Q_OBJECT
    ZUPO_PROPERTY(QList<zupo::InteractionModel *>, Records)
    ZUPO_PROPERTY(QString, Anchor)
public:
    Q_INVOKABLE explicit InteractionMetaModel(QObject *parent = nullptr) : IncrementalLoadingBaseModel(parent) {}
};

} // namespace zupo
