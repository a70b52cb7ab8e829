#pragma once
// Paging marks of a reply page; the base of the paged reply records.

#include "core/NotifyObject.h"
#include "core/json/Serialization.h"

#include <optional>

namespace zupo {

class IncrementalLoadingBaseModel : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(std::optional<int>, NextPage)      // none when there is no further page
    ZUPO_PROPERTY(std::optional<int>, PreviousPage)
public:
    Q_INVOKABLE explicit IncrementalLoadingBaseModel(QObject *parent = nullptr) : NotifyObject(parent) {}
};

} // namespace zupo
