/*
 * Offsets a heart from the tap and chooses its tilt.
 */
#include "feed/TappedToLikeControl.h"

#include <QRandomGenerator>

namespace zupo {

std::function<bool()> &TappedToLikeControl::RandomGenerator()
{
    static std::function<bool()> generator = [] { return QRandomGenerator::global()->bounded(2) == 1; };
    return generator;
}

int TappedToLikeControl::Init(double x, double y, std::optional<int> previous)
{
    _topLeft = QPointF(x - WidthOffset, y - HeightOffset);
    // A previous tilt of 8 gives -8; the random pick serves only a heart without a predecessor.
    if (previous) _zRotation = -*previous;
    else _zRotation = RandomGenerator()() ? RotationAngle : -RotationAngle;
    return _zRotation;
}

} // namespace zupo
