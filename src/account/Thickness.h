#pragma once
// The four margins of a box (left, top, right, bottom), as views read them.

#include <QMetaType>
#include <QObject>

namespace zupo {

struct Thickness
{
    Q_GADGET
    Q_PROPERTY(double Left MEMBER Left)
    Q_PROPERTY(double Top MEMBER Top)
    Q_PROPERTY(double Right MEMBER Right)
    Q_PROPERTY(double Bottom MEMBER Bottom)
public:
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const Thickness &) const = default;
};

} // namespace zupo

Q_DECLARE_METATYPE(zupo::Thickness)
