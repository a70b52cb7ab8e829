#pragma once
// 2-D affine transforms of the kinds the framing code composes: scale,
// rotate, translate, composite and matrix transforms, each with its inverse
// and the mapping of points and bounding rectangles. Points map as row
// vectors: x' = x*M11 + y*M21 + OffsetX, y' = x*M12 + y*M22 + OffsetY.
// Angles are degrees, clockwise on a screen whose y axis points down.

#include <QPointF>
#include <QRectF>
#include <QTransform>
#include <memory>
#include <vector>

namespace platform::geometry {

struct Matrix
{
    double M11 = 1, M12 = 0, M21 = 0, M22 = 1, OffsetX = 0, OffsetY = 0;
    static Matrix Identity() { return {}; }
    bool IsIdentity() const { return M11 == 1 && M12 == 0 && M21 == 0 && M22 == 1 && OffsetX == 0 && OffsetY == 0; }
    bool operator==(const Matrix &) const = default;
    QTransform ToQTransform() const { return QTransform(M11, M12, M21, M22, OffsetX, OffsetY); }
    static Matrix From(const QTransform &t) { return {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()}; }
};

class GeneralTransform
{
public:
    virtual ~GeneralTransform() = default;
    virtual QTransform Value() const = 0;
    // Null when the transform cannot be inverted.
    std::shared_ptr<GeneralTransform> Inverse() const;
    QPointF TransformPoint(QPointF p) const { return Value().map(p); }
    // The axis-aligned bounds of the mapped rectangle.
    QRectF TransformBounds(const QRectF &r) const;
};

class MatrixTransform : public GeneralTransform
{
public:
    MatrixTransform() = default;
    explicit MatrixTransform(const Matrix &m) : Matrix(m) {}
    geometry::Matrix Matrix;
    QTransform Value() const override { return Matrix.ToQTransform(); }
};

class ScaleTransform : public GeneralTransform
{
public:
    double ScaleX = 1, ScaleY = 1, CenterX = 0, CenterY = 0;
    QTransform Value() const override;
};

class RotateTransform : public GeneralTransform
{
public:
    double Angle = 0, CenterX = 0, CenterY = 0;
    QTransform Value() const override;
};

class TranslateTransform : public GeneralTransform
{
public:
    double X = 0, Y = 0;
    QTransform Value() const override { return QTransform::fromTranslate(X, Y); }
};

// Scale, skew, rotation and translation, in that order, the first three about the centre.
class CompositeTransform : public GeneralTransform
{
public:
    double ScaleX = 1, ScaleY = 1, SkewX = 0, SkewY = 0, Rotation = 0, TranslateX = 0, TranslateY = 0, CenterX = 0,
           CenterY = 0;
    QTransform Value() const override;
};

// Its children applied in order: the first child's mapping, then the second's.
class TransformGroup : public GeneralTransform
{
public:
    std::vector<std::shared_ptr<GeneralTransform>> Children;
    QTransform Value() const override
    {
        QTransform t;
        for (const auto &c : Children)
            if (c) t = t * c->Value();
        return t;
    }
};

} // namespace platform::geometry
