#pragma once
// Navigation parameter of the search page: the query to run at once. Search
// tiles carry it in their launch target too, so its type name is fixed.

#include "core/NotifyObject.h"
#include "core/json/Serialization.h"

namespace zupo {

class SearchPageParams : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, SearchText)
    ZUPO_PROPERTY(bool, IsDeepLinked)
public:
    static constexpr const char *TypeName = "Zupo.Views.SearchPage+Params, Zupo.Windows";

    Q_INVOKABLE explicit SearchPageParams(QObject *parent = nullptr) : NotifyObject(parent) {}
};

} // namespace zupo
