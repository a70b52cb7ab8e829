#pragma once
// From the user's framing of a picture to pixel rectangles: the crop of a
// post video for its render, and the turn and crop of a still image for the
// bitmap encoder.

#include <QRectF>
#include <memory>

#include "platform/geometry/Transforms.h"
#include "platform/imaging/Bitmap.h"

namespace zupo {

struct TransformExtensions
{
    // Undoes the zoom of a framing transform, ignoring its translation.
    static std::shared_ptr<platform::geometry::ScaleTransform>
    GetInverseScale(const platform::geometry::GeneralTransform &transform);
    // The crop, in source pixels, that the crop window shows. Empty (null)
    // when the window shows none of the source.
    static QRectF GetCroppingBounds(const platform::geometry::GeneralTransform &transform, quint32 sourceWidth,
                                    quint32 sourceHeight, quint32 cropWindowWidth, quint32 cropWindowHeight);
    static QRectF RelativeTo(const QRectF &sourceBounds, const QRectF &referenceBounds);
};

struct BitmapEncoderExtensions
{
    static platform::imaging::BitmapRotation GetEffectiveRotation(const platform::geometry::GeneralTransform &transform,
                                                                  platform::imaging::PhotoOrientation orientation);
    static std::shared_ptr<platform::geometry::GeneralTransform>
    GetInverseTransform(platform::imaging::PhotoOrientation orientation, const QRectF &imageBounds);
    static QRectF GetCroppingBoundsWithoutOrientation(const QRectF &croppingBounds, const QRectF &imageBounds,
                                                      platform::imaging::PhotoOrientation orientation);
    static void ApplyTransform(platform::imaging::BitmapEncoder &encoder,
                               const platform::geometry::GeneralTransform &transform,
                               platform::imaging::PhotoOrientation orientation,
                               const platform::imaging::BitmapDecoder &decoder, quint32 cropWindowWidth,
                               quint32 cropWindowHeight);
};

} // namespace zupo
