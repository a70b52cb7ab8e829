// The whole app (its real start) in this process with an offscreen window,
// signed in against the sample server: the home feed's grid, a tile of a post
// other than the one that played, and the list it opens. Every frame the
// window draws during the switch is looked at as it is drawn: the list shows
// first at the tile's post, never at the post it was left on.
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include "app/application/AppHost.h"
#include "support/EndToEnd.h"
#include "support/TempAppData.h"
#include "support/feed/SignedInApp.h"

using namespace zupo;

class TestGridToListEndToEnd : public QObject
{
    Q_OBJECT
    test::SignedInApp _app;

    // What one frame showed of the list: whether it was drawn at all, and the
    // post at its top.
    struct Frame
    {
        bool listShown = false;
        int topIndex = -1;
    };

    static double DrawnOpacity(const QQuickItem *item)
    {
        double opacity = 1;
        for (const QQuickItem *p = item; p; p = p->parentItem()) opacity *= p->opacity();
        return opacity;
    }

private slots:
    void initTestCase() { QVERIFY(_app.Start()); }

    void tileOpensTheListAtItsPost()
    {
        AppHost host({});
        QPointer<QObject> home = _app.ShownHome();
        QVERIFY2(home, qPrintable(_app.World.Dump()));
        QQuickWindow *window = _app.Window;
        QQuickItem *list = _app.Shown(QStringLiteral("ZupoMainList"));
        QVERIFY(list);

        QVERIFY(test::SignedInApp::Press(_app.Shown(QStringLiteral("ShowGridButton"))));
        QTRY_VERIFY_WITH_TIMEOUT(!home->property("IsListMode").toBool(), 10000);
        // a tile of another post than the one the list was on
        QQuickItem *tile = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const auto tiles = test::FindItems(window->contentItem(), [](QQuickItem *i) {
                    return i->objectName() == "ZupoGridItem" && i->isVisible() && test::WhyNotPressable(i).isEmpty();
                });
                for (QQuickItem *t : tiles)
                    if (t->property("index").toInt() >= 1) {
                        tile = t;
                        return true;
                    }
                return false;
            }(),
            10000);
        const int chosen = tile->property("index").toInt();
        QVERIFY(chosen > 0);

        // each frame as the scene graph takes it from the items
        QList<Frame> frames;
        const auto take = [&] {
            Frame f;
            f.listShown = list->isVisible() && DrawnOpacity(list) > 0;
            if (f.listShown) {
                const double y = list->property("contentY").toDouble() + list->height() / 2;
                QMetaObject::invokeMethod(list, "indexAt", Q_RETURN_ARG(int, f.topIndex), Q_ARG(qreal, 1.0), Q_ARG(qreal, y));
            }
            frames << f;
        };
        const QMetaObject::Connection hook = connect(window, &QQuickWindow::beforeSynchronizing, this, take, Qt::DirectConnection);
        QVERIFY(test::SignedInApp::Press(tile));
        QTRY_VERIFY_WITH_TIMEOUT(home->property("IsListMode").toBool() && home->property("ActiveIndex").toInt() == chosen, 10000);
        // a frame of the list settled at the post
        QTRY_VERIFY_WITH_TIMEOUT(!frames.isEmpty() && frames.last().listShown && frames.last().topIndex == chosen, 10000);
        disconnect(hook);

        QList<int> shown;
        for (const Frame &f : std::as_const(frames))
            if (f.listShown) shown << f.topIndex;
        QVERIFY(!shown.isEmpty());
        // the first frame that shows the list shows the tile's post
        QCOMPARE(shown.first(), chosen);
        QVERIFY2(!shown.contains(0), qPrintable(QStringLiteral("frames at the top post: %1").arg(shown.count(0))));
    }
};

ZUPO_TEST_MAIN(TestGridToListEndToEnd)
#include "test_grid_to_list_end_to_end.moc"
