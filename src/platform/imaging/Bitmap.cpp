#include "platform/imaging/Bitmap.h"

#include <QImageReader>
#include <QTransform>

namespace platform::imaging {

namespace {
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
    reader.setAutoTransform(false);
    const PhotoOrientation o = FromTransformation(reader.transformation());
    return BitmapDecoder(reader.read(), o);
}

quint32 BitmapDecoder::OrientedPixelWidth() const { return Swaps(_orientation) ? PixelHeight() : PixelWidth(); }
quint32 BitmapDecoder::OrientedPixelHeight() const { return Swaps(_orientation) ? PixelWidth() : PixelHeight(); }

QImage BitmapEncoder::Apply(const QImage &pixels) const
{
    QImage out = pixels;
    if (_transform.Rotation != BitmapRotation::None)
        out = out.transformed(QTransform().rotate(90.0 * int(_transform.Rotation)));
    const BitmapBounds &b = _transform.Bounds;
    if (b.Width && b.Height) out = out.copy(int(b.X), int(b.Y), int(b.Width), int(b.Height));
    return out;
}

} // namespace platform::imaging
