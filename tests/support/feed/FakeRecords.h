#pragma once
// Records for feed tests built from plain maps: every key becomes a property
// of a QObject (nested maps become child records, lists of maps lists of
// records), which is how the feed reads wire records.

#include <QObject>
#include <QVariantMap>

namespace zupo::test {

inline QObject *MakeRecord(const QVariantMap &fields, QObject *parent = nullptr)
{
    auto *o = new QObject(parent);
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        const QVariant &v = it.value();
        if (v.metaType() == QMetaType::fromType<QVariantMap>()) {
            o->setProperty(it.key().toUtf8(), QVariant::fromValue(MakeRecord(v.toMap(), o)));
        } else if (v.metaType() == QMetaType::fromType<QVariantList>()) {
            QList<QObject *> list;
            for (const QVariant &e : v.toList()) list.append(MakeRecord(e.toMap(), o));
            o->setProperty(it.key().toUtf8(), QVariant::fromValue(list));
        } else {
            o->setProperty(it.key().toUtf8(), v);
        }
    }
    return o;
}

// A post with the usual members; extra fields override.
inline QObject *MakePost(const QString &postId, const QVariantMap &extra = {})
{
    QVariantMap f{{"PostId", postId},
                  {"UserId", "900"},
                  {"UserName", "maker"},
                  {"VideoUrl", QStringLiteral("http://127.0.0.1:1/v/%1.mp4").arg(postId)},
                  {"ThumbnailUrl", QStringLiteral("http://127.0.0.1:1/t/%1.jpg").arg(postId)},
                  {"Description", "a caption"},
                  {"Likes", QVariantMap{{"Count", qint64(5)}}},
                  {"Comments", QVariantMap{{"Count", qint64(2)}}},
                  {"Reposts", QVariantMap{{"Count", qint64(1)}}},
                  {"Loops", QVariantMap{{"Count", qint64(1000)}, {"Velocity", 2.0}}}};
    for (auto it = extra.cbegin(); it != extra.cend(); ++it) f.insert(it.key(), it.value());
    return MakeRecord(f);
}

} // namespace zupo::test
