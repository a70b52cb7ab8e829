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
// Pipelines: over the memory run, the lines on this process's stderr where
// GStreamer disposed of an element that was not in the NULL state ("Trying to
// dispose element ..., but it is in READY instead of the NULL state") and
// where the video sink gave up on the GUI thread ("Failed to start video
// surface due to main thread blocked"). Target: none of either.
//
// CPU: the app itself (this program started again with --cpu-app: the
// executable's own start, signed out against the sample server) showing its
// first post looping, from its built loop's first frame on, for 20 s, against
// a minimal Qt Quick program (bench/reference/feed_reference.cpp) looping the
// same clip from its local file with MediaPlayer + AudioOutput + VideoOutput,
// in a window and an output of the app's sizes, both on an Xvfb display of
// their own where there is one; the two alternate, three times each. Counts the user +
// system CPU seconds of each process from its first frame on (/proc/PID/stat)
// and prints the medians and the median of the ratios (target: at most 1.2).
//
//   bench_feed            2,000 posts; 200 switches; 6-second clip, 10 seams each; 3 x 20 s of CPU each
//   bench_feed --quick    60 posts (medians of 10 up to posts 20 and 60); 20 switches; 2-second clip, 2 seams;
//                         no CPU part (--cpu --quick: 1 x 3 s of CPU each)
//   --memory / --stall / --seam / --cpu     only that part
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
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
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <cstdio>
#include <thread>
#include <unistd.h>

#include "app/application/AppHost.h"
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
#include "support/ChildProcess.h"
#include "support/EndToEnd.h"
#include "upload/CustomEffects.h"

namespace {

// Reads this process's stderr (fd 2, where GStreamer's and Qt's messages go)
// through a pipe, passes every byte on to the real stderr and counts the
// lines about pipelines torn down out of order.
class StderrLines
{
public:
    struct Counts
    {
        int DisposedOutsideNull = 0;
        int SurfaceBlocked = 0;
    };

    StderrLines()
    {
        int fds[2];
        if (::pipe(fds) != 0) return;
        _original = ::dup(2);
        ::dup2(fds[1], 2);
        ::close(fds[1]);
        _reader = std::thread([this, in = fds[0]] { Read(in); });
    }
    // Puts the real stderr back and lets the reader pass on what is left.
    void Finish()
    {
        if (_original < 0) return;
        std::fflush(stderr);
        ::dup2(_original, 2); // the pipe's last writer goes: the reader sees its end
        // unless a helper process GStreamer started still holds it: then the reader is left behind
        QElapsedTimer wait;
        wait.start();
        while (!_done.load() && wait.elapsed() < 2000) QThread::msleep(1);
        if (_done.load()) _reader.join();
        else _reader.detach();
    }
    // The counts so far, once every line written before the call has been read.
    Counts Now()
    {
        if (_original < 0) return {};
        const int mark = ++_marksSent;
        std::fflush(stderr);
        const QByteArray line = Marker + QByteArray::number(mark) + '\n';
        if (::write(2, line.constData(), size_t(line.size())) != line.size()) return {};
        while (_marksSeen.load() < mark) QThread::yieldCurrentThread();
        return {_disposed.load(), _blocked.load()};
    }

private:
    static constexpr const char *Marker = "\x01" "bench_feed stderr mark ";

    void Read(int in)
    {
        QByteArray pending;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(in, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            pending.append(buffer, n);
            qsizetype end;
            while ((end = pending.indexOf('\n')) >= 0) {
                const QByteArray line = pending.left(end + 1);
                pending.remove(0, end + 1);
                if (line.startsWith(Marker)) {
                    _marksSeen = line.mid(qsizetype(qstrlen(Marker))).trimmed().toInt();
                    continue;
                }
                if (line.contains("Trying to dispose element") && line.contains("instead of the NULL state"))
                    ++_disposed;
                if (line.contains("Failed to start video surface due to main thread blocked")) ++_blocked;
                Write(line);
            }
        }
        Write(pending);
        ::close(in);
        _done = true;
    }
    void Write(const QByteArray &bytes)
    {
        for (qsizetype done = 0; done < bytes.size();) {
            const ssize_t n = ::write(_original, bytes.constData() + done, size_t(bytes.size() - done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            done += n;
        }
    }

    int _original = -1;
    std::thread _reader;
    int _marksSent = 0;
    std::atomic<int> _marksSeen{0};
    std::atomic<bool> _done{false};
    std::atomic<int> _disposed{0};
    std::atomic<int> _blocked{0};
};

// Lives as long as the process: a reader left behind by Finish still uses it.
StderrLines *Stderr = nullptr;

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
    const StderrLines::Counts before = Stderr ? Stderr->Now() : StderrLines::Counts{};
    auto feed = std::make_unique<FeedWindow>();
    if (!feed->Start(posts)) return 1;
    zupo::ZupoListControl *list = feed->List();

    QElapsedTimer clock;
    clock.start();
    double highest = zupo::test::ResidentMiB();
    QList<double> settled; // one per post of the two windows, in order
    const auto inWindow = [&](int post) {
        return (post > early - perMedian && post <= early) || post > posts - perMedian;
    };
    for (int i = 1; i < posts; ++i) {
        if (!feed->MoveTo(i)) return 1;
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
    std::fflush(stdout);
    // the last post's pipeline goes with the window: counted too
    feed.reset();
    zupo::test::SettleDeletes();
    const StderrLines::Counts after = Stderr ? Stderr->Now() : StderrLines::Counts{};
    std::printf("pipelines over the %d posts: %d \"Trying to dispose element ... instead of the NULL state\", "
                "%d \"Failed to start video surface due to main thread blocked\" on stderr  (target: 0 and 0)\n",
                posts, after.DisposedOutsideNull - before.DisposedOutsideNull, after.SurfaceBlocked - before.SurfaceBlocked);
    return 0;
}

// --cpu-app: the app as its executable starts it, plus a watcher that prints
// "playing PID W H VW VH CLIP" (the window's and the video output's sizes, the
// path of the post's clip on the server) when a frame reaches a video output
// while a player plays a local file: a post's built loop. A post that opens
// paused is tapped once, as a user would, the first showing from its address
// too: a first post not yet cached plays from there, and the list moves on to
// the next post, cached by then, at its end. The end-of-service notice at
// launch is closed as a user closes it: the post plays once it is gone.
int RunPlayingApp(int argc, char *argv[])
{
    zupo::test::LiveObjects::Install(); // to find the players; let go once they are found
    zupo::AppHost::PrepareProcess();
    QGuiApplication qapp(argc, argv);
    zupo::AppHost::ConfigureApplication();
    platform::ui::DialogHost::SetTestResponder([](const platform::ui::DialogRequest &) { return 0; });
    zupo::AppHost host({});
    if (host.Forwarded()) return 1;
    // the state of the player that holds a local file (the built loop), -1: none yet;
    // `anyPaused`: some player holds a clip (from its address too) and is paused
    const auto loopState = [](bool *anyPaused) {
        QMutexLocker lock(&zupo::test::LiveObjects::detail::Lock());
        int state = -1;
        *anyPaused = false;
        for (QObject *o : std::as_const(*zupo::test::LiveObjects::detail::Live()))
            if (auto *player = qobject_cast<QMediaPlayer *>(o)) {
                if (!player->source().isEmpty() && player->playbackState() == QMediaPlayer::PausedState)
                    *anyPaused = true;
                if (player->source().isLocalFile()) state = int(player->playbackState());
            }
        return state;
    };
    bool reported = false, tapped = false;
    QRectF playAt;          // where the play button was at the last look
    QElapsedTimer sinceTap; // a tap that changed nothing (the page still moving under it) is made again
    QTimer look; // stops once the loop plays: it must cost nothing while the post plays
    QObject::connect(&look, &QTimer::timeout, &look, [&] {
        bool anyPaused = false;
        const int state = loopState(&anyPaused);
        if (reported || (state < 0 && !anyPaused)) return;
        for (QWindow *w : QGuiApplication::topLevelWindows()) {
            auto *window = qobject_cast<QQuickWindow *>(w);
            if (!window || !window->isVisible()) continue;
            // A post that opens paused shows its play button: tapped, as a user would, once it
            // stands still, and again when the post is still paused a while after.
            QQuickItem *play = zupo::test::FindItem(window->contentItem(), QStringLiteral("AutoPlayButton"), true);
            const QRectF at = play ? play->mapRectToScene(play->boundingRect()) : QRectF();
            const bool still = play && at == playAt && window->isExposed();
            playAt = at;
            if (anyPaused && still && (!tapped || sinceTap.hasExpired(3000))) {
                tapped = true;
                sinceTap.start();
                zupo::test::Click(window, play);
                return;
            }
            if (state != QMediaPlayer::PlayingState) return;
            const QList<QQuickItem *> outputs = zupo::test::FindItems(
                window->contentItem(), [](QQuickItem *i) { return i->inherits("QQuickVideoOutput") && i->isVisible(); });
            auto *sink = outputs.isEmpty() ? nullptr : outputs.first()->property("videoSink").value<QVideoSink *>();
            if (!sink) continue;
            look.stop();
            qtHookData[QHooks::AddQObject] = 0;
            qtHookData[QHooks::RemoveQObject] = 0;
            QQuickItem *output = outputs.first();
            // the clip of the post the output stands in: the reference plays that one
            QString clip;
            for (QQuickItem *i = output; i && clip.isEmpty(); i = i->parentItem())
                if (auto *post = i->property("item").value<QObject *>())
                    clip = post->property("VideoUrlAuthUri").toUrl().path();
            QObject::connect(sink, &QVideoSink::videoFrameChanged, sink, [&reported, tapped, window, output, clip](const QVideoFrame &frame) {
                if (reported || !frame.isValid()) return;
                reported = true;
                std::printf("playing %lld %d %d %d %d %s%s\n", QCoreApplication::applicationPid(), window->width(),
                            window->height(), int(output->width()), int(output->height()),
                            clip.isEmpty() ? "-" : qPrintable(clip), tapped ? " tapped" : "");
                std::fflush(stdout);
            });
            return;
        }
    });
    look.start(20);
    return qapp.exec();
}

// User + system CPU seconds of a running process, all its threads.
double ProcessCpuSeconds(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray stat = f.readAll();
    // after the name in parentheses: state is field 3, utime 14, stime 15
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return -1;
    return (fields[11].toDouble() + fields[12].toDouble()) / double(::sysconf(_SC_CLK_TCK));
}

struct CpuRun
{
    double Seconds = -1; // CPU over the window, -1: the program never played
    QString Output;      // the first line it printed, then its tail on failure
};

// A display of its own for the players, as on a desktop: an offscreen window
// is never shown, and the app lets go of the player of a post nobody sees.
struct Display
{
    QProcess Server;
    QString Name; // ":N", empty: none (the players run on the platform the environment names)
    Display()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) return;
        zupo::test::EndWithThisProcess(Server);
        Server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                            QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                            QStringLiteral("1280x1024x24")});
        QByteArray out;
        QElapsedTimer clock;
        clock.start();
        while (!out.contains('\n') && clock.elapsed() < 20000 && Server.state() != QProcess::NotRunning)
            if (Server.waitForReadyRead(100)) out += Server.readAllStandardOutput();
        if (out.contains('\n')) Name = QLatin1Char(':') + QString::fromLatin1(out.trimmed());
    }
    ~Display()
    {
        Server.kill();
        Server.waitForFinished(5000);
    }
};

// Starts program, waits for its "playing PID ..." line and counts the CPU of
// that process over the next `seconds` of wall time.
CpuRun CpuWhilePlaying(const QString &program, const QStringList &args, const QString &baseUrl,
                       const QString &gstRegistry, double seconds, const QString &display)
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!display.isEmpty()) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), display);
    } else if (!env.contains(QStringLiteral("QT_QPA_PLATFORM"))) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("GST_REGISTRY"), gstRegistry); // the system's plugin cache, kept across runs
    env.insert(QStringLiteral("ZUPO_API_URL"), baseUrl);
    env.insert(QStringLiteral("ZUPO_MEDIA_URL"), baseUrl);
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    zupo::test::EndWithThisProcess(p);
    CpuRun run;
    QByteArray out, err;
    QElapsedTimer clock;
    clock.start();
    p.start(program, args);
    while (clock.elapsed() < 120000 && !out.contains('\n')) {
        if (!p.waitForReadyRead(100) && p.state() == QProcess::NotRunning) break;
        out += p.readAllStandardOutput();
        err += p.readAllStandardError(); // a full pipe would stall the child
        err = err.right(8000);
    }
    const qint64 pid = out.startsWith("playing ") ? out.mid(8).split(' ').value(0).toLongLong() : 0;
    if (pid > 0) {
        const double start = ProcessCpuSeconds(pid);
        QElapsedTimer window;
        window.start();
        // the child ending early is a failure: the wait returns at once then
        while (p.state() == QProcess::Running && window.elapsed() < qint64(seconds * 1000)) {
            p.waitForReadyRead(int(std::max<qint64>(1, qint64(seconds * 1000) - window.elapsed())));
            err = (err + p.readAllStandardError()).right(8000);
            p.readAllStandardOutput();
        }
        const double end = ProcessCpuSeconds(pid);
        if (start >= 0 && end >= 0 && p.state() == QProcess::Running) run.Seconds = end - start;
    }
    p.kill();
    p.waitForFinished(10000);
    run.Output = QString::fromUtf8(out.left(out.indexOf('\n')));
    if (run.Seconds < 0) run.Output += QLatin1Char('\n') + QString::fromUtf8(err + p.readAllStandardError()).right(4000);
    return run;
}

int CpuBench(bool quick)
{
    const double seconds = quick ? 3 : 20;
    const int runs = quick ? 1 : 3;
    QTemporaryDir logDir;
    // signed out, a private account's posts are not shown: a few posts
    zupo::test::SampleServerProcess server({QStringLiteral("--posts"), QStringLiteral("4")});
    if (!server.Start()) {
        std::fprintf(stderr, "bench_feed: %s\n", qPrintable(server.ErrorString()));
        return 1;
    }
    const QString self = QCoreApplication::applicationFilePath();
    const QString reference = QCoreApplication::applicationDirPath() + QStringLiteral("/feed_reference");
    const QString gstRegistry = logDir.filePath(QStringLiteral("gstreamer-registry.bin"));
    const QString media = QFileInfo(zupo::test::SampleServerProcess::Program()).absolutePath()
                          + QStringLiteral("/../sample-media");
    const Display display;
    QList<double> app, ref, ratios;
    QString clip, sizes;
    bool tapped = false;
    for (int i = 0; i < runs; ++i) {
        const CpuRun a = CpuWhilePlaying(self, {QStringLiteral("--cpu-app")}, server.BaseUrl(), gstRegistry, seconds,
                                         display.Name);
        if (a.Seconds < 0) {
            std::fprintf(stderr, "bench_feed: the app played no post:\n%s\n", qPrintable(a.Output));
            return 1;
        }
        if (clip.isEmpty()) { // the clip of the post the app plays is the reference's clip
            const QString path = a.Output.section(QLatin1Char(' '), 6, 6);
            if (path.startsWith(QLatin1String("/media/"))) clip = media + path.mid(6);
            sizes = a.Output.section(QLatin1Char(' '), 2, 5);
            tapped = a.Output.endsWith(QLatin1String(" tapped"));
            if (clip.isEmpty() || !QFile::exists(clip) || sizes.split(QLatin1Char(' ')).size() != 4) {
                std::fprintf(stderr, "bench_feed: no clip or sizes from the app (%s, %s)\n", qPrintable(clip),
                             qPrintable(a.Output));
                return 1;
            }
        }
        const CpuRun r = CpuWhilePlaying(reference, QStringList{clip} + sizes.split(QLatin1Char(' ')), server.BaseUrl(),
                                         gstRegistry, seconds, display.Name);
        if (r.Seconds < 0) {
            std::fprintf(stderr, "bench_feed: the reference played nothing:\n%s\n", qPrintable(r.Output));
            return 1;
        }
        app << a.Seconds;
        ref << r.Seconds;
        ratios << (r.Seconds > 0 ? a.Seconds / r.Seconds : 0);
    }
    double load[3] = {};
    ::getloadavg(load, 3);
    std::printf("cpu: user + system CPU over %.0f s of one looping post, %d runs each, window and video %s, clip %s, on %s\n",
                seconds, runs, qPrintable(sizes), qPrintable(QFileInfo(clip).fileName()),
                display.Name.isEmpty() ? qPrintable(qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("offscreen")))
                                       : qPrintable(QStringLiteral("Xvfb ") + display.Name));
    std::printf("  app (home timeline, signed out%s)  median %.2f s  (%.0f%% of a core)\n",
                tapped ? "; the post opened paused: tapped" : "", zupo::test::Median(app), zupo::test::Median(app) / seconds * 100);
    std::printf("  MediaPlayer + VideoOutput (ref)          median %.2f s  (%.0f%% of a core)\n",
                zupo::test::Median(ref), zupo::test::Median(ref) / seconds * 100);
    std::printf("  ratio %.2f (median of pairs; target at most 1.2); load average %.2f\n", zupo::test::Median(ratios),
                load[0]);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]) == "--cpu-app") return RunPlayingApp(argc, argv);
    Stderr = new StderrLines;
    const auto finish = qScopeGuard([] { Stderr->Finish(); });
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
    const bool onlyCpu = app.arguments().contains(QStringLiteral("--cpu"));
    const bool all = !onlyMemory && !onlyStall && !onlySeam && !onlyCpu;
    // the CPU part needs a display and plays sound: CTest's short run leaves it to --cpu
    if ((all && !quick) || onlyCpu)
        if (const int rc = CpuBench(quick)) return rc;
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
