#pragma once
// Value conversions the views use to turn model values into visibility,
// flags and brushes. QML has no converter objects, so these are plain
// functions, and ConvertersHelper offers them to QML as Q_INVOKABLEs. They are
// one-way only: nothing converts back.

#include <QObject>
#include <QVariant>

#include "core/Visibility.h"

namespace zupo {

// "None": null (or a null object), false, Collapsed, the empty text, or any
// value whose text is exactly "0" or "0.0".
bool IsNone(const QVariant &value);

struct NoneToVisibilityConverter
{
    bool InvertValue = false;
    Visibility Convert(const QVariant &value) const;
};

struct InvertBoolConverter
{
    // A bool: its negation. Text: true when empty ("0" gives false here).
    // Anything else: true when null or its text is "0" or "0.0".
    bool Convert(const QVariant &value) const;
};

// TrueBrush for the bool true, FalseBrush for everything else (the text
// "true" included). A brush is whatever the view paints with: a colour name,
// a QColor, a gradient object; null by default.
struct BoolToBrushConverter
{
    QVariant TrueBrush;
    QVariant FalseBrush;
    QVariant Convert(const QVariant &value) const;
};

// Handed to views (for example as a context property "Converters").
class ConvertersHelper : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // true for visible
    Q_INVOKABLE bool NoneToVisibility(const QVariant &value, bool invertValue = false) const;
    Q_INVOKABLE bool InvertBool(const QVariant &value) const;
    Q_INVOKABLE QVariant BoolToBrush(const QVariant &value, const QVariant &trueBrush,
                                     const QVariant &falseBrush) const;
};

} // namespace zupo
