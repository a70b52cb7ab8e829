#pragma once
// A search suggestion of the sectioned search.

#include "core/NotifyObject.h"
#include "core/json/Serialization.h"

namespace zupo {

class ZupoSearchSuggestion : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, Query)
public:
    Q_INVOKABLE explicit ZupoSearchSuggestion(QObject *parent = nullptr) : NotifyObject(parent) {}
};

} // namespace zupo

ZUPO_JSON_LIST(zupo::ZupoSearchSuggestion)
