// The feed's playback seam: a built loop of a clip played through the app's
// player, against QMediaPlayer looping the plain clip by itself (setLoops),
// in the same run. Prints, for each, the largest wall-clock gap between
// presented frames divided by the clip's frame interval (1.0 = no stall).
//
//   bench_feed            6-second clip, 10 seams each
//   bench_feed --quick    2-second clip, 2 seams each (a few seconds)
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMediaPlayer>
#include <QTemporaryDir>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>
#include <cstdio>

#include "feed/SeamlessLoop.h"
#include "platform/media/Media.h"
#include "platform/media/MediaPlayer.h"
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
    for (qsizetype i = 1; i < times.size(); ++i) {
        if (times[i - 1] < 500'000'000LL) continue;
        const double gap = (times[i] - times[i - 1]) / interval;
        if (qEnvironmentVariableIsSet("BENCH_FEED_TRACE") && gap > 1.5)
            std::fprintf(stderr, "gap %.2f at %.2f s\n", gap, times[i - 1] / 1e9);
        r.WorstGapFrames = std::max(r.WorstGapFrames, gap);
    }
    return r;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const bool quick = app.arguments().contains(QStringLiteral("--quick"));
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
