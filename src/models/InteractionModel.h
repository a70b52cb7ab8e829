#pragma once
// One item of the user's activity feed: a follow, like, re-post, comment,
// mention, friend who joined, milestone, follow request ...

#include "core/NotifyObject.h"
#include "core/json/Serialization.h"
#include "models/Entity.h"
#include "models/Milestone.h"
#include "models/ModelEnums.h"
#include "models/ZupoModel.h"
#include "models/ZupoUserModel.h"

namespace zupo {

class InteractionModel : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, Type)  // words separated by spaces ("friend post")
    ZUPO_PROPERTY(zupo::Milestone *, Milestone)
    ZUPO_PROPERTY(QString, Body)
    ZUPO_PROPERTY(bool, IsNew)
    ZUPO_PROPERTY(QString, NotificationId)
    ZUPO_PROPERTY(QString, ActivityId)
    ZUPO_PROPERTY(zupo::ZupoUserModel *, User)
    ZUPO_PROPERTY(zupo::ZupoModel *, Post)
    ZUPO_PROPERTY(QString, UserId)
    ZUPO_PROPERTY(QString, AvatarUrl)
    ZUPO_PROPERTY(zupo::InteractionTypes::InteractionType, NotificationTypeId)
    ZUPO_PROPERTY(QString, PostId)
    ZUPO_PROPERTY(QString, ThumbnailUrl)
    ZUPO_PROPERTY(zupo::DateTime, Created)
    ZUPO_PROPERTY(zupo::DateTime, LastActivityTime)
    ZUPO_PROPERTY(QList<zupo::Entity *>, Entities)
    ZUPO_PROPERTY(QList<zupo::Entity *>, ShortBodyEntities)
    ZUPO_PROPERTY(QList<zupo::Entity *>, CommentTextEntities)
    ZUPO_PROPERTY(QString, HeaderText)
    ZUPO_PROPERTY(bool, IsHeaderVisible)
    ZUPO_PROPERTY(QString, ShortBody)
    ZUPO_PROPERTY(QString, CommentText)
    ZUPO_PROPERTY(QString, Link)
    Q_PROPERTY(int InteractionType READ InteractionTypeValue NOTIFY TypeChanged)
    Q_PROPERTY(QString Id READ Id NOTIFY ActivityIdChanged)
    Q_PROPERTY(QString FormattedBody READ FormattedBody NOTIFY BodyChanged)

public:
    Q_INVOKABLE explicit InteractionModel(QObject *parent = nullptr) : NotifyObject(parent) {}

    // FollowRequest for notification kind 13; else Type without spaces as a
    // member name, any case; Unknown otherwise.
    zupo::InteractionType InteractionType() const;
    QString Id() const { return ActivityId().isEmpty() ? NotificationId() : ActivityId(); }
    // Body as plain text, each entity replaced by its display text ("#" and
    // the title for tags). Ranges count code points; ranges that cannot be
    // placed leave the text as it is.
    QString FormattedBody() const;

private:
    int InteractionTypeValue() const { return InteractionType(); }
};

} // namespace zupo

ZUPO_JSON_LIST(zupo::InteractionModel)
