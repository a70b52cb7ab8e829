/*
 * Builds media files for tests from nothing but a specification. MakeClip runs FFmpeg source
 * filters into encoders and sends the packets through a sink into the MP4 writer. CountingClip,
 * CountingGray and NearestFrame belong together: the first describes a clip whose grey encodes the
 * frame number, the other two give the grey and the frame a test should expect. MakeHugePng writes
 * its PNG chunks by hand, since its header has to promise more pixels than the data holds.
 */
#include "support/MediaFixtures.h"

#include <QFile>
#include <QtEndian>
#include <zlib.h>

#include "platform/media/FfmpegInternal.h"

extern "C" {
#include <libavfilter/buffersink.h>
}

using namespace platform::media;
using namespace platform::media::detail;

namespace zupo::test {

namespace {
// Passes packets on, leaving out the first video packet when asked.
class DroppingSink : public PacketSink
{
public:
    DroppingSink(Mp4Writer &w, bool dropFirstVideo) : _w(w), _drop(dropFirstVideo) {}
    MediaError Write(AVPacket *p, int stream) override
    {
        // Video is stream 0 when present because MakeClip adds it first. The empty error lets
        // encoding go on as if the packet had been written.
        if (_drop && stream == 0) {
            _drop = false;
            return {};
        }
        return _w.Write(p, stream);
    }

private:
    Mp4Writer &_w;
    bool _drop;
};
} // namespace

bool MakeClip(const QString &path, const ClipSpec &spec)
{
    const QString seconds = QString::number(spec.Seconds, 'f', 3);
    FilterGraph video, audio;
    CodecPtr venc, aenc;
    EncodingProfile profile;
    std::vector<const AVCodecParameters *> pars;
    std::vector<AVRational> tbs;
    OwnedParameters vpar, apar;
    int audioStream = -1;

    if (spec.Video) {
        const QString chain = spec.Pattern.arg(QStringLiteral("%1x%2").arg(spec.Width).arg(spec.Height))
                                  .arg(spec.FrameRate)
                                  .arg(seconds) +
                              QStringLiteral(",format=yuv420p");
        if (IsError(MakeSourceGraph(video, false, chain, 0))) return false;
        VideoSettings vs;
        vs.Width = spec.Width;
        vs.Height = spec.Height;
        vs.FrameRate = {spec.FrameRate, 1};
        vs.Preset = QStringLiteral("ultrafast");
        // Far more frames than a test clip holds, so the first keyframe is the only one and
        // dropping it leaves no other to start from.
        if (spec.DropFirstKeyframe) vs.Gop = 100000;
        if (spec.BFrames) {
            vs.Preset = QStringLiteral("medium");
            vs.Gop = 250;
        }
        if (IsError(OpenVideoEncoder(venc, vs))) return false;
        avcodec_parameters_from_context(vpar.Par, venc.get());
        pars.push_back(vpar.Par);
        tbs.push_back(venc->time_base);
    }
    if (spec.Audio) {
        // The audio encoder is opened before its graph, the reverse of video, because the graph
        // needs the encoder's frame size to deliver frames of that many samples.
        if (IsError(OpenAudioEncoder(aenc, profile))) return false;
        const QString chain = QStringLiteral("sine=frequency=%1:sample_rate=44100:duration=%2,"
                                             "aformat=sample_fmts=fltp:channel_layouts=stereo")
                                  .arg(spec.ToneHz)
                                  .arg(seconds);
        if (IsError(MakeSourceGraph(audio, true, chain, aenc->frame_size))) return false;
        avcodec_parameters_from_context(apar.Par, aenc.get());
        audioStream = int(pars.size());
        pars.push_back(apar.Par);
        tbs.push_back(aenc->time_base);
    }
    Mp4Writer writer(path);
    if (IsError(writer.Begin(pars, tbs, spec.Rotation, spec.FastStart))) return false;
    DroppingSink sink(writer, spec.DropFirstKeyframe);
    FramePtr f = NewFrame();
    bool videoDone = !spec.Video, audioDone = !spec.Audio;
    int64_t vpts = 0, apts = 0;
    // The stream that is behind in time goes next, and a tie goes to video. With a video time base
    // of 1/30 and 1024-sample audio frames, video frame 0 is followed by audio at 0 and 23.2 ms,
    // then video frame 1 at 33.3 ms.
    while (!videoDone || !audioDone) {
        // keep the streams roughly interleaved by time
        const bool pickVideo = !videoDone && (audioDone || av_compare_ts(vpts, tbs[0], apts, {1, 44100}) <= 0);
        FilterGraph &g = pickVideo ? video : audio;
        const int rc = av_buffersink_get_frame(g.Sink, f.get());
        // A negative result, such as the end of the source, finishes this stream only; the loop
        // goes on until the other is done too.
        if (rc < 0) {
            (pickVideo ? videoDone : audioDone) = true;
            continue;
        }
        if (pickVideo) {
            f->pts = vpts++;
            // Clears any picture type set by the filter, so the encoder places keyframes by its
            // own settings.
            f->pict_type = AV_PICTURE_TYPE_NONE;
            if (IsError(Encode(venc.get(), f.get(), 0, sink))) return false;
        } else {
            f->pts = apts;
            apts += f->nb_samples;
            if (IsError(Encode(aenc.get(), f.get(), audioStream, sink))) return false;
        }
        av_frame_unref(f.get());
    }
    // A null frame drains the packets an encoder still holds back. Both drains must come before
    // Finish, or the last pictures and samples would be lost.
    if (venc && IsError(Encode(venc.get(), nullptr, 0, sink))) return false;
    if (aenc && IsError(Encode(aenc.get(), nullptr, audioStream, sink))) return false;
    return !IsError(writer.Finish());
}

ClipSpec CountingClip(int width, int height, double seconds)
{
    ClipSpec spec;
    spec.Width = width;
    spec.Height = height;
    spec.Seconds = seconds;
    spec.FrameRate = 30;
    spec.Audio = false;
    // Luma runs from 16 at frame 0 to 212 at frame 49 and is 16 again at frame 50, which stays
    // inside the video range of 16 to 235. Chroma of 128 means no colour.
    spec.Pattern = QStringLiteral("nullsrc=size=%1:rate=%2:duration=%3,geq=lum='16+4*mod(N,50)':cb=128:cr=128");
    return spec;
}

// Undoes the video range: luma less 16 is 4 per frame, stretched from 219 steps to 255. Frame 10
// gives about 46.6 and frame 49 about 228.2, so neighbours differ by about 4.7.
double CountingGray(int frame) { return 4.0 * (frame % 50) * 255.0 / 219.0; }

// Takes times from 0 up, as the division rounds toward zero. At 30 fps, 60000 us falls in frame 1,
// 26667 us after its start but only 6667 us before frame 2, so the result is 2.
int NearestFrame(qint64 timeUs, int frameRate)
{
    const qint64 before = timeUs * frameRate / 1000000; // the frame at or before the time
    const double sinceBefore = timeUs - before * 1e6 / frameRate;
    const double untilAfter = (before + 1) * 1e6 / frameRate - timeUs;
    return sinceBefore <= untilAfter ? int(before) : int(before + 1);
}

bool MakeHugePng(const QString &path, int width, int height)
{
    // A PNG chunk is the data length, the type, the data and a checksum. The length counts the
    // data alone, while the checksum covers type and data.
    auto chunk = [](const QByteArray &type, const QByteArray &data) {
        QByteArray out(4, 0);
        qToBigEndian<quint32>(quint32(data.size()), out.data());
        const QByteArray body = type + data;
        out += body;
        QByteArray crc(4, 0);
        qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size()))),
                              crc.data());
        return out + crc;
    };
    // The last three bytes stay 0: standard compression and filtering, no interlacing.
    QByteArray ihdr(13, 0);
    qToBigEndian<quint32>(quint32(width), ihdr.data());
    qToBigEndian<quint32>(quint32(height), ihdr.data() + 4);
    ihdr[8] = 8; // bit depth
    ihdr[9] = 2; // RGB
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png += chunk("IHDR", ihdr);
    // two rows of pixels, so readers learn the size; the rest is missing
    const QByteArray rows(2 * (3 * width + 1), 0);
    // Each row is one filter byte and three bytes per pixel, so a width of 10000 gives 60002 bytes
    // before compression, whatever height the header claims.
    png += chunk("IDAT", qCompress(rows).mid(4)); // qCompress puts the length before the zlib stream
    png += chunk("IEND", {});
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(png) == png.size();
}

} // namespace zupo::test
