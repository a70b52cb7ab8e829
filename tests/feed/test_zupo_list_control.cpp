// The post list control with a scripted timeline, a fake player and a fake
// clock: how pages of each kind of list end, errors and retry, moving between
// posts, loop counting and the timing of loop reports, autoplay, and the
// save/restore round trip without a web call.
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>
#include <QCoroTask>
#include <QCoroTimer>

#include "core/json/Serialization.h"
#include "core/async/DispatcherEx.h"
#include "app/navigation/PopupPageManager.h"
#include "app/navigation/ViewContext.h"
#include "feed/FeedServices.h"
#include "feed/HomeTimelineNavigationParameters.h"
#include "feed/HomeTimelinePage.h"
#include "feed/SeamlessLoop.h"
#include "feed/ZupoListControl.h"
#include "feed/ZupoMediaSource.h"
#include "support/FakeMediaPlayer.h"
#include "support/FakeWebSettings.h"
#include "support/StubServer.h"
#include "web/EndpointHosts.h"
#include "web/WebDataProvider.h"
#include "support/TempAppData.h"
#include "support/feed/FakeRecords.h"

using namespace zupo;

namespace {

struct ScriptedPage
{
    int posts = 0;
    QString anchor;
    std::optional<int> nextPage;
    bool fail = false;
    bool connectivity = false;
    int mosaics = 0;
    bool postMosaic = false; // a timeline-injection card leads the page
};

// A scripted web: pages in order, every query recorded.
struct FakeWeb
{
    QList<ScriptedPage> pages;
    QList<TimelineQuery> queries;
    int made = 0;
    QList<QList<LoopCount>> reports;
    QList<LoopReportResult> reportReplies; // in order; default: ok, no interval
    int delayMs = 0;                        // answer later (a request in flight)
    QString requestUrl;                     // the address each page reports
};

QCoro::Task<TimelineFetch> Serve(FakeWeb *web, TimelineQuery q)
{
    web->queries.append(q);
    if (web->delayMs > 0) {
        QTimer t;
        t.setSingleShot(true);
        t.start(web->delayMs);
        co_await t;
    }
    TimelineFetch f;
    const ScriptedPage p = web->pages.isEmpty() ? ScriptedPage{} : web->pages.takeFirst();
    f.HasError = p.fail;
    f.HasConnectivityError = p.connectivity;
    if (!p.fail) {
        for (int i = 0; i < p.mosaics; ++i) f.Records.append(test::MakeRecord<ZupoModel>({{"Type", "UrlAction"}}));
        if (p.postMosaic) f.Records.append(test::MakeRecord<ZupoModel>({{"Type", "PostMosaic"}, {"Reference", "card"}}));
        for (int i = 0; i < p.posts; ++i) f.Records.append(test::MakePost(QString::number(++web->made)));
        f.AnchorStr = p.anchor;
        f.NextPage = p.nextPage;
        f.RequestUrl = web->requestUrl;
    }
    co_return f;
}

template <typename T>
T Wait(QCoro::Task<T> t) { return QCoro::waitFor(std::move(t)); }
void Wait(QCoro::Task<> t) { QCoro::waitFor(std::move(t)); }

// The home page with its page-base entry points reachable.
class HomeForTest : public HomeTimelinePage
{
public:
    void Load(LoadStateEventArgs e) { LoadState(this, e); }
    void Save(StateDictionary &state)
    {
        SaveStateEventArgs e(state, platform::ui::NavigationEventArgs{});
        SaveState(this, e);
    }
};

} // namespace

Q_DECLARE_METATYPE(ScriptedPage)

class TestZupoListControl : public QObject
{
    Q_OBJECT
    FakeWeb _web;
    std::optional<FeedSession> _session;
    QDateTime _now;
    QMap<QString, bool> _settings;
    // Client events as logged: type and JSON.
    QList<std::pair<QString, QJsonObject>> _events;

    test::FakeMediaPlayer *PlayerOf(ZupoListControl &c) { return static_cast<test::FakeMediaPlayer *>(c.Player()); }

    // The active post reaches one of its markers.
    void Marker(ZupoListControl &c, const QString &text) { Wait(c.OnMarkerReached(text)); }

private slots:
    void init()
    {
        _web = FakeWeb();
        _session = FeedSession{"42", "key"};
        _now = QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);
        _settings.clear();
        FeedServices::Reset();
        auto &s = FeedServices::Current();
        s.Session = [this] { return _session; };
        s.UtcNow = [this] { return _now; };
        s.GetBool = [this](const QString &k, bool d) { return _settings.value(k, d); };
        s.SetBool = [this](const QString &k, bool v) { _settings[k] = v; };
        s.FetchTimeline = [this](TimelineQuery q) { return Serve(&_web, q); };
        s.UpdateLoops = [this](QList<LoopCount> loops) -> QCoro::Task<LoopReportResult> {
            _web.reports.append(loops);
            co_return _web.reportReplies.isEmpty() ? LoopReportResult{true, std::nullopt} : _web.reportReplies.takeFirst();
        };
        s.CopyRecord = [](const QObject *r) -> QObject * {
            if (const auto *post = qobject_cast<const ZupoModel *>(r)) return Serialization::DeepCopy(post).release();
            if (const auto *user = qobject_cast<const ZupoUserModel *>(r)) return Serialization::DeepCopy(user).release();
            QObject *copy = new QObject;
            for (const QByteArray &name : r->dynamicPropertyNames()) copy->setProperty(name, r->property(name));
            return copy;
        };
        ZupoListControl::DefaultPlayerFactory() = [](QObject *parent) -> platform::media::IMediaPlayer * {
            return new test::FakeMediaPlayer(parent);
        };
        ZupoMediaSource::DefaultLoopBuilder() = nullptr;
        _events.clear();
        AppState::SetSource([] { return AppState::Values{}; });
        s.LogEvent = [this](ClientEvent *e) {
            _events.append({e->EventType, QJsonDocument::fromJson(Serialization::Serialize(e).toUtf8()).object()});
            delete e;
        };
    }

    void cleanup()
    {
        AppState::SetSource(nullptr);
        ViewContext::ResetForTest(); // a popup opened by a test closes with its view
    }

    // Anchor lists end on a reply without anchor or next page; page lists end
    // on a page without posts; records of other kinds never become posts.
    void pagingByListType_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<QList<ScriptedPage>>("pages");
        QTest::addColumn<int>("loads");       // scroll-driven loads after the first page
        QTest::addColumn<int>("expectPosts");
        QTest::addColumn<int>("expectQueries");
        QTest::addColumn<bool>("expectMore");
        using P = ScriptedPage;
        QTest::newRow("home: anchor and next page continue")
            << int(ZupoListTypes::HomeTimeline) << QList<P>{{3, "a1", 2}, {2, "a2", 3}} << 1 << 5 << 2 << true;
        QTest::newRow("home: no next page stops")
            << int(ZupoListTypes::HomeTimeline) << QList<P>{{3, "a1", 2}, {2, "a2", std::nullopt}} << 2 << 5 << 2 << false;
        QTest::newRow("home: empty anchor stops without a request")
            << int(ZupoListTypes::HomeTimeline) << QList<P>{{3, "", 2}} << 2 << 3 << 1 << false;
        QTest::newRow("anchor list: other records only, paging goes on")
            << int(ZupoListTypes::HomeTimeline) << QList<P>{{3, "a1", 2}, {0, "a2", 3, false, false, 2}, {1, "a3", 4}} << 2 << 4 << 3 << true;
        QTest::newRow("popular: pages until one is empty")
            << int(ZupoListTypes::PopularNow) << QList<P>{{3, "", std::nullopt}, {2, "", std::nullopt}, {0, "", std::nullopt}} << 3 << 5 << 3 << false;
        QTest::newRow("popular: a page of other records ends it")
            << int(ZupoListTypes::PopularNow) << QList<P>{{3, "", std::nullopt}, {0, "", std::nullopt, false, false, 4}} << 2 << 3 << 2 << false;
        QTest::newRow("single post: one page only")
            << int(ZupoListTypes::SingleZupo) << QList<P>{{1, "", std::nullopt}} << 2 << 1 << 1 << false;
    }
    void pagingByListType()
    {
        QFETCH(int, source);
        QFETCH(QList<ScriptedPage>, pages);
        QFETCH(int, loads);
        _web.pages = pages;
        ZupoListControl c;
        c.SetSource(ZupoListType(source));
        Wait(c.OnActivate(nullptr));
        for (int i = 0; i < loads; ++i) Wait(c.ZupoList()->LoadMoreItemsTask());
        QTEST(c.ZupoList()->Count(), "expectPosts");
        QTEST(int(_web.queries.size()), "expectQueries");
        QTEST(c.ZupoList()->HasMoreItems(), "expectMore");
        for (const TimelineQuery &q : std::as_const(_web.queries)) QCOMPARE(q.Count, 80);
    }

    void anchorsAndPagesOfRequests()
    {
        _web.pages = {{2, "a1", 2}, {2, "a2", 3}, {2, "a3", 4}};
        ZupoListControl c;
        c.SetSource(ZupoListTypes::HomeTimeline);
        Wait(c.OnActivate(nullptr));
        Wait(c.ZupoList()->LoadMoreItemsTask());
        Wait(c.ZupoList()->LoadMoreItemsTask());
        QCOMPARE(_web.queries.size(), 3);
        QCOMPARE(_web.queries[0].Anchor, QString());
        QCOMPARE(_web.queries[1].Anchor, QStringLiteral("a1"));
        QCOMPARE(_web.queries[1].Page, 2);
        QCOMPARE(_web.queries[2].Anchor, QStringLiteral("a2"));
        QCOMPARE(_web.queries[2].Page, 3);
        // Buttons: the first has no previous, only the newest last has no next.
        const auto items = c.ZupoList()->Items();
        QVERIFY(!items.first()->IsPreviousButtonEnabled());
        QVERIFY(items[1]->IsNextButtonEnabled());
        QVERIFY(!items.last()->IsNextButtonEnabled());
    }

    void homeWithoutSessionShowsGeneralError()
    {
        _session.reset();
        ZupoListControl c;
        c.SetSource(ZupoListTypes::HomeTimeline);
        Wait(c.OnActivate(nullptr));
        QVERIFY(_web.queries.isEmpty());
        QVERIFY(c.IsGeneralErrorGridVisible());
        QVERIFY(c.HasError());
        QVERIFY(!c.IsFinishedLoading);
    }

    void singlePostLoopsWithoutGrid()
    {
        _web.pages = {{1, "", std::nullopt}};
        ZupoListControl c;
        c.SetSource(ZupoListTypes::SingleZupo);
        c.SetIsGridEnabled(true);
        Wait(c.OnActivate(nullptr));
        ZupoViewModel *only = c.ZupoList()->ItemAt(0);
        QVERIFY(only->LoopZupo());
        QVERIFY(!only->IsPreviousButtonEnabled());
        QVERIFY(!only->IsNextButtonEnabled());
        QVERIFY(!c.IsGridEnabled());
    }

    // A failed page over posts shows the banner; retry asks for the same page and anchor.
    void failedPageBannerAndRetry_data()
    {
        QTest::addColumn<bool>("connectivity");
        QTest::addColumn<QString>("message");
        QTest::newRow("server error") << false << "Couldn't load more posts.";
        QTest::newRow("network") << true << "No response from the server. Check your connection and try again.";
    }
    void failedPageBannerAndRetry()
    {
        QFETCH(bool, connectivity);
        _web.pages = {{3, "a1", 2}, {0, "", std::nullopt, true, connectivity}, {2, "a2", 3}};
        ZupoListControl c;
        c.SetSource(ZupoListTypes::HomeTimeline);
        Wait(c.OnActivate(nullptr));
        QCOMPARE(Wait(c.ZupoList()->LoadMoreItemsTask()), 0);
        QVERIFY(c.HasPopupError());
        QTEST(c.PopupErrorMessage(), "message");
        QVERIFY(!c.ZupoList()->HasMoreItems());
        QVERIFY(!c.HasError()); // posts stay shown, no overlay
        c.ErrorRetry();
        QTRY_COMPARE(_web.queries.size(), 3);
        QCOMPARE(_web.queries[2].Anchor, QStringLiteral("a1"));
        QCOMPARE(_web.queries[2].Page, 2);
        QTRY_COMPARE(c.ZupoList()->Count(), 5);
        QVERIFY(!c.HasPopupError());
    }

    void reloadFailureKeepsPostsEmptySuccessShowsNoPosts()
    {
        _web.pages = {{3, "", std::nullopt}, {0, "", std::nullopt, true}, {0, "", std::nullopt}};
        ZupoListControl c;
        c.SetSource(ZupoListTypes::PopularNow);
        Wait(c.OnActivate(nullptr));
        Wait(c.Refresh(QString(), QString()));
        QCOMPARE(c.ZupoList()->Count(), 3);
        QVERIFY(c.HasPopupError());
        Wait(c.Refresh(QString(), QString()));
        QCOMPARE(c.ZupoList()->Count(), 0);
        QVERIFY(c.HasNoZuposErrorGridVisible());
    }

    void refreshWithIndicatorRunsOnce()
    {
        _web.pages = {{2, "", std::nullopt}, {2, "", std::nullopt}, {2, "", std::nullopt}};
        ZupoListControl c;
        c.SetSource(ZupoListTypes::PopularNow);
        Wait(c.OnActivate(nullptr));
        _web.delayMs = 5;
        auto first = c.RefreshWithLoadingIndicator();
        Wait(c.RefreshWithLoadingIndicator());
        Wait(std::move(first));
        QCOMPARE(_web.queries.size(), 2);
    }

    void nextAndPreviousAtTheEnds()
    {
        _web.pages = {{3, "", std::nullopt}};
        ZupoListControl c;
        c.SetSource(ZupoListTypes::PopularNow);
        Wait(c.OnActivate(nullptr));
        QCOMPARE(c.ActiveIndex(), 0);
        Wait(c.PreviousZupo());
        QCOMPARE(c.ActiveIndex(), 0);
        Wait(c.NextZupo());
        Wait(c.NextZupo());
        QCOMPARE(c.ActiveIndex(), 2);
        Wait(c.NextZupo()); // the last post wraps to the first
        QCOMPARE(c.ActiveIndex(), 0);
        // Only the active post holds the player.
        QCOMPARE(PlayerOf(c)->Source(), c.ZupoList()->ItemAt(0)->MediaSource()->UrlSource);
        Wait(c.PlayZupo(0)); // the active index again: nothing
        QCOMPARE(c.ActiveIndex(), 0);
    }

    void autoPlayDecidesWhetherThePostPlays_data()
    {
        QTest::addColumn<bool>("autoPlay");
        QTest::newRow("off") << false;
        QTest::newRow("on") << true;
    }
    void autoPlayDecidesWhetherThePostPlays()
    {
        QFETCH(bool, autoPlay);
        _settings["AutoPlayZupos"] = autoPlay;
        _web.pages = {{2, "", std::nullopt}};
        ZupoListControl c;
        c.SetSource(ZupoListTypes::PopularNow);
        Wait(c.OnActivate(nullptr));
        ZupoViewModel *first = c.ZupoList()->ItemAt(0);
        QVERIFY(!PlayerOf(c)->Source().isEmpty()); // the source is set either way
        QCOMPARE(first->IsPlaying(), autoPlay);
        QCOMPARE(PlayerOf(c)->CurrentState() == platform::media::MediaElementState::Playing, autoPlay);
    }

    // First report at the first marker with a pending loop; a failed report
    // keeps the counts; the interval follows "nextAfter"; loops counted while
    // a report is in flight stay pending.
    void loopCountingAndReports()
    {
        _settings["AutoPlayZupos"] = true;
        _web.pages = {{3, "", std::nullopt}};
        _web.reportReplies = {{false, std::nullopt}, {true, 120}};
        ZupoListControl c;
        c.SetSource(ZupoListTypes::PopularNow);
        Wait(c.OnActivate(nullptr));
        ZupoViewModel *first = c.ZupoList()->ItemAt(0);

        Marker(c, SeamlessLoop::LoopStartMarker); // first view: one pending loop, reported at once
        QCOMPARE(_web.reports.size(), 1);
        QCOMPARE(_web.reports[0].size(), 1);
        QCOMPARE(_web.reports[0][0].PostId, first->PostId());
        QCOMPARE(_web.reports[0][0].Count, 1);
        QCOMPARE(_web.reports[0][0].Ts, _now.toSecsSinceEpoch());
        QCOMPARE(first->PendingLoopCount, 1); // that report failed: kept

        _now = _now.addSecs(29);
        Marker(c, SeamlessLoop::ThreeSecondsMarker);
        QCOMPARE(_web.reports.size(), 1); // 30 s not yet over
        first->SetLoopZupo(true);
        _now = _now.addSecs(1);
        Marker(c, SeamlessLoop::NearEndMarker); // a loop: 2 pending, and the interval is over
        QCOMPARE(_web.reports.size(), 2);
        QCOMPARE(_web.reports[1][0].Count, 2);
        QCOMPARE(first->PendingLoopCount, 0);
        QCOMPARE(c.MinLoopUploadSeconds(), 120);
        QCOMPARE(c.ActiveIndex(), 0); // looping: the list stays

        _now = _now.addSecs(119);
        Marker(c, SeamlessLoop::NearEndMarker);
        QCOMPARE(_web.reports.size(), 2);
        first->SetLoopZupo(false);
        _now = _now.addSecs(1);
        Marker(c, SeamlessLoop::NearEndMarker); // not looping: moves on, then reports
        QCOMPARE(c.ActiveIndex(), 1);
        QCOMPARE(_web.reports.size(), 3);
        QCOMPARE(_web.reports[2][0].Count, 2);
    }

    void loopsCountedDuringAReportAreKept()
    {
        _settings["AutoPlayZupos"] = true;
        _web.pages = {{2, "", std::nullopt}};
        ZupoListControl c;
        c.SetSource(ZupoListTypes::PopularNow);
        Wait(c.OnActivate(nullptr));
        ZupoViewModel *first = c.ZupoList()->ItemAt(0);
        first->SetLoopZupo(true);
        // The report is answered only after another loop was counted.
        auto &s = FeedServices::Current();
        s.UpdateLoops = [&](QList<LoopCount> loops) -> QCoro::Task<LoopReportResult> {
            _web.reports.append(loops);
            Wait(c.OnMarkerReached(SeamlessLoop::NearEndMarker));
            co_return LoopReportResult{true, 0}; // a zero interval keeps the one in force
        };
        Marker(c, SeamlessLoop::LoopStartMarker);
        QCOMPARE(_web.reports.size(), 1); // no second report while one is in flight
        QCOMPARE(_web.reports[0][0].Count, 1);
        QCOMPARE(first->PendingLoopCount, 1); // the loop counted meanwhile is still pending
        QCOMPARE(c.MinLoopUploadSeconds(), 30);
    }

    void noReportWithoutPendingLoops()
    {
        _web.pages = {{2, "", std::nullopt}};
        ZupoListControl c;
        c.SetSource(ZupoListTypes::PopularNow);
        Wait(c.OnActivate(nullptr));
        Wait(c.SendLoopCountUpdate());
        QVERIFY(_web.reports.isEmpty());
        QVERIFY(!c.LastLoopCountSent().isValid());
    }

    void displayLoopsGrowsWithVelocity()
    {
        _settings["AutoPlayZupos"] = true;
        _web.pages = {{1, "", std::nullopt}};
        _web.reportReplies = {{false, std::nullopt}, {false, std::nullopt}};
        ZupoListControl c;
        c.SetSource(ZupoListTypes::PopularNow);
        Wait(c.OnActivate(nullptr));
        ZupoViewModel *post = c.ZupoList()->ItemAt(0); // 1000 loops, 2 per second
        post->SetLoopZupo(true);
        Marker(c, SeamlessLoop::LoopStartMarker);
        _now = _now.addMSecs(2700);
        Marker(c, SeamlessLoop::NearEndMarker);
        QCOMPARE(post->DisplayLoops, 1000 + 1 + 5);
        QCOMPARE(post->LoopText(), QStringLiteral("1,006"));
    }

    // A post played counts as one event at its first view and one per
    // finished loop, under the list's view name; the second marker of the
    // same view adds none. No event carries the session key.
    void postPlayedEvents_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("view");
        QTest::newRow("home") << int(ZupoListTypes::HomeTimeline) << "timeline";
        QTest::newRow("popular") << int(ZupoListTypes::PopularNow) << "search";
        QTest::newRow("user posts") << int(ZupoListTypes::PostTimeline) << "profile";
    }
    void postPlayedEvents()
    {
        QFETCH(int, source);
        QFETCH(QString, view);
        _session = FeedSession{"42", "s3ss10n-k3y"};
        _settings["AutoPlayZupos"] = true;
        _web.pages = {{2, "a1", std::nullopt}};
        _web.requestUrl = "http://127.0.0.1:1/timelines/graph?size=80&zupo-session-id=s3ss10n-k3y";
        _web.reportReplies = {{false, std::nullopt}, {false, std::nullopt}};
        ZupoListControl c;
        c.SetSource(ZupoListType(source));
        c.UserId = "7";
        Wait(c.OnActivate(nullptr));
        Marker(c, SeamlessLoop::LoopStartMarker);
        Marker(c, SeamlessLoop::ThreeSecondsMarker);
        QCOMPARE(_events.size(), 1);
        Marker(c, SeamlessLoop::NearEndMarker); // a finished loop; not looping: on to the next post
        QCOMPARE(c.ActiveIndex(), 1);
        Marker(c, SeamlessLoop::LoopStartMarker);
        QCOMPARE(_events.size(), 3);
        const QStringList posts{"1", "1", "2"};
        for (int i = 0; i < _events.size(); ++i) {
            const auto &[type, json] = _events[i];
            QCOMPARE(type, QStringLiteral("post_played"));
            const QJsonObject navigation = json["navigation"].toObject();
            QCOMPARE(navigation["view"].toString(), view);
            QCOMPARE(navigation["timeline_api_url"].toString(), QStringLiteral("http://127.0.0.1:1/timelines/graph?size=80"));
            const QJsonObject item = json["event_details"].toObject()["items"].toArray().first().toObject();
            QCOMPARE(item["post_or_repost"].toObject()["post_id"].toInteger(), posts[i].toLongLong());
            QVERIFY(!QJsonDocument(json).toJson().contains("s3ss10n-k3y"));
        }
    }

    // Leaving and re-entering restores posts, page, anchor and the playing
    // post without a web call; the next page continues from the saved anchor.
    void saveAndRestoreWithoutWebCall()
    {
        _web.pages = {{3, "a1", 2}, {2, "a2", 3}, {1, "a3", 4}};
        StateDictionary state;
        {
            ZupoListControl c;
            c.SetSource(ZupoListTypes::HomeTimeline);
            Wait(c.OnActivate(nullptr));
            Wait(c.ZupoList()->LoadMoreItemsTask());
            Wait(c.PlayZupo(3));
            c.SetUser(test::MakeRecord<ZupoUserModel>({{"Username", "maker"}}));
            c.OnDeactivate(&state);
            QVERIFY(!c.IsActive);
            QVERIFY(PlayerOf(c)->Source().isEmpty()); // playback stopped
        }
        QCOMPARE(state.value("ZupoList.Items.CurrentPage").metaType(), QMetaType::fromType<qint64>());
        QCOMPARE(_web.queries.size(), 2);

        LoadStateEventArgs args(QVariant(), state, std::nullopt);
        ZupoListControl restored;
        restored.SetSource(ZupoListTypes::HomeTimeline);
        Wait(restored.OnActivate(&args));
        QCOMPARE(_web.queries.size(), 2); // no web call
        QCOMPARE(restored.ZupoList()->Count(), 5);
        QCOMPARE(restored.ZupoList()->CurrentPage, 3);
        QCOMPARE(restored.ZupoList()->Anchor, QStringLiteral("a2"));
        QCOMPARE(restored.ActiveIndex(), 3);
        QCOMPARE(restored.ZupoList()->ItemAt(3)->PostId(), QStringLiteral("4"));
        QVERIFY(restored.User());
        QCOMPARE(restored.User()->property("Username").toString(), QStringLiteral("maker"));
        QVERIFY(restored.User() != state.value("ZupoList.User").value<QObject *>()); // its own copy
        QVERIFY(!restored.ZupoList()->ItemAt(4)->IsNextButtonEnabled());
        Wait(restored.ZupoList()->LoadMoreItemsTask());
        QCOMPARE(_web.queries.size(), 3);
        QCOMPARE(_web.queries[2].Anchor, QStringLiteral("a2"));
        QCOMPARE(restored.ZupoList()->Count(), 6);

        // Left in grid mode, scrolled down: the grid comes back at its offset.
        Wait(restored.ShowGridView(restored.ActiveIndex(), true));
        restored.GridScrolled(1234.75);
        StateDictionary gridState;
        restored.OnDeactivate(&gridState);
        QCOMPARE(gridState.value("ZupoList.Grid.VerticalOffset"), QVariant::fromValue<qint64>(1234));
        QCOMPARE(gridState.value("ZupoList.IsListMode"), QVariant(false));
        LoadStateEventArgs gridArgs(QVariant(), gridState, std::nullopt);
        ZupoListControl grid;
        grid.SetSource(ZupoListTypes::HomeTimeline);
        QSignalSpy target(&grid, &ZupoListControl::GridScrollTargetChanged);
        Wait(grid.OnActivate(&gridArgs));
        QCOMPARE(_web.queries.size(), 3); // no web call
        QVERIFY(!grid.IsListMode());
        QCOMPARE(grid.ZupoList()->Count(), 6);
        QCOMPARE(grid.ActiveIndex(), -1); // nothing plays in the grid
        QCOMPARE(target.size(), 1);
        QCOMPARE(grid.GridScrollTarget(), 1234.0);
        grid.GridScrollApplied(); // the view has scrolled there
        QCOMPARE(grid.GridScrollTarget(), -1.0);
        QCOMPARE(grid.GridScrollOffset(), std::optional<double>(1234.0));
    }

    // What the list keeps stays bounded: one injection card however many
    // pages bring one, and one set of saved record copies however often the
    // page is left and come back to (each time a new control, as for a page
    // the frame does not cache).
    void cardsAndSavedCopiesAreBounded()
    {
        const auto holders = [] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return qApp->findChildren<QObject *>(QStringLiteral("ZupoList.SavedRecords"), Qt::FindDirectChildrenOnly).size();
        };
        const auto before = holders();
        _settings[QStringLiteral("IsNewUser")] = false;
        for (int i = 0; i < 12; ++i) _web.pages.append({3, QStringLiteral("a%1").arg(i), i + 2, false, false, 0, true});
        StateDictionary state;
        for (int visit = 0; visit < 4; ++visit) {
            ZupoListControl c;
            c.SetSource(ZupoListTypes::HomeTimeline);
            LoadStateEventArgs args(QVariant(), state, std::nullopt);
            Wait(c.OnActivate(visit == 0 ? nullptr : &args));
            for (int page = 0; page < 2; ++page) Wait(c.ZupoList()->LoadMoreItemsTask());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(c.TimelineInjection);
            QCOMPARE(c.findChildren<ZupoViewModel *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
            state.clear(); // the page's entry is written anew
            c.OnDeactivate(&state);
        }
        QCOMPARE(holders() - before, 1);
    }

    void restoreReloadsForAnotherUser_data()
    {
        QTest::addColumn<QVariant>("sessionUser"); // at restore; invalid: signed out
        QTest::addColumn<bool>("reloads");
        QTest::newRow("same user restores") << QVariant("42") << false;
        QTest::newRow("another user reloads") << QVariant("43") << true;
        QTest::newRow("signed out reloads") << QVariant() << true;
    }
    void restoreReloadsForAnotherUser()
    {
        QFETCH(QVariant, sessionUser);
        _web.pages = {{2, "", std::nullopt}, {1, "", std::nullopt}};
        StateDictionary state;
        {
            ZupoListControl c;
            c.SetSource(ZupoListTypes::PopularNow);
            Wait(c.OnActivate(nullptr));
            c.OnDeactivate(&state);
        }
        if (sessionUser.isValid()) _session = FeedSession{sessionUser.toString(), "k"};
        else _session.reset();
        LoadStateEventArgs args(QVariant(), state, std::nullopt);
        ZupoListControl restored;
        restored.SetSource(ZupoListTypes::PopularNow);
        Wait(restored.OnActivate(&args));
        QTEST(_web.queries.size() == 2, "reloads");
    }

    void stateWithoutAuthenticatedUserReloadsWhenSignedIn()
    {
        _web.pages = {{1, "", std::nullopt}};
        StateDictionary state{{"ZupoList.Items", QVariantList()}};
        LoadStateEventArgs args(QVariant(), state, std::nullopt);
        ZupoListControl c;
        c.SetSource(ZupoListTypes::PopularNow);
        Wait(c.OnActivate(&args));
        QCOMPARE(_web.queries.size(), 1);
    }

    void activationAndDeactivationAreIdempotent()
    {
        _web.pages = {{1, "", std::nullopt}, {1, "", std::nullopt}};
        ZupoListControl c;
        c.SetSource(ZupoListTypes::PopularNow);
        Wait(c.OnActivate(nullptr));
        Wait(c.OnActivate(nullptr));
        QCOMPARE(_web.queries.size(), 1);
        c.OnDeactivate(nullptr); // no state: still stops playback
        QVERIFY(!c.IsActive);
        QVERIFY(PlayerOf(c)->Source().isEmpty());
        StateDictionary untouched;
        c.OnDeactivate(&untouched);
        QVERIFY(untouched.isEmpty());
    }

    // The list goes while the post it was asked to play is still starting
    // (its cache look-up pending): the play ends without touching the list.
    void aListGoneWhileItsPostStartsIsLeftAlone()
    {
        _web.pages = {{2, "", std::nullopt}};
        auto *c = new ZupoListControl;
        c->SetSource(ZupoListTypes::PopularNow);
        Wait(c->OnActivate(nullptr));
        QCOMPARE(c->ActiveIndex(), 0);
        bool lookedUp = false;
        FeedServices::Current().GetZupoCacheFilepath = [&lookedUp](QString) -> QCoro::Task<std::optional<QUrl>> {
            lookedUp = true;
            QTimer t;
            t.setSingleShot(true);
            t.start(20);
            co_await t;
            co_return std::nullopt;
        };
        QCoro::Task<> playing = c->PlayZupo(1);
        QVERIFY(lookedUp);
        QVERIFY(!playing.isReady());
        delete c;
        Wait(std::move(playing));
    }

    void clearThenActivateReloadsFromTheStart()
    {
        _web.pages = {{2, "a1", 2}, {2, "b1", 2}};
        ZupoListControl c;
        c.SetSource(ZupoListTypes::HomeTimeline);
        Wait(c.OnActivate(nullptr));
        c.OnDeactivate(nullptr);
        c.Clear();
        QCOMPARE(c.ZupoList()->Count(), 0);
        c.SetSource(ZupoListTypes::HomeTimeline);
        Wait(c.OnActivate(nullptr));
        QCOMPARE(_web.queries.size(), 2);
        QCOMPARE(_web.queries[1].Page, 1);
        QCOMPARE(_web.queries[1].Anchor, QString());
        QCOMPARE(c.ZupoList()->ItemAt(0)->PostId(), QStringLiteral("3"));
    }

    void doubleTapLikesOnlySignedIn()
    {
        _web.pages = {{1, "", std::nullopt}};
        test::StubServer server;
        QVERIFY(server.Start());
        server.SetHandler([](const test::StubRequest &) {
            return test::StubReply::Json("{\"code\":\"\",\"error\":\"\",\"success\":true}");
        });
        const QString b = server.BaseUrl().toString();
        EndpointHosts::Set(EndpointHosts{b + "/api", b + "/media", b + "/kwazo", b + "/graph", b + "/live"});
        auto settings = test::FakeWebSettings::Install({server.BaseUrl()});
        WebDataProvider api;
        FeedServices::Current().Api = [&] { return &api; };
        ZupoListControl c;
        c.SetSource(ZupoListTypes::PopularNow);
        Wait(c.OnActivate(nullptr));
        QTRY_VERIFY(c.Comments()); // the activation read the active post's comments
        server.ClearRequests();
        QSignalSpy hearts(&c, &ZupoListControl::heartRequested);
        c.DoubleTapped(100, 100);
        c.DoubleTapped(100, 100);
        // Always the liked state, never a toggle: the second tap finds it liked.
        QTRY_COMPARE(server.Requests().size(), 1);
        QCOMPARE(server.Requests()[0].Method, QByteArray("POST"));
        QCOMPARE(server.Requests()[0].Path(), QByteArray("/api/posts/1/likes"));
        QTRY_COMPARE(c.ActiveZupo()->LikeButtonState(), ZupoToggleButtonStates::On);
        QCOMPARE(hearts.size(), 2);
        QCOMPARE(hearts[0][0].toDouble(), 48.0);
        QCOMPARE(hearts[1][2].toInt(), -hearts[0][2].toInt()); // successive hearts tilt the other way
        _session.reset();
        c.DoubleTapped(10, 10);
        QTest::qWait(50);
        QCOMPARE(server.Requests().size(), 1);
        EndpointHosts::Set(std::nullopt);
    }

    // The hover rule as a post becomes active under a resting mouse: the
    // looping indicator and the buttons over the post follow where the mouse is.
    void hoverStatesOnActivation_data()
    {
        QTest::addColumn<QStringList>("regions"); // parts of the second post under the mouse
        QTest::addColumn<bool>("autoPlay");
        QTest::addColumn<bool>("inMainList");
        QTest::addColumn<bool>("square");
        QTest::addColumn<bool>("popup");
        QTest::addColumn<QString>("looping");     // the indicator's state
        QTest::addColumn<bool>("loops");          // the post's LoopZupo
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("nextOverlay");
        const QStringList wrapper{"ZupoWrapper"};
        QTest::newRow("mouse on the post loops it")
            << wrapper << true << true << false << false << "FadeIn" << true << "Normal" << "Normal" << "Normal";
        QTest::newRow("no mouse") << QStringList() << true << true << false << false << "FadeOut" << false << "Normal" << "Normal" << "Normal";
        QTest::newRow("paused list does not loop")
            << wrapper << false << true << false << false << "FadeOut" << false << "Normal" << "Normal" << "Normal";
        QTest::newRow("outside the main list")
            << wrapper << true << false << false << false << "FadeOut" << false << "Normal" << "Normal" << "Normal";
        QTest::newRow("a popup page is open")
            << wrapper << true << true << false << true << "FadeOut" << false << "Normal" << "Normal" << "Normal";
        QTest::newRow("square: the caption over the post cancels it")
            << QStringList{"ZupoWrapper", "OverlayCaptionContainer"} << true << true << true << false << "FadeOut" << false
            << "Normal" << "Normal" << "Normal";
        QTest::newRow("square: over the next button on the post")
            << QStringList{"ZupoWrapper", "NextZupoButtonOverlay"} << true << true << true << false << "FadeIn" << true
            << "Normal" << "Normal" << "PointerOver";
        QTest::newRow("over the previous button")
            << QStringList{"PreviousZupoButton"} << true << true << false << false << "FadeOut" << false << "PointerOver" << "Normal" << "Normal";
        QTest::newRow("over the next button") << QStringList{"NextZupoButton"} << true << true << false << false << "FadeOut"
                                              << false << "Normal" << "PointerOver" << "Normal";
        QTest::newRow("square: the next button has no hover look")
            << QStringList{"NextZupoButton"} << true << true << true << false << "FadeOut" << false << "Normal" << "Normal" << "Normal";
    }
    void hoverStatesOnActivation()
    {
        QFETCH(QStringList, regions);
        QFETCH(bool, autoPlay);
        QFETCH(bool, inMainList);
        QFETCH(bool, square);
        QFETCH(bool, popup);
        _settings["AutoPlayZupos"] = autoPlay;
        _web.pages = {{3, "", std::nullopt}};
        ZupoListControl c;
        c.SetSource(ZupoListTypes::PopularNow);
        c.UpdateLayout(square ? ListLayoutState::Square : ListLayoutState::Landscape);
        Wait(c.OnActivate(nullptr));
        ZupoViewModel *second = c.ZupoList()->ItemAt(1);
        for (const QString &r : regions) c.SetPointerRegion(second, r, true);
        if (inMainList) c.MainListPointerEntered();
        if (popup) PopupPageManager::Current()->Show();
        Wait(c.NextZupo());
        QCOMPARE(c.ActiveZupo(), second);
        QTEST(second->LoopingButtonState(), "looping");
        QTEST(second->LoopZupo(), "loops");
        QTEST(second->PreviousButtonState(), "previous");
        QTEST(second->NextButtonState(), "next");
        QTEST(second->NextOverlayButtonState(), "nextOverlay");
        // Leaving the post puts every overlay back.
        Wait(c.NextZupo());
        QCOMPARE(second->LoopingButtonState(), QStringLiteral("FadeOut"));
        QCOMPARE(second->PreviousButtonState(), QStringLiteral("Normal"));
        QCOMPARE(second->NextButtonState(), QStringLiteral("Normal"));
        QCOMPARE(second->NextOverlayButtonState(), QStringLiteral("Normal"));
    }

    // The active post's previous and next buttons take their small form on a
    // post of 320 or less; a disabled button keeps its form.
    void buttonFormsFollowThePostSize()
    {
        _web.pages = {{3, "", std::nullopt}};
        ZupoListControl c;
        c.SetSource(ZupoListTypes::PopularNow);
        Wait(c.OnActivate(nullptr));
        ZupoViewModel *first = c.ZupoList()->ItemAt(0);
        QCOMPARE(c.ActiveZupo(), first);
        c.SizeChanged(300, 800, 300, 800); // PortraitCrop, the post 300 wide
        QCOMPARE(c.ZupoWrapperSize(), 300.0);
        QVERIFY(first->NextButtonSmall());
        QCOMPARE(first->NextButtonContentMargin(), 15.0);
        QVERIFY(!first->PreviousButtonSmall()); // the first post has no previous post
        QCOMPARE(first->PreviousButtonContentMargin(), 45.0);
        Wait(c.NextZupo());
        ZupoViewModel *second = c.ZupoList()->ItemAt(1);
        QVERIFY(second->PreviousButtonSmall()); // the hover rule applies the form too
        QCOMPARE(second->PreviousButtonContentMargin(), 15.0);
        c.SizeChanged(500, 900, 500, 900);
        QCOMPARE(c.ZupoWrapperSize(), 500.0);
        QVERIFY(!second->PreviousButtonSmall());
        QCOMPARE(second->PreviousButtonContentMargin(), 45.0);
        QVERIFY(!second->NextButtonSmall());
        QCOMPARE(second->NextButtonContentMargin(), 45.0);
    }

    // The caption section fades in with each activated post and out as the list leaves it.
    void captionSectionFadesWithActivation()
    {
        _web.pages = {{3, "", std::nullopt}};
        ZupoListControl c;
        c.SetSource(ZupoListTypes::PopularNow);
        QCOMPARE(c.CaptionSectionState(), QStringLiteral("FadeOut"));
        Wait(c.OnActivate(nullptr));
        QCOMPARE(c.CaptionSectionState(), QStringLiteral("FadeIn"));
        QStringList states;
        connect(&c, &ZupoListControl::CaptionSectionStateChanged, [&] { states << c.CaptionSectionState(); });
        Wait(c.NextZupo());
        QCOMPARE(states, (QStringList{"FadeOut", "FadeIn"}));
        c.OnDeactivate(nullptr);
        QCOMPARE(c.CaptionSectionState(), QStringLiteral("FadeOut"));
    }

    // The mouse entering and leaving a playing post, its caption and the play
    // button; taps and keys that pause and resume.
    void pointerHandlersAndTaps()
    {
        _settings["AutoPlayZupos"] = true;
        _web.pages = {{2, "", std::nullopt}};
        ZupoListControl c;
        c.SetSource(ZupoListTypes::PopularNow);
        c.UpdateLayout(ListLayoutState::Square); // the caption is drawn over the post
        Wait(c.OnActivate(nullptr));
        ZupoViewModel *post = c.ActiveZupo();
        QVERIFY(post->IsPlaying());

        c.GridPointerEntered(post, false); // a touch pointer: ignored
        QVERIFY(!post->LoopZupo());
        c.SetPointerRegion(post, "ZupoWrapper", true);
        c.GridPointerEntered(post, true);
        QVERIFY(post->LoopZupo());
        QCOMPARE(post->LoopingButtonState(), QStringLiteral("FadeIn"));
        QVERIFY(post->HoverTransitions());

        // Onto the caption: looping off; back onto the video: on again.
        c.SetPointerRegion(post, "OverlayCaption", true);
        c.OverlayCaptionPointerEntered(post, true);
        QVERIFY(!post->LoopZupo());
        QCOMPARE(post->LoopingButtonState(), QStringLiteral("FadeOut"));
        c.SetPointerRegion(post, "OverlayCaption", false);
        c.OverlayCaptionPointerExited(post, true);
        QVERIFY(post->LoopZupo());
        QCOMPARE(post->LoopingButtonState(), QStringLiteral("FadeIn"));
        // Entering the post over its caption leaves looping to the caption.
        post->SetLoopZupo(false);
        c.SetPointerRegion(post, "OverlayCaption", true);
        c.GridPointerEntered(post, true);
        QVERIFY(!post->LoopZupo());
        c.SetPointerRegion(post, "OverlayCaption", false);

        // Leaving over the play button keeps looping; leaving for good stops it.
        post->SetLoopZupo(true);
        c.SetPointerRegion(post, "AutoPlayButton", true);
        c.GridPointerExited(post, true);
        QVERIFY(post->LoopZupo());
        c.SetPointerRegion(post, "AutoPlayButton", false);
        c.SetIsCommentsActivated(true);
        c.GridPointerExited(post, true);
        QVERIFY(post->LoopZupo()); // the comments pane keeps it
        c.SetIsCommentsActivated(false);
        c.GridPointerExited(post, true);
        QVERIFY(!post->LoopZupo());
        QCOMPARE(post->LoopingButtonState(), QStringLiteral("FadeOut"));

        // A tap pauses (indicator hidden); Space resumes under the mouse (looping again).
        c.MainListPointerEntered();
        c.TogglePlayPause();
        QVERIFY(!post->IsPlaying());
        QVERIFY(!c.AutoPlay());
        QCOMPARE(post->LoopingButtonState(), QStringLiteral("FadeOut"));
        QVERIFY(c.KeyReleased(Qt::Key_Space));
        QVERIFY(post->IsPlaying());
        QVERIFY(c.AutoPlay());
        QVERIFY(post->LoopZupo());
        QCOMPARE(post->LoopingButtonState(), QStringLiteral("FadeIn"));
        QVERIFY(!post->HoverTransitions()); // resumed states are set without transitions

        // Press and hold: a mouse never toggles looping, a finger does.
        c.PressAndHold(true);
        QVERIFY(post->LoopZupo());
        c.PressAndHold(false);
        QVERIFY(!post->LoopZupo());
        QCOMPARE(post->LoopingButtonState(), QStringLiteral("FadeOut"));
        c.PressAndHold(false);
        QVERIFY(post->LoopZupo());
        QCOMPARE(post->LoopingButtonState(), QStringLiteral("FadeIn"));

        // The wheel is held only under the narrow comments pane.
        QVERIFY(!c.PointerWheelChanged());
        c.SetIsCommentsActivated(true);
        QVERIFY(c.PointerWheelChanged()); // square counts as narrow
        c.UpdateLayout(ListLayoutState::Landscape);
        QVERIFY(!c.PointerWheelChanged());
    }

    void singlePostIgnoresTheHoverRule()
    {
        _settings["AutoPlayZupos"] = true;
        _web.pages = {{1, "", std::nullopt}};
        ZupoListControl c;
        c.SetSource(ZupoListTypes::SingleZupo);
        Wait(c.OnActivate(nullptr));
        ZupoViewModel *post = c.ActiveZupo();
        QVERIFY(post->LoopZupo());
        c.SetPointerRegion(post, "ZupoWrapper", true);
        c.GridPointerExited(post, true);
        QVERIFY(post->LoopZupo()); // a list of one post keeps looping it
        c.PressAndHold(false);
        QVERIFY(post->LoopZupo());
    }

    // The grid's list button plays the first tile at least half in view:
    // rows of 3 tiles, 100 high; the second row (tiles 3-5) spans 100-200.
    void gridToListPlaysTheFirstTileHalfInView_data()
    {
        QTest::addColumn<double>("offset");
        QTest::addColumn<int>("expected");
        QTest::newRow("second row half in view") << 150.0 << 3;
        QTest::newRow("second row less than half in view") << 160.0 << 6;
        QTest::newRow("top of the grid") << 0.0 << 0;
    }
    void gridToListPlaysTheFirstTileHalfInView()
    {
        QFETCH(double, offset);
        QFETCH(int, expected);
        _web.pages = {{9, "", std::nullopt}};
        ZupoListControl c;
        c.SetSource(ZupoListTypes::PopularNow);
        Wait(c.OnActivate(nullptr));
        Wait(c.ShowGridView(0, true));
        QCOMPARE(c.ActiveIndex(), -1);
        c.GridScrolled(offset);
        const int firstRow = int(offset / 100);
        c.GlyphTVTapped(firstRow * 3, std::min(8, firstRow * 3 + 5), 3, 100);
        QVERIFY(c.IsListMode());
        QVERIFY(c.AutoPlay());
        QTRY_COMPARE(c.ActiveIndex(), expected);
        QVERIFY(c.ActiveZupo()->IsPlaying());
    }

    // The home page signed out with the sign-up parameter opens the sign-up
    // modal once (not again when the page reloads on resumption); signing in
    // loads the home feed from its start at once.
    void homePageSignUpOnceThenHomeFeedAfterSignIn()
    {
        _session.reset();
        BasePage::SetParameterDecoder([](const QString &text) { return Serialization::DeserializeType(text); });
        int signUps = 0;
        FeedServices::Current().ShowSignupDialog = [&signUps] { ++signUps; };
        _web.pages = {{2, "", std::nullopt}, {3, "h1", 2}};
        HomeTimelineNavigationParameters parameters;
        parameters.SetShowSignUp(true);
        HomeForTest page;
        ZupoListControl *list = page.ZupoList();

        page.Load(LoadStateEventArgs(Serialization::SerializeType(&parameters), std::nullopt, std::nullopt));
        QTRY_VERIFY(list->IsFinishedLoading);
        QCOMPARE(signUps, 1);
        QVERIFY(!page.IsAuthenticated());
        QCOMPARE(_web.queries.last().Source, ZupoListTypes::LoggedOut);
        QVERIFY(!_events.isEmpty());
        QCOMPARE(_events.first().first, QStringLiteral("view_impression"));

        StateDictionary state;
        page.Save(state);
        page.PageResuming(); // a reload with the page's own parameter
        QTRY_VERIFY(list->IsActive && !list->IsLoading());
        QCOMPARE(signUps, 1);
        QCOMPARE(_web.queries.size(), 1); // the page kept its loaded list

        _session = FeedSession{"42", "key"};
        QObject mainView; // the sign-in handler hops onto the main view's thread
        DispatcherEx::SetMainView(&mainView);
        // A sign-in that asks the lists to stay as they are only turns the header off.
        ViewContext::Current()->Bus()->Publish(LoggedIn{nullptr, true});
        QTRY_VERIFY(page.IsAuthenticated());
        QTest::qWait(20);
        QCOMPARE(_web.queries.size(), 1);
        ViewContext::Current()->Bus()->Publish(LoggedIn{});
        // The signed-out timeline is replaced by the home feed from its start.
        QTRY_COMPARE(_web.queries.size(), 2);
        QCOMPARE(_web.queries.last().Source, ZupoListTypes::HomeTimeline);
        QCOMPARE(_web.queries.last().Page, 1);
        QCOMPARE(_web.queries.last().Anchor, QString());
        QTRY_COMPARE(list->ZupoList()->Count(), 3);
        QVERIFY(!list->HeaderVisible());
        QCOMPARE(signUps, 1);
        BasePage::SetParameterDecoder({});
        DispatcherEx::SetMainView(nullptr);
    }

    void captionLinksOpenOnlyOurTargets()
    {
        QList<QUrl> opened;
        FeedServices::Current().OpenLink = [&](const QUrl &u) { opened << u; };
        ZupoListControl c;
        c.OpenLink("zupo://tag/cats");
        c.OpenLink("https://example.com/x");
        c.OpenLink("file:///etc/passwd");
        c.OpenLink("javascript:alert(1)");
        QCOMPARE(opened, (QList<QUrl>{QUrl("zupo://tag/cats"), QUrl("https://example.com/x")}));
    }
};

ZUPO_TEST_MAIN(TestZupoListControl)
#include "test_zupo_list_control.moc"
