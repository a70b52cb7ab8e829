#pragma once
// A tag, with its display texts.

#include "core/NotifyObject.h"
#include "core/json/Serialization.h"

namespace zupo {

class ZupoTagModel : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, TagId)
    ZUPO_PROPERTY(QString, Tag)  // without "#"
    ZUPO_PROPERTY(int, PostCount)
    Q_PROPERTY(QString FormattedTag READ FormattedTag NOTIFY TagChanged)
    Q_PROPERTY(QString FormattedPostCount READ FormattedPostCount NOTIFY PostCountChanged)
public:
    Q_INVOKABLE explicit ZupoTagModel(QObject *parent = nullptr) : NotifyObject(parent) {}
    QString FormattedTag() const { return QStringLiteral("#") + Tag(); }
    // "profile_posts_one" for exactly one post, else "profile_posts_other", with the short count.
    QString FormattedPostCount() const;
};

} // namespace zupo

ZUPO_JSON_LIST(zupo::ZupoTagModel)
