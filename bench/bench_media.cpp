// Our media work against the ffmpeg program doing the same work in the same
// run: the post render, the loop build, a 50-frame strip, and the trim page's
// strip (50 positions of a 1080p source through the collection's passes:
// batches of ten, each frame encoded and decoded again at 128 pixels, against
// the program writing the same 50 thumbnails). Prints each median time and
// the ratio ours / reference. --quick: one short run, smaller sources;
// --only NAME: one case.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "feed/SeamlessLoop.h"
#include "platform/media/Media.h"
#include "support/MediaFixtures.h"
#include "upload/RandomAccessLoadingCollection.h"
#include "upload/TrimController.h"
#include "upload/CustomEffects.h"

using namespace platform::media;

namespace {

// Takes its own copy, so sorting leaves the caller's list in run order. The element at size / 2 is
// the true middle for the 1 or 5 runs used here (index 2 of 5); an even count would give the upper
// of the two middle values, and an empty list gives 0.
double Median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

// The work is called before *ok is read, so a case still runs and gets timed after an earlier
// failure. A false in *ok stays false, which lets one flag cover the whole run.
double TimeMs(const std::function<bool()> &work, bool *ok)
{
    QElapsedTimer t;
    t.start();
    *ok = work() && *ok;
    return double(t.nsecsElapsed()) / 1e6;
}

// The time measured around this call includes starting the process. -y lets repeated runs
// overwrite the output of the run before, and -nostdin keeps the program from reading the console.
// A failed start, five minutes without finishing, a crash or a nonzero exit code all count as
// failure.
bool RunFfmpeg(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, QStringList{"-nostdin", "-v", "error", "-y"} + args);
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg failed: %s\n", p.readAllStandardError().constData());
        return false;
    }
    return true;
}

// Fixed notation with three decimals, so 0.5 becomes "0.500", in the seconds that -ss and -to
// accept.
QString Sec(double s) { return QString::number(s, 'f', 3); }

// The trim page's strip: every position asked for, as the strip's delegates
// ask, and the loader's passes run until each is in place.
bool TrimStrip(const QString &video, int positions)
{
    zupo::RandomAccessLoadingCollection strip(std::make_shared<zupo::ThumbnailStreamViewModel>(), positions);
    zupo::FrameStripLoader loader(&strip);
    loader.Configure(video, 400, zupo::TrimController::ThumbnailSize, true);
    for (int i = 0; i < positions; ++i) strip.At(i);
    QEventLoop wait;
    // The state is tested before each wait and again after each finished pass, since one pass
    // covers only part of the positions and quitting the event loop does not mean the strip is
    // complete.
    QObject::connect(&loader, &zupo::FrameStripLoader::PassFinished, &wait, &QEventLoop::quit);
    while (!strip.ItemsLoading().isEmpty() || loader.IsPaging()) wait.exec();
    for (int i = 0; i < positions; ++i)
        if (strip.ThumbAt(i).height() != 128) return false;
    return true;
}

// Ours and Reference do the same job and return false on failure. Target is the highest wanted
// ratio of their median times; it is printed beside the result and has no effect on the exit code.
struct Case
{
    QString Name;
    double Target;
    std::function<bool()> Ours;
    std::function<bool()> Reference;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const bool quick = app.arguments().contains(QStringLiteral("--quick"));
    const int runs = quick ? 1 : 5;
    // --only NAME: that case alone (for profiling one of them)
    const qsizetype onlyAt = app.arguments().indexOf(QStringLiteral("--only"));
    // Index 0 is the program's own path, so a real match is above 0. With nothing after --only the
    // name is empty and every case runs. A name with a space, such as "loop build", has to arrive
    // as one argument.
    const QString only = onlyAt > 0 ? app.arguments().value(onlyAt + 1) : QString();
    QTextStream out(stdout);
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        out << "bench_media: the ffmpeg program is not installed; no reference to compare with\n";
        // A machine without ffmpeg exits with 0, so it is not reported as a failed benchmark.
        return 0;
    }
    // Holds every source and output, and is deleted with its contents when main returns.
    QTemporaryDir dir;
    auto path = [&](const QString &n) { return dir.filePath(n); };

    // sources: a wide clip with sound for the render and the strip, a square one for the loop
    zupo::test::ClipSpec wide;
    wide.Width = quick ? 640 : 1920;
    wide.Height = quick ? 360 : 1080;
    wide.Seconds = quick ? 2.0 : 5.0;
    zupo::test::ClipSpec square;
    square.Width = 480;
    square.Height = 480;
    square.Seconds = 6.0;
    // the trim strip's source: long enough for its positions, 1.56 s apart
    const int stripPositions = quick ? 10 : 50;
    zupo::test::ClipSpec longClip;
    longClip.Width = quick ? 640 : 1920;
    longClip.Height = quick ? 360 : 1080;
    // Index stripPositions - 1 is the last position; the extra second keeps it inside the clip. At
    // 1.56 s apart, 50 positions need about 49 x 1.56 + 1 = 77.4 s.
    longClip.Seconds = zupo::TrimController::FrameTimeUs(stripPositions - 1, 400, 104) / 1e6 + 1.0;
    if (!zupo::test::MakeClip(path("wide.mp4"), wide) || !zupo::test::MakeClip(path("square.mp4"), square)
        || !zupo::test::MakeClip(path("long.mp4"), longClip)) {
        out << "bench_media: could not make the source clips\n";
        return 1;
    }

    const double trimStart = quick ? 0.5 : 1.0, trimEnd = quick ? 1.5 : 4.0;
    // The largest centred square: for 1920x1080 the side is 1080 and the left edge (1920 - 1080) /
    // 2 = 420; for 640x360 they are 360 and 140.
    const int side = wide.Height, cropX = (wide.Width - wide.Height) / 2;
    // Shared by the render and loop references. It is split at spaces, so no single argument in it
    // may contain one.
    const QString encode = QStringLiteral("-c:v libx264 -preset veryfast -crf 23 -c:a aac -b:a 128k -ar 44100 -ac 2");

    TranscodeRequest render;
    render.Source = path("wide.mp4");
    render.Target = path("ours-render.mp4");
    render.TrimStartUs = qint64(trimStart * 1e6);
    render.TrimEndUs = qint64(trimEnd * 1e6);
    render.Crop = QRect(cropX, 0, side, side);
    // -ss and -to stand before -i, so they limit what is read from the input. The side fills both
    // %1 markers, giving crop=1080:1080:420:0 in the full run.
    const QStringList renderRef = QStringList{"-ss", Sec(trimStart), "-to", Sec(trimEnd), "-i", path("wide.mp4"), "-vf",
                                              QStringLiteral("crop=%1:%1:%2:0:exact=1,scale=480:480:flags=bicubic,"
                                                             "setsar=1,format=yuv420p")
                                                  .arg(side)
                                                  .arg(cropX)} +
                                  encode.split(' ') + QStringList{"-movflags", "+faststart", path("ref-render.mp4")};

    LoopRequest loop;
    loop.Source = path("square.mp4");
    loop.Target = path("ours-loop.mp4");
    loop.CopiesFor = zupo::SeamlessLoop::CopiesFor;
    loop.AudioEffects << zupo::FadeAudioEffectDefinition(std::chrono::milliseconds(5900), std::chrono::milliseconds(10));
    // 5.9 s is the length left after the reference cuts 0.05 s from each end of the 6 s clip. The
    // count sets the length of the reference's join list and is also checked against our result,
    // so both sides build equally many copies.
    const int copies = zupo::SeamlessLoop::CopiesFor(5.9);
    {
        // The block closes the file, which flushes it, before ffmpeg reads it. Each line names the
        // same clip, which copyRef writes later.
        QFile list(path("list.txt"));
        if (!list.open(QIODevice::WriteOnly)) return 1;
        for (int i = 0; i < copies; ++i) list.write(QStringLiteral("file '%1'\n").arg(path("ref-copy.mp4")).toUtf8());
    }
    // Fade times count from the trimmed start: the fade-out begins at 5.89 s and lasts 0.01 s,
    // ending at 5.9 s.
    const QStringList copyRef = QStringList{"-ss", "0.05", "-to", "5.95", "-i", path("square.mp4"), "-af",
                                            "afade=t=in:d=0.01,afade=t=out:st=5.89:d=0.01", "-vf", "setsar=1,format=yuv420p"} +
                                encode.split(' ') + QStringList{path("ref-copy.mp4")};
    // The list holds absolute paths, which the concat reader refuses without -safe 0. Copying the
    // streams means the repeated clip is encoded only once.
    const QStringList joinRef{"-f", "concat", "-safe", "0", "-i", path("list.txt"), "-c", "copy",
                              "-movflags", "+faststart", path("ref-loop.mp4")};

    const QList<qint64> times = EvenTimes(0, qint64(wide.Seconds * 1e6), 50);
    // The frame rate is 50 over the clip's length, so 5 s gives 10 frames a second and 2 s gives
    // 25, 50 frames either way.
    const QStringList stripRef{"-i", path("wide.mp4"), "-an", "-vf",
                               QStringLiteral("fps=50/%1,scale=-2:128:flags=bilinear,format=bgra").arg(wide.Seconds),
                               "-frames:v", "50", "-f", "rawvideo", path("ref-strip.raw")};

    // ffmpeg does not create missing output folders.
    QDir().mkpath(path("ref-thumbs"));
    // The time of index 1 is the spacing between positions, so the reference samples one frame per
    // step.
    const double stripStep = zupo::TrimController::FrameTimeUs(1, 400, 104) / 1e6;
    const QStringList trimStripRef{"-i", path("long.mp4"), "-an", "-vf",
                                   QStringLiteral("fps=1/%1:round=near,scale=-2:128:flags=bilinear").arg(stripStep),
                                   "-frames:v", QString::number(stripPositions), "-q:v", "3",
                                   path("ref-thumbs/%02d.jpg")};

    // The lambdas capture main's locals by reference, so the requests, argument lists and paths
    // must outlive this list.
    const QList<Case> cases{
        {QStringLiteral("transcode"), 1.1, [&] { return Transcode(render).Ok(); },
         [&] { return RunFfmpeg(ffmpeg, renderRef); }},
        {QStringLiteral("loop build"), 1.2,
         [&] {
             // The value is read only after Ok() holds.
             const auto r = BuildLoop(loop);
             return r.Ok() && r.Value().Copies == copies;
         },
         [&] { return RunFfmpeg(ffmpeg, copyRef) && RunFfmpeg(ffmpeg, joinRef); }},
        {QStringLiteral("50-frame strip"), 1.0,
         [&] {
             const auto r = FrameStrip(path("wide.mp4"), times, QSize(0, 128));
             return r.Ok() && r.Value().size() == 50;
         },
         [&] { return RunFfmpeg(ffmpeg, stripRef); }},
        {QStringLiteral("trim strip"), 1.0, [&] { return TrimStrip(path("long.mp4"), stripPositions); },
         [&] { return RunFfmpeg(ffmpeg, trimStripRef); }},
    };

    bool ok = true;
    out << QStringLiteral("bench_media: %1 run(s) each, median wall time\n").arg(runs);
    for (const Case &c : cases) {
        if (!only.isEmpty() && c.Name != only) continue;
        QList<double> ours, reference;
        for (int i = 0; i < runs; ++i) { // alternate, so both see the same machine load
            ours << TimeMs(c.Ours, &ok);
            reference << TimeMs(c.Reference, &ok);
        }
        const double o = Median(ours), r = Median(reference);
        out << QStringLiteral("  %1: ours %2 ms, ffmpeg %3 ms, ratio %4 (target at most %5)\n")
                   .arg(c.Name, -16)
                   .arg(o, 0, 'f', 1)
                   .arg(r, 0, 'f', 1)
                   .arg(r > 0 ? o / r : 0, 0, 'f', 3)
                   .arg(c.Target, 0, 'f', 1);
        // Shows each case's result before the next, possibly long, one starts.
        out.flush();
    }
    if (!ok) out << "bench_media: some runs failed\n";
    // Only failed work gives exit code 1; a ratio over its target does not.
    return ok ? 0 : 1;
}
