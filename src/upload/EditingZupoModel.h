#pragma once
// The post being made, or a draft (settings files "EditingDrafts", "EditingActiveZupo").

#include "core/NotifyObject.h"
#include "core/json/Serialization.h"

namespace zupo {

class EditingZupoModel : public NotifyObject
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit EditingZupoModel(QObject *parent = nullptr) : NotifyObject(parent) {}
};

} // namespace zupo

ZUPO_JSON_LIST(zupo::EditingZupoModel)
