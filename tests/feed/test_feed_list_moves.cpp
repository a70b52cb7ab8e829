// The home feed's list moves from post to post only by the user's input: the
// posts that arrive while the window has not given the view its size yet
// leave the first post in view and active once it has it, a wheel notch or
// a touchpad scroll over the list moves one post on, and a new window size,
// also while the posts out of view are made late, leaves the active post in
// view and active (home page view in a window of its own, fake player,
// scripted timeline).
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlIncubator>
#include <QQuickItem>
#include <QQuickWindow>
#include <QWheelEvent>
#include <QtTest>
#include <QCoroTask>

#include "feed/FeedServices.h"
#include "feed/HomeTimelinePage.h"
#include "feed/ZupoMediaSource.h"
#include "support/FakeMediaPlayer.h"
#include "support/PointerProbe.h"
#include "support/TempAppData.h"
#include "support/feed/FakeRecords.h"
#include "support/feed/HomeView.h"

using namespace zupo;

namespace {

// The post whose delegate lies at the top of the list's view, or -1.
int PostAtTop(QQuickItem *list)
{
    int index = -1;
    QMetaObject::invokeMethod(list, "indexAt", Q_RETURN_ARG(int, index), Q_ARG(qreal, list->property("contentX").toReal() + 1),
                              Q_ARG(qreal, list->property("contentY").toReal() + 1));
    return index;
}

QQuickItem *DelegateOf(QQuickItem *list, int index)
{
    QQuickItem *item = nullptr;
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, index));
    return item;
}

// The post fills the view, its top at the view's top.
bool Fills(QQuickItem *list, int index)
{
    QQuickItem *post = DelegateOf(list, index);
    return post && list->height() > 0 && qFuzzyCompare(post->height(), list->height())
           && qAbs(post->y() - list->property("contentY").toReal()) < 0.5;
}

// Shows the home view with its first page, the first post filling the list;
// `list` is the list's view.
bool ShowFirstPost(test::HomeView &home, QQuickItem *&list)
{
    if (!home.Show() || !home.Load()) return false;
    list = home.Item()->findChild<QQuickItem *>(QStringLiteral("ZupoMainList"));
    return list && test::WaitFor([&] { return Fills(list, 0); });
}

// Makes the posts out of view (the view's buffer) only when let go, as a slow
// machine makes them late, between frames.
class HeldIncubation : public QQmlIncubationController
{
public:
    void LetGo()
    {
        while (incubatingObjectCount() > 0) incubateFor(50);
    }
};

} // namespace

class TestFeedListMoves : public QObject
{
    Q_OBJECT
    int _pages = 0; // timeline pages asked for

private slots:
    void init()
    {
        _pages = 0;
        FeedServices::Reset();
        auto &s = FeedServices::Current();
        s.Session = [] { return std::optional<FeedSession>(FeedSession{"42", "k"}); };
        // Pages of 12 posts, three in all: a list that lays out every post
        // it holds asks for every page at once.
        s.FetchTimeline = [this](TimelineQuery) -> QCoro::Task<TimelineFetch> {
            TimelineFetch f;
            f.HasError = false;
            const int page = ++_pages;
            for (int i = 0; i < 12; ++i)
                f.Records.append(test::MakePost(QString::number(page * 100 + i), {{"ThumbnailUrl", QString()}}));
            if (page < 3) {
                f.AnchorStr = QStringLiteral("next");
                f.NextPage = page + 1;
            }
            co_return f;
        };
        ZupoListControl::DefaultPlayerFactory() = [](QObject *parent) -> platform::media::IMediaPlayer * {
            return new test::FakeMediaPlayer(parent);
        };
        ZupoMediaSource::DefaultLoopBuilder() = nullptr;
    }

    // The window's content gets its size from the window's first resize,
    // which comes late on a loaded machine: the posts may be in the list and
    // laid out by then, at no height. (Under the signed-out header the list
    // is less than none high: laid out so, before the mend, the posts were
    // made without end, so no case here shows it.)
    void postsBeforeTheViewHasItsSize()
    {
        HomeTimelinePage page;
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Zupo/Feed/HomeTimelinePage.qml")));
        QQuickWindow window;
        window.resize(1024, 720);
        // as the app's window does: posts out of view are made between frames
        engine.setIncubationController(window.incubationController());
        std::unique_ptr<QObject> view(component.createWithInitialProperties({{"page", QVariant::fromValue<QObject *>(&page)}}));
        auto *item = qobject_cast<QQuickItem *>(view.get());
        QVERIFY2(item, qPrintable(component.errorString()));
        item->setParentItem(window.contentItem()); // not sized yet
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *list = item->findChild<QQuickItem *>(QStringLiteral("ZupoMainList"));
        QVERIFY(list);
        QVERIFY(list->height() <= 0);

        LoadStateEventArgs args(QVariant(), std::nullopt, std::nullopt);
        QCoro::waitFor(page.LoadStateAsync(args));
        ZupoListControl *control = page.ZupoList();
        QTRY_VERIFY(DelegateOf(list, 0)); // laid out at that size
        QCOMPARE(control->ActiveIndex(), 0);
        // Only the first post is made meanwhile: made all at once, the posts
        // ask for the next page, and the one after.
        QVERIFY(!DelegateOf(list, 1));
        QCOMPARE(_pages, 1);

        item->setSize(window.size());
        QTRY_VERIFY(list->height() > 0 && DelegateOf(list, 0) && DelegateOf(list, 0)->height() == list->height());
        QVERIFY2(Fills(list, 0), qPrintable(QStringLiteral("post %1 in view").arg(PostAtTop(list))));
        QCOMPARE(control->ActiveIndex(), 0);
        QCOMPARE(_pages, 1); // the first page holds more than the view shows

        // One Down moves to the second post.
        list->forceActiveFocus();
        QTest::keyClick(&window, Qt::Key_Down);
        QTRY_COMPARE(control->ActiveIndex(), 1);
        QTRY_VERIFY2(Fills(list, 1), qPrintable(QStringLiteral("post %1 in view").arg(PostAtTop(list))));
        QCOMPARE(control->ActiveIndex(), 1);
    }

    // Only a scroll by the user picks the post: a wheel notch and a touchpad
    // scroll down still do.
    void wheelMovesOnePost_data()
    {
        QTest::addColumn<bool>("touchpad");
        QTest::newRow("mouse wheel") << false;
        QTest::newRow("touchpad") << true;
    }
    void wheelMovesOnePost()
    {
        QFETCH(bool, touchpad);
        test::HomeView home;
        QQuickItem *list = nullptr;
        QVERIFY2(ShowFirstPost(home, list), qPrintable(home.Error()));
        ZupoListControl *control = home.page.ZupoList();
        const QPointF at = list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
        bool overTheList = false;
        for (QQuickItem *p = test::PointerTargetAt(&home.window, at); p; p = p->parentItem()) overTheList = overTheList || p == list;
        QVERIFY2(overTheList, "the list's middle is covered");

        const auto send = [&](QPoint pixels, QPoint angle, Qt::ScrollPhase phase) {
            QWheelEvent e(at, home.window.mapToGlobal(at), pixels, angle, Qt::NoButton, Qt::NoModifier, phase, false,
                          touchpad ? Qt::MouseEventSynthesizedBySystem : Qt::MouseEventNotSynthesized);
            QGuiApplication::sendEvent(&home.window, &e);
        };
        // Down by a notch, or by two thirds of a post with the fingers (a
        // touchpad reports every few milliseconds; the list takes the scroll's
        // speed from the time between).
        if (touchpad) {
            const int step = int(list->height() / 24);
            send(QPoint(), QPoint(), Qt::ScrollBegin);
            for (int i = 0; i < 16; ++i) {
                QTest::qWait(10);
                send(QPoint(0, -step), QPoint(0, -step * 3), Qt::ScrollUpdate);
            }
            send(QPoint(), QPoint(), Qt::ScrollEnd);
        } else {
            send(QPoint(), QPoint(0, -120), Qt::NoScrollPhase);
        }
        QTRY_COMPARE(control->ActiveIndex(), 1);
        QTRY_VERIFY2(Fills(list, 1) && !list->property("moving").toBool(),
                     qPrintable(QStringLiteral("post %1 in view").arg(PostAtTop(list))));
        QCOMPARE(control->ActiveIndex(), 1);
    }

    // A new size of the window leaves the post that was active in view and
    // active: the posts take the new height and the view still shows the one
    // it plays, not a part of the one before; Down then moves one on.
    void resizeKeepsTheActivePostInView_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("slowLayout"); // the posts out of view made only after the new size
        QTest::newRow("taller") << QSize(1024, 1080) << false;
        QTest::newRow("shorter") << QSize(1024, 500) << false;
        QTest::newRow("large") << QSize(1920, 1080) << false;
        QTest::newRow("narrow and tall") << QSize(420, 900) << false;
        QTest::newRow("taller, slow layout") << QSize(1024, 1080) << true;
        QTest::newRow("shorter, slow layout") << QSize(1024, 500) << true;
        QTest::newRow("large, slow layout") << QSize(1920, 1080) << true;
    }
    void resizeKeepsTheActivePostInView()
    {
        QFETCH(QSize, size);
        QFETCH(bool, slowLayout);
        test::HomeView home;
        HeldIncubation held;
        if (slowLayout) home.engine.setIncubationController(&held);
        QQuickItem *list = nullptr;
        QVERIFY2(ShowFirstPost(home, list), qPrintable(home.Error()));
        ZupoListControl *control = home.page.ZupoList();
        list->forceActiveFocus();
        const int active = 3;
        for (int i = 1; i <= active; ++i) {
            QTest::keyClick(&home.window, Qt::Key_Down);
            QTRY_COMPARE(control->ActiveIndex(), i);
            QTRY_VERIFY2(Fills(list, i), qPrintable(QStringLiteral("post %1 in view").arg(PostAtTop(list))));
        }
        const double before = list->height();
        const auto where = [&] {
            QQuickItem *post = DelegateOf(list, active);
            return QStringLiteral("post %1 at the top; the active one %2")
                .arg(PostAtTop(list))
                .arg(post ? QStringLiteral("%1 px below it").arg(post->y() - list->property("contentY").toReal())
                          : QStringLiteral("not made"));
        };

        if (slowLayout) QVERIFY2(held.incubatingObjectCount() > 0, "every post around the active one is made already");
        home.Resize(size);
        QTRY_VERIFY(list->height() != before && DelegateOf(list, active) && DelegateOf(list, active)->height() == list->height());
        QTRY_VERIFY2(Fills(list, active) && !list->property("moving").toBool(), qPrintable(where()));
        QCOMPARE(control->ActiveIndex(), active);
        if (slowLayout) {
            // the posts around it are made at last: the view stays
            held.LetGo();
            QTRY_VERIFY2(Fills(list, active) && !list->property("moving").toBool(), qPrintable(where()));
            QCOMPARE(control->ActiveIndex(), active);
        }
        QTest::keyClick(&home.window, Qt::Key_Down);
        QTRY_COMPARE(control->ActiveIndex(), active + 1);
        if (slowLayout) held.LetGo();
        QTRY_VERIFY2(Fills(list, active + 1), qPrintable(QStringLiteral("post %1 in view").arg(PostAtTop(list))));
    }
};

ZUPO_TEST_MAIN(TestFeedListMoves)
#include "test_feed_list_moves.moc"
