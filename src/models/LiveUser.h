/*
 * Carries a profile's names and id with a nested LiveEmails record; the two split names are mapped
 * by hand to snake_case keys.
 */
#pragma once
// Microsoft account profile data that pre-fills sign-up.

#include "core/NotifyObject.h"
#include "core/json/Serialization.h"
#include "models/LiveEmails.h"

namespace zupo {

// A "json:" entry finds its property by name, so rename both together.
class LiveUser : public NotifyObject
{
    Q_OBJECT
    Q_CLASSINFO("json:FirstName", "first_name")
    Q_CLASSINFO("json:LastName", "last_name")
    ZUPO_PROPERTY(QString, FirstName)
    ZUPO_PROPERTY(QString, LastName)
    ZUPO_PROPERTY(QString, Id)
    ZUPO_PROPERTY(QString, Name)
    ZUPO_PROPERTY(zupo::LiveEmails *, Emails)
public:
    Q_INVOKABLE explicit LiveUser(QObject *parent = nullptr) : NotifyObject(parent) {}
};

} // namespace zupo

ZUPO_JSON_LIST(zupo::LiveUser)
