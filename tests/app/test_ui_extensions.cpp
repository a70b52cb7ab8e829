// The item-tree helpers: the one-shot events as tasks (each fires once, only
// on the next event, and ends cancelled when its item dies), theme resource
// reads, the mouse position without and with a mouse, and the "MediaSource"
// attached value starting a load only where it should.
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>
#include <limits>

#include "core/async/Async.h"
#include "app/controls/ExtensionsForUi.h"
#include "core/ThemeResources.h"
#include "feed/ZupoMediaSource.h"
#include "platform/ui/PointerDevices.h"
#include "support/FakeMediaPlayer.h"
#include "support/TempAppData.h"

using namespace zupo;
using platform::ui::PointerDevices;

namespace {
// Runs the item-tree, theme resource, pointer and media helpers, the tree and pointer ones against
// a QML scene in a window on screen. init() builds a new window and scene for each row and
// cleanup() takes them down, along with any pointer providers the row installed; the QML engine is
// shared by all rows. The waiting helpers return coroutine tasks, and Track() turns the way such a
// task ends into an Outcome that a test polls while the event loop runs. Pending means that
// neither expected end was reached.
enum class Outcome { Pending, Done, Cancelled };

// Both arguments are taken by value so that the coroutine frame owns them: callers drop the
// returned task at once, and the outcome must stay writable even after the test method has
// returned. Only TaskCanceledError becomes a result; after another exception the outcome stays
// Pending and the polling check fails.
QCoro::Task<> Track(QCoro::Task<> task, std::shared_ptr<Outcome> out)
{
    try {
        co_await task;
        *out = Outcome::Done;
    } catch (const TaskCanceledError &) {
        *out = Outcome::Cancelled;
    }
}

// An item type of its own, so that the tree below holds items of one type among others.
class Marker : public QQuickItem
{
    Q_OBJECT
};

// B is a plain Item, so a search for Marker must pass through it to B1 without yielding it. The
// markers sit on three levels, which makes breadth-first order differ from depth-first.
const char *kMarkers = R"(
import QtQuick
import Test.Markers
Item {
    Marker { objectName: "A"; Marker { objectName: "A1" } }
    Item { objectName: "B"; Marker { objectName: "B1"; Marker { objectName: "B11" } } }
    Marker { objectName: "C" }
}
)";

// The content is 400 high in a view of 100, so there is room to scroll to 20 and 40. The Flickable
// spans y 60 to 160 and the box ends at 50, so a point at (10, 70) is in the Flickable only.
const char *kScene = R"(
import QtQuick
Item {
    width: 300; height: 200
    Rectangle { objectName: "box"; width: 50; height: 50; color: "red" }
    Flickable {
        objectName: "flick"; y: 60; width: 100; height: 100
        contentWidth: 400; contentHeight: 400
    }
}
)";
} // namespace

class TestUiExtensions : public QObject
{
    Q_OBJECT
    QQmlEngine *_engine = nullptr;
    std::unique_ptr<QQuickWindow> _window;
    QQuickItem *_scene = nullptr;

    // Searches the current row's scene, so the pointer is good only until cleanup().
    QQuickItem *Named(const char *name) { return VisualTreeExtensions::FindByName(_scene, QLatin1String(name)); }

private slots:
    void initTestCase() { _engine = new QQmlEngine(this); }

    void init()
    {
        _window = std::make_unique<QQuickWindow>();
        _window->resize(300, 200);
        QQmlComponent c(_engine);
        c.setData(kScene, QUrl());
        _scene = qobject_cast<QQuickItem *>(c.create());
        QVERIFY2(_scene, qPrintable(c.errorString()));
        // This places the scene in the window without handing over ownership, which is why
        // cleanup() deletes it itself, before the window.
        _scene->setParentItem(_window->contentItem());
        _window->show();
        // The layout row waits for a drawn frame, and a window that is not exposed draws none.
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    }
    void cleanup()
    {
        delete _scene;
        _scene = nullptr;
        _window.reset();
        // Empty functions drop the providers a pointerPosition() row installed, so they do not
        // reach the next test.
        PointerDevices::SetDeviceProvider({});
        PointerDevices::SetCursorProvider({});
    }

    void oneShotEvents_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("layout updated") << "layout";
        QTest::newRow("size changed") << "size";
        QTest::newRow("view changed") << "view";
        QTest::newRow("loaded") << "loaded";
    }
    // Nothing before the event, done after it; a second event is harmless,
    // and an item destroyed while waited on cancels the waiter.
    void oneShotEvents()
    {
        QFETCH(QString, kind);
        QQuickItem *box = Named("box");
        QQuickItem *flick = Named("flick");
        QVERIFY(box && flick);
        auto start = [&](QQuickItem *item) -> QCoro::Task<> {
            if (kind == "layout") return ExtensionsForUi::LayoutUpdatedAsync(item);
            if (kind == "size") return ExtensionsForUi::SizeChangedAsync(item);
            if (kind == "view") return ScrollViewerExtensions::ViewChangedAsync(item);
            // LoadedAsync yields a bool, so a small coroutine turns it into a plain task. The
            // inner task is a parameter because parameters live in the coroutine frame, while the
            // lambda object is gone after the call. A false result throws something Track() does
            // not catch, so the row fails.
            return [](QCoro::Task<bool> t) -> QCoro::Task<> {
                if (!co_await t) throw std::logic_error("loaded without true");
            }(XamlExtensions::LoadedAsync(item));
        };
        // Each call has to be a real change, since setting an equal value signals nothing: the
        // box's width goes 50, 60, 70, and contentY goes to 20 for step 1 and 40 for step 2.
        auto trigger = [&](QQuickItem *item, int step) {
            if (kind == "layout") item->setX(item->x() + 1); // the window draws the next frame
            else if (kind == "size") item->setWidth(item->width() + 10);
            else if (kind == "view") item->setProperty("contentY", 20.0 * step);
            else {
                item->setParentItem(nullptr); // unloaded, then loaded again
                item->setParentItem(_scene);
            }
        };
        QQuickItem *item = kind == "view" ? flick : box;

        auto outcome = std::make_shared<Outcome>(Outcome::Pending);
        Track(start(item), outcome);
        if (kind != "layout") { // the layout waiter asked for a frame of its own
            // Gives a task that would end without its event 30 ms to show itself.
            QTest::qWait(30);
            QCOMPARE(*outcome, Outcome::Pending);
        }
        trigger(item, 1);
        QTRY_COMPARE(*outcome, Outcome::Done);
        trigger(item, 2);
        // Lets a handler that is still connected run; it must not disturb the finished task.
        QTest::qWait(10);
        QCOMPARE(*outcome, Outcome::Done);

        auto orphan = std::make_shared<Outcome>(Outcome::Pending);
        Track(start(item), orphan);
        // Deleted before the event loop runs again, so the destruction is what ends the wait. A
        // destroyed item also leaves its parent, so cleanup() does not delete it a second time.
        delete item;
        QTRY_COMPARE(*orphan, Outcome::Cancelled);

        // A null item is treated like one that has died: the wait ends cancelled instead of
        // hanging.
        auto none = std::make_shared<Outcome>(Outcome::Pending);
        Track(start(nullptr), none);
        QTRY_COMPARE(*none, Outcome::Cancelled);
    }

    // Breadth-first, the root left out, and lazy: a child added to the item
    // just yielded is still found, because its children are read only when
    // the next item is asked for.
    void logicalChildrenByTypeOnAViewTree()
    {
        // Must come before the component is compiled, because kMarkers imports Test.Markers.
        qmlRegisterType<Marker>("Test.Markers", 1, 0, "Marker");
        QQmlComponent c(_engine);
        c.setData(kMarkers, QUrl());
        std::unique_ptr<QObject> root(c.create());
        QVERIFY2(root, qPrintable(c.errorString()));
        auto *tree = qobject_cast<QQuickItem *>(root.get());
        QStringList order;
        // The added marker gets a visual parent but no owner, so it is deleted by hand below; the
        // QPointer turns null if something else destroys it first.
        QPointer<Marker> late;
        for (Marker *m : VisualTreeExtensions::GetLogicalChildrenByType<Marker>(tree)) {
            order << m->objectName();
            if (m->objectName() == QLatin1String("A")) {
                late = new Marker;
                late->setObjectName(QStringLiteral("A2"));
                late->setParentItem(m);
            }
        }
        // The first level gives A and C, the second A1, A2 and B1, the third B11. A2 is there
        // although it was added after A had been yielded.
        QCOMPARE(order, (QStringList{"A", "C", "A1", "A2", "B1", "B11"}));
        QVERIFY(VisualTreeExtensions::GetLogicalChildrenByType<Marker>(nullptr).begin()
                == VisualTreeExtensions::GetLogicalChildrenByType<Marker>(nullptr).end());
        delete late.data();
    }

    void themeResources_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("dark background") << "Dark" << "ZupoBackgroundBrush" << QVariant(QColor(0x1E, 0x1E, 0x1E));
        QTest::newRow("light green") << "Light" << "ZupoGreenBrush" << QVariant(QColor(0x00, 0xBF, 0x8F));
        // The dark row finds this same key, so the empty answer shows that one theme does not fall
        // back to the other.
        QTest::newRow("light has no background") << "Light" << "ZupoBackgroundBrush" << QVariant();
        QTest::newRow("unknown key") << "Dark" << "NoSuchBrush" << QVariant();
    }
    void themeResources()
    {
        QFETCH(QString, theme);
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        const ResourceDictionary &app = ThemeResources::Application();
        const QVariant got = theme == "Dark" ? XamlExtensions::DarkResource(app, key)
                                             : XamlExtensions::LightResource(app, key);
        // In the rows without a value both sides are invalid variants, which compare equal.
        QCOMPARE(got, value);
        // a dictionary without theme dictionaries answers nothing
        QVERIFY(!XamlExtensions::DarkResource(ResourceDictionary{}, key).isValid());
    }

    void pointerPosition_data()
    {
        QTest::addColumn<bool>("mouse");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<bool>("inside");
        // The cursor can be read in this row, so the missing mouse alone must be enough to give no
        // position.
        QTest::newRow("touch only") << false << true << false;
        QTest::newRow("mouse") << true << true << true;
        QTest::newRow("position unreadable") << true << false << false;
    }
    void pointerPosition()
    {
        QFETCH(bool, mouse);
        QFETCH(bool, readable);
        QFETCH(bool, inside);
        PointerDevices::SetDeviceProvider([mouse] {
            QList<QInputDevice::DeviceType> types{QInputDevice::DeviceType::TouchScreen};
            if (mouse) types << QInputDevice::DeviceType::Mouse;
            return types;
        });
        // Goes through global coordinates, so the result does not depend on where the window was
        // placed; the helper has to map the point back to (10, 70).
        const QPoint global = _window->mapToGlobal(QPoint(10, 70));
        PointerDevices::SetCursorProvider([=]() -> std::optional<QPoint> {
            if (!readable) return std::nullopt;
            return global;
        });
        const QPointF p = PointerHelper::GetPointerPosition(_window.get());
        // Minus infinity in both coordinates stands for no position. Unlike (0, 0), it cannot fall
        // inside an item.
        const double ninf = -std::numeric_limits<double>::infinity();
        QCOMPARE(p.x(), inside ? 10.0 : ninf);
        QCOMPARE(p.y(), inside ? 70.0 : ninf);
        // the point is inside the flickable exactly when a mouse is there
        QCOMPARE(ExtensionsForUi::IsPointInUiElement(Named("flick"), p), inside);
    }

    // The loads column is used only as zero or not zero, so it says whether a load starts and not
    // how many signals it raises.
    void mediaSource_data()
    {
        QTest::addColumn<bool>("mediaElement");
        QTest::addColumn<bool>("delayLoad");
        QTest::addColumn<int>("loads");
        QTest::newRow("media element") << true << false << 1;
        QTest::newRow("delayed load") << true << true << 0;
        QTest::newRow("not a media element") << false << false << 0;
    }
    // Setting the same source again and clearing it load nothing.
    void mediaSource()
    {
        QFETCH(bool, mediaElement);
        QFETCH(bool, delayLoad);
        QFETCH(int, loads);
        const QUrl url(QStringLiteral("http://127.0.0.1:1/v/1.mp4"));
        test::FakeMediaPlayer player;
        QObject plain;
        QObject *element = mediaElement ? static_cast<QObject *>(&player) : &plain;
        ZupoMediaSource source(url, delayLoad, url);
        QSignalSpy refreshes(&source, &ZupoMediaSource::IsLoadingChanged); // a refresh starts loading
        QCOMPARE(ExtensionsForUi::GetMediaSource(element), nullptr);
        ExtensionsForUi::SetMediaSource(element, &source);
        // A refresh may start only once the event loop runs, so the counts are read after a short
        // wait.
        QTest::qWait(10);
        QCOMPARE(refreshes.count() > 0, loads > 0);
        QCOMPARE(player.Source(), loads ? url : QUrl());
        // Taken after the first assignment, so the comparison below covers both setting the same
        // source again and clearing it.
        const int sets = player.SourceSets;
        ExtensionsForUi::SetMediaSource(element, &source); // the same value is no change
        QCOMPARE(ExtensionsForUi::GetMediaSource(element), &source);
        ExtensionsForUi::SetMediaSource(element, nullptr); // clearing loads nothing
        QTest::qWait(10);
        QCOMPARE(player.SourceSets, sets);
        QCOMPARE(ExtensionsForUi::GetMediaSource(element), nullptr);
        // a different source is a change again
        ZupoMediaSource other(url, false, url);
        QSignalSpy otherRefreshes(&other, &ZupoMediaSource::IsLoadingChanged);
        ExtensionsForUi::SetMediaSource(element, &other);
        QTest::qWait(10);
        // The new source is not delayed, so the delayed row loads this time too. The expectation
        // is therefore mediaElement and not loads.
        QCOMPARE(otherRefreshes.count() > 0, mediaElement);
        QCOMPARE(player.SourceSets > sets, mediaElement);
    }
};

ZUPO_TEST_MAIN(TestUiExtensions)
#include "test_ui_extensions.moc"
