#pragma once
// The background host's own records: the reply records it reads, the session
// it finds in the vault, and the launch targets and page parameters it writes
// into toasts. They are separate from the app's records of the same names and
// sit in the type table's background set, under the app's persisted names
// ("Zupo.Models.ZupoTimelinePageParams, Zupo.Windows"), so what one side
// writes the other reads. Null members are written as null.

#include "core/NotifyObject.h"
#include "core/json/DateTime.h"
#include "core/json/Serialization.h"
#include "models/ModelEnums.h"

#include <QList>
#include <QString>
#include <optional>

namespace zupo {
namespace background {

Q_NAMESPACE

// The entity kinds this host tells apart (the app's list has more; a kind
// the host does not know reads as EntityUnknown).
enum EntityType { EntityUnknown = 0, mention = 1, user = 2, userList = 3, tag = 4, post = 5, commentList = 6 };
Q_ENUM_NS(EntityType)

// The session record the app keeps in the vault as "ZupoSession".
class ZupoAuthToken : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, UserName)
    ZUPO_PROPERTY(QString, UserId)
    ZUPO_PROPERTY(QString, Key)
    ZUPO_PROPERTY(QString, Edition)
    ZUPO_PROPERTY(QString, AvatarUrl)
public:
    Q_INVOKABLE explicit ZupoAuthToken(QObject *parent = nullptr) : NotifyObject(parent) {}
};

class ZupoStatModel : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(qint64, Count)
public:
    Q_INVOKABLE explicit ZupoStatModel(QObject *parent = nullptr) : NotifyObject(parent) {}
};

class ZupoLoopModel : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(double, Count)
    ZUPO_PROPERTY(double, Velocity)
    ZUPO_PROPERTY(bool, OnFire)
public:
    Q_INVOKABLE explicit ZupoLoopModel(QObject *parent = nullptr) : NotifyObject(parent) {}
};

class ZupoUserModel : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, UserId)
    ZUPO_PROPERTY(QString, Username)
    ZUPO_PROPERTY(QString, AvatarUrl)
public:
    Q_INVOKABLE explicit ZupoUserModel(QObject *parent = nullptr) : NotifyObject(parent) {}
};

class RepostModel : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(zupo::background::ZupoUserModel *, User)
public:
    Q_INVOKABLE explicit RepostModel(QObject *parent = nullptr) : NotifyObject(parent) {}
};

class Entity : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, Type)
    ZUPO_PROPERTY(QString, Id)
    ZUPO_PROPERTY(QString, Title)
    ZUPO_PROPERTY(QString, Link)
    ZUPO_PROPERTY(QList<int>, Range)
    ZUPO_PROPERTY(QString, Text)
    Q_PROPERTY(int EntityType READ EntityTypeValue NOTIFY TypeChanged)
public:
    Q_INVOKABLE explicit Entity(QObject *parent = nullptr) : NotifyObject(parent) {}
    // The member whose name equals Type without regard to case; EntityUnknown otherwise.
    zupo::background::EntityType EntityType() const;

private:
    int EntityTypeValue() const { return EntityType(); }
};

class ZupoModel : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, UserId)
    ZUPO_PROPERTY(QString, UserName)
    ZUPO_PROPERTY(QString, AvatarUrl)
    ZUPO_PROPERTY(QString, ProfileBackground)
    ZUPO_PROPERTY(QString, PostId)
    ZUPO_PROPERTY(bool, Liked)
    ZUPO_PROPERTY(bool, Private)
    ZUPO_PROPERTY(QString, MyRepostId)
    ZUPO_PROPERTY(QString, ThumbnailUrl)
    ZUPO_PROPERTY(QString, VideoUrl)
    ZUPO_PROPERTY(QString, ShareUrl)
    ZUPO_PROPERTY(QString, Description)
    ZUPO_PROPERTY(zupo::DateTime, Created)
    ZUPO_PROPERTY(zupo::background::RepostModel *, Repost)
    ZUPO_PROPERTY(zupo::background::ZupoStatModel *, Likes)
    ZUPO_PROPERTY(zupo::background::ZupoStatModel *, Reposts)
    ZUPO_PROPERTY(zupo::background::ZupoStatModel *, Comments)
    ZUPO_PROPERTY(zupo::background::ZupoLoopModel *, Loops)
    ZUPO_PROPERTY(QList<zupo::background::Entity *>, Entities)
    Q_PROPERTY(QString ThumbnailUrlAuth READ ThumbnailUrlAuth NOTIFY ThumbnailUrlChanged)
public:
    Q_INVOKABLE explicit ZupoModel(QObject *parent = nullptr) : NotifyObject(parent) {}
    // The thumbnail address; for a private post with the session key
    // appended, and none without a session.
    QString ThumbnailUrlAuth() const;
};

class ZupoTimelineMetaData : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QList<zupo::background::ZupoModel *>, Records)
public:
    Q_INVOKABLE explicit ZupoTimelineMetaData(QObject *parent = nullptr) : NotifyObject(parent) {}
};

class InteractionModel : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, NotificationId)
    ZUPO_PROPERTY(QString, UserId)
    ZUPO_PROPERTY(QString, AvatarUrl)
    ZUPO_PROPERTY(QString, Body)
    ZUPO_PROPERTY(QString, Type)
    ZUPO_PROPERTY(QString, PostId)
    ZUPO_PROPERTY(QString, ThumbnailUrl)
    ZUPO_PROPERTY(QString, ActivityId)
    ZUPO_PROPERTY(zupo::background::ZupoUserModel *, User)
    ZUPO_PROPERTY(zupo::background::ZupoModel *, Post)
    ZUPO_PROPERTY(zupo::DateTime, Created)
    ZUPO_PROPERTY(QList<zupo::background::Entity *>, Entities)
    ZUPO_PROPERTY(bool, Private)
    ZUPO_PROPERTY(QString, Link)
    ZUPO_PROPERTY(bool, IsNew)
public:
    Q_INVOKABLE explicit InteractionModel(QObject *parent = nullptr) : NotifyObject(parent) {}
    QString Id() const { return ActivityId().isEmpty() ? NotificationId() : ActivityId(); }
    zupo::InteractionType InteractionType() const;
    QString ThumbnailUrlAuth() const;
    QString FormattedBody() const;
};

class InteractionMetaModel : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QList<zupo::background::InteractionModel *>, Records)
public:
    Q_INVOKABLE explicit InteractionMetaModel(QObject *parent = nullptr) : NotifyObject(parent) {}
};

class ActivityCountsModel : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(int, Notifications)
    ZUPO_PROPERTY(int, Messages)
public:
    Q_INVOKABLE explicit ActivityCountsModel(QObject *parent = nullptr) : NotifyObject(parent) {}
};

// Never filled here; a toast's launch target names it (as null).
class ConversationViewModel : public NotifyObject
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit ConversationViewModel(QObject *parent = nullptr) : NotifyObject(parent) {}
};

// The launch target of a toast; read also from the app's tile arguments
// (whose other members are skipped).
class LaunchParameters : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, Type)
    ZUPO_PROPERTY(QString, Data)
    ZUPO_PROPERTY(QString, Title)
    ZUPO_PROPERTY(QString, Msg)
    ZUPO_PROPERTY(QString, ConversationId)
    ZUPO_PROPERTY(zupo::background::ConversationViewModel *, ConversationViewModel)
public:
    Q_INVOKABLE explicit LaunchParameters(QObject *parent = nullptr) : NotifyObject(parent) {}
};

class ZupoTimelinePageParams : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, UserId)
    ZUPO_PROPERTY(QString, Title)
    ZUPO_PROPERTY(QString, SubTitle)
    ZUPO_PROPERTY(QString, Type) // the name of a list type
    ZUPO_PROPERTY(QString, Color)
    ZUPO_PROPERTY(QString, ChannelId)
    ZUPO_PROPERTY(QString, Icon)
    ZUPO_PROPERTY(bool, ChannelShowRecent)
    ZUPO_PROPERTY(QString, PostId)
    ZUPO_PROPERTY(QString, SearchTag)
    ZUPO_PROPERTY(QString, TimelinePath)
    ZUPO_PROPERTY(bool, AutoPlay)
    ZUPO_PROPERTY(std::optional<bool>, IsGridMode)
    ZUPO_PROPERTY(bool, HideExploreHeader)
    ZUPO_PROPERTY(bool, ShowComments)
    ZUPO_PROPERTY(bool, HasCustomTitle)
public:
    Q_INVOKABLE explicit ZupoTimelinePageParams(QObject *parent = nullptr) : NotifyObject(parent) {}
};

class ProfileNavigationViewModel : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, UserId)
    ZUPO_PROPERTY(QString, NavigationState) // the profile tab's name ("Posts"); the app writes its number
public:
    Q_INVOKABLE explicit ProfileNavigationViewModel(QObject *parent = nullptr) : NotifyObject(parent) {}
};

// The JSON forms of these records.
class Serialization
{
public:
    // Plain JSON with nulls written; no value for no object.
    static QString Serialize(const QObject *obj) { return zupo::Serialization::SerializeWithNulls(obj); }
    template <typename T>
    static std::unique_ptr<T> Deserialize(const QString &text)
    {
        return zupo::Serialization::Deserialize<T>(text);
    }
    // Type names of the background set, written as the app's ("…, Zupo.Windows").
    static QString SerializeType(const QObject *obj) { return zupo::Serialization::SerializeType(obj, TypeSet::Background); }
    template <typename T>
    static std::unique_ptr<T> DeserializeType(const QString &text)
    {
        return zupo::Serialization::DeserializeType<T>(text, TypeSet::Background);
    }
};

} // namespace background
} // namespace zupo

ZUPO_JSON_LIST(zupo::background::Entity)
ZUPO_JSON_LIST(zupo::background::ZupoModel)
ZUPO_JSON_LIST(zupo::background::InteractionModel)
