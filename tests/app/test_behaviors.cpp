// Behaviours and triggers as views use them: made through the factory on
// real QML items in a window, with every QML warning a failure.
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QWheelEvent>
#include <QtTest>

#include "app/controls/Behaviors.h"
#include "app/controls/ExtensionsForUi.h"
#include "app/controls/NotifyControl.h"
#include "app/controls/StateTriggers.h"
#include "support/TempAppData.h"

using namespace zupo;

namespace {
// Runs behaviours and triggers on a live QML scene and checks their effect on the items and on a
// bound control. Each test gets a fresh window, control and scene; the scene takes the control as
// its required property and reaches the behaviour factory through it. Some behaviours are attached
// by the scene itself, others by the test through BehaviorFactory. The tests then change text,
// sizes or wheel input on named items and read the results back at once, without waiting for an
// event loop.
class Source : public NotifyControl
{
    Q_OBJECT
    Q_PROPERTY(QString SearchText READ SearchText WRITE SetSearchText NOTIFY SearchTextChanged)
public:
    QString SearchText() const { return _text; }
    void SetSearchText(const QString &t)
    {
        // Counted before the equality check, so a second push of the same text still shows in
        // Writes although it changes nothing and emits nothing.
        ++Writes;
        if (t == _text) return;
        _text = t;
        emit SearchTextChanged();
    }
    int Writes = 0;
signals:
    void SearchTextChanged();

private:
    QString _text;
};

// The tests depend on these sizes: 1000 by 600 starts wide and landscape, cellHeight 77 must
// survive a stretch that is not square, and the strip scrolls from 0 to 2000 - 300 = 1700. The
// Flickable is not interactive, so it leaves the wheel to the behaviour.
const char *kScene = R"(
import QtQuick
import QtQuick.Controls
Item {
    id: root
    required property var control
    width: 1000; height: 600
    property var wide: control.Behaviors.ControlSizeTrigger(root, { MinWidth: 720 })
    property var landscape: control.Behaviors.AspectRatioTrigger(root, { MinRatio: 1 })
    states: [
        State { name: "wide"; when: root.wide.IsActive },
        State { name: "narrow"; when: !root.wide.IsActive }
    ]
    TextField {
        objectName: "field"
        text: root.control.SearchText
        Component.onCompleted: root.control.Behaviors.TextBoxUpdate(this, root.control, "SearchText")
    }
    GridView {
        objectName: "grid"
        y: 50; width: 1000; height: 300
        cellHeight: 77
        model: 5
        delegate: Item { width: 10; height: 10 }
    }
    Item {
        objectName: "strip"
        y: 400; width: 300; height: 100
        Flickable {
            objectName: "stripViewer"
            anchors.fill: parent
            interactive: false
            contentWidth: 2000; contentHeight: 100
        }
    }
}
)";

void Wheel(QQuickItem *target, int delta)
{
    // Only the vertical angle delta is set, as from a plain mouse wheel. sendEvent delivers the
    // event before it returns, so contentX can be read right after the call.
    QWheelEvent e(QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &e);
}
} // namespace

class TestBehaviors : public QObject
{
    Q_OBJECT
    QQmlEngine *_engine = nullptr;
    std::unique_ptr<QQuickWindow> _window;
    std::unique_ptr<Source> _control;
    QQuickItem *_scene = nullptr;

    QQuickItem *Named(const char *name) { return VisualTreeExtensions::FindByName(_scene, QLatin1String(name)); }

private slots:
    void initTestCase() { _engine = new QQmlEngine(this); }
    void init()
    {
        // Qt Test drops this setting after each test function, so it is set here and not once in
        // initTestCase. It comes before the scene is built so that binding errors during creation
        // count too.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        _control = std::make_unique<Source>();
        _window = std::make_unique<QQuickWindow>();
        _window->resize(1000, 600);
        _window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
        QQmlComponent c(_engine);
        c.setData(kScene, QUrl());
        QObject *o = c.createWithInitialProperties({{"control", QVariant::fromValue<QObject *>(_control.get())}});
        _scene = qobject_cast<QQuickItem *>(o);
        QVERIFY2(_scene, qPrintable(c.errorString()));
        // Made off-window: the view's behaviours see their load when it joins.
        _scene->setParentItem(_window->contentItem());
    }
    void cleanup()
    {
        // The scene goes first: its bindings read the control, and with the control gone they
        // could raise QML warnings, which fail the test. The window is only its visual parent and
        // would not delete it.
        delete _scene;
        _scene = nullptr;
        _window.reset();
        _control.reset();
    }

    // Pushed on every change while loaded, not while unloaded, again after a
    // reload (once per change), never after detaching.
    void textBoxPushesEveryChangeWhileLoaded()
    {
        QQuickItem *field = Named("field");
        QVERIFY(field);
        auto *behavior = field->findChild<TextBoxUpdateBehavior *>();
        QVERIFY(behavior);
        field->setProperty("text", QStringLiteral("a"));
        QCOMPARE(_control->SearchText(), QStringLiteral("a"));
        field->setProperty("text", QStringLiteral("ab"));
        QCOMPARE(_control->SearchText(), QStringLiteral("ab"));

        field->setParentItem(nullptr);
        field->setProperty("text", QStringLiteral("abc"));
        QCOMPARE(_control->SearchText(), QStringLiteral("ab"));

        field->setParentItem(_scene);
        // Read after the reload, so a push made by loading itself is not counted. The next change
        // must then write exactly once, which a connection left over from the first load would
        // break.
        const int writes = _control->Writes;
        field->setProperty("text", QStringLiteral("abcd"));
        QCOMPARE(_control->SearchText(), QStringLiteral("abcd"));
        QCOMPARE(_control->Writes, writes + 1);

        behavior->Detach();
        field->setProperty("text", QStringLiteral("x"));
        QCOMPARE(_control->SearchText(), QStringLiteral("abcd"));
    }

    void stretchSizesTheGridCells_data()
    {
        QTest::addColumn<bool>("square");
        QTest::addColumn<double>("height");
        QTest::newRow("square") << true << 333.0;
        QTest::newRow("not square") << false << 77.0;
    }
    void stretchSizesTheGridCells()
    {
        QFETCH(bool, square);
        QFETCH(double, height);
        QQuickItem *grid = Named("grid");
        // Three columns of at least 300 fit in a width of 1000, and 1000 / 3 rounded down gives
        // 333; three of those make the minimum panel width of 999.
        auto *b = qobject_cast<ItemsControlStretchBehavior *>(
            BehaviorFactory::Instance()->ItemsControlStretch(grid, 300, 1, square));
        QVERIFY(b);
        QCOMPARE(grid->property("cellWidth").toDouble(), 333.0);
        QCOMPARE(grid->property("cellHeight").toDouble(), height);
        QCOMPARE(b->PanelMinWidth(), 999.0);
        QCOMPARE(b->PanelMaxWidth(), 1000.0);
        // 250 is narrower than the minimum of 300, so a single column takes the whole width.
        grid->setWidth(250); // sized again on every size change
        QCOMPARE(grid->property("cellWidth").toDouble(), 250.0);
        QCOMPARE(grid->property("cellHeight").toDouble(), square ? 250.0 : 77.0);
        // not a grid: nothing to size, nothing fails
        QVERIFY(BehaviorFactory::Instance()->ItemsControlStretch(Named("strip"), 300));
    }

    void wheelScrollsHorizontally_data()
    {
        QTest::addColumn<bool>("inverted");
        QTest::addColumn<double>("from");
        QTest::addColumn<int>("delta");
        QTest::addColumn<double>("to");
        // A step of 120 moves contentX by 120: 500 - 120 = 380, or 500 + 120 = 620 when inverted.
        // Results outside the range stop at its ends: 50 - 120 = -70 becomes 0, and 1650 + 120 =
        // 1770 becomes 1700.
        QTest::newRow("towards the start") << false << 500.0 << 120 << 380.0;
        QTest::newRow("inverted") << true << 500.0 << 120 << 620.0;
        QTest::newRow("kept in range at the start") << false << 50.0 << 120 << 0.0;
        QTest::newRow("kept in range at the end") << true << 1650.0 << 120 << 1700.0;
    }
    void wheelScrollsHorizontally()
    {
        QFETCH(bool, inverted);
        QFETCH(double, from);
        QFETCH(int, delta);
        QFETCH(double, to);
        QQuickItem *strip = Named("strip");
        QQuickItem *viewer = Named("stripViewer");
        auto *b = qobject_cast<HorizontalScrollBehavior *>(BehaviorFactory::Instance()->HorizontalScroll(strip, inverted));
        QVERIFY(b);
        QCOMPARE(b->ScrollViewer(), viewer); // found inside, breadth-first
        viewer->setProperty("contentX", from);
        Wheel(viewer, delta);
        QCOMPARE(viewer->property("contentX").toDouble(), to);
        b->Detach();
        Wheel(viewer, delta);
        QCOMPARE(viewer->property("contentX").toDouble(), to);
    }

    // The view's states follow the triggers from the start and on resizes.
    void triggersDriveTheViewStates()
    {
        QCOMPARE(_scene->state(), QStringLiteral("wide"));
        auto *ratio = _scene->property("landscape").value<AspectRatioTrigger *>();
        QVERIFY(ratio && ratio->IsActive());
        // Just below MinWidth, then exactly on it: 720 itself counts as wide.
        _scene->setWidth(719.99);
        QCOMPARE(_scene->state(), QStringLiteral("narrow"));
        _scene->setWidth(720);
        QCOMPARE(_scene->state(), QStringLiteral("wide"));
        // 720 / 800 = 0.9 is below the MinRatio of 1; at 720 by 600 the ratio was still 1.2.
        _scene->setHeight(800); // portrait now
        QVERIFY(!ratio->IsActive());
    }
};

ZUPO_TEST_MAIN(TestBehaviors)
#include "test_behaviors.moc"
