// The snapping list's item life cycle: which events a scroll, a settle, a
// programmatic activation and a recycle raise, in which order.
#include <QGuiApplication>
#include <QtTest>

#include "feed/ListViewSnapPointsControl.h"
#include "support/TempAppData.h"
#include "support/feed/FakeSnapListView.h"

using namespace zupo;

namespace {
// Records "Event:itemName" in order.
struct Recorder
{
    QStringList log;
    // The handlers keep a pointer to this recorder and have no context object, so it has to stay
    // at its address while the control can still raise events. init() therefore assigns a new
    // value to `_rec` in place.
    void Attach(ListViewSnapPointsControl &c)
    {
        auto rec = [this](const char *name) {
            return [this, name](const ListViewSnapPointsEventArgs &e) {
                log << QStringLiteral("%1:%2").arg(QLatin1String(name), e.Item ? e.Item->objectName() : QStringLiteral("-"));
            };
        };
        QObject::connect(&c, &ListViewSnapPointsControl::Initializing, rec("Initializing"));
        QObject::connect(&c, &ListViewSnapPointsControl::Deinitializing, rec("Deinitializing"));
        QObject::connect(&c, &ListViewSnapPointsControl::Activating, rec("Activating"));
        QObject::connect(&c, &ListViewSnapPointsControl::Activated, rec("Activated"));
        QObject::connect(&c, &ListViewSnapPointsControl::Deactivating, rec("Deactivating"));
        QObject::connect(&c, &ListViewSnapPointsControl::Deactivated, rec("Deactivated"));
    }
    // Returns the log and empties it, so each check sees only the events since the one before.
    QStringList Take() { return std::exchange(log, {}); }
};
} // namespace

class TestSnapPoints : public QObject
{
    Q_OBJECT
    std::vector<std::unique_ptr<QObject>> _items;
    // Declared before the control, which holds a plain pointer to it, so it is destroyed after the
    // control.
    test::FakeSnapListView _view;
    std::unique_ptr<ListViewSnapPointsControl> _control;
    Recorder _rec;

private slots:
    void init()
    {
        _items.clear();
        for (int i = 0; i < 5; ++i) {
            _items.push_back(std::make_unique<QObject>());
            _items.back()->setObjectName(QStringLiteral("p%1").arg(i));
        }
        _view = test::FakeSnapListView();
        _view.ItemCount = 5;
        _view.Items = [this](int i) { return _items[i].get(); };
        _control = std::make_unique<ListViewSnapPointsControl>();
        _control->SetListView(&_view);
        _rec = Recorder();
        // Attached before the list loads, or the first activation would be missed. The check at
        // the end also empties the log, so every test starts with p0 active and nothing recorded.
        _rec.Attach(*_control);
        _view.Show(0, 0, 0);
        _control->OnListLoaded(); // the first item activates when the feed is first shown
        QCOMPARE(_rec.Take(), (QStringList{"Activating:p0", "Activated:p0"}));
    }

    void scrollDownOneItem()
    {
        _view.Show(0, 1, 300); // mid-scroll: both partly visible
        // True means the scroll is still going on: only the "-ing" events come. The later call
        // with false brings the matching "-ed" events.
        _control->OnViewChanged(true);
        QCOMPARE(_rec.Take(), (QStringList{"Deactivating:p0", "Activating:p1"}));
        _view.Show(1, 1, 600);
        _control->OnViewChanged(false);
        QCOMPARE(_rec.Take(), (QStringList{"Deactivated:p0", "Activated:p1"}));
    }

    void scrollBackPicksFirstVisible()
    {
        _view.Show(2, 2, 1200);
        _control->OnViewChanged(false);
        // Drops the events of the move to p2, which is just the starting point here.
        _rec.Take();
        _view.Show(1, 2, 1000); // going back: the partly visible previous item wins
        _control->OnViewChanged(false);
        // With no call during the scroll, the final one raises all four events, both "-ing" ones
        // first.
        QCOMPARE(_rec.Take(), (QStringList{"Deactivating:p2", "Activating:p1", "Deactivated:p2", "Activated:p1"}));
    }

    void settleWithoutMoveRepeatsActivated()
    {
        _control->OnViewChanged(false);
        // Only Activated comes again, without Activating, so a handler of Activated must bear
        // being called twice for one item.
        QCOMPARE(_rec.Take(), (QStringList{"Activated:p0"}));
    }

    void trackingDisabled()
    {
        _control->DisableScrollViewChangeTracking();
        _view.Show(1, 1, 600);
        _control->OnViewChanged(false);
        ListViewSnapPointsControl fresh;
        fresh.SetListView(&_view);
        fresh.DisableScrollViewChangeTracking();
        Recorder other;
        other.Attach(fresh);
        fresh.OnListLoaded();
        QVERIFY(_rec.Take().isEmpty());
        QVERIFY(other.Take().isEmpty());
        // Item 3 has no container until Realize() below, so this first call raises nothing, and
        // the log holds one set of events for two calls. It starts with p0 because the untracked
        // scroll to p1 left p0 active.
        _control->ActivateItem(3); // a programmatic activation still acts
        _view.Realize(3, 3);
        _control->ActivateItem(3);
        QCOMPARE(_rec.Take(), (QStringList{"Deactivating:p0", "Activating:p3", "Deactivated:p0", "Activated:p3"}));
    }

    void unrealizedTargetsDoNothing()
    {
        _control->ActivateItem(4);
        _control->DeActivateItem(4);
        _view.Show(4, 4, 2400);
        // Item 4 is now the visible one but has no container, so the settle finds nothing to
        // activate and p0 is not deactivated either.
        _view.Unrealize(4);
        _control->OnViewChanged(false);
        QVERIFY(_rec.Take().isEmpty());
    }

    void deactivateItemKeepsRemembered()
    {
        _control->DeActivateItem(0);
        QCOMPARE(_rec.Take(), (QStringList{"Deactivating:p0", "Deactivated:p0"}));
        _control->OnViewChanged(false); // still the remembered activated container
        QCOMPARE(_rec.Take(), (QStringList{"Activated:p0"}));
    }

    void recycleRaisesDeinitializingWithOldItem()
    {
        QObject container;
        // True announces that the container gives up p0, false that it receives p4. Deinitializing
        // has to carry the old item, since handlers release what they set up for that one.
        _control->OnContainerContentChanging(&container, _items[0].get(), true);
        _control->OnContainerContentChanging(&container, _items[4].get(), false);
        QCOMPARE(_rec.Take(), (QStringList{"Deinitializing:p0", "Initializing:p4"}));
    }
};

ZUPO_TEST_MAIN(TestSnapPoints)
#include "test_snap_points.moc"
