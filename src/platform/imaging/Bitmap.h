#pragma once
// Still-image types of the avatar path: the orientation tag of stored pixels,
// a decoder that reports both sizes, and an encoder whose transform turns and
// crops the picture before it is written.

#include <QImage>
#include <QString>

namespace platform::imaging {

enum class PhotoOrientation {
    Unspecified = 0,
    Normal = 1,
    FlipHorizontal = 2,
    Rotate180 = 3,
    FlipVertical = 4,
    Transpose = 5,
    Rotate270 = 6,
    Transverse = 7,
    Rotate90 = 8,
};

enum class BitmapRotation { None = 0, Clockwise90Degrees = 1, Clockwise180Degrees = 2, Clockwise270Degrees = 3 };

struct BitmapBounds
{
    quint32 X = 0, Y = 0, Width = 0, Height = 0;
    bool operator==(const BitmapBounds &) const = default;
};

struct BitmapTransform
{
    BitmapRotation Rotation = BitmapRotation::None;
    BitmapBounds Bounds; // after the rotation; 0 by 0 keeps the whole picture
    // The size the cropped picture is scaled to; 0 by 0 keeps its size.
    quint32 ScaledWidth = 0, ScaledHeight = 0;
};

// The stored picture and its orientation tag.
class BitmapDecoder
{
public:
    BitmapDecoder() = default;
    BitmapDecoder(QImage pixels, PhotoOrientation orientation) : _pixels(std::move(pixels)), _orientation(orientation) {}
    // Reads a file without applying its orientation tag; a null image on failure.
    static BitmapDecoder FromFile(const QString &path);

    quint32 PixelWidth() const { return quint32(_pixels.width()); }
    quint32 PixelHeight() const { return quint32(_pixels.height()); }
    // The size once the orientation tag is applied.
    quint32 OrientedPixelWidth() const;
    quint32 OrientedPixelHeight() const;
    PhotoOrientation Orientation() const { return _orientation; }
    const QImage &Pixels() const { return _pixels; }

private:
    QImage _pixels;
    PhotoOrientation _orientation = PhotoOrientation::Unspecified;
};

// The stored pixels as they are shown: the orientation tag applied (what a
// viewer does with a file that keeps the tag).
QImage Oriented(const QImage &pixels, PhotoOrientation orientation);

class BitmapEncoder
{
public:
    BitmapTransform &Transform() { return _transform; }
    const BitmapTransform &Transform() const { return _transform; }
    // The stored pixels with the transform applied: turned, cropped to
    // Bounds, then scaled.
    QImage Apply(const QImage &pixels) const;
    // The picture as JPEG bytes; empty when it cannot be encoded.
    static QByteArray EncodeJpeg(const QImage &pixels, int quality = 90);

private:
    BitmapTransform _transform;
};

} // namespace platform::imaging
