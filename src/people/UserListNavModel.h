/*
 * Carries which list the page opens, its title and the post or activity id to ask for; a new one
 * starts on Followers.
 */
#pragma once
// Navigation parameter of the user-list page.

#include "core/NotifyObject.h"
#include "core/json/Serialization.h"
#include "people/ZupoUserListType.h"

namespace zupo {

class UserListNavModel : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY_INIT(zupo::ZupoUserListTypes::ZupoUserListType, Source, ZupoUserListTypes::Followers)
    ZUPO_PROPERTY(QString, PageTitle)
    ZUPO_PROPERTY(QString, ZupoId)
    ZUPO_PROPERTY(QString, ActivityId)

public:
    // Q_INVOKABLE lets Qt's meta-object system construct it.
    Q_INVOKABLE explicit UserListNavModel(QObject *parent = nullptr) : NotifyObject(parent) {}
};

} // namespace zupo
