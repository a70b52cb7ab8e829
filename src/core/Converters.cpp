/*
 * Decides whether a loosely typed value counts as something or nothing, and maps that to
 * visibility, a negated flag or a brush. IsNull and TextIsZero are the shared tests, and
 * ConvertersHelper builds a converter for each call, so no state is kept.
 */
#include "core/Converters.h"

namespace zupo {

namespace {
bool IsNull(const QVariant &value)
{
    if (!value.isValid())
        return true;
    // A typed null pointer is still a valid QVariant, so the pointer itself has to be checked.
    if (value.metaType().flags() & QMetaType::PointerToQObject)
        return value.value<QObject *>() == nullptr;
    // A null QString is text (empty), not null; other null values are null.
    if (value.metaType().id() == QMetaType::QString)
        return false;
    return value.isNull();
}

bool TextIsZero(const QVariant &value)
{
    const QString text = value.toString();
    return text == QLatin1String("0") || text == QLatin1String("0.0");
}
} // namespace

bool IsNone(const QVariant &value)
{
    if (IsNull(value))
        return true;
    if (value.metaType().id() == QMetaType::Bool)
        return !value.toBool();
    if (value.metaType() == QMetaType::fromType<Visibility>())
        return value.value<Visibility>() == Visibility::Collapsed;
    if (value.metaType().id() == QMetaType::QString && value.toString().isEmpty())
        return true;
    // Covers numbers through their text: the int 0 becomes "0" and counts as none, while the text
    // "0.00" does not.
    return TextIsZero(value);
}

Visibility NoneToVisibilityConverter::Convert(const QVariant &value) const
{
    const bool visible = !IsNone(value);
    // The comparison acts as an exclusive or: a value that is present with InvertValue set gives
    // true != true, hence Collapsed.
    return visible != InvertValue ? Visibility::Visible : Visibility::Collapsed;
}

bool InvertBoolConverter::Convert(const QVariant &value) const
{
    if (value.metaType().id() == QMetaType::Bool)
        return !value.toBool();
    if (value.metaType().id() == QMetaType::QString)
        return value.toString().isEmpty();
    return IsNull(value) || TextIsZero(value);
}

QVariant BoolToBrushConverter::Convert(const QVariant &value) const
{
    const bool isTrue = value.metaType().id() == QMetaType::Bool && value.toBool();
    return isTrue ? TrueBrush : FalseBrush;
}

bool ConvertersHelper::NoneToVisibility(const QVariant &value, bool invertValue) const
{
    return IsVisible(NoneToVisibilityConverter{invertValue}.Convert(value));
}

bool ConvertersHelper::InvertBool(const QVariant &value) const { return InvertBoolConverter{}.Convert(value); }

QVariant ConvertersHelper::BoolToBrush(const QVariant &value, const QVariant &trueBrush,
                                       const QVariant &falseBrush) const
{
    return BoolToBrushConverter{trueBrush, falseBrush}.Convert(value);
}

} // namespace zupo
