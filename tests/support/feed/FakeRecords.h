/*
 * Turns nested variant maps into trees of QObjects. For a typed record the work goes through the
 * meta-object: each key is looked up as a property, its value is converted to the member's type,
 * and nested maps recurse with the enclosing record as parent. The plain QObject form recurses the
 * same way but sets properties by name without checks. The caller owns the top record unless it
 * passes a parent.
 */
#pragma once
// Records for feed tests built from plain maps. MakeRecord<T> fills a record
// of type T through its properties: nested maps become the member's record,
// lists of maps its list of records, and a key T does not have fails the test
// run at once. MakeRecord<> (a plain QObject with one property per key) is
// for records the feed reads by name.

#include <QDateTime>
#include <QMetaProperty>
#include <QObject>
#include <QVariantMap>

#include "core/json/DateTime.h"
#include "core/json/Serialization.h"
#include "models/ZupoModel.h"

namespace zupo::test {

namespace detail {

// The type needs an invokable constructor taking a QObject parent; without one newInstance gives
// null and the run ends here.
inline QObject *NewRecord(const QMetaObject *type, QObject *parent)
{
    QObject *o = type->newInstance(Q_ARG(QObject *, parent));
    if (!o) qFatal("FakeRecords: %s cannot be made", type->className());
    return o;
}

inline void Fill(QObject *record, const QVariantMap &fields)
{
    const QMetaObject *type = record->metaObject();
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        const QByteArray name = it.key().toUtf8();
        const int index = type->indexOfProperty(name.constData());
        if (index < 0) qFatal("FakeRecords: %s has no member %s", type->className(), name.constData());
        const QMetaProperty member = type->property(index);
        const QMetaType memberType = member.metaType();
        const QVariant &v = it.value();
        QVariant value = v;
        // The child is filled before it is written to the member, so a setter sees a complete
        // record. A map for a member that is no QObject pointer goes to the plain write below.
        if (v.metaType() == QMetaType::fromType<QVariantMap>() && (memberType.flags() & QMetaType::PointerToQObject)) {
            QObject *child = NewRecord(memberType.metaObject(), record);
            Fill(child, v.toMap());
            // QVariant copies from the address it is given, here that of the pointer, so the
            // variant holds the pointer under the member's exact type.
            value = QVariant(memberType, &child);
        } else if (v.metaType() == QMetaType::fromType<QVariantList>()) {
            const auto *list = zupo::detail::FindJsonList(memberType.id());
            if (!list || !list->ElementMetaObject || list->ElementIsGadget)
                qFatal("FakeRecords: %s.%s is no list of records", type->className(), name.constData());
            // Starts as an empty list of the member's own type, and Append fills it in place
            // through data(). An empty input list thus still writes an empty list.
            value = QVariant(memberType);
            for (const QVariant &e : v.toList()) {
                QObject *child = NewRecord(list->ElementMetaObject, record);
                Fill(child, e.toMap());
                list->Append(value.data(), child);
            }
        } else if (memberType == QMetaType::fromType<DateTime>() && v.metaType() == QMetaType::fromType<QDateTime>()) {
            value = QVariant::fromValue(DateTime::FromQDateTime(v.toDateTime()).value_or(DateTime()));
        }
        // Other values arrive here unchanged; write converts where Qt can and returns false where
        // it cannot.
        if (!member.write(record, value))
            qFatal("FakeRecords: %s.%s cannot take that value", type->className(), name.constData());
    }
}

} // namespace detail

template <typename T = QObject>
inline T *MakeRecord(const QVariantMap &fields, QObject *parent = nullptr)
{
    // Keys become dynamic properties, for which setProperty returns false even on success, so its
    // result says nothing here.
    if constexpr (std::is_same_v<T, QObject>) {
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
    } else {
        auto *o = new T(parent);
        detail::Fill(o, fields);
        return o;
    }
}

// A post with the usual members; extra fields override.
inline ZupoModel *MakePost(const QString &postId, const QVariantMap &extra = {})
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
    // Replaces whole values and does not merge nested maps: an extra Loops of {Count: 7} leaves no
    // Velocity of 2.0 behind.
    for (auto it = extra.cbegin(); it != extra.cend(); ++it) f.insert(it.key(), it.value());
    return MakeRecord<ZupoModel>(f);
}

} // namespace zupo::test
