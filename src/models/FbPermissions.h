#pragma once
// The Facebook permission list.

#include "core/NotifyObject.h"
#include "core/json/Serialization.h"
#include "models/FbPermission.h"

namespace zupo {

class FbPermissions : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QList<zupo::FbPermission *>, Data)
public:
    Q_INVOKABLE explicit FbPermissions(QObject *parent = nullptr) : NotifyObject(parent) {}

    // The first "publish_actions" entry (any case) is "granted" (any case).
    bool HasPublishPermission() const
    {
        for (const FbPermission *p : Data())
            if (p && p->Permission().compare(QLatin1String("publish_actions"), Qt::CaseInsensitive) == 0)
                return p->Status().compare(QLatin1String("granted"), Qt::CaseInsensitive) == 0;
        return false;
    }
};

} // namespace zupo

ZUPO_JSON_LIST(zupo::FbPermissions)
