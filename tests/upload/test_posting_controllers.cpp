// The pure parts of the posting pages: the trim window and its 2-second
// floor, the crop's first framing and gesture limits, the frame strip's
// queueing and eviction, and the leave prompt's buttons.
#include <QGuiApplication>
#include <QSignalSpy>
#include <QtTest>

#include "platform/ui/Dialogs.h"
#include "support/Await.h"
#include "support/TempAppData.h"
#include "upload/CropController.h"
#include "upload/RandomAccessLoadingCollection.h"
#include "upload/ThreeButtonContentDialog.h"
#include "upload/TrimController.h"

using namespace zupo;

namespace {
// Durations below are built as seconds times S, so expected values stay right whatever the tick
// size.
constexpr qint64 S = TrimController::TicksPerSecond;

// A 400-wide preview stands for 6 seconds and a slider value of 100, so one second is 66.7 units
// of width or 16.7 of slider value. The expected numbers in the trim tests follow from this.
TrimController Trim(double seconds)
{
    TrimController t;
    t.ImportDuration = qint64(seconds * S);
    t.PreviewWindowWidth = 400;
    return t;
}

// Maps the whole video through the crop's matrix, giving its rectangle in window coordinates. The
// window is then covered when left and top are at most 0 and right and bottom at least the
// window's size.
QRectF Placed(const CropController &c)
{
    const auto m = c.Matrix();
    return m.ToQTransform().mapRect(QRectF(QPointF(0, 0), c.Video()));
}

// A collection with these positions realized (each asked for once).
std::unique_ptr<RandomAccessLoadingCollection> Realized(const QList<int> &positions)
{
    // With 1000 positions, every index the eviction rows use is in range.
    auto c = std::make_unique<RandomAccessLoadingCollection>(std::make_shared<ThumbnailStreamViewModel>(), 1000);
    for (int p : positions) c->At(p);
    return c;
}
// Both ends are included, so Range(0, 49) holds 50 positions.
QList<int> Range(int from, int to)
{
    QList<int> r;
    for (int i = from; i <= to; ++i) r << i;
    return r;
}
} // namespace

// Each test builds its own controllers and collections, so rows share no state apart from the
// dialog host's static responder and log. A slot ending in _data supplies the rows for the test
// named before it.
class TestPostingControllers : public QObject
{
    Q_OBJECT
private slots:
    void trimWindow_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<double>("sliderWidth");
        QTest::addColumn<double>("sliderMaximum");
        QTest::addColumn<int>("positions");
        QTest::addColumn<qint64>("initialEnd");
        QTest::newRow("3 s: half the slider, the whole clip") << 3.0 << 200.0 << 50.0 << 2 << 3 * S;
        QTest::newRow("6 s: the first 6 seconds") << 6.0 << 400.0 << 100.0 << 4 << 6 * S;
        // 10 s spans 10 / 6 * 400 = 666.7 units. At 104 units a thumbnail, the width used with
        // FrameTimeUs below, that is 6.4, rounded up to 7 positions.
        QTest::newRow("10 s: 7 strip positions, the first 6 seconds") << 10.0 << 400.0 << 100.0 << 7 << 6 * S;
    }
    void trimWindow()
    {
        QFETCH(double, seconds);
        QFETCH(double, sliderWidth);
        QFETCH(double, sliderMaximum);
        QFETCH(int, positions);
        QFETCH(qint64, initialEnd);
        const auto t = Trim(seconds);
        QCOMPARE(t.SliderWidth(), sliderWidth);
        QCOMPARE(t.SliderMaximum(), sliderMaximum);
        QCOMPARE(t.ThumbnailCount(), positions);
        // The last two arguments are the strip's scroll offset and its furthest offset; at offset
        // 0 the window starts with the video.
        const auto w = t.TrimWindow(t.InitialSliderValue(), 0, 100);
        QCOMPARE(w.Start, 0);
        QCOMPARE(w.End, initialEnd);
        // the strip at its end: the window ends exactly with the video
        const auto atEnd = t.TrimWindow(t.InitialSliderValue(), 250, 250);
        // Scrolling moves the window without changing its length: the 10 s clip gives 0 to 6 s at
        // the start and 4 to 10 s here.
        QCOMPARE(atEnd.End, t.ImportDuration);
        QCOMPARE(atEnd.End - atEnd.Start, initialEnd);
    }

    void sliderFloor_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<double>("asked");
        QTest::addColumn<double>("kept");
        // 2 s of the slider's 6 s is 100 / 3, about 33.3, so 10 is raised to that.
        QTest::newRow("below 2 s goes back to 2 s") << 10.0 << 10.0 << 100.0 / 3;
        QTest::newRow("within the range stays") << 10.0 << 50.0 << 50.0;
        QTest::newRow("past 6 s stops at 6 s") << 10.0 << 120.0 << 100.0;
        QTest::newRow("a 3 s clip stops at its length") << 3.0 << 80.0 << 50.0;
        // The clip's own length wins over the floor: 1.5 s is 1.5 / 6 * 100 = 25, which lies below
        // the 33.3 that 2 s would need.
        QTest::newRow("a clip shorter than 2 s keeps all of it") << 1.5 << 10.0 << 25.0;
    }
    void sliderFloor()
    {
        QFETCH(double, seconds);
        QFETCH(double, asked);
        QFETCH(double, kept);
        QVERIFY(qFuzzyCompare(Trim(seconds).ClampSliderValue(asked), kept));
    }

    void scrubSeeksTheWindowsEdge()
    {
        const auto t = Trim(12);
        // scrolling shows the window's start, dragging the slider its end
        const qint64 start = t.ScrubSeek(50, 400, 100, 300, true);
        const qint64 end = t.ScrubSeek(50, 400, 100, 300, false);
        // The two calls differ only in the last argument, so their distance is the window's
        // length: slider value 50 is half of 6 s.
        QCOMPARE(end - start, 3 * S);
        QCOMPARE(t.ScrubSeek(100, 400, 10000, 1, false), t.ImportDuration); // clamped
        // Position 1 begins 104 units in, and 104 / 400 * 6 s is 1.56 s, returned in microseconds.
        QCOMPARE(TrimController::FrameTimeUs(1, 400, 104), qint64(1560000));
    }

    void firstCrop_data()
    {
        QTest::addColumn<QSizeF>("video");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("tx");
        QTest::addColumn<double>("ty");
        // The larger of the two ratios is used so that the window is covered: 400 / 1080 makes the
        // picture 711.1 wide, and half of the 311.1 left over lies beyond each side, hence tx =
        // -155.6.
        QTest::newRow("1920x1080: height fills, centred across")
            << QSizeF(1920, 1080) << 400.0 / 1080 << -(1920 * 400.0 / 1080 - 400) / 2 << 0.0;
        QTest::newRow("1080x1920 portrait: width fills, centred down")
            << QSizeF(1080, 1920) << 400.0 / 1080 << 0.0 << -(1920 * 400.0 / 1080 - 400) / 2;
        QTest::newRow("square: fits exactly") << QSizeF(480, 480) << 400.0 / 480 << 0.0 << 0.0;
    }
    void firstCrop()
    {
        QFETCH(QSizeF, video);
        QFETCH(double, scale);
        QFETCH(double, tx);
        QFETCH(double, ty);
        CropController c;
        // An identity matrix means no crop has been kept, so SetUp works out the first framing
        // itself.
        c.SetUp(platform::geometry::Matrix::Identity(), video, QSizeF(400, 400));
        const auto m = c.Matrix();
        QVERIFY(qFuzzyCompare(m.M11, scale));
        QVERIFY(qFuzzyCompare(m.M22, scale));
        // qFuzzyCompare is unreliable when a value is zero, and some expected offsets are, so both
        // sides are shifted by 1.
        QVERIFY(qFuzzyCompare(1 + m.OffsetX, 1 + tx));
        QVERIFY(qFuzzyCompare(1 + m.OffsetY, 1 + ty));
    }

    void gestureLimits_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("dx");
        QTest::addColumn<double>("dy");
        QTest::addColumn<bool>("hit");
        QTest::newRow("zoom in, free") << 2.0 << 0.0 << 0.0 << false;
        QTest::newRow("pinch out below covering snaps to cover") << 0.5 << 0.0 << 0.0 << true;
        // The first framing leaves 155.6 units of slack on each side and none up or down. A drag
        // of 500 is therefore cut short, while the 20 in the last row fits.
        QTest::newRow("drag right beyond the left edge stops at it") << 1.0 << 500.0 << 0.0 << true;
        QTest::newRow("drag up beyond the bottom edge stops at it") << 1.0 << 0.0 << -500.0 << true;
        QTest::newRow("small drag inside the slack") << 1.0 << 20.0 << 0.0 << false;
    }
    void gestureLimits()
    {
        QFETCH(double, scale);
        QFETCH(double, dx);
        QFETCH(double, dy);
        QFETCH(bool, hit);
        CropController c;
        c.SetUp(platform::geometry::Matrix::Identity(), QSizeF(1920, 1080), QSizeF(400, 400));
        // Step returns true when a limit had to change the gesture's result.
        QCOMPARE(c.Step(scale, dx, dy), hit);
        // never a gap between the picture and the window's edges
        const QRectF placed = Placed(c);
        // The tolerance absorbs floating-point rounding where an edge should land exactly on the
        // window's.
        QVERIFY2(placed.left() <= 1e-9 && placed.top() <= 1e-9, qPrintable(QStringLiteral("%1,%2").arg(placed.left()).arg(placed.top())));
        QVERIFY(placed.right() >= 400 - 1e-9 && placed.bottom() >= 400 - 1e-9);
        if (scale < 1) QVERIFY(qFuzzyCompare(placed.height(), 400.0)); // covering, no smaller
    }

    void keptCropIsShownAsItIs()
    {
        CropController c;
        // At scale 0.5 the video is 960 by 540, reaching from -40 to 920 and from -10 to 530, so
        // it already covers the window.
        const platform::geometry::Matrix kept{0.5, 0, 0, 0.5, -40, -10};
        c.SetUp(kept, QSizeF(1920, 1080), QSizeF(400, 400));
        QCOMPARE(c.Matrix(), kept);
        // The gesture delta starts neutral even though the matrix itself is scaled and shifted.
        QCOMPARE(c.Delta().ScaleX, 1.0);
        QCOMPARE(c.Delta().TranslateX, 0.0);
    }

    void eviction_data()
    {
        QTest::addColumn<QList<int>>("realized");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("evicted");
        QTest::newRow("0-49, ask 50: the far left goes") << Range(0, 49) << 50 << 0;
        QTest::newRow("10-59, ask 5: the highest goes") << Range(10, 59) << 5 << 59;
        // The position farthest from the one asked for goes: 0 is 10 away and 50 is 40 away, so 50
        // is dropped.
        QTest::newRow("0-9 and 11-50, ask 10") << (Range(0, 9) + Range(11, 50)) << 10 << 50;
        QTest::newRow("0-39 and 41-50, ask 40") << (Range(0, 39) + Range(41, 50)) << 40 << 0;
        QTest::newRow("0-24 and 26-50, ask 25: a tie drops the last") << (Range(0, 24) + Range(26, 50)) << 25 << 50;
    }
    void eviction()
    {
        QFETCH(QList<int>, realized);
        QFETCH(int, asked);
        QFETCH(int, evicted);
        // one realization per request, so build up to 50 first
        auto c = Realized(realized.mid(0, 50));
        // This is the 51st realization, which goes over the limit of 50 and forces one eviction.
        c->At(asked);
        const QList<int> now = c->RealizedPositions();
        QCOMPARE(now.size(), 50);
        QVERIFY(now.contains(asked));
        QVERIFY2(!now.contains(evicted), qPrintable(QString::number(evicted)));
        // The evicted position is queued for unloading, and only that one.
        QCOMPARE(c->ItemsUnLoading().size(), 1);
    }

    void requestsQueueOnceNewestFirst()
    {
        RandomAccessLoadingCollection c(std::make_shared<ThumbnailStreamViewModel>(), 0);
        QCOMPARE(c.IndexOf(c.Placeholder()), -1); // Count 0
        c.SetCount(20);
        QSignalSpy asked(&c, &RandomAccessLoadingCollection::ItemsLoadStateChanged);
        QCOMPARE(c.At(3), c.Placeholder());
        QCOMPARE(c.At(3), c.Placeholder());
        c.At(7);
        // Three calls give two signals, because the repeated request for 3 is already waiting.
        QCOMPARE(asked.count(), 2);
        QCOMPARE(c.ItemsLoading(), (QList<int>{7, 3}));
        auto loaded = std::make_shared<ThumbnailStreamViewModel>();
        loaded->Stream = QByteArray("jpeg");
        c.Set(3, loaded);
        QCOMPARE(c.IndexOf(loaded), 3);
        // Placing an item and taking its request off the queue are separate steps; 7 has not been
        // served and stays.
        c.PopLoadingItems({3}, {});
        QCOMPARE(c.ItemsLoading(), QList<int>{7});
        // ClearAndDispose drops the bytes; a cleared position is asked for again
        c.ClearAndDispose();
        // The test's own shared pointer keeps the item alive, so its emptied stream can still be
        // read after the collection lets go.
        QVERIFY(loaded->Stream.isEmpty());
        QCOMPARE(c.At(3), c.Placeholder());
        // The earlier request for 7 was dropped by the clearing too, leaving only the new one.
        QCOMPARE(c.ItemsLoading(), QList<int>{3});
        QVERIFY(c.Placeholder()->Stream.isEmpty());
    }

    void prompt_data()
    {
        QTest::addColumn<int>("answer"); // the dialog's button index, -1 dismissed
        QTest::addColumn<int>("button");
        QTest::newRow("keep as a draft") << 0 << 1;
        QTest::newRow("delete") << 1 << 2;
        QTest::newRow("stay") << 2 << 3;
        // Dismissing the dialog counts as button 3, so it can neither save nor delete.
        QTest::newRow("Escape stays") << -1 << 3;
    }
    void prompt()
    {
        QFETCH(int, answer);
        QFETCH(int, button);
        // The responder answers in place of a click. It is static and outlives this row, which is
        // why it is reset at the end.
        platform::ui::DialogHost::SetTestResponder([answer](const platform::ui::DialogRequest &) { return answer; });
        ThreeButtonContentDialog dialog;
        QSignalSpy changed(&dialog, &ThreeButtonContentDialog::ThreeButtonContentChanged);
        auto *content = new ThreeButtonContent(QStringLiteral("keep?"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"));
        dialog.SetThreeButtonContent(content);
        dialog.SetThreeButtonContent(content); // the same content again: no change
        QCOMPARE(changed.count(), 1);
        QList<int> ran;
        dialog.SetButton1TapEvent([&] { ran << 1; });
        dialog.SetButton2TapEvent([&] { ran << 2; });
        dialog.SetButton3TapEvent(nullptr); // hooks nothing
        QVERIFY(!dialog.Button3Event());
        platform::ui::DialogHost host;
        const int chosen = test::Await(dialog.ShowAsync(&host, QStringLiteral("Drafts")));
        QCOMPARE(chosen, button);
        // Button 3 has no handler, so choosing it runs nothing; the other two run their own
        // handler once.
        QCOMPARE(ran, button == 3 ? QList<int>{} : QList<int>{button});
        const auto request = platform::ui::DialogHost::TestLog().last();
        QCOMPARE(request.Title, QStringLiteral("Drafts"));
        QCOMPARE(request.Content, QStringLiteral("keep?"));
        dialog.CleanUp();
        // Had CleanUp left button 1 hooked, this tap would add another entry to ran.
        dialog.Tap(1);
        QCOMPARE(ran.size(), button == 3 ? 0 : 1); // nothing hooked after clean-up
        platform::ui::DialogHost::SetTestResponder(nullptr);
    }
};

// The class is declared in a .cpp file with Q_OBJECT, so its generated moc code must be included
// after the class definition.
ZUPO_TEST_MAIN(TestPostingControllers)
#include "test_posting_controllers.moc"
