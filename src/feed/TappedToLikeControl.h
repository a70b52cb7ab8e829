#pragma once
// The heart shown where a post was double-tapped to like it. The view animates
// it (entrance with move-up, entered, exit); this decides where it stands and
// how it tilts: successive hearts of one list alternate their tilt.

#include <QPointF>
#include <functional>
#include <optional>

namespace zupo {

class TappedToLikeControl
{
public:
    static constexpr int WidthOffset = 52;
    static constexpr int HeightOffset = 46;
    static constexpr int RotationAngle = 8;

    // Picks true for +RotationAngle, false for -RotationAngle; shared by all
    // hearts. Tests replace it.
    static std::function<bool()> &RandomGenerator();

    // x, y: the tap in the parent's coordinates; previous: the last heart's tilt.
    // Returns this heart's tilt.
    int Init(double x, double y, std::optional<int> previous);

    QPointF TopLeft() const { return _topLeft; }
    int ZRotation() const { return _zRotation; }

private:
    QPointF _topLeft;
    int _zRotation = 0;
};

} // namespace zupo
