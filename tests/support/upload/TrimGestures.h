#pragma once
// The trim strip as a user works it with the mouse: the slider's handle
// dragged, the strip of frames dragged sideways; and what the strip shows
// under the trim window, read from the view's own geometry.

#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include "support/EndToEnd.h"
#include "support/MediaFixtures.h"
#include "support/TimeoutScale.h"

namespace zupo::test {

// Every frame the strip shows has its picture (none still a placeholder).
inline bool FramesShown(QQuickItem *strip)
{
    if (!strip) return false;
    const auto images = FindItems(strip, [](QQuickItem *i) { return i->inherits("QQuickImage") && i->isVisible(); });
    if (images.isEmpty()) return false;
    for (QQuickItem *image : images)
        if (image->property("status").toInt() != 1 || image->property("source").toUrl().isEmpty()) return false;
    return true;
}

// Presses at from, moves to to in steps, and lets go there.
inline void MouseDrag(QQuickWindow *window, QPointF from, QPointF to, int steps = 12)
{
    QTest::mousePress(window, Qt::LeftButton, {}, from.toPoint());
    for (int i = 1; i <= steps; ++i) {
        const QPointF p = from + (to - from) * (double(i) / steps);
        QTest::mouseMove(window, p.toPoint());
    }
    QTest::mouseRelease(window, Qt::LeftButton, {}, to.toPoint());
}

// The slider's handle dragged to x (in the slider's own units; beyond its ends is allowed).
inline bool DragSliderHandle(QQuickItem *slider, double x)
{
    auto *handle = slider ? slider->property("handle").value<QQuickItem *>() : nullptr;
    if (!handle || !slider->isVisible()) return false;
    const QPointF from = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2));
    const QPointF to = slider->mapToScene(QPointF(x, handle->y() + handle->height() / 2));
    MouseDrag(slider->window(), from, to);
    return true;
}

// The strip dragged by dx (negative: towards the video's end), in strokes that stay
// inside the window, each pressed where the strip is in view.
inline bool DragStrip(QQuickItem *strip, double dx)
{
    if (!strip || !strip->isVisible()) return false;
    QQuickWindow *window = strip->window();
    const QRectF shown = strip->mapRectToScene(QRectF(0, 0, strip->width(), strip->height()))
                             .intersected(QRectF(0, 0, window->width(), window->height()));
    const double reach = shown.width() - 20;
    if (reach <= 0) return false;
    const double y = shown.center().y();
    while (qAbs(dx) > 0.5) {
        const double stroke = dx < 0 ? std::max(dx, -reach) : std::min(dx, reach);
        const double start = stroke < 0 ? shown.right() - 10 : shown.left() + 10;
        MouseDrag(window, QPointF(start, y), QPointF(start + stroke, y), 20);
        dx -= stroke;
        // the next stroke starts once this one has come to rest
        if (!test::WaitFor([strip] { return !strip->property("moving").toBool(); })) return false;
    }
    return true;
}

// The strip's content position (layout units from the first frame's left edge) under
// the scene point x: the frames' own place, not the page's arithmetic.
inline double StripPixelAt(QQuickItem *strip, double sceneX)
{
    auto *content = strip->property("contentItem").value<QQuickItem *>();
    return content ? content->mapFromScene(QPointF(sceneX, 0)).x() : -1;
}

// The source times (seconds) the trim window's two edges lie over, the strip
// showing previewWidth layout units per 6 seconds.
inline QPair<double, double> TimesUnderWindow(QQuickItem *strip, QQuickItem *trimWindow, double previewWidth)
{
    const double left = trimWindow->mapToScene(QPointF(0, 0)).x();
    const double right = trimWindow->mapToScene(QPointF(trimWindow->width(), 0)).x();
    const double perSecond = previewWidth / 6.0;
    return {StripPixelAt(strip, left) / perSecond, StripPixelAt(strip, right) / perSecond};
}

// The mean grey of the item's part of the window's grab; below a few: black.
inline double MeanGrey(QQuickItem *item)
{
    const QImage shot = item->window()->grabWindow();
    const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    const QImage part = shot.copy(r.toRect().intersected(shot.rect())).convertToFormat(QImage::Format_RGB32);
    if (part.isNull()) return 0;
    double sum = 0;
    int n = 0;
    for (int y = 0; y < part.height(); y += 4)
        for (int x = 0; x < part.width(); x += 4, ++n) sum += qGray(part.pixel(x, y));
    return n ? sum / n : 0;
}

} // namespace zupo::test
