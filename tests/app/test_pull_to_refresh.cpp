// Pull-to-refresh: when a refresh starts, the ring's minimum time, no second
// refresh while one runs, a failed refresh, and the layout, trigger and
// stretch arithmetic of the small controls.
#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QtTest>

#include "app/application/NeighbourServices.h"
#include "app/controls/Behaviors.h"
#include "app/controls/PullToRefreshControl.h"
#include "app/controls/StateTriggers.h"
#include "support/TempAppData.h"

using namespace zupo;
using namespace std::chrono_literals;

namespace {
// Plays the page that gets refreshed. Takes and Fails choose how long a refresh lasts and whether
// it ends in an exception, and Calls tells a test whether the control asked for one at all.
class FakeTarget : public IPullToRefresh
{
public:
    std::chrono::milliseconds Takes{0};
    bool Fails = false;
    int Calls = 0;
    QCoro::Task<> PullToRefresh() override
    {
        // Counted before the wait, so a call shows even when its refresh fails or is dropped while
        // it still sleeps.
        ++Calls;
        co_await QCoro::sleepFor(Takes);
        // Thrown inside the coroutine, so the exception is kept in the task and comes out where
        // the control awaits it, not from the call itself.
        if (Fails) throw std::runtime_error("offline");
    }
};
} // namespace

// The control is driven without a window: OnViewChanged plays the scroll viewer's offset,
// SetTimings shortens the waits, and RefreshFinished marks the end of a refresh. Q_OBJECT stands
// in a .cpp here, so the moc file has to be included after the class.
class TestPullToRefresh : public QObject
{
    Q_OBJECT
private slots:
    // The limit itself is outside: 0.5 starts a refresh, 1.0 does not. The ignored row uses offset
    // 0, which would otherwise start one, so only the flag can keep its count at 0.
    void startsOnlyBelowOne_data()
    {
        QTest::addColumn<double>("offset");
        QTest::addColumn<bool>("ignore");
        QTest::addColumn<int>("calls");
        QTest::newRow("0.5") << 0.5 << false << 1;
        QTest::newRow("1.0") << 1.0 << false << 0;
        QTest::newRow("100") << 100.0 << false << 0;
        QTest::newRow("ignored") << 0.0 << true << 0;
    }
    void startsOnlyBelowOne()
    {
        QFETCH(double, offset);
        QFETCH(bool, ignore);
        QFETCH(int, calls);
        FakeTarget target;
        PullToRefreshControl c;
        c.SetTimings(20ms, 5ms);
        c.RefreshControl = &target;
        c.SetIgnorePullToRefresh(ignore);
        QSignalSpy finished(&c, &PullToRefreshControl::RefreshFinished);
        c.OnViewChanged(offset);
        // A row that expects no call has no signal to wait for. It waits 40 ms, twice the ring's
        // minimum of 20, so that a refresh started by mistake has time to show.
        if (calls) QTRY_COMPARE(finished.count(), 1);
        else QTest::qWait(40);
        QCOMPARE(target.Calls, calls);
    }

    // Since the target takes no time of its own, the 150 ms measured here can only come from the
    // control's minimum.
    void ringShowsAtLeastTheMinimumAndThenReturns()
    {
        FakeTarget target; // finishes at once
        PullToRefreshControl c;
        c.SetTimings(150ms, 10ms);
        c.RefreshControl = &target;
        QSignalSpy views(&c, &PullToRefreshControl::changeViewRequested);
        QSignalSpy finished(&c, &PullToRefreshControl::RefreshFinished);
        QElapsedTimer t;
        // Started before the pull, so the whole minimum lies inside the measured span; started
        // after it, the reading could fall just short of 150.
        t.start();
        c.OnViewChanged(0);
        // No event loop runs between the pull and these three checks, so OnViewChanged has to
        // switch the ring, the pull visual and the snapping before it returns.
        QVERIFY(c.IsProgressRingActive());
        QVERIFY(!c.IsPullDownVisualVisible());
        QVERIFY(!c.IsSnapMandatory());
        c.OnViewChanged(0); // pulling again while the ring spins starts nothing
        QTRY_COMPARE(finished.count(), 1);
        // Only a lower bound: a slow machine may take longer without failing the test.
        QVERIFY(t.elapsed() >= 150);
        QCOMPARE(target.Calls, 1);
        QVERIFY(!c.IsProgressRingActive());
        QVERIFY(c.IsPullDownVisualVisible());
        QVERIFY(c.IsSnapMandatory());
        // down to the pull area, then away again with animation
        QCOMPARE(views.at(0).at(0).toDouble(), 0.0);
        // 100 is an offset that starts no refresh (see the row "100" above), so moving the view
        // back there does not set off the next one.
        QCOMPARE(views.last().at(0).toDouble(), 100.0);
        QCOMPARE(views.last().at(1).toBool(), true);
    }

    // The failure must take the same way out as a success: the finish is still signalled, with
    // false as its first argument, and the ring is put away.
    void failedRefreshStopsTheRing()
    {
        FakeTarget target;
        target.Fails = true;
        PullToRefreshControl c;
        c.SetTimings(10ms, 5ms);
        c.RefreshControl = &target;
        QSignalSpy finished(&c, &PullToRefreshControl::RefreshFinished);
        c.OnViewChanged(0);
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QVERIFY(!c.IsProgressRingActive());
        QVERIFY(c.IsPullDownVisualVisible());
        // and the next pull works again
        target.Fails = false;
        // The same control is used again on purpose. Had the failure left it marked as refreshing,
        // this pull would be refused and the count would never reach 2.
        c.OnViewChanged(0);
        QTRY_COMPARE(finished.count(), 2);
        QCOMPARE(finished.at(1).at(0).toBool(), true);
    }

    // A control that goes while its ring still shows (a minimum far longer
    // than the test) ends its refresh with it: nothing of the refresh is left
    // waiting on a timer (LeakSanitizer reports such a refresh at exit), and
    // nothing is told of a finish.
    void aControlThatGoesEndsItsRefresh()
    {
        FakeTarget target; // finishes at once
        // Held by pointer so that the test picks the moment of destruction, in the middle of the
        // refresh.
        auto c = std::make_unique<PullToRefreshControl>();
        c->SetTimings(std::chrono::hours(1), std::chrono::hours(1));
        c->RefreshControl = &target;
        bool finished = false;
        connect(c.get(), &PullToRefreshControl::RefreshFinished, this, [&finished] { finished = true; });
        c->OnViewChanged(0);
        // Makes sure the refresh has really begun; destroying the control earlier would test
        // nothing. The target is then done at once, and only the minimum of an hour keeps the ring
        // up.
        QTRY_COMPARE(target.Calls, 1);
        QVERIFY(c->IsProgressRingActive());
        c.reset();
        // Gives anything still queued for the destroyed control a chance to run before the flag is
        // read.
        QCoreApplication::processEvents();
        QVERIFY(!finished);
    }

    // Offset 0 would start a refresh if there were a target. Without one the visuals must stay as
    // they were, or the ring would spin with nothing to end it.
    void withoutTargetNothingStarts()
    {
        PullToRefreshControl c;
        c.OnViewChanged(0);
        QVERIFY(c.IsPullDownVisualVisible());
        QVERIFY(!c.IsProgressRingActive());
    }

    // With stretching on, which is the default, the second argument wins (900); with it off, the
    // first (300). The size is reported again after the switch, so the width is read from a fresh
    // pass.
    void pullAreaWidth()
    {
        PullToRefreshControl c;
        c.OnSizeChanged(300, 900);
        QCOMPARE(c.PullingGridWidth(), 900.0);
        c.SetStretchWholeWindow(false);
        c.OnSizeChanged(300, 900);
        QCOMPARE(c.PullingGridWidth(), 300.0);
    }

    void panelLayout()
    {
        // The expected height of 700 equals the 600 on offer plus the pull area's 100; the width
        // of 350 is that of the third size.
        const QSizeF desired = PullToRefreshLayout::MeasurePanel(QSizeF(400, 600), QSizeF(380, 100), QSizeF(350, 2000),
                                                                 QSizeF(1000, 700));
        QCOMPARE(desired, QSizeF(350, 700));
        // The pull area keeps its own size at the top and the content gets the full 400x600 below
        // it, starting at y = 100. Scrolling by exactly 100 therefore hides the pull area, which
        // is why the only snap point lies there.
        const auto rects = PullToRefreshLayout::ArrangePanel(QSizeF(380, 100), QSizeF(400, 600));
        // The extra parentheses keep the preprocessor from taking the commas inside the braces as
        // separators of macro arguments.
        QCOMPARE(rects.at(0), (PullToRefreshLayout::Rect{0, 0, 380, 100}));
        QCOMPARE(rects.at(1), (PullToRefreshLayout::Rect{0, 100, 400, 600}));
        QCOMPARE(PullToRefreshLayout::VerticalSnapPoints(QSizeF(380, 100)), QList<float>{100.0f});
        QVERIFY(PullToRefreshLayout::HorizontalSnapPoints().isEmpty());
        // without a pull area the root frame's size plus 100
        QCOMPARE(PullToRefreshLayout::MeasurePanel(QSizeF(400, 600), std::nullopt, QSizeF(1, 1), QSizeF(1000, 700)),
                 QSizeF(1000, 800));
    }

    void sizeTrigger_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<bool>("active");
        QTest::newRow("at min") << 720.0 << 10.0 << true;
        QTest::newRow("below") << 719.99 << 10.0 << false;
        // NaN compares false with every number, so "width >= 720" gives false here, while a
        // negated "width < 720" would give true.
        QTest::newRow("unmeasured") << qQNaN() << 10.0 << false;
    }
    void sizeTrigger()
    {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(bool, active);
        ControlSizeTrigger t;
        t.MinWidth = 720;
        QCOMPARE(t.OnSizeChanged(width, height), active);
    }

    // The ratio is width by height and the range is half open: 100/100 = 1 meets the minimum,
    // 200/100 = 2 no longer lies below the maximum. A maximum of 0 means no upper limit. With
    // height 0 the results fit floating-point division: 100/0 is infinite, above the minimum but
    // not below 2, and 0/0 is NaN, which lies in no range.
    void ratioTrigger_data()
    {
        QTest::addColumn<double>("maxRatio");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<bool>("active");
        QTest::newRow("no upper, square") << 0.0 << 100.0 << 100.0 << true;
        QTest::newRow("no upper, landscape") << 0.0 << 300.0 << 100.0 << true;
        QTest::newRow("no upper, portrait") << 0.0 << 50.0 << 100.0 << false;
        QTest::newRow("upper 2, at 2") << 2.0 << 200.0 << 100.0 << false;
        QTest::newRow("upper 2, below") << 2.0 << 150.0 << 100.0 << true;
        QTest::newRow("height 0") << 0.0 << 100.0 << 0.0 << true;
        QTest::newRow("height 0, upper 2") << 2.0 << 100.0 << 0.0 << false;
        QTest::newRow("nothing") << 0.0 << 0.0 << 0.0 << false;
    }
    void ratioTrigger()
    {
        QFETCH(double, maxRatio);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(bool, active);
        AspectRatioTrigger t;
        t.MinRatio = 1;
        t.MaxRatio = maxRatio;
        QCOMPARE(t.SetTrigger(width, height), active);
    }

    // Worked through for 1000: three items of at least 300 fit, 1000/3 is cut to 333, and the
    // panel needs 3 * 333 = 999. At 250 not even one fits, so the minimum of one column applies
    // and the item gets the whole 250.
    void stretch_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("minColumns");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("itemWidth");
        QTest::addColumn<double>("panelMin");
        QTest::newRow("1000") << 1000.0 << 1 << 3 << 333.0 << 999.0;
        QTest::newRow("250") << 250.0 << 1 << 1 << 250.0 << 250.0;
        QTest::newRow("0") << 0.0 << 2 << 2 << 0.0 << 0.0;
        QTest::newRow("min 0 treated as 1") << 100.0 << 0 << 1 << 100.0 << 100.0;
    }
    void stretch()
    {
        QFETCH(double, width);
        QFETCH(int, minColumns);
        QFETCH(int, columns);
        QFETCH(double, itemWidth);
        QFETCH(double, panelMin);
        const auto s = ItemsControlStretch::Compute(width, 0, 300, minColumns, 1280);
        // Ends the test function when there is no result, so the lines below never dereference an
        // empty one.
        QVERIFY(s);
        QCOMPARE(s->Columns, columns);
        QCOMPARE(s->ItemWidth, itemWidth);
        QCOMPARE(s->PanelMinWidth, panelMin);
        QCOMPARE(s->PanelMaxWidth, 1280.0);
        QVERIFY(!ItemsControlStretch::Compute(width, 0, 0, 1, 1280)); // no minimum width: nothing
    }

    // The flag turns the direction round: 500 - 120 = 380 without it, 500 + 120 = 620 with it.
    void wheel()
    {
        QCOMPARE(HorizontalScrollOffset(500, 120, false), 380.0);
        QCOMPARE(HorizontalScrollOffset(500, 120, true), 620.0);
    }
};

ZUPO_TEST_MAIN(TestPullToRefresh)
#include "test_pull_to_refresh.moc"
