#pragma once
// One entry of the recent searches (settings file "RecentSearches").

#include "core/NotifyObject.h"
#include "core/json/Serialization.h"

namespace zupo {

class ZupoRecentSearch : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, Query)

public:
    Q_INVOKABLE explicit ZupoRecentSearch(QObject *parent = nullptr) : NotifyObject(parent) {}
};

} // namespace zupo

ZUPO_JSON_LIST(zupo::ZupoRecentSearch)
