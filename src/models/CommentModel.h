#pragma once
// A comment of a post.

#include "core/NotifyObject.h"
#include "core/json/Serialization.h"
#include "models/Entity.h"
#include "models/RichText.h"
#include "models/ZupoUserModel.h"

namespace zupo {

class CommentModel : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, Comment)
    ZUPO_PROPERTY(QList<zupo::Entity *>, Entities)
    ZUPO_PROPERTY(zupo::ZupoUserModel *, User)
    ZUPO_PROPERTY(QString, PostId)
    ZUPO_PROPERTY(QString, CommentId)
    ZUPO_PROPERTY(zupo::DateTime, Created)
    Q_PROPERTY(bool IsUserComment READ IsUserComment NOTIFY UserChanged)
    Q_PROPERTY(QString CreatedText READ CreatedText NOTIFY CreatedChanged)
    Q_PROPERTY(QVariantList RichBody READ RichBodySegments NOTIFY CommentChanged)

public:
    Q_INVOKABLE explicit CommentModel(QObject *parent = nullptr) : NotifyObject(parent) {}

    // The author is the signed-in user.
    bool IsUserComment() const;
    // Created as a relative time.
    QString CreatedText() const;
    // The comment with the author's name in front and its time after; built anew on every read.
    RichText RichBody() const;

private:
    QVariantList RichBodySegments() const { return RichBody().ToVariantList(); }
};

} // namespace zupo

ZUPO_JSON_LIST(zupo::CommentModel)
