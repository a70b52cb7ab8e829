/*
 * Keeps a picture placed over a window and turns gestures, zoom values and quarter turns into one
 * matrix. SetUp must come first, since it supplies the picture and window sizes the rest reads.
 * Step, Zoom and QuarterTurn then fold the current matrix into the previous transform, reset the
 * step transform and write just the new change into it. Matrix and Bounds read both transforms
 * together, so the folding itself does not move the picture.
 */
#include "upload/CropController.h"

namespace zupo {

using namespace platform::geometry;

CropController::CropController()
    : _previous(std::make_shared<MatrixTransform>()), _delta(std::make_shared<CompositeTransform>())
{
    // Order matters: the folded crop applies first and the new step on top of it, in window units.
    // The group shares both objects, so changes made through the two members show in it at once.
    _transforms.Children = {_previous, _delta};
}

void CropController::SetUp(const platform::geometry::Matrix &model, QSizeF video, QSizeF window)
{
    _video = video;
    _window = window;
    *_delta = CompositeTransform();
    _previous->Matrix = platform::geometry::Matrix::Identity();
    if (!model.IsIdentity()) {
        _previous->Matrix = model;
        return;
    }
    if (video.width() <= 0 || video.height() <= 0) return;
    // A 1920x1080 picture in a 120x120 window gets scale 120/1080 = 0.111, is then 213.3 wide, and
    // moves left by 46.7 to centre it.
    const bool landscape = video.width() > video.height();
    const double scale = landscape ? window.height() / video.height() : window.width() / video.width();
    _delta->ScaleX = _delta->ScaleY = scale;
    if (landscape) _delta->TranslateX = -(video.width() * scale - window.width()) * 0.5;
    else _delta->TranslateY = -(video.height() * scale - window.height()) * 0.5;
}

platform::geometry::Matrix CropController::Matrix() const { return Matrix::From(_transforms.Value()); }

double CropController::ApplyScale(double factor, const QRectF &bounds) const
{
    if (bounds.width() <= 0 || bounds.height() <= 0) return 1;
    // A 240x180 box in a 120x120 window with factor 0.5 would be just 90 high, so the result is
    // max(0.5, 0.667) = 0.667, giving 160x120.
    if (bounds.width() * factor >= _window.width() && bounds.height() * factor >= _window.height()) return factor;
    // the smallest scale at which the picture still covers the window
    return std::max(_window.width() / bounds.width(), _window.height() / bounds.height());
}

QPointF CropController::ApplyTranslate(double dx, double dy, const QRectF &bounds, bool *hitEdge) const
{
    const QRectF moved = bounds.translated(dx, dy);
    bool hit = false;
    // A move that would open a gap is replaced by one that ends flush with that edge: with the
    // left side at -30, a dx of 50 becomes 30.
    if (moved.left() > 0) {
        dx = -bounds.left();
        hit = true;
    } else if (_window.width() > moved.right()) {
        dx = _window.width() - bounds.right();
        hit = true;
    }
    if (moved.top() > 0) {
        dy = -bounds.top();
        hit = true;
    } else if (_window.height() > moved.bottom()) {
        dy = _window.height() - bounds.bottom();
        hit = true;
    }
    if (hitEdge) *hitEdge = hit;
    return {dx, dy};
}

bool CropController::Step(double scale, double dx, double dy, QPointF center)
{
    // Fold the crop so far into the previous transform.
    _previous->Matrix = Matrix();
    *_delta = CompositeTransform();
    const QRectF bounds = _previous->TransformBounds(QRectF(QPointF(0, 0), _video));
    // The limited factor, not the requested one, sets the correction below: for a centre at 60 and
    // s = 1.5, cx is -30, and 60 * 1.5 - 30 is 60 again.
    const double s = ApplyScale(scale, bounds);
    const QRectF scaled(bounds.x() * s, bounds.y() * s, bounds.width() * s, bounds.height() * s);
    // Zooming about `center` keeps that point still: scale about the origin, then move back.
    const double cx = center.x() * (1 - s), cy = center.y() * (1 - s);
    bool hit = false;
    const QPointF t = ApplyTranslate(dx + cx, dy + cy, scaled, &hit);
    _delta->ScaleX = _delta->ScaleY = s;
    _delta->TranslateX = t.x();
    _delta->TranslateY = t.y();
    return hit || s != scale;
}

void CropController::Zoom(double sliderValue)
{
    if (_video.width() <= 0 || _video.height() <= 0) return;
    _previous->Matrix = Matrix();
    *_delta = CompositeTransform();
    const QRectF bounds = _previous->TransformBounds(QRectF(QPointF(0, 0), _video));
    if (bounds.width() <= 0) return;
    const double current = bounds.width() / _video.width();
    const double cover = std::max(_window.width() / _video.width(), _window.height() / _video.height());
    ScaleTransform st;
    st.ScaleX = st.ScaleY = sliderValue * cover / current;
    st.CenterX = _window.width() * 0.5;
    st.CenterY = _window.height() * 0.5;
    const QRectF nb = st.TransformBounds(bounds);
    double x = 0, y = 0;
    if (nb.left() > 0) x = -nb.left();
    else if (_window.width() > nb.right()) x = _window.width() - nb.right();
    if (nb.top() > 0) y = -nb.top();
    else if (_window.height() > nb.bottom()) y = _window.height() - nb.bottom();
    // The same centre as st, so the step reproduces the box measured above before the push-back is
    // added.
    _delta->CenterX = st.CenterX;
    _delta->CenterY = st.CenterY;
    _delta->ScaleX = _delta->ScaleY = st.ScaleX;
    _delta->TranslateX = x;
    _delta->TranslateY = y;
}

void CropController::QuarterTurn()
{
    // Folding first makes turns add up: a second call puts its 90 degrees on top of the first.
    _previous->Matrix = Matrix();
    *_delta = CompositeTransform();
    _delta->CenterX = _window.width() * 0.5;
    _delta->CenterY = _window.height() * 0.5;
    _delta->Rotation = 90;
}

QRectF CropController::Bounds() const { return _transforms.TransformBounds(QRectF(QPointF(0, 0), _video)); }

} // namespace zupo
