// The feed's benchmarks, in one run:
//
// Memory: the home timeline page, signed out (the region's timeline of the
// sample server), in an offscreen window with the real post list, player and
// loop builder, moved post by post with the Down key through 2,000 posts.
// Prints the resident memory (VmRSS) once the feed has settled on a post (its
// source set, no loop build in flight), as the median over the 50 posts up to
// post 500 and over the last 50, the growth between the two (targets: under
// 300 MB, under 25%), and the highest reading taken as each post became
// active. A reading during a loop build holds that build's codec buffers
// (tens of MiB, handed back after it), so readings taken at once say more
// about how builds and samples happen to overlap than about what the feed keeps.
//
// GUI stalls: the same feed, moved on with the Down key every 300 ms for 200
// posts, while a 5 ms timer on the GUI thread ticks: prints the largest gap
// between two ticks beside the largest gap of the same timer on an idle event
// loop in the same run, their ratio, and how often the video sink gave up
// waiting for the GUI thread ("Failed to start video surface due to main
// thread blocked."). Targets: under 50 ms, no such warning.
//
// Seam: a built loop of a clip played through the app's player, against
// QMediaPlayer looping the plain clip by itself (setLoops), in the same run.
// Prints, for each, the largest wall-clock gap between presented frames
// divided by the clip's frame interval (1.0 = no stall).
//
//   bench_feed            2,000 posts; 200 switches; 6-second clip, 10 seams each
//   bench_feed --quick    60 posts (medians of 10 up to posts 20 and 60); 20 switches; 2-second clip, 2 seams
//   --memory / --stall / --seam     only that part
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>
#include <QCoroTask>
#include <QMediaPlayer>
#include <QTemporaryDir>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>
#include <algorithm>
#include <cstdio>

#include "app/navigation/NavigationHelper.h"
#include "feed/FeedWiring.h"
#include "feed/HomeTimelinePage.h"
#include "feed/SeamlessLoop.h"
#include "support/SampleServerProcess.h"
#include "support/TempAppData.h"
#include "platform/media/Media.h"
#include "platform/media/MediaPlayer.h"
#include "platform/system/HeapArenas.h"
#include "support/MediaFixtures.h"
#include "support/BenchMeasures.h"
#include "upload/CustomEffects.h"

namespace {

struct SeamResult
{
    double WorstGapFrames = 0; // largest gap between presented frames, in frame intervals
    int Frames = 0;
};

// Plays until `seams` joins have passed and measures the gaps between frames,
// leaving out the first half second (opening).
SeamResult Measure(QMediaPlayer *player, double clipSeconds, int seams, int fps)
{
    QVideoSink sink;
    player->setVideoSink(&sink);
    QList<qint64> times;
    QElapsedTimer clock;
    QObject::connect(&sink, &QVideoSink::videoFrameChanged, [&](const QVideoFrame &f) { if (f.isValid() && player->playbackState() == QMediaPlayer::PlayingState) times << clock.nsecsElapsed(); });
    QEventLoop loop;
    QTimer stop;
    stop.setSingleShot(true);
    QObject::connect(&stop, &QTimer::timeout, &loop, &QEventLoop::quit);
    clock.start();
    player->play();
    stop.start(int((clipSeconds * (seams + 0.5) + 1.0) * 1000));
    loop.exec();
    player->stop();
    player->setVideoSink(nullptr);
    SeamResult r;
    r.Frames = times.size();
    const double interval = 1e9 / fps;
    // BENCH_FEED_TRACE=1.05 lists every gap above that many frame intervals
    const double traceAbove = qEnvironmentVariable("BENCH_FEED_TRACE").toDouble();
    for (qsizetype i = 1; i < times.size(); ++i) {
        if (times[i - 1] < 500'000'000LL) continue;
        const double gap = (times[i] - times[i - 1]) / interval;
        if (traceAbove > 0 && gap > traceAbove)
            std::fprintf(stderr, "gap %.2f at %.2f s\n", gap, times[i - 1] / 1e9);
        r.WorstGapFrames = std::max(r.WorstGapFrames, gap);
    }
    return r;
}

// Pumps events until `done` or `ms` have passed; returns done().
template <typename F> bool WaitUntil(F done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QTest::qWait(5);
    return done();
}

// The home timeline page, signed out, against a sample server with `posts`
// posts, in a 1024x720 window with the real post list, player and loop builder.
struct FeedWindow
{
    std::unique_ptr<zupo::test::SampleServerProcess> server;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<zupo::HomeTimelinePage> page;
    std::unique_ptr<QObject> view;

    // Serves the posts, shows the page and waits for its first post.
    bool Start(int posts)
    {
        // Signed out, a private account's posts are not shown: serve a few more.
        server = std::make_unique<zupo::test::SampleServerProcess>(
            QStringList{QStringLiteral("--posts"), QString::number(posts + posts / 8)});
        if (!server->Start()) {
            std::fprintf(stderr, "bench_feed: %s\n", qPrintable(server->ErrorString()));
            return false;
        }
        qputenv("ZUPO_API_URL", server->BaseUrl().toUtf8());
        qputenv("ZUPO_MEDIA_URL", server->BaseUrl().toUtf8());
        zupo::InitializeFeed();
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        engine.addImportPath(QStringLiteral("qrc:/"));
        window.resize(1024, 720);
        // as the app does: the window's controller runs the asynchronous loaders
        engine.setIncubationController(window.incubationController());
        page = std::make_unique<zupo::HomeTimelinePage>();
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Zupo/Feed/HomeTimelinePage.qml")));
        view.reset(component.createWithInitialProperties(
            {{QStringLiteral("page"), QVariant::fromValue<QObject *>(page.get())}}));
        auto *item = qobject_cast<QQuickItem *>(view.get());
        if (!item) {
            std::fprintf(stderr, "bench_feed: %s\n", qPrintable(component.errorString()));
            return false;
        }
        item->setParentItem(window.contentItem());
        item->setSize(window.size());
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) {
            std::fprintf(stderr, "bench_feed: the window was never shown\n");
            return false;
        }
        zupo::LoadStateEventArgs args(QVariant(), std::nullopt, std::nullopt);
        QCoro::waitFor(page->LoadStateAsync(args));
        if (!WaitUntil([&] { return List()->ActiveIndex() == 0; }, 20000)) {
            std::fprintf(stderr, "bench_feed: the first post never became active\n");
            return false;
        }
        return true;
    }
    zupo::ZupoListControl *List() const { return page->ZupoList(); }
    // Moves to post i (0-based) with the Down key, waiting for it to arrive and become active.
    bool MoveTo(int i)
    {
        zupo::ZupoListControl *list = List();
        // Down on the last loaded post would wrap to the first: wait for the next page.
        if (!WaitUntil([&] { return list->ZupoList()->Count() > i; }, 20000)) {
            std::fprintf(stderr, "bench_feed: only %d posts arrived\n", int(list->ZupoList()->Count()));
            return false;
        }
        QTest::keyRelease(&window, Qt::Key_Down);
        // the next page may still be on its way when the last post is active
        if (!WaitUntil([&] { return list->ActiveIndex() == i; }, 20000)) {
            std::fprintf(stderr, "bench_feed: post %d never became active (at %d of %d loaded)\n", i + 1,
                         list->ActiveIndex() + 1, int(list->ZupoList()->Count()));
            return false;
        }
        return true;
    }
    ~FeedWindow() { view.reset(); }
};

// Counts the video sink's "main thread blocked" warnings while it lives.
struct SurfaceWarnings
{
    static inline int Count = 0;
    static inline QtMessageHandler Previous = nullptr;
    SurfaceWarnings()
    {
        Count = 0;
        Previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
            if (text.contains(QLatin1String("Failed to start video surface"))) ++Count;
            if (Previous) Previous(type, context, text);
        });
    }
    ~SurfaceWarnings() { qInstallMessageHandler(Previous); }
};

// The largest gap between two ticks of a 5 ms GUI-thread timer while `work`
// runs (it pumps the event loop itself), in milliseconds.
template <typename F> double LargestTickGap(F work)
{
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(5);
    QElapsedTimer clock;
    qint64 last = -1;
    qint64 largest = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (last >= 0) largest = std::max(largest, now - last);
        last = now;
    });
    clock.start();
    tick.start();
    work();
    tick.stop();
    return largest / 1e6;
}

int StallBench(bool quick)
{
    const int switches = quick ? 20 : 200;
    const int periodMs = 300;
    SurfaceWarnings warnings;
    // The reference: the same timer on an idle event loop, as long as the feed part runs.
    const double idle = LargestTickGap([&] { QTest::qWait(switches * periodMs); });
    FeedWindow feed;
    if (!feed.Start(switches + 10)) return 1;
    const int before = SurfaceWarnings::Count;
    bool ok = true;
    QElapsedTimer clock;
    clock.start();
    const double busy = LargestTickGap([&] {
        for (int i = 1; i <= switches && ok; ++i) {
            // One post every 300 ms, whether or not the last one has opened.
            const qint64 due = qint64(i) * periodMs;
            while (clock.elapsed() < due) QTest::qWait(int(std::min<qint64>(5, due - clock.elapsed())));
            if (feed.List()->ZupoList()->Count() <= i && !WaitUntil([&] { return feed.List()->ZupoList()->Count() > i; }, 20000)) {
                ok = false;
                break;
            }
            QTest::keyRelease(&feed.window, Qt::Key_Down);
        }
        QTest::qWait(periodMs);
    });
    if (!ok) {
        std::fprintf(stderr, "bench_feed: the feed ran out of posts\n");
        return 1;
    }
    const int blocked = SurfaceWarnings::Count - before;
    std::printf("gui stall: largest gap between ticks of a 5 ms GUI timer, switching posts every %d ms for %d posts\n",
                periodMs, switches);
    std::printf("  feed (active post %d)   %.1f ms\n", feed.List()->ActiveIndex() + 1, busy);
    std::printf("  idle loop (ref)         %.1f ms\n", idle);
    std::printf("  ratio                   %.1f\n", idle > 0 ? busy / idle : 0.0);
    std::printf("  \"Failed to start video surface\" warnings: %d  (targets: under 50 ms, none)\n", blocked);
    return 0;
}

int MemoryBench(bool quick)
{
    const int posts = quick ? 60 : 2000;
    const int early = quick ? 20 : 500;
    const int perMedian = quick ? 10 : 50; // samples per median
    FeedWindow feed;
    if (!feed.Start(posts)) return 1;
    zupo::ZupoListControl *list = feed.List();

    QElapsedTimer clock;
    clock.start();
    double highest = zupo::test::ResidentMiB();
    QList<double> settled; // one per post of the two windows, in order
    const auto inWindow = [&](int post) {
        return (post > early - perMedian && post <= early) || post > posts - perMedian;
    };
    for (int i = 1; i < posts; ++i) {
        if (!feed.MoveTo(i)) return 1;
        highest = std::max(highest, zupo::test::ResidentMiB());
        if (!inWindow(i + 1)) continue;
        if (!WaitUntil([&] { return !list->Player()->Source().isEmpty() && zupo::LoopBuildsInFlight() == 0; }, 20000))
            std::fprintf(stderr, "bench_feed: post %d did not settle; sampled anyway\n", i + 1);
        settled << zupo::test::ResidentMiB();
    }
    const auto median = [&](int window) {
        QList<double> v = settled.mid(window * perMedian, perMedian);
        std::sort(v.begin(), v.end());
        return (v[(v.size() - 1) / 2] + v[v.size() / 2]) / 2;
    };
    const double atEarly = median(0);
    const double atEnd = median(1);
    const double growth = (atEnd / atEarly - 1.0) * 100.0;
    std::printf("memory: resident after scrolling %d posts of the sample server's region timeline (%.0f s)\n", posts,
                clock.elapsed() / 1000.0);
    std::printf("  posts %4d-%-4d   median %.1f MiB (settled)\n", early - perMedian + 1, early, atEarly);
    std::printf("  posts %4d-%-4d   median %.1f MiB (settled)\n", posts - perMedian + 1, posts, atEnd);
    std::printf("  growth            %.1f%%  (targets: under 300 MB, growth under 25%%)\n", growth);
    std::printf("  highest reading   %.1f MiB (as posts became active)\n", highest);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    platform::system::LimitHeapArenas(); // as the app's own entry does
    platform::media::PrepareMediaBackend();
    zupo::test::TempAppData appData; // the feed's caches and settings stay in a scratch folder
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zupo"));
    QCoreApplication::setOrganizationName(QStringLiteral("zupo"));
    const bool quick = app.arguments().contains(QStringLiteral("--quick"));
    const bool onlyMemory = app.arguments().contains(QStringLiteral("--memory"));
    const bool onlyStall = app.arguments().contains(QStringLiteral("--stall"));
    const bool onlySeam = app.arguments().contains(QStringLiteral("--seam"));
    const bool all = !onlyMemory && !onlyStall && !onlySeam;
    if (all || onlyMemory)
        if (const int rc = MemoryBench(quick)) return rc;
    if (all || onlyStall)
        if (const int rc = StallBench(quick)) return rc;
    if (!all && !onlySeam) return 0;
    const double seconds = quick ? 2.0 : 6.0;
    const int seams = quick ? 2 : 10;
    const int fps = 30;

    zupo::CustomEffects::Register();
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("clip.mp4"));
    zupo::test::ClipSpec spec;
    spec.Width = 480;
    spec.Height = 480;
    spec.Seconds = seconds;
    spec.FrameRate = fps;
    if (!zupo::test::MakeClip(clip, spec)) {
        std::fprintf(stderr, "bench_feed: could not make the clip\n");
        return 1;
    }
    platform::media::LoopRequest request;
    request.Source = clip;
    request.Target = dir.filePath(QStringLiteral("loop.mp4"));
    request.CopiesFor = zupo::SeamlessLoop::CopiesFor;
    request.AudioEffects << zupo::FadeAudioEffectDefinition(
        std::chrono::duration_cast<zupo::Ticks>(std::chrono::duration<double>(seconds - 0.1)), std::chrono::milliseconds(10));
    const auto built = platform::media::BuildLoop(request);
    if (!built.Ok()) {
        std::fprintf(stderr, "bench_feed: loop not built: %s\n", qPrintable(built.Error().Message));
        return 1;
    }

    platform::media::MediaPlayer ours;
    ours.SetIsMuted(true);
    ours.SetSource(QUrl::fromLocalFile(built.Value().Path));
    const SeamResult a = Measure(ours.Backend(), seconds - 0.1, seams, fps);

    QMediaPlayer reference;
    reference.setSource(QUrl::fromLocalFile(clip));
    reference.setLoops(QMediaPlayer::Infinite);
    const SeamResult b = Measure(&reference, seconds, seams, fps);

    std::printf("seam: largest gap between frames / frame interval over %d seams of a %.0f s clip\n", seams, seconds);
    std::printf("  built loop, app player        %.2f  (%d frames)\n", a.WorstGapFrames, a.Frames);
    std::printf("  QMediaPlayer setLoops (ref)   %.2f  (%d frames)\n", b.WorstGapFrames, b.Frames);
    std::printf("  target: at most 1.1\n");
    return a.Frames > 0 && b.Frames > 0 ? 0 : 1;
}
