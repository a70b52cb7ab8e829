#pragma once
// The navigation object with which the posting pages return to the start page.

#include "core/NotifyObject.h"
#include "core/json/Serialization.h"

namespace zupo {

class UploadStartPageNav : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, ErrorMsg)
public:
    Q_INVOKABLE explicit UploadStartPageNav(QObject *parent = nullptr) : NotifyObject(parent) {}
};

} // namespace zupo
