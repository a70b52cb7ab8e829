#pragma once
// Caption entities: ranges of a post, comment or activity text that stand for
// a mentioned user, a tag, a user list and other linked things.

#include "core/json/Serialization.h"
#include "models/ModelEnums.h"
#include "models/ModelProperty.h"

#include <QColor>
#include <QList>

namespace zupo {

class ZupoUserModel;

// What every entity offers; Entity is the record that implements it.
class IEntity
{
public:
    virtual ~IEntity() = default;
    virtual const QString &Id() const = 0;
    virtual void SetId(const QString &v) = 0;
    virtual zupo::EntityType EntityType() const = 0;
    virtual const QList<int> &Indices() const = 0;
    virtual void SetIndices(const QList<int> &v) = 0;
    virtual const QList<int> &Range() const = 0;
    virtual void SetRange(const QList<int> &v) = 0;
    virtual const QString &Type() const = 0;
    virtual void SetType(const QString &v) = 0;
    virtual QString TextDisplay() const = 0;
    virtual const QString &Text() const = 0;
    virtual void SetText(const QString &v) = 0;
    virtual const QString &Title() const = 0;
    virtual void SetTitle(const QString &v) = 0;
};

class Entity : public NotifyObject, public IEntity
{
    Q_OBJECT
    // start and end of the range in the text; never written
    ZUPO_UNSERIALIZED_PROPERTY(QList<int>, Indices)
    Q_CLASSINFO("json:Type", "type")
    ZUPO_PROPERTY(QString, Type)
    Q_CLASSINFO("json:Id", "id")
    ZUPO_PROPERTY(QString, Id)
    Q_CLASSINFO("json:Title", "title")
    ZUPO_PROPERTY(QString, Title)
    Q_CLASSINFO("json:Link", "link")
    ZUPO_PROPERTY(QString, Link)
    // [start, end): start inclusive, end exclusive, in code points
    Q_CLASSINFO("json:Range", "range")
    Q_PROPERTY(QList<int> Range READ Range WRITE SetRange NOTIFY RangeChanged)
    Q_CLASSINFO("json:Text", "text")
    ZUPO_PROPERTY(QString, Text)
    // The caption editor's suggestions show these; never written.
    ZUPO_UNSERIALIZED_PROPERTY(QString, KwazoDisplayScreenname)
    ZUPO_UNSERIALIZED_PROPERTY(QColor, SecondaryBrush)
    ZUPO_UNSERIALIZED_PROPERTY(bool, IsKwazoDisplayed)
    ZUPO_UNSERIALIZED_PROPERTY(QString, Subtext)
    ZUPO_UNSERIALIZED_PROPERTY(zupo::ZupoUserModel *, User)
    Q_PROPERTY(QString TextDisplay READ TextDisplay NOTIFY TextChanged)
    Q_PROPERTY(zupo::EntityType EntityType READ EntityType NOTIFY TypeChanged)

public:
    Q_INVOKABLE explicit Entity(QObject *parent = nullptr) : NotifyObject(parent) {}

    const QList<int> &Range() const override { return _range; }
    // Stores the range and makes Indices a copy of it.
    void SetRange(const QList<int> &v) override
    {
        SetProperty(_range, v, &Entity::RangeChanged, "Range");
        SetIndices(v);
    }
    Q_SIGNAL void RangeChanged();

    QString TextDisplay() const override { return Text(); }
    // Type read as an EntityType name without regard to case; Unknown otherwise.
    zupo::EntityType EntityType() const override;

private:
    QList<int> _range;
};

// A mention the user typed; always of kind mention.
class UserMentionModel : public Entity
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit UserMentionModel(QObject *parent = nullptr) : Entity(parent) {}
    zupo::EntityType EntityType() const override { return EntityTypes::mention; }
};

// A tag the user typed; always of kind tag.
class HashtagModel : public Entity
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit HashtagModel(QObject *parent = nullptr) : Entity(parent) {}
    zupo::EntityType EntityType() const override { return EntityTypes::tag; }
};

} // namespace zupo

ZUPO_JSON_LIST(zupo::Entity)
ZUPO_JSON_LIST(zupo::UserMentionModel)
ZUPO_JSON_LIST(zupo::HashtagModel)
