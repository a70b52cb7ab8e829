/*
 * Each typed read fetches the property through Value, unwraps the std::optional types it knows by
 * comparing metatypes, and leaves the rest to QVariant's own conversion. A null record, an absent
 * property and an empty optional all end as the same default, so callers cannot tell them apart.
 * Obj and List pass on the stored pointers, not copies of the objects.
 */
#include "feed/RecordAccess.h"

#include <QSequentialIterable>

#include "core/json/DateTime.h"

namespace zupo::Record {

QVariant Value(const QObject *record, const char *name)
{
    return record ? record->property(name) : QVariant();
}

QString Str(const QObject *record, const char *name)
{
    const QVariant v = Value(record, name);
    // The optional is unwrapped by hand, as QVariant has no built-in conversion from std::optional
    // to a string.
    if (v.metaType() == QMetaType::fromType<std::optional<QString>>()) {
        const auto o = v.value<std::optional<QString>>();
        return o ? *o : QString();
    }
    return v.isValid() && !v.isNull() ? v.toString() : QString();
}

bool Bool(const QObject *record, const char *name)
{
    const QVariant v = Value(record, name);
    if (v.metaType() == QMetaType::fromType<std::optional<bool>>()) return v.value<std::optional<bool>>().value_or(false);
    return v.toBool();
}

qint64 Int64(const QObject *record, const char *name)
{
    const QVariant v = Value(record, name);
    if (v.metaType() == QMetaType::fromType<std::optional<qint64>>()) return v.value<std::optional<qint64>>().value_or(0);
    // An optional of int is a different metatype from one of qint64, so each needs its own test;
    // plain integers reach toLongLong.
    if (v.metaType() == QMetaType::fromType<std::optional<int>>()) return v.value<std::optional<int>>().value_or(0);
    return v.toLongLong();
}

double Double(const QObject *record, const char *name)
{
    const QVariant v = Value(record, name);
    if (v.metaType() == QMetaType::fromType<std::optional<double>>()) return v.value<std::optional<double>>().value_or(0);
    return v.toDouble();
}

QDateTime Date(const QObject *record, const char *name)
{
    const QVariant v = Value(record, name);
    if (v.metaType() == QMetaType::fromType<DateTime>()) return v.value<DateTime>().ToQDateTime();
    if (v.metaType() == QMetaType::fromType<std::optional<DateTime>>()) {
        const auto o = v.value<std::optional<DateTime>>();
        // An empty optional becomes a default QDateTime, which is invalid.
        return o ? o->ToQDateTime() : QDateTime();
    }
    return v.toDateTime();
}

QObject *Obj(const QObject *record, const char *name)
{
    const QVariant v = Value(record, name);
    // The flag also holds for pointers to classes derived from QObject, which value<QObject *>()
    // then converts; value types give null.
    if (!v.isValid() || !(v.metaType().flags() & QMetaType::PointerToQObject)) return nullptr;
    return v.value<QObject *>();
}

QList<QObject *> List(const QObject *record, const char *name)
{
    QList<QObject *> out;
    const QVariant v = Value(record, name);
    if (!v.isValid()) return out;
    // Only this exact list type is returned as it is. A list of a derived record type is walked
    // element by element below, and elements that are not QObject pointers are left out.
    if (v.metaType() == QMetaType::fromType<QList<QObject *>>()) return v.value<QList<QObject *>>();
    if (!v.canConvert<QSequentialIterable>()) return out;
    const QSequentialIterable it = v.value<QSequentialIterable>();
    for (const QVariant &e : it)
        if (e.metaType().flags() & QMetaType::PointerToQObject) out.append(e.value<QObject *>());
    return out;
}

bool Set(QObject *record, const char *name, const QVariant &value)
{
    // Also false for a name the class does not declare, though setProperty then keeps the value as
    // a dynamic property.
    return record && record->setProperty(name, value);
}

} // namespace zupo::Record
