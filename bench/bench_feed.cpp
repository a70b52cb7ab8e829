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
// Seam: a built loop of a clip played through the app's player, against
// QMediaPlayer looping the plain clip by itself (setLoops), in the same run.
// Prints, for each, the largest wall-clock gap between presented frames
// divided by the clip's frame interval (1.0 = no stall).
//
//   bench_feed            2,000 posts; 6-second clip, 10 seams each
//   bench_feed --quick    60 posts (medians of 10 up to posts 20 and 60); 2-second clip, 2 seams
//   --memory / --seam     only that part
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

// Resident memory of this process in MiB (VmRSS of /proc/self/status).
double ResidentMiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// Pumps events until `done` or `ms` have passed; returns done().
template <typename F> bool WaitUntil(F done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QTest::qWait(5);
    return done();
}

int MemoryBench(bool quick)
{
    const int posts = quick ? 60 : 2000;
    const int early = quick ? 20 : 500;
    const int perMedian = quick ? 10 : 50; // samples per median
    // Signed out, a private account's posts are not shown: serve a few more.
    zupo::test::SampleServerProcess server({QStringLiteral("--posts"), QString::number(posts + posts / 8)});
    if (!server.Start()) {
        std::fprintf(stderr, "bench_feed: %s\n", qPrintable(server.ErrorString()));
        return 1;
    }
    qputenv("ZUPO_API_URL", server.BaseUrl().toUtf8());
    qputenv("ZUPO_MEDIA_URL", server.BaseUrl().toUtf8());
    zupo::InitializeFeed();
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQuickWindow window;
    window.resize(1024, 720);
    zupo::HomeTimelinePage page;
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Zupo/Feed/HomeTimelinePage.qml")));
    std::unique_ptr<QObject> view(
        component.createWithInitialProperties({{QStringLiteral("page"), QVariant::fromValue<QObject *>(&page)}}));
    auto *item = qobject_cast<QQuickItem *>(view.get());
    if (!item) {
        std::fprintf(stderr, "bench_feed: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    item->setParentItem(window.contentItem());
    item->setSize(window.size());
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "bench_feed: the window was never shown\n");
        return 1;
    }

    zupo::LoadStateEventArgs args(QVariant(), std::nullopt, std::nullopt);
    QCoro::waitFor(page.LoadStateAsync(args));
    zupo::ZupoListControl *list = page.ZupoList();
    auto *mainList = item->findChild<QQuickItem *>(QStringLiteral("ZupoMainList"));
    if (!mainList || !WaitUntil([&] { return list->ActiveIndex() == 0; }, 20000)) {
        std::fprintf(stderr, "bench_feed: the first post never became active\n");
        return 1;
    }
    mainList->forceActiveFocus();

    QElapsedTimer clock;
    clock.start();
    double highest = ResidentMiB();
    QList<double> settled; // one per post of the two windows, in order
    const auto inWindow = [&](int post) {
        return (post > early - perMedian && post <= early) || post > posts - perMedian;
    };
    for (int i = 1; i < posts; ++i) {
        // Down on the last loaded post would wrap to the first: wait for the next page.
        if (!WaitUntil([&] { return list->ZupoList()->Count() > i; }, 20000)) {
            std::fprintf(stderr, "bench_feed: only %d posts arrived\n", int(list->ZupoList()->Count()));
            return 1;
        }
        QTest::keyRelease(&window, Qt::Key_Down);
        // the next page may still be on its way when the last post is active
        if (!WaitUntil([&] { return list->ActiveIndex() == i; }, 20000)) {
            std::fprintf(stderr, "bench_feed: post %d never became active (at %d of %d loaded)\n", i + 1,
                         list->ActiveIndex() + 1, int(list->ZupoList()->Count()));
            return 1;
        }
        highest = std::max(highest, ResidentMiB());
        if (!inWindow(i + 1)) continue;
        if (!WaitUntil([&] { return !list->Player()->Source().isEmpty() && zupo::LoopBuildsInFlight() == 0; }, 20000))
            std::fprintf(stderr, "bench_feed: post %d did not settle; sampled anyway\n", i + 1);
        settled << ResidentMiB();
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
    view.reset();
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
    const bool onlySeam = app.arguments().contains(QStringLiteral("--seam"));
    if (!onlySeam) {
        if (const int rc = MemoryBench(quick)) return rc;
        if (onlyMemory) return 0;
    }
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
