// The media layer on clips made in the test: probe, frames, the post render,
// the seamless loop, and what bad input comes to.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <qcoro/qcorotask.h>

#include "feed/SeamlessLoop.h"
#include "platform/media/Media.h"
#include "support/MediaFixtures.h"
#include "support/TempAppData.h"
#include "upload/CustomEffects.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

using namespace platform::media;
using zupo::test::ClipSpec;
using zupo::test::MakeClip;

// Tests the media functions on clips generated into a temporary folder: probing, still frames,
// frame strips, the trimmed and cropped render, and the joined loop. Results are checked from
// outside the code under test, by reading packets and decoding sound with the FFmpeg libraries and
// by measuring pixels whose value follows from the clip's pattern. The folder is shared by the
// whole class, so clip names must not clash and some data rows reuse a clip made by an earlier
// one. Tests that look for leftover files mostly use a folder of their own. Failures are expected
// as error codes in the result, not as exceptions.
Q_DECLARE_METATYPE(platform::media::MediaErrorCode)

namespace {

// The three lists run in parallel: index i is the same packet in each. They follow file order,
// which is decoding order, so Pts need not be ascending when the video has B-frames.
struct StreamPackets
{
    QList<qint64> Pts;       // in the stream's time base, as stored
    QList<qint64> Durations;
    QList<bool> Keys;
    AVRational TimeBase{1, 1};
};

// Every packet of each stream of a file, in file order.
QHash<AVMediaType, StreamPackets> ReadPackets(const QString &path)
{
    QHash<AVMediaType, StreamPackets> out;
    AVFormatContext *fmt = nullptr;
    // A failed open releases the context itself, so there is nothing to free here. The caller gets
    // an empty hash, and its checks on packet counts then fail.
    if (avformat_open_input(&fmt, QFile::encodeName(path).constData(), nullptr, nullptr) < 0) return out;
    avformat_find_stream_info(fmt, nullptr);
    AVPacket *pkt = av_packet_alloc();
    while (av_read_frame(fmt, pkt) >= 0) {
        const AVStream *st = fmt->streams[pkt->stream_index];
        // The entry is created with a stream's first packet. The key is the media type, so two
        // streams of one type in a file would be merged into one entry.
        StreamPackets &s = out[st->codecpar->codec_type];
        s.TimeBase = st->time_base;
        s.Pts << pkt->pts;
        s.Durations << pkt->duration;
        s.Keys << bool(pkt->flags & AV_PKT_FLAG_KEY);
        // The packet is reused for the next read, so its data must be released first or it would
        // leak.
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    avformat_close_input(&fmt);
    return out;
}

// The first channel of a file's sound, decoded and laid out by each frame's
// timestamp (as a player that follows timestamps plays it), at the stream's rate.
QList<float> DecodeAudio(const QString &path, int *rate)
{
    QList<float> samples;
    AVFormatContext *fmt = nullptr;
    if (avformat_open_input(&fmt, QFile::encodeName(path).constData(), nullptr, nullptr) < 0) return samples;
    avformat_find_stream_info(fmt, nullptr);
    const int index = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    const AVCodec *codec = avcodec_find_decoder(fmt->streams[index]->codecpar->codec_id);
    AVCodecContext *dec = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(dec, fmt->streams[index]->codecpar);
    avcodec_open2(dec, codec, nullptr);
    *rate = dec->sample_rate;
    AVPacket *pkt = av_packet_alloc();
    AVFrame *f = av_frame_alloc();
    // Takes out the frames the decoder has ready and places them in samples. It stops when the
    // decoder wants more input or has reached its end, so it can be called after each packet and
    // once more after the flush.
    auto drain = [&] {
        while (avcodec_receive_frame(dec, f) >= 0) {
            // Reads the first plane as floats, which fits a decoder that delivers planar float, as
            // FFmpeg's own AAC decoder does. Sound in another sample format would be misread here.
            const auto *p = reinterpret_cast<const float *>(f->extended_data[0]);
            // Converts the timestamp from the stream's time base to a sample index; at 44100 Hz,
            // half a second becomes 22050.
            const qint64 at = av_rescale_q(f->best_effort_timestamp, fmt->streams[index]->time_base, {1, dec->sample_rate});
            // Frames that start before time zero are encoder lead-in, which a player does not
            // sound, and they would give a negative index.
            if (at < 0) continue;
            // Growing the list fills it with zeros, so a gap between timestamps shows up as
            // silence. Where frames overlap, the later one overwrites the earlier.
            if (samples.size() < at + f->nb_samples) samples.resize(at + f->nb_samples);
            for (int i = 0; i < f->nb_samples; ++i) samples[at + i] = p[i];
        }
    };
    while (av_read_frame(fmt, pkt) >= 0) {
        if (pkt->stream_index == index && avcodec_send_packet(dec, pkt) >= 0) drain();
        av_packet_unref(pkt);
    }
    // A null packet tells the decoder that the input is over, so it hands out the frames it was
    // still holding back.
    avcodec_send_packet(dec, nullptr);
    drain();
    av_frame_free(&f);
    av_packet_free(&pkt);
    avcodec_free_context(&dec);
    avformat_close_input(&fmt);
    return samples;
}

// Root mean square of count samples beginning at from. The window is clipped to the list and the
// sum is divided by the samples really used, so a window hanging over an edge is not made quieter.
// An empty window gives 0.
double Rms(const QList<float> &s, qsizetype from, qsizetype count)
{
    double sum = 0;
    qsizetype n = 0;
    for (qsizetype i = std::max<qsizetype>(0, from); i < std::min(s.size(), from + count); ++i, ++n) sum += s[i] * s[i];
    return n ? std::sqrt(sum / n) : 0;
}

// The channel layout a file's sound is stored with, as a demuxer reports it.
AVChannelLayout StoredLayout(const QString &path)
{
    // A zeroed layout has no channels, and that is what the caller sees if the file does not open
    // or has no sound.
    AVChannelLayout layout{};
    AVFormatContext *fmt = nullptr;
    if (avformat_open_input(&fmt, QFile::encodeName(path).constData(), nullptr, nullptr) < 0) return layout;
    avformat_find_stream_info(fmt, nullptr);
    const int index = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    // The layout is copied because closing the input frees the stream's own. The caller owns the
    // copy and releases it with av_channel_layout_uninit.
    if (index >= 0) av_channel_layout_copy(&layout, &fmt->streams[index]->codecpar->ch_layout);
    avformat_close_input(&fmt);
    return layout;
}

// A clip made by the ffmpeg program (not by the code under test): a test
// pattern with a tone on every channel of the given sound.
bool MakeClipWithSound(const QString &path, const QString &pan, const QString &codec)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) return false;
    QProcess p;
    // The arguments go to the program as a list without a shell, so the bars in a pan text such as
    // "stereo|c0=c0|c1=c0" arrive unchanged. That text copies the single sine channel to both
    // sides.
    p.start(ffmpeg, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                     QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("testsrc2=size=160x120:rate=30:duration=1.5"),
                     QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("sine=frequency=440:sample_rate=48000:duration=1.5"),
                     QStringLiteral("-af"), QStringLiteral("pan=") + pan,
                     QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                     QStringLiteral("-c:a"), codec, path});
    // A program that did not start, ran for over a minute, crashed or returned an error gives
    // false. The exit code has meaning just after a normal exit, so that is tested first.
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Lists the files in a folder that are not expected. Hidden ones are included, so a temporary file
// with a leading dot is found too.
QStringList Leftovers(const QDir &dir, const QStringList &expected)
{
    QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &e : expected) names.removeAll(e);
    return names;
}

} // namespace

class TestMedia : public QObject
{
    Q_OBJECT
    QTemporaryDir _dir;
    // The folder lasts for the whole class, so a name used by two tests means the same file.
    QString Path(const QString &name) const { return _dir.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(_dir.isValid());
        qRegisterMetaType<MediaErrorCode>();
    }

    // The build tree's programs may open the module where the build put it;
    // anything else (an installed app) opens only the one next to it.
    void moduleCandidates_data()
    {
        // Resolves symbolic links in the build folder, so that the prefix comparisons in these
        // tests work on the real path.
        const QString build = QFileInfo(QStringLiteral(ZUPO_BINARY_DIR)).canonicalFilePath();
        QTest::addColumn<QString>("exe");
        QTest::addColumn<int>("count");
        QTest::newRow("the build's app") << build + QStringLiteral("/bin/zupo") << 2;
        QTest::newRow("a test of the build") << build + QStringLiteral("/tests/platform_test_media") << 2;
        QTest::newRow("installed") << QStringLiteral("/usr/bin/zupo") << 1;
        // The build path is a textual prefix of this one. It counts as outside because the
        // comparison has to respect the folder boundary.
        QTest::newRow("a folder beside the build, named like it") << build + QStringLiteral("-other/bin/zupo") << 1;
        QTest::newRow("no executable path") << QString() << 0;
    }
    void moduleCandidates()
    {
        QFETCH(QString, exe);
        QFETCH(int, count);
        const QStringList candidates = MediaModuleCandidates(exe);
        QCOMPARE(candidates.size(), count);
        // The empty list is a valid answer for an empty path, and first() below must not be called
        // on it.
        if (count == 0) return;
        // first, the installed layout's place beside the executable's folder
        const QString prefix = QDir::cleanPath(QFileInfo(exe).absolutePath() + QStringLiteral("/.."));
        // For /usr/bin/zupo the prefix is /usr: the folder of the executable, one level up.
        QVERIFY2(candidates.first().startsWith(prefix + QLatin1Char('/')), qPrintable(candidates.first()));
        if (count == 2) {
            const QString build = QFileInfo(QStringLiteral(ZUPO_BINARY_DIR)).canonicalFilePath();
            QVERIFY2(candidates[1].startsWith(build + QLatin1Char('/')), qPrintable(candidates[1]));
        }
        for (const QString &c : candidates)
            QVERIFY2(c.endsWith(QStringLiteral("/zupo/zupo-media.so")), qPrintable(c));
    }

    void probe_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<bool>("audio");
        // The stored picture is 320 by 240 in each row. A quarter turn swaps the sides, so the
        // shown width is 240 for 90 and 270 degrees, and 320 otherwise.
        QTest::addColumn<int>("displayWidth");
        QTest::newRow("upright with sound") << 0 << true << 320;
        QTest::newRow("phone clip turned 90") << 90 << true << 240;
        QTest::newRow("phone clip turned 270, silent") << 270 << false << 240;
        QTest::newRow("upside down") << 180 << true << 320;
    }
    void probe()
    {
        QFETCH(int, rotation);
        QFETCH(bool, audio);
        QFETCH(int, displayWidth);
        ClipSpec spec;
        spec.Rotation = rotation;
        spec.Audio = audio;
        spec.Seconds = 1.0;
        // The rotation is part of the name, so the rows do not overwrite each other's clips.
        const QString path = Path(QStringLiteral("probe%1.mp4").arg(rotation));
        QVERIFY(MakeClip(path, spec));
        const auto info = Probe(path);
        QVERIFY2(info.Ok(), qPrintable(info.Error().Message));
        // Width and Height stay those of the stored picture whatever the rotation; just
        // DisplayWidth() takes the turn into account.
        QCOMPARE(info.Value().Width, 320);
        QCOMPARE(info.Value().Height, 240);
        QCOMPARE(info.Value().Rotation, rotation);
        QCOMPARE(info.Value().DisplayWidth(), displayWidth);
        QCOMPARE(info.Value().HasAudio, audio);
        QCOMPARE(info.Value().FrameRate, 30.0);
        // Leaves room for sound, which is stored in whole frames and need not end exactly at one
        // second.
        QVERIFY(qAbs(info.Value().DurationSeconds() - 1.0) < 0.05);
    }

    // A red square in the stored picture's top-left corner ends up where the
    // turn puts it, and the asked-for size keeps the shown aspect ratio.
    void frameIsUpright_data()
    {
        QTest::addColumn<int>("rotation");
        // Turned 90 clockwise, the top-left corner moves to the top right: in a picture 90 wide, x
        // is 89 - 5 = 84. For 270 it moves to the bottom left: in a picture 120 high, y is 119 - 5
        // = 114.
        QTest::addColumn<QPoint>("redCorner"); // in a 90 by 120 (or 120 by 90) picture
        QTest::newRow("0") << 0 << QPoint(5, 5);
        QTest::newRow("90 clockwise") << 90 << QPoint(84, 5);
        QTest::newRow("180") << 180 << QPoint(114, 84);
        QTest::newRow("270 clockwise") << 270 << QPoint(5, 114);
    }
    void frameIsUpright()
    {
        QFETCH(int, rotation);
        QFETCH(QPoint, redCorner);
        ClipSpec spec;
        spec.Width = 320;
        spec.Height = 240;
        spec.Rotation = rotation;
        spec.Audio = false;
        spec.Seconds = 0.5;
        // The placeholders stand for size, rate and duration. The 64-pixel square shrinks by
        // 90/240 to 24 pixels, so a point 5 pixels from the corner lies well inside it.
        spec.Pattern = QStringLiteral("color=c=black:size=%1:rate=%2:duration=%3,"
                                      "drawbox=x=0:y=0:w=64:h=64:color=red:t=fill");
        const QString path = Path(QStringLiteral("corner%1.mp4").arg(rotation));
        QVERIFY(MakeClip(path, spec));
        // True for 90 and 270, where the remainder is 90, and false for 0 and 180.
        const bool turned = rotation % 180;
        // A side of 0 is worked out from the shown aspect ratio. The shorter side is asked for in
        // both cases, so 240 becomes 90 and 320 becomes 120.
        const auto frame = FrameAt(path, 200000, QSize(turned ? 90 : 0, turned ? 0 : 90));
        QVERIFY2(frame.Ok(), qPrintable(frame.Error().Message));
        const QImage img = frame.Value();
        QCOMPARE(img.size(), turned ? QSize(90, 120) : QSize(120, 90));
        const QColor c = img.pixelColor(redCorner);
        // The limits are loose because compression and colour conversion shift pure red somewhat.
        QVERIFY2(c.red() > 180 && c.green() < 80, qPrintable(c.name()));
        // the opposite corner stays black
        const QColor far = img.pixelColor(img.width() - 1 - redCorner.x(), img.height() - 1 - redCorner.y());
        QVERIFY2(far.red() < 60, qPrintable(far.name()));
    }

    // Brightness grows with time (50 levels a second at 10 frames a second),
    // so each picture tells which frame it is; times come in any order.
    void frameStripTakesNearestFrames()
    {
        ClipSpec spec;
        spec.Width = 64;
        spec.Height = 64;
        spec.FrameRate = 10;
        spec.Seconds = 4.0;
        spec.Audio = false;
        // Luma starts at 16, video black, and reaches 16 + 50 * 3.9 = 211 at the last frame. It
        // thus stays below video white at 235 and is not clipped.
        spec.Pattern = QStringLiteral("nullsrc=size=%1:rate=%2:duration=%3,geq=lum='16+50*T':cb=128:cr=128");
        const QString path = Path(QStringLiteral("ramp.mp4"));
        QVERIFY(MakeClip(path, spec));
        // Deliberately unsorted, since the pictures must come back in the order asked. 3520000 is
        // nearest to frame 35 at 3.5 s, and 1260000 is nearer to frame 13 than to frame 12.
        const QList<qint64> times{3520000, 140000, 1260000, 0, 2040000, 3960000, 9000000};
        const QList<int> frames{35, 1, 13, 0, 20, 39, 39}; // nearest; past the end: the last frame
        const auto strip = FrameStrip(path, times, QSize(0, 32));
        QVERIFY2(strip.Ok(), qPrintable(strip.Error().Message));
        QCOMPARE(strip.Value().size(), times.size());
        for (int i = 0; i < times.size(); ++i) {
            const QImage &img = strip.Value()[i];
            QCOMPARE(img.size(), QSize(32, 32));
            // A frame adds 5 luma levels, and the range of 219 levels is stretched to 255. Frame
            // 35 gives 175 * 255 / 219, about 203.8. Neighbouring frames are about 5.8 apart, so a
            // tolerance of 3 still singles one out.
            const double expected = 5.0 * frames[i] * 255.0 / 219.0;
            const int gray = qGray(img.pixel(16, 16));
            QVERIFY2(qAbs(gray - expected) < 3.0,
                     qPrintable(QStringLiteral("time %1: gray %2, expected %3").arg(times[i]).arg(gray).arg(expected)));
        }

        // The clip has 40 frames, so 50 times must share some of them; a shared frame still has to
        // be returned once per time asked.
        const auto even = EvenTimes(0, 4000000, 50);
        QCOMPARE(even.size(), 50);
        const auto fifty = FrameStrip(path, even, QSize(0, 16));
        QVERIFY(fifty.Ok());
        QCOMPARE(fifty.Value().size(), 50);

        Cancellation cancel;
        // Cancelled before the call, so it must be noticed without a picture being delivered, and
        // reported as an error.
        cancel.Cancel();
        QCOMPARE(FrameStrip(path, even, QSize(0, 16), cancel).Error().Code, MediaErrorCode::Cancelled);
    }

    // Frames the decoding goes by on its way to the asked times come back too:
    // the frame of each such time, as a call for that time alone gives it.
    // Times outside the stretch decoded (before the keyframe it starts from,
    // after the last asked time) are left out.
    void framesGoneByOnTheWay_data()
    {
        QTest::addColumn<bool>("bFrames");
        QTest::addColumn<QList<qint64>>("times");
        QTest::addColumn<QList<qint64>>("passing");
        QTest::addColumn<QList<qint64>>("goneBy");
        // The same rows run with and without B-frames, because with them packets are stored in
        // another order than they are shown and a frame can come out of the decoder later.
        for (const bool bFrames : {false, true}) {
            const char *clip = bFrames ? ", B-frames" : "";
            // Decoding begins at the keyframe at 16.67 s, so 16.5 s is out of reach, and 19 s lies
            // past the last asked time. 18 s is both asked for and passed, and appears in both
            // results.
            QTest::addRow("from the keyframe at 16.67 s%s", clip)
                << bFrames << QList<qint64>{17200000, 18000000}
                << QList<qint64>{16700000, 16500000, 17550000, 18000000, 19000000}
                << QList<qint64>{16700000, 17550000, 18000000};
            // The earliest asked time, 7 s, needs the keyframe at 0, so 6 s is passed although
            // nobody asked for it as a frame. 9.01 s is left out even though its nearest frame is
            // the one at 9 s.
            QTest::addRow("from the start across a keyframe, any order%s", clip)
                << bFrames << QList<qint64>{9000000, 7000000}
                << QList<qint64>{8400000, 6000000, 12000000, 9010000, 8000000}
                << QList<qint64>{6000000, 8000000, 8400000};
            // At 30 frames a second, 5.49 s is frame 164.7, so frame 165 at 5.5 s is decoded for
            // it. That is why 5.5 s counts as passed although it is later than the last asked
            // time.
            QTest::addRow("the last time nearer the frame after it%s", clip)
                << bFrames << QList<qint64>{5000000, 5490000} << QList<qint64>{5480000, 5500000}
                << QList<qint64>{5480000, 5500000};
        }
    }
    void framesGoneByOnTheWay()
    {
        QFETCH(bool, bFrames);
        QFETCH(QList<qint64>, times);
        QFETCH(QList<qint64>, passing);
        QFETCH(QList<qint64>, goneBy);
        const QString path = Path(bFrames ? QStringLiteral("counting-b.mp4") : QStringLiteral("counting.mp4"));
        // The clip is the same for the three rows of one kind, so the first row makes it and the
        // others reuse it.
        if (!QFile::exists(path)) {
            ClipSpec spec = zupo::test::CountingClip(64, 64, 20.0);
            spec.BFrames = bFrames;
            QVERIFY(MakeClip(path, spec));
        }
        // the rows count on keyframes at 0, 8.33 and 16.67 s
        const StreamPackets video = ReadPackets(path).value(AVMEDIA_TYPE_VIDEO);
        QCOMPARE(video.Keys.count(true), 3);
        // Packet 250 at 30 frames a second is 8.33 s, and packet 500 is 16.67 s. value() gives
        // false for a missing index, so a clip that is too short fails here and does not crash.
        QVERIFY(video.Keys.value(250) && video.Keys.value(500));
        // Stored timestamps are out of order exactly when the clip has B-frames. Without this
        // check the B-frame rows could run on a clip that has none.
        QCOMPARE(!std::is_sorted(video.Pts.begin(), video.Pts.end()), bFrames);

        // empty when img shows the frame nearest to t
        auto misfit = [](const QImage &img, qint64 t) {
            const int frame = zupo::test::NearestFrame(t);
            const int gray = qGray(img.pixel(img.width() / 2, img.height() / 2));
            return qAbs(gray - zupo::test::CountingGray(frame)) < 2.0
                       ? QString()
                       : QStringLiteral("time %1: gray %2, not frame %3").arg(t).arg(gray).arg(frame);
        };
        const auto strip = FrameStripPassing(path, times, passing, QSize(0, 32));
        QVERIFY2(strip.Ok(), qPrintable(strip.Error().Message));
        QCOMPARE(strip.Value().Frames.size(), times.size());
        for (int i = 0; i < times.size(); ++i) {
            const QString wrong = misfit(strip.Value().Frames[i], times[i]);
            QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        }
        // The rows list the expected times in ascending order, so the keys are sorted before
        // comparing and their order in the container does not matter.
        QList<qint64> got = strip.Value().Passed.keys();
        std::sort(got.begin(), got.end());
        QCOMPARE(got, goneBy);
        for (qint64 t : goneBy) {
            const QImage &img = strip.Value().Passed.value(t);
            const QString wrong = misfit(img, t);
            QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
            const auto alone = FrameAt(path, t, QSize(0, 32));
            QVERIFY(alone.Ok());
            // An exact picture comparison: a frame picked up in passing must go through the same
            // scaling and conversion as one fetched on its own.
            QCOMPARE(img, alone.Value());
        }
    }

    // The post render: a 1920 by 1080 clip trimmed to 1..4 s with a centred
    // square crop, run on the pool, progress delivered on this thread.
    void renderTrimsCropsAndScales()
    {
        ClipSpec spec;
        spec.Width = 1920;
        spec.Height = 1080;
        spec.Seconds = 5.0;
        const QString source = Path(QStringLiteral("wide.mp4"));
        QVERIFY(MakeClip(source, spec));
        TranscodeRequest request;
        request.Source = source;
        request.Target = Path(QStringLiteral("zupo.mp4"));
        request.TrimStartUs = 1000000;
        request.TrimEndUs = 4000000;
        // Centres the square: (1920 - 1080) / 2 = 420 pixels are cut from either side.
        request.Crop = QRect(420, 0, 1080, 1080);
        QList<int> progress;
        bool onThisThread = true;
        // Waiting this way keeps the event loop running, which the progress calls need to reach
        // this thread from the pool.
        const auto result = QCoro::waitFor(TranscodeAsync(request, this, [&](int p) {
            progress << p;
            onThisThread = onThisThread && QThread::currentThread() == thread();
        }));
        QVERIFY2(result.Ok(), qPrintable(result.Error().Message));
        QCOMPARE(result.Value(), request.Target);
        QVERIFY(onThisThread);
        QVERIFY(!progress.isEmpty());
        // Together these checks ask for progress that does not go back and reaches 100 once, as
        // its last report.
        QCOMPARE(progress.last(), 100);
        QVERIFY(std::is_sorted(progress.begin(), progress.end()));
        QCOMPARE(progress.count(100), 1);

        const auto info = Probe(request.Target);
        QVERIFY(info.Ok());
        // The 1080-pixel square is scaled down to 480; the render does not keep the size of the
        // crop.
        QCOMPARE(info.Value().Width, 480);
        QCOMPARE(info.Value().Height, 480);
        QVERIFY(info.Value().HasAudio);
        QVERIFY2(qAbs(info.Value().DurationSeconds() - 3.0) < 0.1, qPrintable(QString::number(info.Value().DurationSeconds())));
        // the index is at the front: "moov" comes before "mdat"
        QFile f(request.Target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray head = f.read(1 << 16);
        QVERIFY(head.indexOf("moov") >= 0);
        // The media data may begin beyond the first 65536 bytes, in which case it is not found.
        // That is accepted, because the index was found before it.
        QVERIFY(head.indexOf("moov") < head.indexOf("mdat") || head.indexOf("mdat") < 0);
        // The folder holds clips of other tests, so the check is narrowed to names with ".part".
        QCOMPARE(Leftovers(_dir.path(), QStringList()).filter(QStringLiteral(".part")), QStringList());
    }

    // Framing gives any whole numbers, odd ones included; a crop reaching past
    // the picture is clipped to it.
    void oddAndOverhangingCropsRender_data()
    {
        QTest::addColumn<QRect>("crop");
        // Odd numbers are the awkward case, as common video formats store colour at half
        // resolution and want even edges.
        QTest::newRow("odd position and size") << QRect(33, 17, 151, 151);
        // The picture is 320 wide and the crop would end at 440, so a region of 120 by 240 is
        // left. The output is still 480 by 480.
        QTest::newRow("reaching past the right edge") << QRect(200, 0, 240, 240);
    }
    void oddAndOverhangingCropsRender()
    {
        QFETCH(QRect, crop);
        const QString source = Path(QStringLiteral("small.mp4"));
        // A default clip serves both rows, so just the first one run has to make it.
        if (!QFile::exists(source)) QVERIFY(MakeClip(source, ClipSpec{}));
        TranscodeRequest request;
        request.Source = source;
        request.Target = Path(QStringLiteral("small-render.mp4"));
        request.Crop = crop;
        const auto result = Transcode(request);
        QVERIFY2(result.Ok(), qPrintable(result.Error().Message));
        const auto info = Probe(request.Target);
        QVERIFY(info.Ok());
        QCOMPARE(QSize(info.Value().Width, info.Value().Height), QSize(480, 480));
    }

    // Whatever layout the sound was stored with (a named one, or only a count
    // of channels), the render and the loop come out with the tone in stereo.
    void soundOfAnyChannelLayoutRenders_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("pan");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<bool>("specified");
        QTest::addColumn<int>("channels");
        QTest::newRow("stereo") << "stereo.mp4" << "stereo|c0=c0|c1=c0" << "aac" << true << 2;
        QTest::newRow("5.1") << "surround.mp4" << "5.1|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0" << "aac" << true << 6;
        // Matroska keeps only the count: the layout reads as unspecified
        QTest::newRow("unspecified") << "unspecified.mkv" << "6c|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0" << "pcm_s16le"
                                     << false << 6;
    }
    void soundOfAnyChannelLayoutRenders()
    {
        QFETCH(QString, file);
        QFETCH(QString, pan);
        QFETCH(QString, codec);
        QFETCH(bool, specified);
        QFETCH(int, channels);
        const QString source = Path(file);
        QVERIFY2(MakeClipWithSound(source, pan, codec), "the ffmpeg program could not make the clip");
        AVChannelLayout stored = StoredLayout(source);
        // Confirms that the source really has the layout the row speaks of. Otherwise a row could
        // pass without testing its case.
        QCOMPARE(stored.nb_channels, channels);
        QCOMPARE(stored.order != AV_CHANNEL_ORDER_UNSPEC, specified);
        av_channel_layout_uninit(&stored);

        TranscodeRequest render;
        render.Source = source;
        render.Target = Path(file + QStringLiteral(".render.mp4"));
        const auto rendered = Transcode(render);
        QVERIFY2(rendered.Ok(), qPrintable(rendered.Error().Message));
        LoopRequest loop;
        loop.Source = source;
        loop.Target = Path(file + QStringLiteral(".loop.mp4"));
        // Takes 0.1 s off the 1.5 s clip, so a copy lasts 1.4 s and the loop of two about 2.8 s.
        loop.EndTrimUs = 100000;
        loop.Copies = 2;
        const auto looped = BuildLoop(loop);
        QVERIFY2(looped.Ok(), qPrintable(looped.Error().Message));
        QVERIFY(!looped.Value().PlayedAsIs);

        for (const QString &out : {render.Target, loop.Target}) {
            AVChannelLayout written = StoredLayout(out);
            QCOMPARE(written.nb_channels, 2);
            av_channel_layout_uninit(&written);
            int rate = 0;
            const QList<float> sound = DecodeAudio(out, &rate);
            // The source tone was made at 48000 Hz, so this also shows that the sound was
            // resampled. The stretch measured next runs from 0.5 s to 0.75 s.
            QCOMPARE(rate, 44100);
            // the tone is there, away from the fades of the encoder's edges
            QVERIFY2(Rms(sound, rate / 2, rate / 4) > 0.05, qPrintable(out));
        }
    }

    void cancelledRenderLeavesNothing()
    {
        ClipSpec spec;
        spec.Width = 640;
        spec.Height = 480;
        spec.Seconds = 3.0;
        const QString source = Path(QStringLiteral("cancel.mp4"));
        QVERIFY(MakeClip(source, spec));
        // A separate folder, so that the check at the end can demand that it is completely empty.
        QTemporaryDir out;
        TranscodeRequest request;
        request.Source = source;
        request.Target = out.filePath(QStringLiteral("zupo.mp4"));
        Cancellation cancel;
        int last = -1;
        // Cancels from inside the progress call, in the middle of the work. The last value seen
        // shows how far the render went on.
        const auto result = Transcode(request, [&](int p) { last = p; if (p >= 20) cancel.Cancel(); }, cancel);
        QCOMPARE(result.Error().Code, MediaErrorCode::Cancelled);
        // At least 20 proves that the render was under way, and below 100 that it stopped before
        // finishing.
        QVERIFY(last >= 20 && last < 100);
        QCOMPARE(Leftovers(out.path(), {}), QStringList());
    }

    // A clip of 6 s with a tone: 27 copies of 5.9 s, timestamps running on
    // at every seam, a keyframe at each, and the sound near silence there.
    void loopJoinsCopiesSeamlessly()
    {
        ClipSpec spec;
        spec.Width = 160;
        spec.Height = 160;
        spec.Seconds = 6.0;
        spec.ToneHz = 1000;
        const QString source = Path(QStringLiteral("six.mp4"));
        QVERIFY(MakeClip(source, spec));
        LoopRequest request;
        request.Source = source;
        request.Target = Path(QStringLiteral("six-loop.mp4"));
        // The number of copies is left to the app's own rule, which is called with what BuildLoop
        // knows of the clip, instead of being fixed in the request.
        request.CopiesFor = zupo::SeamlessLoop::CopiesFor;
        // The fade is built for the length of one copy, 5900 ms, and not for the 6 s source. Given
        // the longer length, the fade out would fall partly behind the cut.
        request.AudioEffects << zupo::FadeAudioEffectDefinition(std::chrono::milliseconds(5900),
                                                                std::chrono::milliseconds(10));
        int last = -1;
        const auto result = BuildLoop(request, [&](int p) { last = p; });
        QVERIFY2(result.Ok(), qPrintable(result.Error().Message));
        QCOMPARE(last, 100);
        QCOMPARE(result.Value().Copies, 27);
        QVERIFY(!result.Value().PlayedAsIs);
        QCOMPARE(result.Value().CopyDurationUs, 5900000);

        const auto info = Probe(request.Target);
        QVERIFY(info.Ok());
        QVERIFY2(qAbs(info.Value().DurationSeconds() - 27 * 5.9) < 0.1, qPrintable(QString::number(info.Value().DurationSeconds())));

        const auto packets = ReadPackets(request.Target);
        const StreamPackets &video = packets[AVMEDIA_TYPE_VIDEO];
        // A copy of 5.9 s at 30 frames a second has 177 frames.
        QCOMPARE(video.Pts.size(), 27 * 177);
        // Sorted first, because packets are stored in decoding order and the check is about the
        // times at which frames are shown.
        QList<qint64> pts = video.Pts;
        std::sort(pts.begin(), pts.end());
        const qint64 frame = pts[1] - pts[0];
        for (qsizetype i = 1; i < pts.size(); ++i)
            QVERIFY2(pts[i] - pts[i - 1] == frame, qPrintable(QStringLiteral("gap before frame %1").arg(i)));
        // Keys is in file order, where packet copy * 177 is the first of its copy. A keyframe
        // there makes a copy decodable without the one before it.
        for (int copy = 0; copy < 27; ++copy) QVERIFY(video.Keys[copy * 177]);

        const StreamPackets &audio = packets[AVMEDIA_TYPE_AUDIO];
        QVERIFY(!audio.Pts.isEmpty());
        // One copy's length in the stream's own units: with a time base of 1/44100, 5.9 s is
        // 260190.
        const qint64 copySamples = av_rescale(5900000, audio.TimeBase.den, qint64(audio.TimeBase.num) * 1000000);
        for (qsizetype i = 1; i < audio.Pts.size(); ++i) {
            const qint64 end = audio.Pts[i - 1] + audio.Durations[i - 1];
            // A packet must start later than the one before it and at most one unit after its end.
            // The single unit allows for rounding; a larger step would be an audible hole.
            QVERIFY2(audio.Pts[i] > audio.Pts[i - 1] && audio.Pts[i] <= end + 1,
                     qPrintable(QStringLiteral("audio packet %1 leaves a gap").arg(i)));
        }
        const qint64 audioEnd = audio.Pts.last() + audio.Durations.last();
        // Measured over the whole file, so a small error repeated at the seams would add up and
        // show. The allowance of 1024 is the length of one AAC frame.
        QVERIFY2(qAbs(audioEnd - 27 * copySamples) <= 1024, qPrintable(QString::number(audioEnd)));

        int rate = 0;
        const QList<float> sound = DecodeAudio(request.Target, &rate);
        QCOMPARE(rate, 44100);
        // Multiplied before dividing, which gives exactly 260190 samples; the intermediate
        // 260190000 still fits an int.
        const qsizetype copyLength = 5900 * 44100 / 1000;
        // The reference loudness is a tenth of a second from the middle of the first copy, far
        // from both fades.
        const double loud = Rms(sound, copyLength / 2, 4410);
        QVERIFY(loud > 0.05); // the tone is at an eighth of full scale
        for (int seam = 1; seam < 27; ++seam) {
            // The window reaches 66 samples, 1.5 ms, to either side. That is well within the 10 ms
            // fades, so a seam that is shifted or not faded would be loud here.
            const double quiet = Rms(sound, seam * copyLength - 66, 132); // 3 ms around the seam
            QVERIFY2(quiet < 0.2 * loud, qPrintable(QStringLiteral("seam %1: %2 vs %3").arg(seam).arg(quiet).arg(loud)));
        }
    }

    void shortClipPlaysAsIs()
    {
        ClipSpec spec;
        // No longer than the 0.1 s that a loop takes off the end by default, as the 6 s clip shows
        // by coming out at 5.9 s. Nothing would be left to repeat.
        spec.Seconds = 0.1;
        spec.Width = 64;
        spec.Height = 64;
        const QString source = Path(QStringLiteral("blink.mp4"));
        QVERIFY(MakeClip(source, spec));
        LoopRequest request;
        request.Source = source;
        request.Target = Path(QStringLiteral("blink-loop.mp4"));
        request.Copies = 50;
        const auto result = BuildLoop(request);
        QVERIFY2(result.Ok(), qPrintable(result.Error().Message));
        QVERIFY(result.Value().PlayedAsIs);
        // The result names the source itself, so a caller must not treat this path as a temporary
        // file it may delete. The 50 copies asked for are reported as 1.
        QCOMPARE(result.Value().Path, source);
        QCOMPARE(result.Value().Copies, 1);
        QVERIFY(!QFile::exists(request.Target));
    }

    void badInput_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<MediaErrorCode>("code");
        // No branch in badInput matches "missing", so no file is created for this row.
        QTest::newRow("missing file") << "missing" << MediaErrorCode::NotFound;
        QTest::newRow("zero-length file") << "empty" << MediaErrorCode::Unreadable;
        QTest::newRow("text, not a video") << "text" << MediaErrorCode::Unreadable;
        QTest::newRow("truncated, index lost") << "truncated" << MediaErrorCode::Unreadable;
        QTest::newRow("audio only") << "audio" << MediaErrorCode::NotAVideo;
        // A picture file under a video's name: the oversized dimensions must be noticed although
        // the extension says otherwise.
        QTest::newRow("huge dimensions") << "huge" << MediaErrorCode::TooLarge;
    }
    void badInput()
    {
        QFETCH(QString, kind);
        QFETCH(MediaErrorCode, code);
        QTemporaryDir dir;
        const QString bad = dir.filePath(QStringLiteral("bad.mp4"));
        if (kind == "empty") {
            QFile f(bad);
            // Opening creates the file, and nothing is written to it.
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else if (kind == "text") {
            QFile f(bad);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("this is not a video\n");
        } else if (kind == "truncated") {
            ClipSpec spec;
            // Puts the index at the end of the file, so that cutting off the last third removes
            // it. With the index at the front the clip would still open.
            spec.FastStart = false;
            QVERIFY(MakeClip(bad, spec));
            QFile f(bad);
            QVERIFY(f.resize(f.size() * 2 / 3));
        } else if (kind == "audio") {
            ClipSpec spec;
            spec.Video = false;
            QVERIFY(MakeClip(bad, spec));
        } else if (kind == "huge") {
            QVERIFY(zupo::test::MakeHugePng(bad, 12000, 9000));
        }
        // Taken after the bad file is made and before the calls below, so whatever is new
        // afterwards was left by them. For the missing file the list is empty.
        const QStringList inputs = QDir(dir.path()).entryList(QDir::Files);

        // The four entry points must agree on the code, so a caller can handle bad input in one
        // way whichever it used.
        QCOMPARE(Probe(bad).Error().Code, code);
        QVERIFY(!Probe(bad).Error().Message.isEmpty());
        QCOMPARE(FrameAt(bad, 0, QSize(0, 64)).Error().Code, code);
        TranscodeRequest render;
        render.Source = bad;
        render.Target = dir.filePath(QStringLiteral("zupo.mp4"));
        QCOMPARE(Transcode(render).Error().Code, code);
        LoopRequest loop;
        loop.Source = bad;
        loop.Target = dir.filePath(QStringLiteral("loop.mp4"));
        // A fixed count, so that the request is complete and the source is the one thing wrong
        // with it.
        loop.Copies = 25;
        QCOMPARE(BuildLoop(loop).Error().Code, code);
        QCOMPARE(Leftovers(dir.path(), inputs), QStringList());
    }

    // The first keyframe is gone and no other follows: nothing decodes.
    void noKeyframeIsAnError()
    {
        QTemporaryDir dir;
        const QString bad = dir.filePath(QStringLiteral("nokey.mp4"));
        ClipSpec spec;
        spec.DropFirstKeyframe = true;
        QVERIFY(MakeClip(bad, spec));
        // Probing reads the container and does not need a decodable picture, so the problem shows
        // up just when frames are wanted.
        QVERIFY(Probe(bad).Ok()); // the container is fine
        QCOMPARE(FrameAt(bad, 500000).Error().Code, MediaErrorCode::Undecodable);
        TranscodeRequest render;
        render.Source = bad;
        render.Target = dir.filePath(QStringLiteral("zupo.mp4"));
        QCOMPARE(Transcode(render).Error().Code, MediaErrorCode::Undecodable);
        QCOMPARE(Leftovers(dir.path(), {QStringLiteral("nokey.mp4")}), QStringList());
    }

    // A failed render leaves an existing target as it was; a target in a
    // folder that does not exist is refused before anything is written.
    void failedRenderKeepsTarget()
    {
        ClipSpec spec;
        spec.Seconds = 1.0;
        const QString source = Path(QStringLiteral("keep.mp4"));
        QVERIFY(MakeClip(source, spec));
        const QString target = Path(QStringLiteral("keep-target.mp4"));
        {
            // The block closes the file before the render runs, so the old content is on disk by
            // then.
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("previous");
        }
        TranscodeRequest request;
        request.Source = source;
        request.Target = target;
        request.TrimStartUs = 2000000; // past the end: nothing to keep
        // The start of 2 s lies behind the end of the 1 s clip, which is reported as a bad
        // argument and not as an unreadable file.
        QCOMPARE(Transcode(request).Error().Code, MediaErrorCode::InvalidArgument);
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("previous"));

        // The valid start is restored so that the missing folder is what makes the second call
        // fail.
        request.TrimStartUs = 0;
        request.Target = Path(QStringLiteral("no/such/folder/zupo.mp4"));
        QCOMPARE(Transcode(request).Error().Code, MediaErrorCode::WriteFailed);
        // The missing folders must not have been created along the way, not even the outermost
        // one.
        QVERIFY(!QDir(Path(QStringLiteral("no"))).exists());
    }
};

ZUPO_TEST_MAIN(TestMedia)
#include "test_media.moc"
