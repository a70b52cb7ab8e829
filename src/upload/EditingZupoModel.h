#pragma once
// The post being made, or a draft (settings files "EditingDrafts", "EditingActiveZupo").

#include "app/NotifyObject.h"
#include "app/Serialization.h"

namespace zupo {

class EditingZupoModel : public NotifyObject
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit EditingZupoModel(QObject *parent = nullptr) : NotifyObject(parent) {}
};

} // namespace zupo

ZUPO_JSON_LIST(zupo::EditingZupoModel)
