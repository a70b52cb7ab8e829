#pragma once
// The error records of a failed Kwazo API reply: {"errors":[{"message":..,"code":32}]}.

#include "core/NotifyObject.h"
#include "core/json/Serialization.h"

#include <QList>

namespace zupo {

class KwazoErrorModel : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, Message)
    ZUPO_PROPERTY(QString, Code)  // the service's numeric code as decimal digits
public:
    Q_INVOKABLE explicit KwazoErrorModel(QObject *parent = nullptr) : NotifyObject(parent) {}
    // One line of KwazoException's text.
    QString ToString() const { return QStringLiteral("%1: %2").arg(Code(), Message()); }
};

} // namespace zupo

ZUPO_JSON_LIST(zupo::KwazoErrorModel)

namespace zupo {

class KwazoErrorResponseModel : public NotifyObject
{
    Q_OBJECT
    Q_CLASSINFO("json:Errors", "errors")
    ZUPO_PROPERTY(QList<zupo::KwazoErrorModel *>, Errors)
public:
    Q_INVOKABLE explicit KwazoErrorResponseModel(QObject *parent = nullptr) : NotifyObject(parent) {}
};

} // namespace zupo
