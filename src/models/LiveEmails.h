#pragma once
// The e-mail addresses of a Microsoft account profile.

#include "core/NotifyObject.h"
#include "core/json/Serialization.h"

namespace zupo {

class LiveEmails : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, Preferred)
    ZUPO_PROPERTY(QString, Account)
    ZUPO_PROPERTY(QString, Personal)
    ZUPO_PROPERTY(QString, Business)
    ZUPO_PROPERTY(QString, Other)
public:
    Q_INVOKABLE explicit LiveEmails(QObject *parent = nullptr) : NotifyObject(parent) {}
};

} // namespace zupo

ZUPO_JSON_LIST(zupo::LiveEmails)
