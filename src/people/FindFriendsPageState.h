#pragma once
// One of the three lists of the find-friends pages; the full page's parameter.

#include "core/NotifyObject.h"
#include "core/json/Serialization.h"

namespace zupo {

class FindFriendsPageStates
{
    Q_GADGET
public:
    enum FindFriendsPageState : int {
        All = 0,
        Contacts = 1,
        KwazoFriends = 2,
        Suggestions = 3,
    };
    Q_ENUM(FindFriendsPageState)
};

using FindFriendsPageState = FindFriendsPageStates::FindFriendsPageState;

class FullFindFriendsNavModel : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY_INIT(zupo::FindFriendsPageStates::FindFriendsPageState, State, FindFriendsPageStates::All)
public:
    Q_INVOKABLE explicit FullFindFriendsNavModel(QObject *parent = nullptr) : NotifyObject(parent) {}
};

} // namespace zupo
