/*
 * Loads a picture with its orientation tag kept apart from the pixels, turns pixels upright on
 * request, and rotates, crops and scales them before they are written as JPEG. FromFile leaves the
 * pixels as stored, so a caller passes them through Oriented or reckons with the oriented sizes. A
 * null image stays null through these steps and ends as empty bytes.
 */
#include "platform/imaging/Bitmap.h"

#include <QBuffer>

#include <QImageReader>
#include <QTransform>

namespace platform::imaging {

namespace {
// True for the four tags that include a quarter turn, where the sides change places: 4000 by 3000
// stored with Rotate90 is shown as 3000 by 4000.
bool Swaps(PhotoOrientation o)
{
    switch (o) {
    case PhotoOrientation::Transpose:
    case PhotoOrientation::Rotate270:
    case PhotoOrientation::Transverse:
    case PhotoOrientation::Rotate90: return true;
    default: return false;
    }
}

// The quarter turns look crossed but agree with Oriented: Qt's TransformationRotate90 becomes
// Rotate270, which Oriented turns 90 degrees clockwise.
PhotoOrientation FromTransformation(QImageIOHandler::Transformations t)
{
    switch (int(t)) {
    case QImageIOHandler::TransformationNone: return PhotoOrientation::Normal;
    case QImageIOHandler::TransformationMirror: return PhotoOrientation::FlipHorizontal;
    case QImageIOHandler::TransformationRotate180: return PhotoOrientation::Rotate180;
    case QImageIOHandler::TransformationFlip: return PhotoOrientation::FlipVertical;
    case QImageIOHandler::TransformationFlipAndRotate90: return PhotoOrientation::Transpose;
    case QImageIOHandler::TransformationRotate90: return PhotoOrientation::Rotate270;
    case QImageIOHandler::TransformationMirrorAndRotate90: return PhotoOrientation::Transverse;
    case QImageIOHandler::TransformationRotate270: return PhotoOrientation::Rotate90;
    default: return PhotoOrientation::Unspecified;
    }
}
} // namespace

BitmapDecoder BitmapDecoder::FromFile(const QString &path)
{
    QImageReader reader(path);
    // With this on, read() would turn the pixels itself and the tag would then be applied twice.
    reader.setAutoTransform(false);
    const PhotoOrientation o = FromTransformation(reader.transformation());
    return BitmapDecoder(reader.read(), o);
}

quint32 BitmapDecoder::OrientedPixelWidth() const { return Swaps(_orientation) ? PixelHeight() : PixelWidth(); }
quint32 BitmapDecoder::OrientedPixelHeight() const { return Swaps(_orientation) ? PixelWidth() : PixelHeight(); }

QImage Oriented(const QImage &pixels, PhotoOrientation orientation)
{
    // The mirror has to come before the quarter turn; the other way round Transpose would come out
    // as Transverse.
    const QTransform quarter = QTransform().rotate(90);
    switch (orientation) {
    case PhotoOrientation::FlipHorizontal: return pixels.mirrored(true, false);
    case PhotoOrientation::Rotate180: return pixels.transformed(QTransform().rotate(180));
    case PhotoOrientation::FlipVertical: return pixels.mirrored(false, true);
    case PhotoOrientation::Transpose: return pixels.mirrored(false, true).transformed(quarter);
    case PhotoOrientation::Rotate270: return pixels.transformed(quarter);
    case PhotoOrientation::Transverse: return pixels.mirrored(true, false).transformed(quarter);
    case PhotoOrientation::Rotate90: return pixels.transformed(QTransform().rotate(270));
    default: return pixels;
    }
}

QImage BitmapEncoder::Apply(const QImage &pixels) const
{
    QImage out = pixels;
    // The enum's value counts quarter turns, so Clockwise270Degrees (3) gives 270 degrees.
    if (_transform.Rotation != BitmapRotation::None)
        out = out.transformed(QTransform().rotate(90.0 * int(_transform.Rotation)));
    const BitmapBounds &b = _transform.Bounds;
    // One zero side is enough to skip the crop. Where the bounds reach past the picture, copy()
    // keeps their size and fills the rest with blank pixels.
    if (b.Width && b.Height) out = out.copy(int(b.X), int(b.Y), int(b.Width), int(b.Height));
    if (_transform.ScaledWidth && _transform.ScaledHeight && !out.isNull())
        out = out.scaled(int(_transform.ScaledWidth), int(_transform.ScaledHeight), Qt::IgnoreAspectRatio,
                         Qt::SmoothTransformation);
    return out;
}

QByteArray BitmapEncoder::EncodeJpeg(const QImage &pixels, int quality)
{
    QByteArray bytes;
    if (pixels.isNull()) return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A failed save may have written part of the data, so it is cleared to keep empty as the one
    // sign of failure.
    if (!pixels.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPEG", quality)) bytes.clear();
    return bytes;
}

} // namespace platform::imaging
