#pragma once
// The app's named colours that the records' computed brushes fall back to,
// read from the dark theme dictionary of the app's resources.

#include <QColor>
#include <QString>

#include "core/ThemeResources.h"

namespace zupo::ModelColors {

inline QColor DarkThemeColor(const char *key)
{
    return ThemeResources::Application().ThemeDictionaries.value(QStringLiteral("Dark")).value(QLatin1String(key)).value<QColor>();
}

inline QColor ZupoGreenBrush() { return DarkThemeColor("ZupoGreenBrush"); }
inline QColor ZupoBackgroundBrush() { return DarkThemeColor("ZupoBackgroundBrush"); }
inline QColor WhiteBrush() { return DarkThemeColor("WhiteBrush"); }
inline QColor ZupoGrayMediumSoftBrush() { return DarkThemeColor("ZupoGrayMediumSoftBrush"); }

} // namespace zupo::ModelColors
