// The feed's views load and run without a QML warning, bound to a real home
// page and post list (fake player, scripted timeline): the first post becomes
// active, a released Down key moves on, the grid switch shows the grid.
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStyleHints>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QtTest>
#include <QCoroTask>
#include <QCoroSignal>

#include "app/navigation/ViewContext.h"
#include "feed/FeedServices.h"
#include "feed/HomeTimelinePage.h"
#include "feed/ZupoMediaSource.h"
#include "core/PageTypes.h"
#include "platform/ui/Frame.h"
#include "platform/ui/PageRegistry.h"
#include "support/FakeMediaPlayer.h"
#include "support/FakeWebSettings.h"
#include "support/StubServer.h"
#include "web/EndpointHosts.h"
#include "web/WebDataProvider.h"
#include "support/TestPages.h"
#include "support/EndToEnd.h"
#include "support/TempAppData.h"
#include "support/TimeoutScale.h"
#include "support/feed/HomeView.h"
#include "support/feed/FakeRecords.h"

using namespace zupo;

using test::HomeView;

class TestFeedViews : public QObject
{
    Q_OBJECT
    int _served = 0;
    int _firstPages = 0; // timeline requests without an anchor: loads and refreshes
    bool _holdFirstPages = false; // such a request waits for reloadsLetGo()
    QString _firstOfFirstPage; // the first post the last of them served

signals:
    void reloadsLetGo();

private slots:
    void init()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        FeedServices::Reset();
        _holdFirstPages = false;
        auto &s = FeedServices::Current();
        s.Session = [] { return std::optional<FeedSession>(FeedSession{"42", "k"}); };
        s.FetchTimeline = [this](TimelineQuery query) -> QCoro::Task<TimelineFetch> {
            if (query.Anchor.isEmpty()) ++_firstPages;
            if (query.Anchor.isEmpty() && _holdFirstPages) co_await qCoro(this, &TestFeedViews::reloadsLetGo);
            if (query.Anchor.isEmpty()) _firstOfFirstPage = QString::number(_served + 1);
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
        QQuickItem *item = home.Item();
        LoadStateEventArgs args(QVariant(), std::nullopt, std::nullopt);
        QCoro::waitFor(home.page.LoadStateAsync(args));
        ZupoListControl *list = home.page.ZupoList();
        QTRY_COMPARE(list->ActiveIndex(), 0);
        auto *mainList = item->findChild<QQuickItem *>(QStringLiteral("ZupoMainList"));
        QVERIFY(mainList);

        const auto pull = [&](int distance) { home.PullDown(mainList, distance); };
        const auto atRest = [&] { return !mainList->property("moving").toBool() && mainList->property("pullDistance").toReal() == 0; };
        const int loads = _firstPages;
        pull(60);
        // once the list is back at rest: a short pull asked for nothing
        QTRY_VERIFY_WITH_TIMEOUT(atRest(), 5000);
        QCOMPARE(_firstPages, loads);
        pull(300);
        QTRY_COMPARE(_firstPages, loads + 1);
        QTRY_COMPARE(list->ActiveIndex(), 0);
    }

    // Two pulls back to back load the list once: a pull while the ring turns
    // starts nothing, whether the reload still runs or it came back at once
    // and the ring shows out its shortest time. Once the ring is gone a pull
    // loads again. Neither depends on how fast the pulls are: the reload is
    // held until the test lets it go, or the shortest time outlasts the test.
    void aPullWhileTheRingTurnsStartsNothing_data()
    {
        QTest::addColumn<bool>("reloadHeld");
        QTest::newRow("while the reload runs") << true;
        QTest::newRow("after a reload that took no time") << false;
    }
    void aPullWhileTheRingTurnsStartsNothing()
    {
        QFETCH(bool, reloadHeld);
        HomeView home;
        QVERIFY2(home.Show(), qPrintable(home.Error()));
        // However the case ends, the held reload comes back while the page is whole.
        const auto letGo = qScopeGuard([this] {
            _holdFirstPages = false;
            emit reloadsLetGo();
        });
        using namespace std::chrono_literals;
        home.page.ZupoList()->ListModePullToRefreshControl()->SetTimings(reloadHeld ? 0ms : 24h, 300ms);
        QVERIFY(home.Load());
        ZupoListControl *list = home.page.ZupoList();
        auto *mainList = home.Item()->findChild<QQuickItem *>(QStringLiteral("ZupoMainList"));
        QVERIFY(mainList);
        QQuickItem *ring = test::FindItem(home.Item(), QStringLiteral("ProgressRing"));
        QVERIFY(ring);
        const int loads = _firstPages;
        const QString shownFirst = list->ZupoList()->ItemAt(0)->PostId();
        // the reload is in: its first post heads the list and plays
        const auto reloaded = [&] {
            ZupoViewModel *first = list->ZupoList()->ItemAt(0);
            return first && first->PostId() != shownFirst && first->PostId() == _firstOfFirstPage
                   && list->ActiveIndex() == 0;
        };
        _holdFirstPages = reloadHeld;
        home.PullDown(mainList, 300);
        QTRY_COMPARE(_firstPages, loads + 1);
        if (!reloadHeld) QTRY_VERIFY(reloaded());
        QVERIFY(ring->isVisible());

        // Pulled all the way again, and back at rest: nothing more was asked for.
        home.PullDown(mainList, 300);
        QTRY_VERIFY(!mainList->property("moving").toBool() && mainList->property("pullDistance").toReal() == 0);
        QCOMPARE(_firstPages, loads + 1);
        QVERIFY(ring->isVisible());
        if (!reloadHeld) return;

        _holdFirstPages = false;
        emit reloadsLetGo();
        QTRY_VERIFY(reloaded());
        QTRY_VERIFY_WITH_TIMEOUT(!ring->isVisible(), 5000);
        QCOMPARE(_firstPages, loads + 1);
        home.PullDown(mainList, 300);
        QTRY_COMPARE(_firstPages, loads + 2);
    }

    // A double tap on the playing post likes it (signed in) and leaves the
    // playback and AutoPlay as they were; one tap plays or pauses.
    void doubleTapLeavesPlaybackAlone_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("signed in") << true;
        QTest::newRow("signed out") << false;
    }
    void doubleTapLeavesPlaybackAlone()
    {
        QFETCH(bool, signedIn);
        auto &s = FeedServices::Current();
        if (!signedIn) s.Session = [] { return std::optional<FeedSession>(); };
        s.GetBool = [](const QString &key, bool d) { return key == QLatin1String("AutoPlayZupos") ? true : d; };
        // The like goes to the web API: count what arrives there.
        test::StubServer server;
        QVERIFY(server.Start());
        int likes = 0;
        server.SetHandler([&likes](const test::StubRequest &r) {
            if (r.Method == "POST" && r.Path().endsWith("/likes")) ++likes;
            return test::StubReply::Json("{\"code\":\"\",\"error\":\"\",\"success\":true}");
        });
        const QString b = server.BaseUrl().toString();
        EndpointHosts::Set(EndpointHosts{b + "/api", b + "/media", b + "/kwazo", b + "/graph", b + "/live"});
        auto webSettings = test::FakeWebSettings::Install({server.BaseUrl()});
        WebDataProvider api;
        s.Api = [&api] { return &api; };
        HomeView home;
        QVERIFY2(home.Show(), qPrintable(home.Error()));
        QVERIFY(home.Load());
        ZupoListControl *list = home.page.ZupoList();
        auto *player = qobject_cast<test::FakeMediaPlayer *>(list->Player());
        QVERIFY(player);
        QTRY_COMPARE(player->CurrentState(), platform::media::MediaElementState::Playing);
        QVERIFY(list->AutoPlay());
        QQuickItem *wrapper = home.Shown(QStringLiteral("ZupoWrapper"));
        QVERIFY(wrapper);
        const int pauses = player->PauseCalls;
        const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();

        QTest::mouseDClick(&home.window, Qt::LeftButton, {}, home.CenterOf(wrapper));
        QTest::qWait(interval + 200);
        QCOMPARE(likes, signedIn ? 1 : 0);
        QCOMPARE(player->PauseCalls, pauses); // no pause, not even for a moment
        QCOMPARE(player->CurrentState(), platform::media::MediaElementState::Playing);
        QVERIFY(list->AutoPlay());
        QVERIFY(list->ActiveZupo()->IsPlaying());

        QTest::mouseClick(&home.window, Qt::LeftButton, {}, home.CenterOf(wrapper));
        QTRY_COMPARE(player->CurrentState(), platform::media::MediaElementState::Paused);
        QVERIFY(!list->AutoPlay());
        QCOMPARE(likes, signedIn ? 1 : 0);
        s.Api = nullptr;
        EndpointHosts::Set(std::nullopt);
    }

    // A tile tapped under the mouse opens its post in the list, playing and
    // without the play glyph: the tile's mouse-leave as the grid goes does
    // not pause the post the list now plays.
    void tappedTileKeepsPlayingInTheList()
    {
        FeedServices::Current().GetBool = [](const QString &key, bool d) {
            return key == QLatin1String("AutoPlayZupos") ? true : d;
        };
        HomeView home;
        QVERIFY2(home.Show(), qPrintable(home.Error()));
        QVERIFY(home.Load());
        ZupoListControl *list = home.page.ZupoList();
        QQuickItem *tile = home.ShowGrid();
        QVERIFY(tile);
        QVERIFY(!list->IsListMode());
        const int index = tile->property("index").toInt();
        auto *post = qobject_cast<ZupoViewModel *>(tile->property("item").value<QObject *>());
        QVERIFY(post);

        // The mouse comes to rest on the tile (its preview plays), then taps it.
        QTest::mouseMove(&home.window, home.CenterOf(tile) - QPoint(5, 5));
        QTest::mouseMove(&home.window, home.CenterOf(tile));
        QTRY_VERIFY(post->IsPlaying());
        QTest::mouseClick(&home.window, Qt::LeftButton, {}, home.CenterOf(tile));
        QTRY_VERIFY(list->IsListMode());
        QTRY_COMPARE(list->ActiveIndex(), index);
        QTRY_VERIFY(list->ActiveZupo() == post);
        QTest::mouseMove(&home.window, home.CenterOf(tile) + QPoint(3, 3)); // the mouse stirs over the list
        QTest::qWait(300);
        QVERIFY(post->IsPlaying());
        QCOMPARE(list->Player()->CurrentState(), platform::media::MediaElementState::Playing);
        QQuickItem *glyph = home.Shown(QStringLiteral("AutoPlayButton"));
        QVERIFY2(!glyph, "the play glyph shows over a playing post");
    }

    // The sizes the post view gets in each layout: the post fills the list's
    // height (no band under it), and its details stand beside it, under it,
    // or inside the caption area over it, never loose over the video.
    // A list shows its first post without making what that post's layout
    // does not show: the other layout's details, the promoted cards (there is
    // no card), the menus (none asked for) and the error banner. The tests of
    // the menus, comments, cards and errors use each the first time.
    void unshownPartsAreNotMade_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("absent");
        const QStringList always{"TimelineInjectionCard", "SettingsContextMenu", "MyZupoSettingsContextMenu",
                                 "CurrentUserFlyout", "ErrorBanner"};
        QTest::newRow("details beside the post") << QSize(1024, 720) << "Landscape" << "CaptionSection"
                                                 << always + QStringList{"OverlayCaptionContainer", "OverlayCaption"};
        QTest::newRow("details over the post") << QSize(760, 700) << "Square" << "OverlayCaption"
                                               << always + QStringList{"CaptionSection", "LoopCount"};
    }
    void unshownPartsAreNotMade()
    {
        QFETCH(QSize, window);
        QFETCH(QString, state);
        QFETCH(QString, shown);
        QFETCH(QStringList, absent);
        HomeView home;
        QVERIFY2(home.Show(window), qPrintable(home.Error()));
        QVERIFY(home.Load());
        QTRY_COMPARE(home.page.ZupoList()->LayoutState(), state);
        QTRY_VERIFY(home.Shown(shown) != nullptr);
        for (const QString &name : absent) {
            QVERIFY2(!test::FindItem(home.Item(), name), qPrintable(name + QStringLiteral(" was made")));
            QVERIFY2(!home.Item()->findChild<QObject *>(name), qPrintable(name + QStringLiteral(" was made")));
        }
    }

    void postSizesAndDetails_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QSizeF>("wrapper"); // the visible part of the post
        QTest::newRow("1024x720 signed out") << QSize(1024, 720) << false << "Landscape" << QSizeF(664, 664);
        QTest::newRow("1024x720 signed in") << QSize(1024, 720) << true << "Landscape" << QSizeF(720, 720);
        QTest::newRow("520x790") << QSize(520, 790) << false << "PortraitCrop" << QSizeF(520, 734 - 290);
        QTest::newRow("760x700") << QSize(760, 700) << false << "Square" << QSizeF(760, 644);
    }
    void postSizesAndDetails()
    {
        QFETCH(QSize, window);
        QFETCH(bool, signedIn);
        QFETCH(QString, state);
        QFETCH(QSizeF, wrapper);
        if (!signedIn) FeedServices::Current().Session = [] { return std::optional<FeedSession>(); };
        HomeView home;
        QVERIFY2(home.Show(QSize(900, 600)), qPrintable(home.Error()));
        QVERIFY(home.Load());
        home.Resize(window); // the user resizes the window
        ZupoListControl *list = home.page.ZupoList();
        QTRY_COMPARE(list->LayoutState(), state);
        auto *mainList = home.Item()->findChild<QQuickItem *>(QStringLiteral("ZupoMainList"));
        QVERIFY(mainList);
        QCOMPARE(mainList->height(), window.height() - (signedIn ? 0.0 : 56.0));
        QQuickItem *post = nullptr;
        QTRY_VERIFY((post = home.Shown(QStringLiteral("ZupoWrapper"))) != nullptr);
        QTRY_COMPARE(QSizeF(post->width(), post->height()), wrapper);
        const QRectF postRect = post->mapRectToScene(QRectF(0, 0, post->width(), post->height()));
        const QRectF listRect = mainList->mapRectToScene(QRectF(0, 0, mainList->width(), mainList->height()));
        QVERIFY(listRect.contains(postRect));
        if (state != QLatin1String("PortraitCrop")) QCOMPARE(postRect.height(), listRect.height());

        QQuickItem *overlay = home.Shown(QStringLiteral("OverlayCaptionContainer"));
        QCOMPARE(overlay != nullptr, state == QLatin1String("Square"));
        // The details lie beside or under the post; the previous and next
        // buttons over it, at its edge (so that a long caption or the
        // promoted card never pushes them out of the list).
        QList<QRectF> details;
        for (const QString &name : {QStringLiteral("CaptionSection"), QStringLiteral("LoopCount")}) {
            QQuickItem *detail = home.Shown(name);
            if (!detail) {
                QVERIFY2(state == QLatin1String("Square"), qPrintable(name + QStringLiteral(" is not shown")));
                continue;
            }
            const QRectF r = detail->mapRectToScene(QRectF(0, 0, detail->width(), detail->height()));
            QVERIFY2(!r.intersects(postRect), qPrintable(name + QStringLiteral(" lies over the post")));
            QVERIFY2(listRect.contains(r), qPrintable(name + QStringLiteral(" lies outside the list")));
            details << r;
        }
        for (const QString &name : {QStringLiteral("PreviousZupoButton"), QStringLiteral("NextZupoButton")}) {
            QQuickItem *button = home.Shown(name);
            if (!button) {
                QVERIFY2(state == QLatin1String("Square"), qPrintable(name + QStringLiteral(" is not shown")));
                continue;
            }
            const QRectF r = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
            QVERIFY2(postRect.contains(r), qPrintable(name + QStringLiteral(" lies outside the post")));
            for (const QRectF &d : details) QVERIFY2(!r.intersects(d), qPrintable(name + QStringLiteral(" lies over the details")));
        }
    }

    // A tag list's own controls: full screen opens the list on its timeline
    // page (the active post first, in list mode); a right tap on a grid
    // picture opens that tile's menu; the grid takes the control's width.
    void fullScreenAndGridMenu()
    {
        platform::ui::PageRegistry::Register<test::RecordingPage>(QString::fromLatin1(PageTypes::ZupoTimelinePage), QUrl());
        platform::ui::Frame frame;
        ViewContext::Main()->SetRootFrame(&frame);
        ZupoListControl control;
        QStringList menus; // the menus the control asked the view for
        connect(&control, &ZupoListControl::showMenuRequested, this,
                [&menus](const QString &key, double, double, bool) { menus << key; });
        control.SetSource(ZupoListTypes::Tag);
        control.SearchTag = QStringLiteral("cats");
        control.SetIsFullScreenEnabled(true);
        control.SetIsGridEnabled(true);
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQuickWindow window;
        window.resize(1024, 720);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Zupo/Feed/ZupoListControl.qml")));
        std::unique_ptr<QObject> view(component.createWithInitialProperties({{"control", QVariant::fromValue<QObject *>(&control)}}));
        auto *item = qobject_cast<QQuickItem *>(view.get());
        QVERIFY2(item, qPrintable(component.errorString()));
        item->setParentItem(window.contentItem());
        item->setSize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoro::waitFor(control.OnActivate(nullptr));
        QTRY_COMPARE(control.ActiveIndex(), 0);
        QCOMPARE(control.property("ThumbnailGridWidth").toDouble(), 1024.0);

        QQuickItem *fullScreen = test::FindItem(item, QStringLiteral("FullScreenButton"));
        QVERIFY(fullScreen && fullScreen->isVisible());
        QTest::mouseClick(&window, Qt::LeftButton, {}, fullScreen->mapToScene(QPointF(fullScreen->width() / 2, fullScreen->height() / 2)).toPoint());
        QTRY_COMPARE(frame.CurrentEntry().SourcePageType, QString::fromLatin1(PageTypes::ZupoTimelinePage));
        const QJsonObject params = QJsonDocument::fromJson(frame.CurrentEntry().Parameter.toUtf8()).object();
        QCOMPARE(params.value("SearchTag").toString(), QStringLiteral("cats"));
        QCOMPARE(params.value("PostId").toString(), control.ActiveZupo()->PostId());
        QCOMPARE(params.value("IsGridMode"), QJsonValue(false));
        QCOMPARE(params.value("Type").toInt(), int(ZupoListTypes::Tag));

        QQuickItem *gridButton = test::FindItem(item, QStringLiteral("ShowGridButton"));
        QTest::mouseClick(&window, Qt::LeftButton, {}, gridButton->mapToScene(QPointF(gridButton->width() / 2, gridButton->height() / 2)).toPoint());
        QTRY_VERIFY(!control.IsListMode());
        QCOMPARE(control.GridMinPanelWidth(), 876.0); // three 292-wide tiles
        QQuickItem *tile = nullptr;
        QTRY_VERIFY((tile = test::FindItem(item, QStringLiteral("ZupoGridItem"), true)) != nullptr);
        const QPoint picture = tile->mapToScene(QPointF(tile->width() / 2, 60)).toPoint();
        QTest::mouseClick(&window, Qt::RightButton, {}, picture);
        // someone else's post, signed in
        QTRY_COMPARE(menus, QStringList{"ZupoThumbnailContextMenu"});
        QCOMPARE(control.GridSelectedZupo(), qobject_cast<ZupoViewModel *>(tile->property("item").value<QObject *>()));
        QVERIFY(control.IsMenuFlyoutOpen);
        QObject *menu = item->findChild<QObject *>(QStringLiteral("ZupoThumbnailContextMenu"));
        QVERIFY(menu);
        QTRY_VERIFY(menu->property("visible").toBool());
        QTest::keyClick(&window, Qt::Key_Escape);
        QTRY_VERIFY(!menu->property("visible").toBool());
        QTRY_VERIFY(!control.IsMenuFlyoutOpen);
        QVERIFY(!control.IsListMode()); // a right tap opens no post
        view.reset();
        ViewContext::Main()->SetRootFrame(nullptr);
        platform::ui::PageRegistry::Unregister(QString::fromLatin1(PageTypes::ZupoTimelinePage));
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
        // the player gets the clip once the post's picture is drawn
        QTRY_VERIFY(!list->Player()->Source().isEmpty());
        QCOMPARE(list->LayoutState(), QStringLiteral("Landscape"));
        QVERIFY(list->ZupoSize() > 0);

        auto *mainList = item->findChild<QQuickItem *>(QStringLiteral("ZupoMainList"));
        QVERIFY(mainList);

        // The mouse over a playing post shows its looping indicator.
        ZupoViewModel *first = list->ActiveZupo();
        list->PlayTapped();
        QVERIFY(first->IsPlaying());
        QQuickItem *wrapper = home.Shown(QStringLiteral("ZupoWrapper"));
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
