/*
 * Models the service's error as two levels: an outer record maps the "error" key to an inner
 * record with the code and the message.
 */
#pragma once
// The error reply of the Microsoft account service: {"error":{"code":..,"message":..}}.

#include "core/NotifyObject.h"

namespace zupo {

class LiveErrorModel : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, Message)
    ZUPO_PROPERTY(QString, Code)
public:
    Q_INVOKABLE explicit LiveErrorModel(QObject *parent = nullptr) : NotifyObject(parent) {}
};

// Error points to a separate object, so test it for null before reading Code.
class LiveErrorResponseModel : public NotifyObject
{
    Q_OBJECT
    Q_CLASSINFO("json:Error", "error")
    ZUPO_PROPERTY(zupo::LiveErrorModel *, Error)
public:
    Q_INVOKABLE explicit LiveErrorResponseModel(QObject *parent = nullptr) : NotifyObject(parent) {}
};

} // namespace zupo
