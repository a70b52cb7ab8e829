/*
 * Groups the user records with an anchor string and a next page number that can be absent, which
 * stays distinct from 0.
 */
#pragma once
// One page of a user list.

#include "core/NotifyObject.h"
#include "core/json/Serialization.h"
#include "models/ZupoUserModel.h"

#include <optional>

namespace zupo {

class ZupoUsersMetaModel : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, Anchor)
    ZUPO_PROPERTY(std::optional<int>, NextPage)
    ZUPO_PROPERTY(QList<zupo::ZupoUserModel *>, Records)
public:
    Q_INVOKABLE explicit ZupoUsersMetaModel(QObject *parent = nullptr) : NotifyObject(parent) {}
};

} // namespace zupo
