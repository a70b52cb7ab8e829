/*
 * Wraps each enumeration in a small gadget class, so that its keys can be looked up at run time,
 * and gives it a short alias in the namespace for C++ code. ParseEnumIgnoringCase builds on that
 * registration: it walks an enumeration's keys to turn text into a value. Key spellings therefore
 * matter as much as the numbers, since renaming a member changes which text matches it.
 */
#pragma once
// Enumerations of the reply records. Each lives in a gadget so the meta-object
// system knows its keys (the JSON layer reads them by number or name).

#include <QMetaEnum>
#include <QObject>

namespace zupo {

class RecordTypes
{
    Q_GADGET
public:
    enum RecordType : qint32 { Unknown = 0, Post = 1, PostMosaic = 2, UrlAction = 3, UserMosaic = 4 };
    Q_ENUM(RecordType)
};
using RecordType = RecordTypes::RecordType;

class SearchTypes
{
    Q_GADGET
public:
    enum SearchType : qint32 { Posts = 0, People = 1, Tags = 2 };
    Q_ENUM(SearchType)
};
using SearchType = SearchTypes::SearchType;

// The class has the suffix Holder because the enumeration's own name is already plural and is
// reused as the namespace alias.
class MilestoneUrlTypesHolder
{
    Q_GADGET
public:
    enum MilestoneUrlTypes : qint32 { Unknown = 0, UserId = 1, Channels = 2, Timelines = 3, Post = 4 };
    Q_ENUM(MilestoneUrlTypes)
};
using MilestoneUrlTypes = MilestoneUrlTypesHolder::MilestoneUrlTypes;

class FollowingStatuses
{
    Q_GADGET
public:
    enum FollowingStatus : qint32 { NotFollowing = 0, Following = 1, FollowRequested = 2 };
    Q_ENUM(FollowingStatus)
};
using FollowingStatus = FollowingStatuses::FollowingStatus;

class ZupoUserTypes
{
    Q_GADGET
public:
    enum ZupoUserType : qint32 { User = 0, Contact = 1, Phone = 2, Email = 3 };
    Q_ENUM(ZupoUserType)
};
using ZupoUserType = ZupoUserTypes::ZupoUserType;

class InteractionTypes
{
    Q_GADGET
public:
    // Values jump from 0 to 13 and then run without a gap to 43. They are written out so that
    // adding or moving a member cannot shift the others.
    enum InteractionType : qint32 {
        Unknown = 0,
        FollowRequest = 13,
        Count = 14,
        Followed = 15,
        Liked = 16,
        GroupedComment = 17,
        Reposted = 18,
        KwazoFriendJoined = 19,
        AddressBookFriendJoined = 20,
        MentionedPost = 21,
        MentionedComment = 22,
        Mentioned = 23,
        FollowApproved = 24,
        MilestoneFollowers = 25,
        MilestoneUserLoops = 26,
        MilestonePostLoops = 27,
        MilestonePosts = 28,
        FriendPost = 29,
        FriendFirstPost = 30,
        Header = 31,
        RepostRepost = 32,
        RepostLike = 33,
        FirstPopNow = 34,
        FirstFriendFinder = 35,
        FirstExplore = 36,
        First = 37,
        CampaignChannel = 38,
        Recommendation = 39,
        FriendHiatusPost = 40,
        RepostComment = 41,
        PostAdminRemoved = 42,
        TimelineList = 43,
    };
    Q_ENUM(InteractionType)
};
using InteractionType = InteractionTypes::InteractionType;

class EntityTypes
{
    Q_GADGET
public:
    // Member names as the server spells the kinds.
    enum EntityType : qint32 { Unknown = 0, mention = 1, user = 2, userList = 3, tag = 4, post = 5, commentList = 6, url = 7 };
    Q_ENUM(EntityType)
};
using EntityType = EntityTypes::EntityType;

// The value of key text in enumeration E, compared without regard to case;
// fallback when no key matches.
template <typename E>
E ParseEnumIgnoringCase(const QString &text, E fallback)
{
    // Works only for enumerations registered with the meta-object system, as Q_ENUM does above.
    const QMetaEnum meta = QMetaEnum::fromType<E>();
    // Whole keys are compared in declaration order: "LIKED" gives Liked (16), while empty text or
    // "friend post" with its space matches nothing.
    for (int i = 0; i < meta.keyCount(); ++i)
        if (text.compare(QLatin1String(meta.key(i)), Qt::CaseInsensitive) == 0) return E(meta.value(i));
    return fallback;
}

} // namespace zupo
