#pragma once
// Shown or not, as the converters and helpers produce it. In QML this is the
// `visible` flag: Visible is true, Collapsed false.

#include <QMetaType>

namespace zupo {

enum class Visibility {
    Visible = 0,
    Collapsed = 1,
};

inline bool IsVisible(Visibility v) { return v == Visibility::Visible; }

} // namespace zupo

Q_DECLARE_METATYPE(zupo::Visibility)
