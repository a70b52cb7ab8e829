#pragma once
// Round pictures (avatars) made once, off the GUI thread, and then drawn as
// plain images: the picture is fetched and decoded by the image loader's
// thread, cropped to cover the item and cut to the ellipse that fills it, at
// the item's size. A view that paints the ellipse itself (a canvas per
// avatar) repaints, uploads and polishes it on the GUI thread every time a
// row is built or reused.
//
// QML reaches it through the singleton `RoundImages` (module Zupo.Images):
// `RoundImages.Address(source, width, height, devicePixelRatio, sourceSize)`
// is the image address of the round picture; it registers the image
// provider with the engine that asks.

#include <QObject>
#include <QSize>
#include <QString>
#include <QUrl>

class QImage;
class QQmlEngine;

namespace zupo {

class RoundImages : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *ProviderId = "zuporound";

    // The address of `source` drawn round in an item of width x height
    // (logical pixels) on a screen of `devicePixelRatio`; `sourceSize` is
    // the size the picture is decoded at, as an Image's sourceSize (empty:
    // its own). Empty when there is nothing to draw yet.
    Q_INVOKABLE QUrl Address(const QUrl &source, qreal width, qreal height, qreal devicePixelRatio,
                             const QSize &sourceSize) const;

    // `picture` cropped to cover `size` (device pixels) around its centre and
    // cut to the ellipse filling it; transparent outside. What the loader
    // makes of each address.
    static QImage Round(const QImage &picture, const QSize &size);

    // Adds the provider to `engine` unless it has one.
    static void AddProvider(QQmlEngine *engine);
    // Registers the QML singleton (once; every engine made after it can import it).
    static void Register();
};

} // namespace zupo
