/*
 * Wraps the enum in a gadget so Qt's meta-object system knows its names; the control's Source
 * property exposes the same numbers as int.
 */
#pragma once
// Which list a user-list control shows.

#include <QObject>

namespace zupo {

class ZupoUserListTypes
{
    Q_GADGET
public:
    enum ZupoUserListType : int {
        Followers = 0,
        Following = 1,
        Suggestions = 2,
        KwazoFriends = 3,
        Contacts = 4,
        Likes = 5,
        Rezupos = 6,
        Notification = 7,
    };
    Q_ENUM(ZupoUserListType)
};

using ZupoUserListType = ZupoUserListTypes::ZupoUserListType;

} // namespace zupo
