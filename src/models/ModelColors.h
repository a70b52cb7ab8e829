#pragma once
// The app's named colours that the records' computed brushes fall back to.

#include <QColor>

namespace zupo::ModelColors {

inline QColor ZupoGreenBrush() { return QColor(0x00, 0xBF, 0x8F); }
inline QColor ZupoBackgroundBrush() { return QColor(0x1E, 0x1E, 0x1E); }  // of the dark theme
inline QColor WhiteBrush() { return QColor(Qt::white); }
inline QColor ZupoGrayMediumSoftBrush() { return QColor(0x8C, 0x8C, 0x8C); }

} // namespace zupo::ModelColors
