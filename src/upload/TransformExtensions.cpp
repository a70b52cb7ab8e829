/*
 * Converts a framing transform, which places a picture in a crop window, into a crop in the
 * picture's own pixels. GetInverseScale supplies the factor that undoes the zoom, and both crop
 * paths apply it to the window and to the placed picture, so that the negated picture origin is
 * the crop origin. ApplyTransform goes further for still images: it picks a quarter turn, carries
 * the crop back through the photo orientation, clips it and writes both into the encoder.
 */
#include "upload/TransformExtensions.h"

#include <cmath>

using namespace platform::geometry;
using namespace platform::imaging;

namespace zupo {

namespace {
// Rectangle intersection that, like the platform's, gives an empty (null)
// rectangle when the two do not overlap.
QRectF Intersect(const QRectF &a, const QRectF &b)
{
    const double left = std::max(a.left(), b.left()), top = std::max(a.top(), b.top());
    const double right = std::min(a.right(), b.right()), bottom = std::min(a.bottom(), b.bottom());
    // Rectangles that merely share an edge pass this test and give a zero-width or zero-height
    // result that keeps its position.
    if (right < left || bottom < top) return {};
    return QRectF(left, top, right - left, bottom - top);
}

bool IsMirrored(PhotoOrientation o)
{
    // These are the orientations that include a mirror. A mirror reverses the sense of a quarter
    // turn, which is why GetEffectiveRotation swaps 90 and 270 degrees for them.
    return o == PhotoOrientation::FlipHorizontal || o == PhotoOrientation::FlipVertical ||
           o == PhotoOrientation::Transpose || o == PhotoOrientation::Transverse;
}
} // namespace

std::shared_ptr<ScaleTransform> TransformExtensions::GetInverseScale(const GeneralTransform &transform)
{
    auto scale = std::make_shared<ScaleTransform>();
    const auto inverse = transform.Inverse();
    if (!inverse) return scale; // a transform that flattens the picture has no zoom to undo
    // The size of the unit square after the inverse is the factor per axis: a zoom of 2 gives 0.5.
    // Translation moves the square without resizing it, so it drops out.
    const QRectF unit = inverse->TransformBounds(QRectF(0, 0, 1, 1));
    scale->ScaleX = unit.width();
    scale->ScaleY = unit.height();
    return scale;
}

// Example: a 1000x500 source zoomed by 0.8 and moved by -200 in x, seen through a 400x400 window.
// The inverse scale is 1.25, so the window becomes 500x500 and the placed picture starts at x =
// -250. The crop is therefore (250, 0) with size 500x500.
QRectF TransformExtensions::GetCroppingBounds(const GeneralTransform &transform, quint32 sourceWidth,
                                              quint32 sourceHeight, quint32 cropWindowWidth, quint32 cropWindowHeight)
{
    const auto s = GetInverseScale(transform);
    const QRectF window = s->TransformBounds(QRectF(0, 0, cropWindowWidth, cropWindowHeight));
    const QRectF placed = s->TransformBounds(transform.TransformBounds(QRectF(0, 0, sourceWidth, sourceHeight)));
    // rint rounds halves to even in the default rounding mode
    const QRectF result(std::rint(-placed.x()), std::rint(-placed.y()), std::rint(window.width()),
                        std::rint(window.height()));
    // Clipping comes after rounding, so a window reaching past the picture's edge, or an origin
    // rounded outwards, still yields a rectangle inside the source.
    return Intersect(result, QRectF(0, 0, sourceWidth, sourceHeight));
}

QRectF TransformExtensions::RelativeTo(const QRectF &sourceBounds, const QRectF &referenceBounds)
{
    // Moves the reference's top left corner to the origin; the size of sourceBounds stays the
    // same.
    TranslateTransform t;
    t.X = -referenceBounds.x();
    t.Y = -referenceBounds.y();
    return t.TransformBounds(sourceBounds);
}

// Finds the turn by following the point (0, 0) of the unit square: the corner of the transformed
// bounds where it lands tells the rotation. A clockwise quarter turn maps the square to x from -1
// to 0, so the point ends up at the top right. A point on no corner, as after a turn of 45
// degrees, counts as no rotation.
BitmapRotation BitmapEncoderExtensions::GetEffectiveRotation(const GeneralTransform &transform,
                                                             PhotoOrientation orientation)
{
    const QRectF b = transform.TransformBounds(QRectF(0, 0, 1, 1));
    const QPointF p = transform.TransformPoint(QPointF(0, 0));
    const bool mirrored = IsMirrored(orientation);
    // exact comparisons: a corner that misses by a rounding error is no turn
    if (p == QPointF(b.left(), b.top())) return BitmapRotation::None;
    if (p == QPointF(b.right(), b.top()))
        return mirrored ? BitmapRotation::Clockwise270Degrees : BitmapRotation::Clockwise90Degrees;
    if (p == QPointF(b.right(), b.bottom())) return BitmapRotation::Clockwise180Degrees;
    if (p == QPointF(b.left(), b.bottom()))
        return mirrored ? BitmapRotation::Clockwise90Degrees : BitmapRotation::Clockwise270Degrees;
    return BitmapRotation::None;
}

// The pivot is half the width and height, so imageBounds is taken to start at (0, 0). A quarter
// turn about it shifts the bounds of a picture that isn't square: 400x200 turned by 90 degrees
// covers 200x400 starting at (100, -100). Callers have to allow for that shift.
std::shared_ptr<GeneralTransform> BitmapEncoderExtensions::GetInverseTransform(PhotoOrientation orientation,
                                                                               const QRectF &imageBounds)
{
    const double cx = imageBounds.width() * 0.5, cy = imageBounds.height() * 0.5;
    auto scale = [&](double sx, double sy) {
        auto t = std::make_shared<ScaleTransform>();
        t->ScaleX = sx;
        t->ScaleY = sy;
        t->CenterX = cx;
        t->CenterY = cy;
        return t;
    };
    auto rotate = [&](double angle) {
        auto t = std::make_shared<RotateTransform>();
        t->Angle = angle;
        t->CenterX = cx;
        t->CenterY = cy;
        return t;
    };
    auto composite = [&](double rotation, double sx, double sy) {
        auto t = std::make_shared<CompositeTransform>();
        t->Rotation = rotation;
        t->ScaleX = sx;
        t->ScaleY = sy;
        t->CenterX = cx;
        t->CenterY = cy;
        return t;
    };
    switch (orientation) {
    case PhotoOrientation::FlipHorizontal: return scale(-1, 1);
    case PhotoOrientation::Rotate180: return rotate(180);
    case PhotoOrientation::FlipVertical: return scale(1, -1);
    case PhotoOrientation::Transpose: return composite(270, -1, 1);
    case PhotoOrientation::Rotate270: return rotate(270);
    case PhotoOrientation::Transverse: return composite(270, 1, -1);
    case PhotoOrientation::Rotate90: return rotate(90);
    default: return std::make_shared<MatrixTransform>(Matrix::Identity());
    }
}

// Turns image and crop alike, then measures the crop from the turned image's corner, which cancels
// the shift from the central pivot. Example: Rotate90, image 400x200, crop (0, 0) sized 100x50.
// The image lands at (100, -100) and the crop at (250, -100) sized 50x100, so the result is (150,
// 0) sized 50x100.
QRectF BitmapEncoderExtensions::GetCroppingBoundsWithoutOrientation(const QRectF &croppingBounds,
                                                                    const QRectF &imageBounds,
                                                                    PhotoOrientation orientation)
{
    const auto t = GetInverseTransform(orientation, imageBounds);
    const QRectF i = t->TransformBounds(imageBounds);
    const QRectF c = t->TransformBounds(croppingBounds);
    return TransformExtensions::RelativeTo(c, i);
}

void BitmapEncoderExtensions::ApplyTransform(BitmapEncoder &encoder, const GeneralTransform &transform,
                                             PhotoOrientation orientation, const BitmapDecoder &decoder,
                                             quint32 cropWindowWidth, quint32 cropWindowHeight)
{
    encoder.Transform().Rotation = GetEffectiveRotation(transform, orientation);
    const auto s = TransformExtensions::GetInverseScale(transform);
    const QRectF window = s->TransformBounds(QRectF(0, 0, cropWindowWidth, cropWindowHeight));
    const QRectF t = s->TransformBounds(
        transform.TransformBounds(QRectF(0, 0, decoder.OrientedPixelWidth(), decoder.OrientedPixelHeight())));
    // Crop and image are both expressed from the placed picture's corner, as
    // GetCroppingBoundsWithoutOrientation needs an image starting at (0, 0).
    const QRectF crop(-t.x(), -t.y(), window.width(), window.height());
    const QRectF image(0, 0, t.width(), t.height());
    QRectF bounds = GetCroppingBoundsWithoutOrientation(crop, image, orientation);
    // The limit comes from PixelWidth and PixelHeight rather than the oriented sizes, because
    // bounds has just been carried back through the orientation.
    const QRectF u =
        s->TransformBounds(transform.TransformBounds(QRectF(0, 0, decoder.PixelWidth(), decoder.PixelHeight())));
    bounds = Intersect(bounds, QRectF(0, 0, std::floor(u.width()), std::floor(u.height())));
    // the fractions are dropped, not rounded
    auto whole = [](double v) { return v > 0 ? quint32(v) : 0u; };
    // Origin and size are cut separately: x 10.8 with width 20.9 becomes 10 and 20. Anything not
    // above zero becomes 0, which keeps the unsigned conversion in range.
    encoder.Transform().Bounds = {whole(bounds.x()), whole(bounds.y()), whole(bounds.width()), whole(bounds.height())};
}

} // namespace zupo
