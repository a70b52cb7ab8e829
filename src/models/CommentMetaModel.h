/*
 * Adds a page's comment records and a string Anchor to the state inherited from
 * IncrementalLoadingBaseModel, so both are held in one object.
 */
#pragma once
// One page of a post's comments.

#include "models/IncrementalLoadingBaseModel.h"
#include "models/CommentModel.h"

namespace zupo {

class CommentMetaModel : public IncrementalLoadingBaseModel
{
    Q_OBJECT
    ZUPO_PROPERTY(QList<zupo::CommentModel *>, Records)
    ZUPO_PROPERTY(QString, Anchor)
public:
    Q_INVOKABLE explicit CommentMetaModel(QObject *parent = nullptr) : IncrementalLoadingBaseModel(parent) {}
};

} // namespace zupo
