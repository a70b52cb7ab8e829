/*
 * Holds a single string, AvatarUrl, as a QObject record that the JSON layer can read by property
 * name.
 */
#pragma once
// Reply of the avatar upload.

#include "core/NotifyObject.h"
#include "core/json/Serialization.h"

namespace zupo {

class AvatarResponseModel : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, AvatarUrl)
public:
    Q_INVOKABLE explicit AvatarResponseModel(QObject *parent = nullptr) : NotifyObject(parent) {}
};

} // namespace zupo

ZUPO_JSON_LIST(zupo::AvatarResponseModel)
