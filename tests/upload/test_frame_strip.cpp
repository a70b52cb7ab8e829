// The frame strip's passes over a real clip: every position gets the frame
// of its own time, and the frames come in batches of ten, newest requests
// first, each position once.
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <numeric>

#include "support/MediaFixtures.h"
#include "support/TempAppData.h"
#include "upload/RandomAccessLoadingCollection.h"
#include "upload/TrimController.h"

using namespace zupo;

class TestFrameStrip : public QObject
{
    Q_OBJECT
    QTemporaryDir _dir;

private slots:
    // More positions wait than a batch takes, so each batch decodes past
    // frames of later batches; the strip is asked for as its delegates ask,
    // from left to right.
    void everyPositionShowsItsFrame_data()
    {
        QTest::addColumn<int>("positions");
        QTest::addColumn<double>("previewWindowWidth"); // with 10-unit thumbnails
        QTest::newRow("40 positions half a second apart, across two keyframes") << 40 << 120.0;
        QTest::newRow("25 positions 0.8 s apart: the last batch all made on the way") << 25 << 75.0;
    }
    void everyPositionShowsItsFrame()
    {
        QFETCH(int, positions);
        QFETCH(double, previewWindowWidth);
        const QString path = _dir.filePath(QStringLiteral("counting.mp4"));
        if (!QFile::exists(path)) QVERIFY(test::MakeClip(path, test::CountingClip(256, 144, 20.0)));

        RandomAccessLoadingCollection strip(std::make_shared<ThumbnailStreamViewModel>(), positions);
        FrameStripLoader loader(&strip);
        loader.Configure(path, previewWindowWidth, 10, true);
        QList<int> placed;
        connect(&strip, &QAbstractItemModel::dataChanged, this,
                [&](const QModelIndex &from, const QModelIndex &to) {
                    for (int row = from.row(); row <= to.row(); ++row) placed << row;
                });
        for (int i = 0; i < positions; ++i) strip.At(i);
        QTRY_VERIFY_WITH_TIMEOUT(strip.ItemsLoading().isEmpty() && !loader.IsPaging(), 60000);

        QList<int> sorted = placed;
        std::sort(sorted.begin(), sorted.end());
        QList<int> all(positions);
        std::iota(all.begin(), all.end(), 0);
        QCOMPARE(sorted, all); // each position once
        // the ten asked for last come first, then the ten before them
        for (int batch = 0; batch * 10 < positions; ++batch) {
            QList<int> got = placed.mid(batch * 10, 10);
            std::sort(got.begin(), got.end());
            QList<int> expected;
            for (int p = positions - 1 - batch * 10; p >= std::max(0, positions - 10 - batch * 10); --p) expected.prepend(p);
            QCOMPARE(got, expected);
        }
        for (int p = 0; p < positions; ++p) {
            const QImage thumb = strip.ThumbAt(p);
            QCOMPARE(thumb.height(), 128);
            const qint64 t = TrimController::FrameTimeUs(p, previewWindowWidth, 10);
            const int frame = test::NearestFrame(t);
            const int gray = qGray(thumb.pixel(thumb.width() / 2, thumb.height() / 2));
            QVERIFY2(qAbs(gray - test::CountingGray(frame)) < 2.5,
                     qPrintable(QStringLiteral("position %1: gray %2, not frame %3").arg(p).arg(gray).arg(frame)));
        }
    }

    // The page stops the pass while a batch renders and lets go of the strip
    // (it was left or hidden), and the strip then asks for its positions again:
    // the cancelled batch takes none of the new requests with it, and a pass
    // after the cancel renders every position.
    void cancelledWhileRenderingThenAskedAgain()
    {
        const QString path = _dir.filePath(QStringLiteral("counting.mp4"));
        if (!QFile::exists(path)) QVERIFY(test::MakeClip(path, test::CountingClip(256, 144, 20.0)));
        const int positions = 30;
        const double previewWindowWidth = 120.0;
        RandomAccessLoadingCollection strip(std::make_shared<ThumbnailStreamViewModel>(), positions);
        FrameStripLoader loader(&strip);
        loader.Configure(path, previewWindowWidth, 10, true);
        bool cancelled = false;
        connect(&strip, &QAbstractItemModel::dataChanged, this, [&] {
            if (std::exchange(cancelled, true)) return;
            // after the first batch is in place the pass has sent the second to the pool
            QTimer::singleShot(0, this, [&] {
                QVERIFY(loader.IsPaging());
                loader.Cancel();
                strip.Clear();
                for (int i = 0; i < positions; ++i) strip.At(i);
            });
        });
        for (int i = 0; i < positions; ++i) strip.At(i);
        QTRY_VERIFY_WITH_TIMEOUT(cancelled && strip.ItemsLoading().isEmpty() && !loader.IsPaging(), 60000);
        for (int p = 0; p < positions; ++p) {
            const QImage thumb = strip.ThumbAt(p);
            QVERIFY2(!thumb.isNull(), qPrintable(QStringLiteral("position %1 has no frame").arg(p)));
            const int frame = test::NearestFrame(TrimController::FrameTimeUs(p, previewWindowWidth, 10));
            const int gray = qGray(thumb.pixel(thumb.width() / 2, thumb.height() / 2));
            QVERIFY2(qAbs(gray - test::CountingGray(frame)) < 2.5,
                     qPrintable(QStringLiteral("position %1: gray %2, not frame %3").arg(p).arg(gray).arg(frame)));
        }
    }
};

ZUPO_TEST_MAIN(TestFrameStrip)
#include "test_frame_strip.moc"
