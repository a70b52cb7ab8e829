// Framing transforms turned into crop rectangles, turns and bitmap bounds.
#include <QGuiApplication>
#include <QtTest>
#include <cmath>

#include "support/TempAppData.h"
#include "upload/TransformExtensions.h"

using namespace platform::geometry;
using namespace platform::imaging;
using zupo::BitmapEncoderExtensions;
using zupo::TransformExtensions;

// Checks the arithmetic that turns a framing transform, as applied to a picture behind a 400 by
// 400 window, into the part of the source that stays visible. Small builders make the transforms,
// data tables pair them with results worked out by hand, and the test slots pass them to
// TransformExtensions and BitmapEncoderExtensions. The later tests add the stored orientation, and
// end with the bounds set on a real BitmapEncoder. The metatype declarations let QtTest carry
// these types as table columns, and no state is shared between the tests.
Q_DECLARE_METATYPE(std::shared_ptr<platform::geometry::GeneralTransform>)
Q_DECLARE_METATYPE(platform::imaging::PhotoOrientation)
Q_DECLARE_METATYPE(platform::imaging::BitmapRotation)

namespace {
using TransformPtr = std::shared_ptr<GeneralTransform>;
// The builders return the base pointer because QtTest matches a streamed value against its column
// by exact type; rows that call make_shared directly wrap it in TransformPtr for the same reason.
TransformPtr Scale(double s)
{
    auto t = std::make_shared<ScaleTransform>();
    t->ScaleX = t->ScaleY = s;
    return t;
}
TransformPtr Translate(double x, double y)
{
    auto t = std::make_shared<TranslateTransform>();
    t->X = x;
    t->Y = y;
    return t;
}
TransformPtr Rotate(double angle)
{
    auto t = std::make_shared<RotateTransform>();
    t->Angle = angle;
    return t;
}
// A wide video scaled to fill the window's height and centred in it.
TransformPtr FitHeight(double w, double h, double window)
{
    // For 1920 by 1080 and a window of 400, the scale is 400 / 1080, the scaled width about 711.1
    // and the shift (400 - 711.1) / 2, about -155.6, so both sides overhang equally.
    auto t = std::make_shared<CompositeTransform>();
    t->ScaleX = t->ScaleY = window / h;
    t->TranslateX = (window - w * window / h) / 2;
    return t;
}
} // namespace

class TestTransformExtensions : public QObject
{
    Q_OBJECT
private slots:
    void croppingBounds_data()
    {
        QTest::addColumn<TransformPtr>("transform");
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QRectF>("expected");
        QTest::newRow("identity, larger source: the window at the origin")
            << TransformPtr(std::make_shared<MatrixTransform>()) << QSize(480, 480) << QRectF(0, 0, 400, 400);
        QTest::newRow("zoomed two times: a 200 by 200 crop") << Scale(2) << QSize(480, 480) << QRectF(0, 0, 200, 200);
        // The window is mapped back into the source: a shift of (-100, -50) puts it at (100, 50),
        // reaching x = 500, and the source ends at 480, so 380 remain.
        QTest::newRow("moved up-left, clipped on the right") << Translate(-100, -50) << QSize(480, 480)
                                                             << QRectF(100, 50, 380, 400);
        // Mapped back, the window starts at x = -50; cutting that part off leaves 350 of its 400
        // pixels.
        QTest::newRow("moved right, clipped on the left") << Translate(50, 0) << QSize(480, 480)
                                                          << QRectF(0, 0, 350, 400);
        // The origin (2.5, 1.5) becomes (2, 2): rounding halves upwards would give 3 for x, and
        // dropping fractions would give 1 for y.
        QTest::newRow("halves round to even") << Translate(-2.5, -1.5) << QSize(480, 480) << QRectF(2, 2, 400, 400);
        // The shift of about -155.6 divided by the scale of 400 / 1080 gives x = 420, and the
        // window's 400 becomes 1080 source pixels.
        QTest::newRow("1920 by 1080 fitted to the height, centred") << FitHeight(1920, 1080, 400) << QSize(1920, 1080)
                                                                    << QRectF(420, 0, 1080, 1080);
        QTest::newRow("moved out of the window: empty") << Translate(-1000, 0) << QSize(480, 480) << QRectF();
    }
    void croppingBounds()
    {
        QFETCH(TransformPtr, transform);
        QFETCH(QSize, source);
        QFETCH(QRectF, expected);
        const QRectF crop = TransformExtensions::GetCroppingBounds(*transform, quint32(source.width()),
                                                                   quint32(source.height()), 400, 400);
        QCOMPARE(crop, expected);
        // QRectF::contains returns false for a null rectangle, so the empty crop has to be let
        // through separately.
        QVERIFY(crop.isNull() || QRectF(QPointF(0, 0), QSizeF(source)).contains(crop));
    }

    void inverseScaleIgnoresTranslation()
    {
        auto t = std::make_shared<CompositeTransform>();
        t->ScaleX = 4;
        t->ScaleY = 0.5;
        t->TranslateX = 70;
        t->TranslateY = -30;
        const auto s = TransformExtensions::GetInverseScale(*t);
        // Each axis is inverted by itself, 1 / 4 and 1 / 0.5, and the translation plays no part.
        QCOMPARE(s->ScaleX, 0.25);
        QCOMPARE(s->ScaleY, 2.0);
        // RelativeTo moves the origin, 30 - 10 and 40 - 15, and keeps the size.
        QCOMPARE(TransformExtensions::RelativeTo(QRectF(30, 40, 10, 10), QRectF(10, 15, 100, 100)),
                 QRectF(20, 25, 10, 10));
    }

    void effectiveRotation_data()
    {
        QTest::addColumn<TransformPtr>("transform");
        QTest::addColumn<PhotoOrientation>("orientation");
        QTest::addColumn<BitmapRotation>("expected");
        QTest::newRow("identity") << Scale(1) << PhotoOrientation::Normal << BitmapRotation::None;
        QTest::newRow("90 about the origin") << Rotate(90) << PhotoOrientation::Normal
                                             << BitmapRotation::Clockwise90Degrees;
        // A mirrored picture turns the opposite way, so a clockwise 90 is expected as 270; the
        // transposed row below swaps 270 for 90 likewise.
        QTest::newRow("90 about the origin, mirrored") << Rotate(90) << PhotoOrientation::FlipHorizontal
                                                       << BitmapRotation::Clockwise270Degrees;
        QTest::newRow("180") << Rotate(180) << PhotoOrientation::Normal << BitmapRotation::Clockwise180Degrees;
        QTest::newRow("270") << Rotate(270) << PhotoOrientation::Normal << BitmapRotation::Clockwise270Degrees;
        QTest::newRow("270, transposed") << Rotate(270) << PhotoOrientation::Transpose
                                         << BitmapRotation::Clockwise90Degrees;
        QTest::newRow("45: no corner") << Rotate(45) << PhotoOrientation::Normal << BitmapRotation::None;
        const double a = M_PI / 2 + 1e-9; // a hair past 90 degrees
        // The matrix is built by hand to hold the tiny error; the expected None pins that a near
        // quarter turn is not snapped to 90.
        QTest::newRow("90 with a rounding error")
            << TransformPtr(std::make_shared<MatrixTransform>(Matrix{std::cos(a), std::sin(a), -std::sin(a), std::cos(a), 0, 0}))
            << PhotoOrientation::Normal << BitmapRotation::None;
    }
    void effectiveRotation()
    {
        QFETCH(TransformPtr, transform);
        QFETCH(PhotoOrientation, orientation);
        QFETCH(BitmapRotation, expected);
        QCOMPARE(BitmapEncoderExtensions::GetEffectiveRotation(*transform, orientation), expected);
    }

    void inverseTransformOfNoOrientationIsIdentity()
    {
        for (PhotoOrientation o : {PhotoOrientation::Unspecified, PhotoOrientation::Normal}) {
            const auto t = BitmapEncoderExtensions::GetInverseTransform(o, QRectF(0, 0, 200, 100));
            QVERIFY(t->Value().isIdentity());
            // The cast also pins the concrete type: with nothing to undo, the result is a
            // MatrixTransform holding the identity.
            QVERIFY(std::dynamic_pointer_cast<MatrixTransform>(t));
        }
    }

    // A 200 by 100 picture and the crop (20, 10, 50, 30) of it as shown.
    void croppingWithoutOrientation_data()
    {
        QTest::addColumn<PhotoOrientation>("orientation");
        QTest::addColumn<QRectF>("expected");
        QTest::newRow("normal") << PhotoOrientation::Normal << QRectF(20, 10, 50, 30);
        // Mirroring measures x from the other edge: 200 - 20 - 50 = 130. Vertically it is 100 - 10
        // - 30 = 60, and a half turn does both.
        QTest::newRow("mirrored horizontally") << PhotoOrientation::FlipHorizontal << QRectF(130, 10, 50, 30);
        QTest::newRow("turned 180") << PhotoOrientation::Rotate180 << QRectF(130, 60, 50, 30);
        QTest::newRow("mirrored vertically") << PhotoOrientation::FlipVertical << QRectF(20, 60, 50, 30);
        // Quarter turns swap width and height. Here x is the shown y, 10, and y is 200 - 20 - 50 =
        // 130; for Rotate90 x is 100 - 10 - 30 = 60 and y is the shown x, 20.
        QTest::newRow("turned 270") << PhotoOrientation::Rotate270 << QRectF(10, 130, 30, 50);
        QTest::newRow("turned 90") << PhotoOrientation::Rotate90 << QRectF(60, 20, 30, 50);
    }
    void croppingWithoutOrientation()
    {
        QFETCH(PhotoOrientation, orientation);
        QFETCH(QRectF, expected);
        const QRectF r = BitmapEncoderExtensions::GetCroppingBoundsWithoutOrientation(
            QRectF(20, 10, 50, 30), QRectF(0, 0, 200, 100), orientation);
        QCOMPARE(r, expected);
    }

    void applyTransform_data()
    {
        QTest::addColumn<TransformPtr>("transform");
        QTest::addColumn<BitmapBounds>("expected");
        QTest::newRow("identity") << Scale(1) << BitmapBounds{0, 0, 400, 400};
        QTest::newRow("zoomed two times") << Scale(2) << BitmapBounds{0, 0, 200, 200};
        QTest::newRow("fractions dropped") << Translate(-100.7, -20.2) << BitmapBounds{100, 20, 400, 400};
        // The crop runs from 300.5 to the edge at 640, which leaves 339.5, so the width is 339;
        // taking the limit from the already truncated 300 would give 340.
        QTest::newRow("clipped to the picture, limit rounded down") << Translate(-300.5, 0)
                                                                    << BitmapBounds{300, 0, 339, 400};
    }
    void applyTransform()
    {
        QFETCH(TransformPtr, transform);
        QFETCH(BitmapBounds, expected);
        BitmapEncoder encoder;
        const BitmapDecoder decoder(QImage(640, 480, QImage::Format_RGB32), PhotoOrientation::Normal);
        BitmapEncoderExtensions::ApplyTransform(encoder, *transform, PhotoOrientation::Normal, decoder, 400, 400);
        QCOMPARE(encoder.Transform().Rotation, BitmapRotation::None);
        QCOMPARE(encoder.Transform().Bounds, expected);
        // Applying the encoder to a picture of the decoder's size shows that the bounds really cut
        // the output, not just that they were stored.
        QImage source(640, 480, QImage::Format_RGB32);
        source.fill(Qt::blue);
        QCOMPARE(encoder.Apply(source).size(), QSize(int(expected.Width), int(expected.Height)));
    }

    // A picture stored on its side (tag 6) and framed as shown.
    void applyTransformToTurnedPicture()
    {
        BitmapEncoder encoder;
        const BitmapDecoder decoder(QImage(480, 640, QImage::Format_RGB32), PhotoOrientation::Rotate270);
        // The shown width is the stored height. The crop reaches x = 500, so limiting it by the
        // stored width of 480 would wrongly clip it.
        QCOMPARE(decoder.OrientedPixelWidth(), 640u);
        BitmapEncoderExtensions::ApplyTransform(encoder, *Translate(-100, -40), PhotoOrientation::Rotate270, decoder,
                                                400, 400);
        // the crop (100, 40, 400, 400) of the shown 640 by 480 picture: shown x
        // is 640 minus stored y, shown y is stored x
        QCOMPARE(encoder.Transform().Bounds, (BitmapBounds{40, 140, 400, 400}));
    }
};

ZUPO_TEST_MAIN(TestTransformExtensions)
#include "test_transform_extensions.moc"
