/*
 * Builds each kind's matrix from its current fields on every call and derives inverses and bounds
 * from it, so a changed field counts from the next call on.
 */
#include "platform/geometry/Transforms.h"

#include <cmath>

namespace platform::geometry {

std::shared_ptr<GeneralTransform> GeneralTransform::Inverse() const
{
    bool invertible = false;
    const QTransform inv = Value().inverted(&invertible);
    if (!invertible) return nullptr;
    // The inverse is a snapshot and does not follow later changes to this transform.
    return std::make_shared<MatrixTransform>(Matrix::From(inv));
}

QRectF GeneralTransform::TransformBounds(const QRectF &r) const
{
    // QTransform::mapRect maps all four corners and takes their bounds
    return Value().mapRect(r);
}

namespace {
QTransform AboutCentre(const QTransform &t, double cx, double cy)
{
    // The left factor acts first. Scaling by 2 about (10, 10) takes (15, 10) to (5, 0), then (10,
    // 0), then (20, 10).
    return QTransform::fromTranslate(-cx, -cy) * t * QTransform::fromTranslate(cx, cy);
}
} // namespace

QTransform ScaleTransform::Value() const
{
    return AboutCentre(QTransform::fromScale(ScaleX, ScaleY), CenterX, CenterY);
}

QTransform RotateTransform::Value() const
{
    QTransform r;
    r.rotate(Angle); // exact for multiples of 90 degrees
    return AboutCentre(r, CenterX, CenterY);
}

QTransform CompositeTransform::Value() const
{
    QTransform r;
    r.rotate(Rotation);
    // A SkewX of 45 degrees has tangent 1, giving x' = x + y.
    const QTransform skew(1, std::tan(SkewY * M_PI / 180.0), std::tan(SkewX * M_PI / 180.0), 1, 0, 0);
    return AboutCentre(QTransform::fromScale(ScaleX, ScaleY) * skew * r, CenterX, CenterY) *
           QTransform::fromTranslate(TranslateX, TranslateY);
}

} // namespace platform::geometry
