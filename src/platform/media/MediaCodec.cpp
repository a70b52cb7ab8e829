/*
 * Reads video files through FFmpeg to report their properties, pick still pictures, re-encode a
 * trimmed and cropped part to MP4, or build a repeating loop. Stills come from one forward
 * decoding pass that compares each wanted time with the frames around it. Both kinds of render
 * share one pipeline: packets go through a decoder, a filter graph and an encoder into a packet
 * sink, which is the MP4 writer for a transcode and memory for a loop. The pipeline has to be set
 * up before the writer begins, because the writer needs the parameters and time bases of the
 * opened encoders.
 */
#include "platform/media/MediaCodec.h"

#include <QFile>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <numeric>

#include "platform/media/FfmpegInternal.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace platform::media::codec {

using namespace detail;

namespace {

// Filter arguments take decimal seconds, so 1500000 becomes "1.500000"; six digits keep the full
// microsecond.
QString Seconds(qint64 us) { return QString::number(us / 1e6, 'f', 6); }

MediaError Cancelled() { return Fail(MediaErrorCode::Cancelled, QStringLiteral("The work was cancelled.")); }

// Output size for a requested size over a displayed size: 0 on one side
// keeps the aspect ratio, 0 on both keeps the displayed size.
QSize FitSize(QSize requested, int dw, int dh)
{
    int w = requested.width() > 0 ? requested.width() : 0;
    int h = requested.height() > 0 ? requested.height() : 0;
    if (!w && !h) return {dw, dh};
    // Asking for 0 by 360 over a 1920 by 1080 picture gives 360 * 1920 / 1080 = 640. The floor of
    // 1 keeps very flat or narrow pictures from rounding to an empty side.
    if (!w) w = std::max(1, int(std::lround(double(h) * dw / dh)));
    if (!h) h = std::max(1, int(std::lround(double(w) * dh / dw)));
    // Each side is capped on its own after the ratio was worked out, so a size beyond the cap no
    // longer keeps the aspect ratio.
    return {std::min(w, MaxVideoSide), std::min(h, MaxVideoSide)};
}

struct SwsDeleter { void operator()(SwsContext *c) const { sws_freeContext(c); } };

// Pictures of one stream turned into upright QImages of one size.
class FrameConverter
{
public:
    FrameConverter(QSize displayed, int rotation) : _rotation(rotation)
    {
        // Scaling happens before turning, so for a quarter turn the target has its sides swapped:
        // a displayed 1080 by 1920 with rotation 90 is scaled to 1920 by 1080 and then turned.
        _coded = rotation % 180 ? displayed.transposed() : displayed;
    }
    // seq tells decoded frames apart (their timestamps may be missing)
    QImage Convert(const AVFrame *f, int64_t seq)
    {
        // Several wanted times often fall on the same frame; the last picture is handed out again
        // instead of being scaled anew. One picture is remembered, so going back to an earlier
        // frame converts again.
        if (seq == _lastSeq && !_last.isNull()) return _last;
        // sws_getCachedContext either returns the context it was given or frees it and makes
        // another. Ownership therefore has to be released first, or the unique_ptr would free it a
        // second time. Passing the frame's own size and format each time also copes with a stream
        // that changes them midway.
        _sws.reset(sws_getCachedContext(_sws.release(), f->width, f->height, AVPixelFormat(f->format), _coded.width(),
                                        _coded.height(), AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!_sws) return {};
        QImage img(_coded, QImage::Format_RGB32);
        // The scaler writes straight into the image's memory. BGRA byte order is how Format_RGB32
        // lies in memory on little-endian machines, so no copy or channel swap follows.
        uint8_t *dst[4] = {img.bits(), nullptr, nullptr, nullptr};
        int stride[4] = {int(img.bytesPerLine()), 0, 0, 0};
        sws_scale(_sws.get(), f->data, f->linesize, 0, f->height, dst, stride);
        if (_rotation) img = img.transformed(QTransform().rotate(_rotation));
        _lastSeq = seq;
        _last = img;
        return img;
    }

private:
    int _rotation;
    QSize _coded;
    std::unique_ptr<SwsContext, SwsDeleter> _sws;
    // Frame numbers start at 0, so -1 matches none of them.
    int64_t _lastSeq = -1;
    QImage _last;
};

} // namespace

MediaResult<MediaInfo> Probe(const QString &path)
{
    InputFile in;
    MediaError e = in.Open(path);
    if (IsError(e)) return e;
    return in.Info();
}

// Sorts the wanted times, seeks once to the earliest and decodes forwards, settling each time as
// soon as a frame at or after it arrives. Frames come back in the caller's order, duplicates
// included. The passing times are extras: they are answered from frames decoded anyway and do not
// prolong the decoding.
MediaResult<StripFrames> FrameStripPassing(const QString &path, const QList<qint64> &timesUs,
                                           const QList<qint64> &passingTimesUs, QSize size, const Cancellation &cancel)
{
    StripFrames out;
    // Returning here also protects the first() and last() calls below, which need at least one
    // entry. Passing times alone yield nothing.
    if (timesUs.isEmpty()) return out;
    InputFile in;
    MediaError e = in.Open(path);
    if (IsError(e)) return e;
    e = in.OpenDecoders(true, false);
    if (IsError(e)) return e;
    const MediaInfo &info = in.Info();
    FrameConverter converter(FitSize(size, info.DisplayWidth(), info.DisplayHeight()), info.Rotation);

    // Holds indexes rather than times, so results can be stored in the caller's positions: times
    // 900, 100, 500 give the order 1, 2, 0.
    QList<int> order(timesUs.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return timesUs[a] < timesUs[b]; });
    QList<QImage> images(timesUs.size());
    qsizetype next = 0;
    QList<qint64> passing = passingTimesUs;
    std::sort(passing.begin(), passing.end());
    // unique() drops only neighbours that are equal, so it relies on the sort just before it.
    passing.erase(std::unique(passing.begin(), passing.end()), passing.end());
    qsizetype nextPassing = 0;

    AVStream *vs = in.VideoStream();
    AVCodecContext *dec = in.VideoDecoder();
    in.SeekTo(timesUs[order.first()]);
    FramePtr prev = NewFrame(), cur = NewFrame();
    PacketPtr pkt = NewPacket();
    qint64 prevTime = -1;
    bool anyFrame = false;
    int64_t seq = 0; // of the frame in cur; prev holds seq - 1

    // Each target takes the nearer of the frames either side of it.
    auto take = [&]() {
        qint64 t = in.FrameTimeUs(cur.get(), vs);
        // A frame without a usable time is placed one microsecond after the previous one, which
        // keeps time moving forwards. For the first frame this gives 0.
        if (t < 0) t = prevTime + 1;
        auto nearest = [&](qint64 target) {
            // With frames at 1000 and 1040, a target of 1020 is 20 from both and takes the earlier
            // one, while 1021 takes the later. Before any frame has gone by, the current one is
            // the only choice.
            const bool usePrev = anyFrame && prevTime >= 0 && (target - prevTime) <= (t - target);
            return usePrev ? converter.Convert(prev.get(), seq - 1) : converter.Convert(cur.get(), seq);
        };
        // Targets beyond this frame stay open, since the next frame may lie nearer.
        for (; next < order.size() && timesUs[order[next]] <= t; ++next)
            images[order[next]] = nearest(timesUs[order[next]]);
        // a passing time before the first decoded frame was not gone by
        for (; nextPassing < passing.size() && passing[nextPassing] <= t; ++nextPassing)
            if (anyFrame || passing[nextPassing] == t) out.Passed.insert(passing[nextPassing], nearest(passing[nextPassing]));
        prevTime = t;
        // av_frame_move_ref overwrites its destination without releasing it, so the old picture
        // has to be let go first. The move leaves cur blank for the next receive.
        av_frame_unref(prev.get());
        av_frame_move_ref(prev.get(), cur.get());
        anyFrame = true;
        ++seq;
    };
    auto receive = [&]() {
        // Ends as soon as the last wanted time is settled, even if the decoder holds more frames.
        // Passing times later than the frame that settled it are left out of the result.
        while (next < order.size() && avcodec_receive_frame(dec, cur.get()) >= 0)
            take();
    };

    // Once a packet shown at or after the last time has gone in, a packet
    // decoded no earlier than it cannot hold a nearer frame: the decoder is
    // drained there rather than fed on (with frame threads each packet fed
    // on is a whole picture decoded for nothing).
    const qint64 lastUs = timesUs[order.last()];
    // Packet times include the container's start offset, while the wanted times count from zero.
    // With a start of 1.4 s and a 1/90000 time base this is 126000, so a packet stamped 216000
    // lies at 90000 ticks, or 1000000 us.
    const int64_t start = in.Format()->start_time != AV_NOPTS_VALUE
                              ? av_rescale_q(in.Format()->start_time, AV_TIME_BASE_Q, vs->time_base)
                              : 0;
    auto packetUs = [&](int64_t ts) {
        // A missing timestamp becomes -1, which the checks on dts and reachedUs below leave out of
        // account.
        return ts == AV_NOPTS_VALUE ? qint64(-1) : qint64(av_rescale_q(ts - start, vs->time_base, AV_TIME_BASE_Q));
    };
    qint64 reachedUs = -1; // the earliest shown time at or after lastUs fed so far

    bool readFailed = false;
    while (next < order.size()) {
        if (cancel.IsCancelled()) return Cancelled();
        const int rc = av_read_frame(in.Format(), pkt.get());
        if (rc < 0) {
            // Remembered to choose the error code if no picture came out at all. When some frames
            // were decoded before the failure, the remaining times are still answered from the
            // last of them.
            readFailed = rc != AVERROR_EOF;
            break;
        }
        if (pkt->stream_index == in.VideoIndex()) {
            const qint64 pts = packetUs(pkt->pts), dts = packetUs(pkt->dts);
            // A picture is not shown before it is decoded, so a packet whose dts has reached
            // reachedUs can only bring a later picture. It is dropped without being sent.
            if (reachedUs >= 0 && dts >= reachedUs) {
                av_packet_unref(pkt.get());
                break;
            }
            // Packets arrive in decoding order, so the smallest qualifying pts is kept. With a
            // last time of 1000, a packet with pts 1120 sets 1120 and a following one with pts
            // 1040 lowers it to 1040; the first packet with dts 1040 or more then ends the
            // reading.
            if (pts >= lastUs && dts >= 0 && (reachedUs < 0 || pts < reachedUs)) reachedUs = pts;
            if (avcodec_send_packet(dec, pkt.get()) >= 0) receive();
        }
        av_packet_unref(pkt.get());
    }
    if (next < order.size()) {
        // A null packet starts the drain: the decoder gives out the frames it was holding back for
        // reordering or in its threads.
        avcodec_send_packet(dec, nullptr);
        receive();
    }
    if (!anyFrame)
        return Fail(readFailed ? MediaErrorCode::Unreadable : MediaErrorCode::Undecodable,
                    QStringLiteral("No picture of the video could be decoded."));
    // times past the last frame show the last frame
    for (; next < order.size(); ++next)
        images[order[next]] = converter.Convert(prev.get(), seq - 1);
    // By now each slot has been assigned, so a null image means its conversion failed, not that a
    // time was missed.
    for (const QImage &img : images)
        if (img.isNull()) return Fail(MediaErrorCode::Undecodable, QStringLiteral("A picture could not be converted."));
    out.Frames = std::move(images);
    return out;
}

// ---- rendering -----------------------------------------------------------

namespace {

// Keeps packets in memory, for the loop's copies.
class MemorySink : public PacketSink
{
public:
    MediaError Write(AVPacket *pkt, int stream) override
    {
        // The clone holds its own reference to the data, so it outlives the caller's packet.
        Packets.push_back({stream, PacketPtr(av_packet_clone(pkt))});
        return {};
    }
    struct Entry { int Stream; PacketPtr Packet; };
    std::vector<Entry> Packets;
};

// What to render, on the input's timeline in microseconds counted from its start. EndUs has to be
// greater than StartUs; both callers make sure of that before a Renderer gets the plan.
struct RenderPlan
{
    qint64 StartUs = 0;
    qint64 EndUs = 0;
    QRect Crop;      // displayed pixels, already clipped; null for none
    QSize OutSize;   // 0 by 0: the displayed (cropped) size, made even
    EncodingProfile Profile;
    // The audio encoder is still opened, as its parameters and frame size are needed, but Run
    // neither feeds nor flushes it. BuildLoop does both afterwards.
    bool KeepAudioFrames = false; // collect the audio instead of encoding it
};

// Drives one render: Setup builds the filter graphs and encoders, then a single Run reads the
// input and pushes everything through. It keeps references to the input and the sink, so both must
// outlive it.
class Renderer
{
public:
    Renderer(InputFile &in, RenderPlan plan) : _in(in), _plan(std::move(plan)) {}

    MediaError Setup(PacketSink &sink);
    // fraction: 0 to 1 of the planned length written
    MediaError Run(const std::function<void(double)> &progress, const Cancellation &cancel);

    std::vector<const AVCodecParameters *> Parameters() const
    {
        // The positions are the stream numbers used throughout: 0 for video and 1 for audio, if
        // there is any. TimeBases keeps the same order, and both need a finished Setup.
        std::vector<const AVCodecParameters *> p{_videoPar.Par};
        if (_audioEncoder) p.push_back(_audioPar.Par);
        return p;
    }
    std::vector<AVRational> TimeBases() const
    {
        std::vector<AVRational> t{_videoEncoder->time_base};
        if (_audioEncoder) t.push_back(_audioEncoder->time_base);
        return t;
    }
    AVCodecContext *VideoEncoder() const { return _videoEncoder.get(); }
    AVCodecContext *AudioEncoder() const { return _audioEncoder.get(); }
    // Counts output slots up to the last picture, not pictures encoded: pts 0, 1 and 3 give 4.
    // That makes it a length, which is what the loop needs to space its copies.
    int64_t FramesWritten() const { return _lastVideoPts + 1; }
    std::vector<FramePtr> &AudioFrames() { return _audioFrames; }
    qint64 WrittenUs() const
    {
        // 150 slots with a time base of 1/30 give 5000000 us.
        return _lastVideoPts < 0 ? 0 : av_rescale_q(_lastVideoPts + 1, _videoEncoder->time_base, AV_TIME_BASE_Q);
    }

private:
    MediaError DrainVideo();
    MediaError DrainAudio();
    MediaError Feed(AVCodecContext *dec, FilterGraph &g, AVStream *st, const AVPacket *pkt);

    InputFile &_in;
    RenderPlan _plan;
    PacketSink *_sink = nullptr;
    FilterGraph _video, _audio;
    CodecPtr _videoEncoder, _audioEncoder;
    OwnedParameters _videoPar, _audioPar;
    int64_t _lastVideoPts = -1;
    std::vector<FramePtr> _audioFrames;
    std::function<void(double)> _progress;
};

MediaError Renderer::Setup(PacketSink &sink)
{
    _sink = &sink;
    const MediaInfo &info = _in.Info();
    QStringList chain;
    // Seeking may land before the start, so the trim filter makes the exact cut. setpts then moves
    // the first kept picture to time 0, where the output slots start counting.
    chain << QStringLiteral("trim=start=%1:end=%2").arg(Seconds(_plan.StartUs), Seconds(_plan.EndUs))
          << QStringLiteral("setpts=PTS-STARTPTS");
    // Turning comes before cropping because the crop is given in displayed pixels.
    if (!RotationFilter(info.Rotation).isEmpty()) chain << RotationFilter(info.Rotation);
    QSize shown(info.DisplayWidth(), info.DisplayHeight());
    if (!_plan.Crop.isNull() && _plan.Crop != QRect(QPoint(0, 0), shown)) {
        // Without exact=1 the crop filter would round odd offsets and sizes to fit the subsampled
        // colour planes.
        chain << QStringLiteral("crop=%1:%2:%3:%4:exact=1")
                     .arg(_plan.Crop.width())
                     .arg(_plan.Crop.height())
                     .arg(_plan.Crop.x())
                     .arg(_plan.Crop.y());
        shown = _plan.Crop.size();
    }
    // yuv420p halves the colour planes, so the default size is made even: 1081 becomes 1080.
    // isEmpty() is true if either side is 0, so a size with one side given also falls back to the
    // shown size.
    QSize out = _plan.OutSize.isEmpty() ? QSize(shown.width() & ~1, shown.height() & ~1) : _plan.OutSize;
    // A side of 1 pixel would have become 0 by the rounding above.
    out = out.expandedTo(QSize(2, 2));
    if (out != shown) chain << QStringLiteral("scale=%1:%2:flags=bicubic").arg(out.width()).arg(out.height());
    chain << QStringLiteral("setsar=1") << QStringLiteral("format=yuv420p");
    MediaError e = MakeVideoGraph(_video, _in.VideoDecoder(), _in.VideoStream()->time_base, chain.join(u','));
    if (IsError(e)) return e;

    AVRational rate = av_guess_frame_rate(_in.Format(), _in.VideoStream(), nullptr);
    // Some files carry no usable rate or an absurd one; anything unknown or outside 1 to 240
    // frames per second is encoded at 30.
    if (rate.num <= 0 || rate.den <= 0 || av_q2d(rate) > 240 || av_q2d(rate) < 1) rate = {30, 1};
    VideoSettings vs;
    // Size is read from the end of the finished graph, so the encoder matches the frames it will
    // get. This is why the graph is made before the encoder.
    vs.Width = av_buffersink_get_w(_video.Sink);
    vs.Height = av_buffersink_get_h(_video.Sink);
    vs.FrameRate = rate;
    vs.Preset = _plan.Profile.Preset;
    vs.Crf = _plan.Profile.Crf;
    vs.Threads = _plan.Profile.Threads;
    e = OpenVideoEncoder(_videoEncoder, vs);
    if (IsError(e)) return e;
    avcodec_parameters_from_context(_videoPar.Par, _videoEncoder.get());

    if (_in.AudioDecoder()) {
        e = OpenAudioEncoder(_audioEncoder, _plan.Profile);
        if (IsError(e)) return e;
        avcodec_parameters_from_context(_audioPar.Par, _audioEncoder.get());
        // Cuts at the same two times as the video chain so that sound and picture stay together.
        // The first arg call fills %1 and %2 in one go, and the next fills both places of %3.
        const QString achain = QStringLiteral("atrim=start=%1:end=%2,asetpts=PTS-STARTPTS,aresample=%3,"
                                              "aformat=sample_fmts=fltp:sample_rates=%3:channel_layouts=%4")
                                   .arg(Seconds(_plan.StartUs), Seconds(_plan.EndUs))
                                   .arg(_plan.Profile.SampleRate)
                                   .arg(_plan.Profile.Channels == 1 ? QStringLiteral("mono") : QStringLiteral("stereo"));
        e = MakeAudioGraph(_audio, _in.AudioDecoder(), _in.AudioStream()->time_base, achain,
                           _audioEncoder->frame_size);
        if (IsError(e)) return e;
    }
    return {};
}

MediaError Renderer::DrainVideo()
{
    FramePtr f = NewFrame();
    const AVRational tb = av_buffersink_get_time_base(_video.Sink);
    for (;;) {
        const int rc = av_buffersink_get_frame(_video.Sink, f.get());
        // The filters want more input before they can give another frame; this is the usual way
        // out, not a failure.
        if (rc == AVERROR(EAGAIN)) return {};
        if (rc == AVERROR_EOF) {
            // Also reached before the input ends, once trim has passed its end time. Feed then
            // ignores further packets of this stream, and Run can stop reading early.
            _video.Ended = true;
            return {};
        }
        if (rc < 0) return Fail(MediaErrorCode::Undecodable, QStringLiteral("Filtering failed (%1).").arg(AvErrorText(rc)));
        // Rounds to the nearest output slot. With a 1/30 time base, frames at 0.033 s and 0.040 s
        // both land on slot 1 and the second is dropped below. PASS_MINMAX leaves a missing
        // timestamp as the smallest integer, so such a frame is dropped as well.
        const int64_t pts = av_rescale_q_rnd(f->pts, tb, _videoEncoder->time_base,
                                             AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
        if (pts <= _lastVideoPts) { // two input frames on one output slot: keep the first
            av_frame_unref(f.get());
            continue;
        }
        _lastVideoPts = pts;
        f->pts = pts;
        // The decoder's picture type would otherwise force the source's keyframe pattern on the
        // encoder.
        f->pict_type = AV_PICTURE_TYPE_NONE;
        MediaError e = Encode(_videoEncoder.get(), f.get(), 0, *_sink);
        av_frame_unref(f.get());
        if (IsError(e)) return e;
        if (_progress && _plan.EndUs > _plan.StartUs)
            _progress(std::min(1.0, double(WrittenUs()) / double(_plan.EndUs - _plan.StartUs)));
    }
}

MediaError Renderer::DrainAudio()
{
    for (;;) {
        // A fresh frame each round, because a kept one is moved into _audioFrames.
        FramePtr f = NewFrame();
        const int rc = av_buffersink_get_frame(_audio.Sink, f.get());
        if (rc == AVERROR(EAGAIN)) return {};
        if (rc == AVERROR_EOF) {
            _audio.Ended = true;
            return {};
        }
        if (rc < 0) return Fail(MediaErrorCode::Undecodable, QStringLiteral("Filtering failed (%1).").arg(AvErrorText(rc)));
        if (_plan.KeepAudioFrames) {
            _audioFrames.push_back(std::move(f));
            continue;
        }
        f->pts = av_rescale_q(f->pts, av_buffersink_get_time_base(_audio.Sink), _audioEncoder->time_base);
        MediaError e = Encode(_audioEncoder.get(), f.get(), 1, *_sink);
        if (IsError(e)) return e;
    }
}

// Sends one packet through a decoder and its filter graph, draining the graph after each frame. A
// null packet means the end of the input: the decoder gives up its held frames, then the graph's
// source is closed so that the filters finish too.
MediaError Renderer::Feed(AVCodecContext *dec, FilterGraph &g, AVStream *st, const AVPacket *pkt)
{
    if (g.Ended) return {};
    if (avcodec_send_packet(dec, pkt) < 0 && pkt) return {}; // a damaged packet: skip it
    FramePtr f = NewFrame();
    for (;;) {
        const int rc = avcodec_receive_frame(dec, f.get());
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) break;
        if (rc < 0) break;
        // A frame without a time cannot be placed by the trim filter, so it is discarded instead
        // of being added.
        f->pts = _in.RelativePts(f.get(), st);
        const int added = f->pts != AV_NOPTS_VALUE ? av_buffersrc_add_frame_flags(g.Source, f.get(), 0) : 0;
        av_frame_unref(f.get());
        // End of file from the source means the graph takes no more input because its part is
        // complete, so it is not an error.
        if (added < 0 && added != AVERROR_EOF)
            return Fail(MediaErrorCode::Undecodable, QStringLiteral("Filtering failed (%1).").arg(AvErrorText(added)));
        MediaError e = &g == &_video ? DrainVideo() : DrainAudio();
        if (IsError(e)) return e;
        if (g.Ended) break;
    }
    if (!pkt && !g.Ended) { // end of input: let the filters finish
        const int closed = av_buffersrc_add_frame_flags(g.Source, nullptr, 0);
        if (closed < 0 && closed != AVERROR_EOF)
            return Fail(MediaErrorCode::Undecodable, QStringLiteral("Filtering failed (%1).").arg(AvErrorText(closed)));
        return &g == &_video ? DrainVideo() : DrainAudio();
    }
    return {};
}

MediaError Renderer::Run(const std::function<void(double)> &progress, const Cancellation &cancel)
{
    _progress = progress;
    // One seek serves both streams; each graph trims away what comes before the start.
    _in.SeekTo(_plan.StartUs);
    PacketPtr pkt = NewPacket();
    bool readFailed = false;
    const bool hasAudio = _audioEncoder != nullptr;
    for (;;) {
        if (cancel.IsCancelled()) return Cancelled();
        // Both graphs have to finish, as packets of the two streams are interleaved and the sound
        // for the last pictures may still follow.
        if (_video.Ended && (!hasAudio || _audio.Ended)) break;
        const int rc = av_read_frame(_in.Format(), pkt.get());
        if (rc < 0) {
            // An input/output error is treated like the end of the file here; the length check
            // further down decides whether too much is missing.
            readFailed = rc != AVERROR_EOF && rc != AVERROR(EIO);
            break;
        }
        MediaError e;
        if (pkt->stream_index == _in.VideoIndex())
            e = Feed(_in.VideoDecoder(), _video, _in.VideoStream(), pkt.get());
        else if (hasAudio && pkt->stream_index == _in.AudioIndex())
            e = Feed(_in.AudioDecoder(), _audio, _in.AudioStream(), pkt.get());
        av_packet_unref(pkt.get());
        if (IsError(e)) return e;
    }
    if (cancel.IsCancelled()) return Cancelled();
    // Runs after an early stop as well, where a graph that has already ended returns at once.
    MediaError e = Feed(_in.VideoDecoder(), _video, _in.VideoStream(), nullptr);
    if (!IsError(e) && hasAudio) e = Feed(_in.AudioDecoder(), _audio, _in.AudioStream(), nullptr);
    if (IsError(e)) return e;
    if (_lastVideoPts < 0)
        return Fail(readFailed ? MediaErrorCode::Unreadable : MediaErrorCode::Undecodable,
                    QStringLiteral("No picture of the video could be decoded."));
    // A file that stops well before the length it declares is damaged; do not
    // pass a shortened render off as complete.
    const AVStream *vs = _in.VideoStream();
    // The video stream may be shorter than the file, for instance when the sound runs on, so its
    // own duration is preferred and capped by the file's.
    qint64 videoEnd = vs->duration > 0 ? av_rescale_q(vs->duration, vs->time_base, AV_TIME_BASE_Q) : _in.Info().DurationUs;
    videoEnd = std::min(videoEnd, _in.Info().DurationUs);
    const qint64 expected = std::min(_plan.EndUs, videoEnd) - _plan.StartUs;
    // Allows half a second or four frames, whichever is longer: at 30 frames per second four
    // frames are about 133 ms, so 500000 applies, while at 1 per second it is 4 s. Of 10 s
    // expected, 9.6 s written passes and 9.4 s fails.
    const qint64 slack = std::max<qint64>(500000, 4 * av_rescale_q(1, _videoEncoder->time_base, AV_TIME_BASE_Q));
    if (readFailed || WrittenUs() + slack < expected)
        return Fail(MediaErrorCode::Unreadable, QStringLiteral("The video is damaged or cut short."));
    e = Encode(_videoEncoder.get(), nullptr, 0, *_sink);
    // A flushed encoder accepts no more frames, so with kept audio it has to stay open for
    // BuildLoop.
    if (!IsError(e) && hasAudio && !_plan.KeepAudioFrames) e = Encode(_audioEncoder.get(), nullptr, 1, *_sink);
    return e;
}

ProgressHandler Throttled(const ProgressHandler &progress)
{
    if (!progress) return {};
    // Shared through a pointer because std::function copies its callable, and all copies must see
    // the same last value. Starting at -1 lets the first 0 through.
    auto last = std::make_shared<int>(-1);
    return [progress, last](int p) {
        if (p == *last) return;
        *last = p;
        progress(p);
    };
}

MediaError OpenForRender(InputFile &in, const QString &source, int threads)
{
    MediaError e = in.Open(source);
    if (IsError(e)) return e;
    return in.OpenDecoders(true, true, threads);
}

} // namespace

MediaResult<QString> Transcode(const TranscodeRequest &request, const ProgressHandler &progressIn,
                               const Cancellation &cancel)
{
    const ProgressHandler progress = Throttled(progressIn);
    MediaError e = CheckTarget(request.Target);
    if (IsError(e)) return e;
    InputFile in;
    e = OpenForRender(in, request.Source, request.Profile.Threads);
    if (IsError(e)) return e;
    const MediaInfo &info = in.Info();

    RenderPlan plan;
    plan.StartUs = std::max<qint64>(0, request.TrimStartUs);
    // A negative end means up to the end of the file, and a later one is clamped: for a 10 s file,
    // an end of 12 s gives 10 s.
    plan.EndUs = request.TrimEndUs < 0 ? info.DurationUs : std::min(request.TrimEndUs, info.DurationUs);
    if (plan.EndUs <= plan.StartUs)
        return Fail(MediaErrorCode::InvalidArgument, QStringLiteral("The part to keep is empty."));
    if (!request.Crop.isNull()) {
        // A 100 by 100 crop at x 1900 of a 1920 wide picture shrinks to 20 by 100. Without any
        // overlap the result has no width and is refused below.
        plan.Crop = request.Crop.intersected(QRect(0, 0, info.DisplayWidth(), info.DisplayHeight()));
        if (plan.Crop.width() < 2 || plan.Crop.height() < 2)
            return Fail(MediaErrorCode::InvalidArgument, QStringLiteral("The crop lies outside the picture."));
    }
    plan.Profile = request.Profile;
    plan.OutSize = QSize(request.Profile.Width, request.Profile.Height);

    Mp4Writer writer(request.Target);
    Renderer renderer(in, plan);
    e = renderer.Setup(writer);
    if (IsError(e)) return e;
    e = writer.Begin(renderer.Parameters(), renderer.TimeBases());
    if (IsError(e)) return e;
    if (progress) progress(0);
    // Stops at 99, since the file is complete only after Finish.
    e = renderer.Run([&](double f) { if (progress) progress(std::min(99, int(f * 100))); }, cancel);
    if (IsError(e)) {
        // Cancelling ends up here as well, because Run reports it as an error.
        writer.Abort();
        return e;
    }
    e = writer.Finish();
    if (IsError(e)) return e;
    if (progress) progress(100);
    return request.Target;
}

// Encodes the trimmed middle of the file once into memory, fits its sound to the exact picture
// length and runs it through the effects, then writes the same packets repeatedly with shifted
// times. Extra copies therefore cost no further encoding.
MediaResult<LoopResult> BuildLoop(const LoopRequest &request, const AudioEffectFactory &createEffect,
                                  const ProgressHandler &progressIn, const Cancellation &cancel)
{
    const ProgressHandler progress = Throttled(progressIn);
    InputFile in;
    MediaError e = OpenForRender(in, request.Source, request.Profile.Threads);
    if (IsError(e)) return e;
    const MediaInfo &info = in.Info();
    const qint64 trim = std::max<qint64>(0, request.EndTrimUs);
    // With a trim of 0.5 s, a 10 s file keeps 0.5 to 9.5 s, while one of 1 s or less is returned
    // under its source path. The target is not checked or written in that case.
    if (info.DurationUs <= 2 * trim) {
        // too short to trim from both ends: it plays as it is
        LoopResult asIs;
        asIs.Path = request.Source;
        asIs.CopyDurationUs = info.DurationUs;
        asIs.PlayedAsIs = true;
        return asIs;
    }
    e = CheckTarget(request.Target);
    if (IsError(e)) return e;

    // Created before the render so that an unknown effect fails before the long work. Each
    // instance serves the whole sound, block after block.
    std::vector<std::unique_ptr<IAudioEffect>> effects;
    for (const AudioEffectDefinition &d : request.AudioEffects) {
        auto effect = createEffect ? createEffect(d) : nullptr;
        if (!effect)
            return Fail(MediaErrorCode::Unsupported, QStringLiteral("Unknown audio effect %1.").arg(d.ActivatableClassId));
        effects.push_back(std::move(effect));
    }

    RenderPlan plan;
    plan.StartUs = trim;
    plan.EndUs = info.DurationUs - trim;
    plan.Profile = request.Profile;
    plan.OutSize = QSize(request.Profile.Width, request.Profile.Height);
    plan.KeepAudioFrames = true;
    MemorySink copy;
    Renderer renderer(in, plan);
    e = renderer.Setup(copy);
    if (IsError(e)) return e;
    e = renderer.Run([&](double f) { if (progress) progress(std::min(79, int(f * 80))); }, cancel);
    if (IsError(e)) return e;

    AVCodecContext *venc = renderer.VideoEncoder();
    const int64_t frames = renderer.FramesWritten();
    const qint64 copyUs = renderer.WrittenUs();
    const double trimmedSeconds = copyUs / 1e6;
    // A fixed count wins over the callback, which is given the length really written rather than
    // the planned one. The clamp turns a callback's 0 into 1.
    int copies = request.Copies > 0 ? request.Copies : request.CopiesFor ? request.CopiesFor(trimmedSeconds) : 1;
    copies = std::clamp(copies, 1, 1000);

    // The sound of the copy is made exactly as long as its pictures, so the
    // copies stay in step however many there are.
    int64_t samples = 0;
    if (AVCodecContext *aenc = renderer.AudioEncoder()) {
        const int rate = aenc->sample_rate;
        const int channels = aenc->ch_layout.nb_channels;
        // 150 frames at 1/30 with 48000 Hz give 240000 samples, both exactly 5 s.
        samples = av_rescale_q(frames, venc->time_base, {1, rate});
        // Starts as silence, so sound that ends early is padded; sound that runs longer is cut by
        // the minimum below.
        std::vector<std::vector<float>> planes(size_t(channels), std::vector<float>(size_t(samples), 0.0f));
        int64_t at = 0;
        for (const FramePtr &f : renderer.AudioFrames()) {
            const int64_t n = std::min<int64_t>(f->nb_samples, samples - at);
            if (n <= 0) break;
            for (int c = 0; c < channels; ++c)
                std::copy_n(reinterpret_cast<const float *>(f->extended_data[c]), n, planes[size_t(c)].begin() + at);
            at += n;
        }
        renderer.AudioFrames().clear();
        // A frame size of 0 means the encoder accepts any length, so blocks of 1024 are used. A
        // fixed-size encoder takes a shorter block only as the last one, which is where the
        // remainder falls.
        const int frameSize = aenc->frame_size > 0 ? aenc->frame_size : 1024;
        for (int64_t pos = 0; pos < samples; pos += frameSize) {
            if (cancel.IsCancelled()) return Cancelled();
            const int n = int(std::min<int64_t>(frameSize, samples - pos));
            for (auto &effect : effects)
                for (int c = 0; c < channels; ++c) {
                    float *data = planes[size_t(c)].data() + pos;
                    // Samples are changed in place, so each effect works on the result of the one
                    // before it. Position and length are in units of 100 ns: sample 48000 at 48000
                    // Hz is 10000000.
                    effect->ProcessFrame({data, data, n, pos * 10000000 / rate, qint64(n) * 10000000 / rate});
                }
            FramePtr f = NewFrame();
            f->nb_samples = n;
            f->format = AV_SAMPLE_FMT_FLTP;
            f->sample_rate = rate;
            if (av_channel_layout_copy(&f->ch_layout, &aenc->ch_layout) < 0 || av_frame_get_buffer(f.get(), 0) < 0)
                return Fail(MediaErrorCode::WriteFailed, QStringLiteral("Out of memory."));
            for (int c = 0; c < channels; ++c)
                std::copy_n(planes[size_t(c)].data() + pos, n, reinterpret_cast<float *>(f->extended_data[c]));
            // Timestamps count samples from 0, which lets the copies below be shifted by a plain
            // sample count.
            f->pts = pos;
            e = Encode(aenc, f.get(), 1, copy);
            if (IsError(e)) return e;
        }
        e = Encode(aenc, nullptr, 1, copy);
        if (IsError(e)) return e;
    }

    // Copies by stream copy: each stream of copy i moves on by exactly one
    // copy's length. Copies after the first leave out the encoder's priming
    // packet, so the sound runs on without a gap.
    Mp4Writer writer(request.Target);
    e = writer.Begin(renderer.Parameters(), renderer.TimeBases());
    if (IsError(e)) return e;
    const std::vector<AVRational> tbs = renderer.TimeBases();
    // Memory holds all the video before the audio, so the streams are split here and merged again
    // by time. The pointers stay valid because nothing is added to copy.Packets any more.
    std::vector<const MemorySink::Entry *> video, audio;
    for (const auto &entry : copy.Packets)
        (entry.Stream == 0 ? video : audio).push_back(&entry);
    PacketPtr out = NewPacket();
    for (int i = 0; i < copies; ++i) {
        if (cancel.IsCancelled()) {
            writer.Abort();
            return Cancelled();
        }
        size_t vi = 0, ai = 0;
        while (vi < video.size() || ai < audio.size()) {
            bool takeVideo = ai >= audio.size();
            // Compares across time bases: video dts 3 at 1/30 is 0.1 s and audio dts 4096 at
            // 1/48000 is about 0.085 s, so the audio goes first. Video wins a tie.
            if (!takeVideo && vi < video.size())
                takeVideo = av_compare_ts(video[vi]->Packet->dts, tbs[0], audio[ai]->Packet->dts, tbs[1]) <= 0;
            const MemorySink::Entry *entry = takeVideo ? video[vi++] : audio[ai++];
            // Each offset is in its own stream's ticks but covers the same time: for 150 frames
            // and 240000 samples, the third copy moves by 300 and 480000, both 10 s.
            const int64_t offset = takeVideo ? int64_t(i) * frames : int64_t(i) * samples;
            if (!takeVideo && i > 0 && entry->Packet->pts < 0) continue;
            // Works on a new reference so that the stored packet keeps its original times for the
            // next copy.
            av_packet_ref(out.get(), entry->Packet.get());
            out->pts += offset;
            out->dts += offset;
            e = writer.Write(out.get(), entry->Stream);
            av_packet_unref(out.get());
            if (IsError(e)) {
                writer.Abort();
                return e;
            }
        }
        // The render used 0 to 79; the copies share 80 to 99, so the first of four reports 80 + 4
        // = 84.
        if (progress) progress(80 + int(19.0 * (i + 1) / copies));
    }
    e = writer.Finish();
    if (IsError(e)) return e;
    if (progress) progress(100);
    LoopResult result;
    result.Path = request.Target;
    result.Copies = copies;
    result.CopyDurationUs = copyUs;
    return result;
}

} // namespace platform::media::codec
