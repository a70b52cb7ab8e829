// Size arithmetic of the post list: post sizes per layout state, the header
// and title bar deduction, button forms, grid tiles, the shape trigger, the
// 1-pixel resize filter and the tap-to-like heart.
#include <QGuiApplication>
#include <QtTest>
#include <cmath>

#include "feed/ListLayout.h"
#include "feed/TappedToLikeControl.h"
#include "support/TempAppData.h"

using namespace zupo;

// Checks plain arithmetic with fixed numbers: it calls the static functions of ListLayout, feeds
// sizes to a WindowSizeTracker and places TappedToLikeControl hearts, without building a list or a
// window. The table-driven tests pair a _data slot, which names columns and rows, with a slot of
// the same name that fetches the inputs and compares the result with the row's expected column.
// The resize test is the one where the order of calls matters, because its tracker remembers sizes
// between updates.
class TestListLayout : public QObject
{
    Q_OBJECT
private slots:
    void zupoSize_data()
    {
        // QTestLib wants a row's values to have exactly the type of their column, so the sizes are
        // written 400.0 and not 400.
        QTest::addColumn<QString>("state");
        QTest::addColumn<double>("controlWidth");
        QTest::addColumn<double>("rootWidth");
        QTest::addColumn<double>("windowHeight");
        QTest::addColumn<double>("size");
        QTest::addColumn<double>("wrapper");
        QTest::newRow("portrait fits") << "PortraitCrop" << 400.0 << 0.0 << 700.0 << 400.0 << 400.0;
        // The expected wrapper leaves 290 of the height free: 600 - 290 = 310. In the row above,
        // 700 - 290 = 410 is more than the width of 400, so nothing is cropped.
        QTest::newRow("portrait cropped") << "PortraitCrop" << 400.0 << 0.0 << 600.0 << 400.0 << 310.0;
        QTest::newRow("square") << "Square" << 520.0 << 0.0 << 500.0 << 520.0 << 500.0;
        QTest::newRow("landscape ignores width") << "Landscape" << 1900.0 << 0.0 << 700.0 << 700.0 << 700.0;
        QTest::newRow("no width falls back to root grid") << "PortraitCrop" << 0.0 << 380.0 << 900.0 << 380.0 << 380.0;
        QTest::newRow("unknown state as landscape") << "" << 500.0 << 0.0 << 640.0 << 640.0 << 640.0;
    }
    void zupoSize()
    {
        QFETCH(QString, state);
        QFETCH(double, controlWidth);
        QFETCH(double, rootWidth);
        QFETCH(double, windowHeight);
        const ZupoSizes s = ListLayout::ComputeZupoSize(ListLayoutStateFromName(state), controlWidth,
                                                        rootWidth, windowHeight);
        QTEST(s.ZupoSize, "size");
        QTEST(s.ZupoWrapperSize, "wrapper");
    }

    void availableHeight_data()
    {
        QTest::addColumn<bool>("headerVisible");
        QTest::addColumn<double>("headerHeight");
        QTest::addColumn<bool>("titleVisible");
        QTest::addColumn<double>("titleHeight");
        QTest::addColumn<double>("expected");
        // 800 - 56 - 32 = 712. A height of 0 with a visible header means not measured yet, so 56
        // stands in; the measured header gives 800 - 80 - 32 = 688.
        QTest::newRow("header not laid out yet counts 56") << true << 0.0 << true << 32.0 << 712.0;
        QTest::newRow("measured header") << true << 80.0 << true << 32.0 << 688.0;
        QTest::newRow("hidden header and title bar") << false << 80.0 << false << 32.0 << 800.0;
    }
    void availableHeight()
    {
        QFETCH(bool, headerVisible);
        QFETCH(double, headerHeight);
        QFETCH(bool, titleVisible);
        QFETCH(double, titleHeight);
        QTEST(ListLayout::AvailableHeight(800, headerVisible, headerHeight, titleVisible, titleHeight), "expected");
    }

    void commentsMaxHeight()
    {
        // The same 290 as in the portrait sizes: 300 leaves 10. At 290 nothing would be left, and
        // the answer is no limit (infinity) rather than 0.
        QCOMPARE(ListLayout::CommentsMaxHeight(300), 10.0);
        QVERIFY(std::isinf(ListLayout::CommentsMaxHeight(290)));
    }

    void buttonForms()
    {
        // 320 still belongs to the small form and 320.5 to the large one, so the limit is
        // inclusive.
        const auto small = ListLayout::NextZupoButtonForm(320);
        QVERIFY(small.UseMinimumHeight);
        QCOMPARE(small.ContentMargin, QMarginsF(0, 0, 0, 15));
        const auto large = ListLayout::NextZupoButtonForm(320.5);
        QVERIFY(!large.UseMinimumHeight);
        QCOMPARE(large.ContentMargin, QMarginsF(0, 0, 0, 45));
        QCOMPARE(ListLayout::PreviousZupoButtonForm(320).ContentMargin, QMarginsF(0, 15, 0, 0));
        QCOMPARE(ListLayout::PreviousZupoButtonForm(400).ContentMargin, QMarginsF(0, 45, 0, 0));
    }

    void gridTiles_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("padding");
        QTest::addColumn<bool>("hasTiles");
        QTest::addColumn<double>("itemWidth");
        QTest::addColumn<double>("itemHeight");
        QTest::addColumn<double>("minPanel");
        // Tiles are at least 292 wide once two fit, and 2 * 292 = 584, so 583 is one pixel short
        // and its single tile takes the whole row. In these rows a tile's height is its width plus
        // 124, here 583 + 124 = 707.
        QTest::newRow("one tile fills the row") << 583.0 << 0.0 << true << 583.0 << 707.0 << 583.0;
        QTest::newRow("two default tiles") << 584.0 << 0.0 << true << 292.0 << 416.0 << 584.0;
        // Three tiles of 292 take 876; the rest of the row is left over and does not widen them.
        QTest::newRow("three tiles, padding") << 900.0 << 10.0 << true << 292.0 << 416.0 << 876.0;
        QTest::newRow("narrow keeps panel minimum") << 200.0 << 0.0 << true << 200.0 << 324.0 << 350.0;
        // The panel minimum shrinks by the padding, 350 - 12 = 338, even when there is no room for
        // a tile.
        QTest::newRow("no room") << 10.0 << 12.0 << false << 0.0 << 0.0 << 338.0;
    }
    void gridTiles()
    {
        QFETCH(double, width);
        QFETCH(double, padding);
        const auto g = ListLayout::ComputeGridTileSize(width, padding);
        QTEST(g.HasTiles, "hasTiles");
        QTEST(g.ItemWidth, "itemWidth");
        QTEST(g.ItemHeight, "itemHeight");
        QTEST(g.MinPanelWidth, "minPanel");
    }

    void captionTrigger_data()
    {
        QTest::addColumn<QVariant>("min");
        QTest::addColumn<QVariant>("max");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<bool>("active");
        // The compared value is width minus height: 500 - 400 = 100 lies in the range from 0 up
        // to, but not including, 250.
        QTest::newRow("inside range") << QVariant(0.0) << QVariant(250.0) << 500.0 << 400.0 << true;
        QTest::newRow("max exclusive") << QVariant(0.0) << QVariant(250.0) << 500.0 << 250.0 << false;
        QTest::newRow("below min") << QVariant(0.0) << QVariant(250.0) << 400.0 << 500.0 << false;
        QTest::newRow("min only, square") << QVariant(0.0) << QVariant() << 300.0 << 300.0 << true;
        QTest::newRow("max only") << QVariant() << QVariant(0.0) << 300.0 << 301.0 << true;
        QTest::newRow("no thresholds") << QVariant() << QVariant() << 300.0 << 301.0 << false;
        // Comparisons with NaN are false, so a check that merely rejects values below the minimum
        // would let this one through.
        QTest::newRow("not a number") << QVariant(0.0) << QVariant() << qQNaN() << 10.0 << false;
    }
    void captionTrigger()
    {
        QFETCH(QVariant, min);
        QFETCH(QVariant, max);
        QFETCH(double, width);
        QFETCH(double, height);
        // An invalid QVariant in a row stands for a threshold that is not set, which differs from
        // a threshold of 0.
        const auto opt = [](const QVariant &v) { return v.isValid() ? std::optional<double>(v.toDouble()) : std::nullopt; };
        QTEST(ListLayout::CaptionTriggerActive(opt(min), opt(max), width, height), "active");
    }

    // Exactly one state for every shape, and the one the sizes are meant for.
    void statesCoverEveryShape()
    {
        QCOMPARE(ListLayout::StateForSize(1280, 720), ListLayoutState::Landscape);
        QCOMPARE(ListLayout::StateForSize(600, 560), ListLayoutState::Square);
        QCOMPARE(ListLayout::StateForSize(400, 800), ListLayoutState::PortraitCrop);
        // Steps of 37 and 41 differ, so the samples vary in proportion as well as in size.
        for (double w = 100; w < 2000; w += 37)
            for (double h = 100; h < 2000; h += 41)
                QVERIFY(ListLayout::StateForSize(w, h) != ListLayoutState::None);
    }

    void resizeFilter()
    {
        WindowSizeTracker t;
        QVERIFY(t.Update(1000, 700).Any()); // the first change always acts
        QVERIFY(!t.Update(1000.5, 700.5).Any());
        // From the accepted height of 700 this is a move of 1.5, from the ignored 700.5 just 1.0.
        // An ignored update must therefore not become the new reference, or slow resizing would
        // never be noticed.
        const auto c = t.Update(1000, 701.5);
        QVERIFY(c.HeightChanged);
        QVERIFY(!c.WidthChanged);
    }

    void heartPlacementAndTilt()
    {
        bool next = true;
        // The lambda reads next by reference, so changing the variable later steers the hearts
        // that follow.
        TappedToLikeControl::RandomGenerator() = [&next] { return next; };
        TappedToLikeControl a;
        QCOMPARE(a.Init(100, 100, std::nullopt), 8);
        QCOMPARE(a.TopLeft(), QPointF(48, 54));
        next = false;
        QCOMPARE(TappedToLikeControl().Init(100, 100, std::nullopt), -8);
        // A previous tilt of 8 gives -8, and further down -8 gives 8 although next is false: with
        // a previous tilt the sign flips and the random choice has no say.
        QCOMPARE(TappedToLikeControl().Init(100, 100, 8), -8);
        TappedToLikeControl c;
        QCOMPARE(c.Init(0, 0, -8), 8);
        // The heart sits 52 left of and 46 above the tap, without clamping at 0: 100 - 52 = 48
        // above, 0 - 52 = -52 here.
        QCOMPARE(c.TopLeft(), QPointF(-52, -46));
    }
};

// The moc include below is needed because a class with Q_OBJECT is declared in a .cpp file.
ZUPO_TEST_MAIN(TestListLayout)
#include "test_list_layout.moc"
