#pragma once
// The square crop of the trim page: the picture, laid out at the video's own
// size, is placed in a square window by a transform group (the crop folded so
// far, then the current gesture step). Gestures move and enlarge it freely,
// but never so that a gap opens between the picture and the window's edge.
// Pure: the share-import page and the avatar framing use it too.

#include "platform/geometry/Transforms.h"

#include <QPointF>
#include <QSizeF>
#include <memory>

namespace zupo {

class CropController
{
public:
    CropController();

    // The crop of a model: identity (a fresh import) chooses the first crop,
    // with the shorter side filling the window and the picture centred;
    // anything else is shown as it is, with a reset step.
    void SetUp(const platform::geometry::Matrix &model, QSizeF video, QSizeF window);

    // One gesture step: a scale factor about `center` (window units) and a
    // translation. Returns true when the step hit a limit (an inertial
    // gesture then ends).
    bool Step(double scale, double dx, double dy, QPointF center = {});

    // The zoom slider: value 1 is the smallest scale that covers the window,
    // 2 twice that, about the window's centre; the picture is then pushed
    // back over any gap it opened.
    void Zoom(double sliderValue);
    // A quarter turn clockwise about the window's centre. No limit is applied:
    // a turned picture may leave part of the window uncovered until the next step.
    void QuarterTurn();
    // Where the picture lies in the window now.
    QRectF Bounds() const;

    // The combined matrix of the crop (source pixels to window units).
    platform::geometry::Matrix Matrix() const;
    QSizeF Video() const { return _video; }
    QSizeF Window() const { return _window; }
    const platform::geometry::CompositeTransform &Delta() const { return *_delta; }

    // The limited scale and translation of a step over the picture's bounds.
    double ApplyScale(double factor, const QRectF &bounds) const;
    QPointF ApplyTranslate(double dx, double dy, const QRectF &bounds, bool *hitEdge = nullptr) const;

private:
    platform::geometry::TransformGroup _transforms;
    std::shared_ptr<platform::geometry::MatrixTransform> _previous;
    std::shared_ptr<platform::geometry::CompositeTransform> _delta;
    QSizeF _video;
    QSizeF _window;
};

} // namespace zupo
