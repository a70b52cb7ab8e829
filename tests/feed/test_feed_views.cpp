// The feed's views load and run without a QML warning, bound to a real home
// page and post list (fake player, scripted timeline): the first post becomes
// active, a released Down key moves on, the grid switch shows the grid.
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>
#include <QCoroTask>

#include "app/navigation/ViewContext.h"
#include "feed/FeedServices.h"
#include "feed/HomeTimelinePage.h"
#include "feed/ZupoMediaSource.h"
#include "support/FakeMediaPlayer.h"
#include "support/TempAppData.h"
#include "support/feed/FakeRecords.h"

using namespace zupo;

namespace {
// The home page's view in a window of its own.
struct HomeView
{
    HomeTimelinePage page;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QObject> view;
    QString error;

    bool Show()
    {
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Zupo/Feed/HomeTimelinePage.qml")));
        window.resize(1024, 720);
        view.reset(component.createWithInitialProperties({{"page", QVariant::fromValue<QObject *>(&page)}}));
        if (!Item()) {
            error = component.errorString();
            return false;
        }
        Item()->setParentItem(window.contentItem());
        Item()->setSize(window.size());
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }
    QQuickItem *Item() const { return qobject_cast<QQuickItem *>(view.get()); }
    QString Error() const { return error; }
};
} // namespace

class TestFeedViews : public QObject
{
    Q_OBJECT
    int _served = 0;
    int _firstPages = 0; // timeline requests without an anchor: loads and refreshes

private slots:
    void init()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        FeedServices::Reset();
        auto &s = FeedServices::Current();
        s.Session = [] { return std::optional<FeedSession>(FeedSession{"42", "k"}); };
        s.FetchTimeline = [this](TimelineQuery query) -> QCoro::Task<TimelineFetch> {
            if (query.Anchor.isEmpty()) ++_firstPages;
            TimelineFetch f;
            f.HasError = false;
            for (int i = 0; i < 6; ++i) f.Records.append(test::MakePost(QString::number(++_served), {{"ThumbnailUrl", QString()}}));
            f.AnchorStr = QStringLiteral("next");
            f.NextPage = 2;
            co_return f;
        };
        ZupoListControl::DefaultPlayerFactory() = [](QObject *parent) -> platform::media::IMediaPlayer * {
            return new test::FakeMediaPlayer(parent);
        };
        ZupoMediaSource::DefaultLoopBuilder() = nullptr;
    }

    // Dragging the first post down and letting go loads the list afresh; a
    // short pull does not.
    void pullingTheFirstPostDownRefreshes()
    {
        HomeView home;
        QVERIFY2(home.Show(), qPrintable(home.Error()));
        QQuickWindow &window = home.window;
        QQuickItem *item = home.Item();
        LoadStateEventArgs args(QVariant(), std::nullopt, std::nullopt);
        QCoro::waitFor(home.page.LoadStateAsync(args));
        ZupoListControl *list = home.page.ZupoList();
        QTRY_COMPARE(list->ActiveIndex(), 0);
        auto *mainList = item->findChild<QQuickItem *>(QStringLiteral("ZupoMainList"));
        QVERIFY(mainList);

        const auto pull = [&](int distance) {
            const QPoint start = mainList->mapToScene(QPointF(mainList->width() / 2, 200)).toPoint();
            QTest::mousePress(&window, Qt::LeftButton, {}, start);
            for (int dy = 10; dy <= distance; dy += 10) QTest::mouseMove(&window, start + QPoint(0, dy), 5);
            QTest::mouseRelease(&window, Qt::LeftButton, {}, start + QPoint(0, distance), 5);
        };
        const int loads = _firstPages;
        pull(60);
        QTest::qWait(300);
        QCOMPARE(_firstPages, loads);
        pull(300);
        QTRY_COMPARE(_firstPages, loads + 1);
        QTRY_COMPARE(list->ActiveIndex(), 0);
    }

    void homeTimelineRuns()
    {
        HomeView home;
        QVERIFY2(home.Show(), qPrintable(home.Error()));
        QQuickWindow &window = home.window;
        QQuickItem *item = home.Item();
        HomeTimelinePage &page = home.page;

        QStringList events; // client events: type and view
        AppState::SetSource([] { return AppState::Values{}; });
        FeedServices::Current().LogEvent = [&events](ClientEvent *e) {
            events << e->EventType + QLatin1Char(' ') + (e->Navigation ? e->Navigation->View : QString());
            delete e;
        };
        LoadStateEventArgs args(QVariant(), std::nullopt, std::nullopt);
        QCoro::waitFor(page.LoadStateAsync(args));
        QVERIFY(!events.isEmpty());
        QCOMPARE(events.first(), QStringLiteral("view_impression timeline"));
        ZupoListControl *list = page.ZupoList();
        QTRY_VERIFY(list->ZupoList()->Count() >= 6); // it pages on as the list nears its end
        QTRY_COMPARE(list->ActiveIndex(), 0);
        QVERIFY(!list->Player()->Source().isEmpty());
        QCOMPARE(list->LayoutState(), QStringLiteral("Landscape"));
        QVERIFY(list->ZupoSize() > 0);

        auto *mainList = item->findChild<QQuickItem *>(QStringLiteral("ZupoMainList"));
        QVERIFY(mainList);

        // The mouse over a playing post shows its looping indicator.
        ZupoViewModel *first = list->ActiveZupo();
        list->PlayTapped();
        QVERIFY(first->IsPlaying());
        QQuickItem *wrapper = nullptr; // the wrapper of the post in view
        std::function<void(QQuickItem *)> find = [&](QQuickItem *at) {
            for (QQuickItem *c : at->childItems()) {
                const double y = c->mapToScene(QPointF(0, 0)).y();
                if (c->objectName() == QLatin1String("ZupoWrapper") && c->isVisible() && y >= 0 && y < window.height())
                    wrapper = c;
                find(c);
            }
        };
        find(mainList);
        QVERIFY(wrapper);
        QTest::mouseMove(&window, wrapper->mapToScene(QPointF(wrapper->width() / 2, wrapper->height() / 2)).toPoint());
        QTRY_COMPARE(first->LoopingButtonState(), QStringLiteral("FadeIn"));
        QVERIFY(first->LoopZupo());
        QVERIFY(list->IsPointerInMainList());
        mainList->forceActiveFocus();
        QTest::keyRelease(&window, Qt::Key_Down);
        QTRY_COMPARE(list->ActiveIndex(), 1);

        list->ShowGrid();
        QTRY_VERIFY(!list->IsListMode());
        QCOMPARE(list->ActiveIndex(), -1);
        auto *grid = item->findChild<QQuickItem *>(QStringLiteral("ZupoThumbnailsGridView"));
        QTRY_VERIFY(grid && grid->isVisible());
        home.view.reset();
        FeedServices::Current().LogEvent = nullptr;
        AppState::SetSource(nullptr);
    }
};

ZUPO_TEST_MAIN(TestFeedViews)
#include "test_feed_views.moc"
