/*
 * Wraps FFmpeg for reading a video, filtering its frames, encoding them and writing an MP4.
 * InputFile::Open picks the streams and fills _info, then OpenDecoders makes the decoders; decoded
 * frames go through a graph from one of the Make functions, and Encode passes the finished packets
 * to a sink. Mp4Writer goes from Begin through Write to Finish, working on a temporary file that
 * takes the target's name only at the end. Times are microseconds from the start of the file,
 * while packets and frames keep the time base of their stream or encoder. Failures come back as
 * MediaError values.
 */
#include "platform/media/FfmpegInternal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <cmath>
#include <cstdio>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace platform::media::detail {

QString AvErrorText(int code)
{
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return QString::fromUtf8(buf);
}

namespace {
// Gives the clockwise turn that shows the picture upright, as 0, 90, 180 or 270. The display
// matrix wins; the "rotate" tag is read only when the matrix is absent or shorter than its nine
// integers.
int ReadRotation(const AVStream *st)
{
    double clockwise = 0;
    size_t size = 0;
    const uint8_t *matrix = av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (matrix && size >= 9 * sizeof(int32_t)) {
        const double ccw = av_display_rotation_get(reinterpret_cast<const int32_t *>(matrix));
        // FFmpeg reports the angle counterclockwise, hence the sign change, and NaN for a matrix
        // without a usable rotation, which leaves 0.
        if (!std::isnan(ccw)) clockwise = -ccw;
    } else if (const AVDictionaryEntry *tag = av_dict_get(st->metadata, "rotate", nullptr, 0)) {
        // the tag phones write: clockwise degrees
        clockwise = QString::fromUtf8(tag->value).toDouble();
    }
    // Rounds to the nearest quarter turn, then wraps it. C++ keeps the sign in a remainder, so -90
    // degrees gives -1, then 3, then 270; a tag of 450 gives 5, then 1, then 90.
    long quarter = std::lround(clockwise / 90.0);
    return int(((quarter % 4) + 4) % 4) * 90;
}
} // namespace

// The static's initialiser runs once even when several threads arrive together. The level it sets
// holds for the whole process.
void QuietLibraries()
{
    // the libraries' chatter is not ours to show; errors come back as values
    static const bool once = [] {
        av_log_set_level(AV_LOG_FATAL);
        return true;
    }();
    (void)once;
}

MediaError InputFile::Open(const QString &path)
{
    QuietLibraries();
    const QFileInfo fi(path);
    if (!fi.exists() || !fi.isFile())
        return Fail(MediaErrorCode::NotFound, QStringLiteral("The file %1 does not exist.").arg(path));
    if (fi.size() == 0) return Fail(MediaErrorCode::Unreadable, QStringLiteral("The file is empty."));

    // On failure avformat_open_input frees what it allocated, so _format takes the context over
    // only after success; raw then remains as a plain alias.
    AVFormatContext *raw = nullptr;
    const QByteArray native = QFile::encodeName(path);
    int rc = avformat_open_input(&raw, native.constData(), nullptr, nullptr);
    if (rc < 0)
        return Fail(MediaErrorCode::Unreadable,
                    QStringLiteral("The file is not a video that can be read (%1).").arg(AvErrorText(rc)));
    _format.reset(raw);
    rc = avformat_find_stream_info(raw, nullptr);
    if (rc < 0)
        return Fail(MediaErrorCode::Unreadable,
                    QStringLiteral("The file's streams cannot be read (%1).").arg(AvErrorText(rc)));

    // The first usable stream of each kind wins. Cover art is stored as a video stream flagged as
    // an attached picture; skipping it makes a song with a cover end as NotAVideo.
    for (unsigned i = 0; i < raw->nb_streams; ++i) {
        const AVStream *st = raw->streams[i];
        const AVMediaType type = st->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_VIDEO && _videoIndex < 0 && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC))
            _videoIndex = int(i);
        else if (type == AVMEDIA_TYPE_AUDIO && _audioIndex < 0)
            _audioIndex = int(i);
    }
    if (_videoIndex < 0)
        return Fail(_audioIndex >= 0 ? MediaErrorCode::NotAVideo : MediaErrorCode::Unreadable,
                    _audioIndex >= 0 ? QStringLiteral("The file holds sound but no video.")
                                     : QStringLiteral("The file holds no video."));

    const AVStream *vs = VideoStream();
    // This is the stored size, before Rotation: a phone clip of 1920 by 1080 with a turn of 90
    // keeps these figures here.
    _info.Width = vs->codecpar->width;
    _info.Height = vs->codecpar->height;
    if (_info.Width <= 0 || _info.Height <= 0)
        return Fail(MediaErrorCode::Unreadable, QStringLiteral("The video has no picture size."));
    // The product is taken in 64 bits because two sides that each fit an int can overflow it
    // together: 65536 by 65536 is 4294967296.
    if (_info.Width > MaxVideoSide || _info.Height > MaxVideoSide ||
        qint64(_info.Width) * _info.Height > MaxVideoPixels)
        return Fail(MediaErrorCode::TooLarge, QStringLiteral("The video is too large (%1 by %2).")
                                                  .arg(_info.Width)
                                                  .arg(_info.Height));
    _info.Rotation = ReadRotation(vs);
    const AVRational rate = av_guess_frame_rate(raw, const_cast<AVStream *>(vs), nullptr);
    // A rate of 0 means unknown, so it has to be tested before anything is divided by it.
    _info.FrameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
    _info.HasAudio = _audioIndex >= 0;
    // The container's duration is already in microseconds, and its "unknown" value is negative, so
    // the test also covers that. The stream's own duration needs converting: 90000 ticks of
    // 1/30000 s become 3000000.
    if (raw->duration > 0)
        _info.DurationUs = raw->duration;
    else if (vs->duration > 0)
        _info.DurationUs = av_rescale_q(vs->duration, vs->time_base, AV_TIME_BASE_Q);
    if (_info.DurationUs <= 0)
        return Fail(MediaErrorCode::Unreadable, QStringLiteral("The video has no duration."));
    return {};
}

// The settings are copied from the stream before avcodec_open2, which reads them. A thread count
// of 0, also used for negative requests, lets FFmpeg choose the number.
static MediaError OpenDecoder(CodecPtr &ctx, const AVStream *st, int threads)
{
    const AVCodec *codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec) return Fail(MediaErrorCode::Unsupported, QStringLiteral("No decoder for this video's format."));
    ctx.reset(avcodec_alloc_context3(codec));
    if (!ctx || avcodec_parameters_to_context(ctx.get(), st->codecpar) < 0)
        return Fail(MediaErrorCode::Unreadable, QStringLiteral("The stream's settings cannot be read."));
    ctx->pkt_timebase = st->time_base;
    ctx->thread_count = std::max(0, threads);
    ctx->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    const int rc = avcodec_open2(ctx.get(), codec, nullptr);
    if (rc < 0)
        return Fail(MediaErrorCode::Unsupported, QStringLiteral("The decoder cannot open (%1).").arg(AvErrorText(rc)));
    return {};
}

// A failure of the video decoder is returned, while one of the audio decoder is not: the half-made
// context is dropped and both the index and HasAudio are cleared, so later code sees a silent
// file.
MediaError InputFile::OpenDecoders(bool video, bool audio, int threads)
{
    if (video) {
        MediaError e = OpenDecoder(_video, VideoStream(), threads);
        if (IsError(e)) return e;
    }
    if (audio && AudioStream()) {
        // a broken sound track should not cost the picture: render without it
        if (IsError(OpenDecoder(_audio, AudioStream(), threads))) {
            _audio.reset();
            _audioIndex = -1;
            _info.HasAudio = false;
        }
    }
    return {};
}

// Frame time in the stream's own ticks, counted from the start of the file. With a start_time of
// 1400000 us and ticks of 1/90000 s, 126000 is taken off, so 216000 becomes 90000, one second in.
int64_t InputFile::RelativePts(const AVFrame *frame, const AVStream *stream) const
{
    int64_t pts = frame->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE) pts = frame->pts;
    // Has to return before the subtraction, which would turn the "no time" marker into an
    // ordinary-looking number.
    if (pts == AV_NOPTS_VALUE) return AV_NOPTS_VALUE;
    if (_format->start_time != AV_NOPTS_VALUE)
        pts -= av_rescale_q(_format->start_time, AV_TIME_BASE_Q, stream->time_base);
    return pts;
}

// A frame without any timestamp gives -1.
qint64 InputFile::FrameTimeUs(const AVFrame *frame, const AVStream *stream) const
{
    const int64_t pts = RelativePts(frame, stream);
    return pts == AV_NOPTS_VALUE ? -1 : av_rescale_q(pts, stream->time_base, AV_TIME_BASE_Q);
}

// Moves to a key frame at or before the time, so the caller still has to decode and drop frames
// until the wanted one. Zero or less leaves the position alone and does not rewind. A failed seek
// is not reported, and the decoders keep their state.
void InputFile::SeekTo(qint64 timeUs)
{
    if (timeUs <= 0) return;
    int64_t ts = timeUs;
    // Adds back the start that RelativePts takes off. Stream -1 makes av_seek_frame read the time
    // in microseconds.
    if (_format->start_time != AV_NOPTS_VALUE) ts += _format->start_time;
    if (av_seek_frame(_format.get(), -1, ts, AVSEEK_FLAG_BACKWARD) >= 0) {
        // Without the flush the decoders would still hand out frames from before the jump.
        if (_video) avcodec_flush_buffers(_video.get());
        if (_audio) avcodec_flush_buffers(_audio.get());
    }
}

// ---- filters -------------------------------------------------------------

static MediaError FinishGraph(FilterGraph &g, const QString &chain)
{
    // The names are seen from the existing endpoints: outputs is the source's open output, which
    // feeds the chain, and inputs is the sink's open input, which the chain feeds.
    AVFilterInOut *outputs = avfilter_inout_alloc();
    AVFilterInOut *inputs = avfilter_inout_alloc();
    if (g.Source) {
        outputs->name = av_strdup("in");
        outputs->filter_ctx = g.Source;
        outputs->pad_idx = 0;
        outputs->next = nullptr;
    } else {
        avfilter_inout_free(&outputs);
    }
    inputs->name = av_strdup("out");
    inputs->filter_ctx = g.Sink;
    inputs->pad_idx = 0;
    inputs->next = nullptr;
    const QByteArray spec = ((g.Source ? QStringLiteral("[in]") : QString()) + chain + QStringLiteral("[out]")).toUtf8();
    int rc = avfilter_graph_parse_ptr(g.Graph.get(), spec.constData(), &inputs, &outputs, nullptr);
    // The parser hands back whatever it left unconnected, so both lists are freed whether or not
    // it succeeded.
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    if (rc >= 0) rc = avfilter_graph_config(g.Graph.get(), nullptr);
    if (rc < 0)
        return Fail(MediaErrorCode::Unsupported,
                    QStringLiteral("The filters \"%1\" cannot be set up (%2).").arg(chain, AvErrorText(rc)));
    return {};
}

// The source is told exactly what the decoder delivers, for example
// "video_size=1920x1080:pix_fmt=0:time_base=1/30000:pixel_aspect=1/1". The decoder must be open,
// with its size and pixel format known, and tb must be the unit of the frames' timestamps.
MediaError MakeVideoGraph(FilterGraph &g, const AVCodecContext *dec, AVRational tb, const QString &chain)
{
    g.Graph.reset(avfilter_graph_alloc());
    // A numerator of 0 means the stream gives no pixel shape; square pixels are assumed.
    const AVRational sar = dec->sample_aspect_ratio.num > 0 ? dec->sample_aspect_ratio : AVRational{1, 1};
    const QByteArray args = QStringLiteral("video_size=%1x%2:pix_fmt=%3:time_base=%4/%5:pixel_aspect=%6/%7")
                                .arg(dec->width)
                                .arg(dec->height)
                                .arg(int(dec->pix_fmt))
                                .arg(tb.num)
                                .arg(tb.den)
                                .arg(sar.num)
                                .arg(sar.den)
                                .toUtf8();
    if (avfilter_graph_create_filter(&g.Source, avfilter_get_by_name("buffer"), "in", args.constData(), nullptr,
                                     g.Graph.get()) < 0 ||
        avfilter_graph_create_filter(&g.Sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr,
                                     g.Graph.get()) < 0)
        return Fail(MediaErrorCode::Unsupported, QStringLiteral("The video filters cannot be created."));
    return FinishGraph(g, chain);
}

MediaError MakeAudioGraph(FilterGraph &g, const AVCodecContext *dec, AVRational tb, const QString &chain, int frameSize)
{
    g.Graph.reset(avfilter_graph_alloc());
    // Zeroed, as the layout functions expect: av_channel_layout_copy frees
    // whatever the destination held before it writes.
    AVChannelLayout layout{};
    // Some files give only a channel count. The default layout for that count stands in, with at
    // least one channel, because the source filter needs a layout it can name.
    if (dec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || dec->ch_layout.nb_channels <= 0)
        av_channel_layout_default(&layout, std::max(1, dec->ch_layout.nb_channels));
    else if (av_channel_layout_copy(&layout, &dec->ch_layout) < 0)
        return Fail(MediaErrorCode::Unsupported, QStringLiteral("The sound's channel layout cannot be read."));
    char desc[128] = {};
    av_channel_layout_describe(&layout, desc, sizeof desc);
    av_channel_layout_uninit(&layout);
    const QByteArray args = QStringLiteral("time_base=%1/%2:sample_rate=%3:sample_fmt=%4:channel_layout=%5")
                                .arg(tb.num)
                                .arg(tb.den)
                                .arg(dec->sample_rate)
                                .arg(QString::fromLatin1(av_get_sample_fmt_name(dec->sample_fmt)))
                                .arg(QString::fromLatin1(desc))
                                .toUtf8();
    if (avfilter_graph_create_filter(&g.Source, avfilter_get_by_name("abuffer"), "in", args.constData(), nullptr,
                                     g.Graph.get()) < 0 ||
        avfilter_graph_create_filter(&g.Sink, avfilter_get_by_name("abuffersink"), "out", nullptr, nullptr,
                                     g.Graph.get()) < 0)
        return Fail(MediaErrorCode::Unsupported, QStringLiteral("The audio filters cannot be created."));
    MediaError e = FinishGraph(g, chain);
    // Makes the sink deliver frames of exactly this many samples, the last one excepted, for
    // encoders that accept a fixed size only. It follows FinishGraph so that the sink is already
    // connected.
    if (!IsError(e) && frameSize > 0) av_buffersink_set_frame_size(g.Sink, unsigned(frameSize));
    return e;
}

// Builds a graph whose chain produces its own frames. g.Source must be null here, as FinishGraph
// decides by it whether to add the "[in]" label. The log level is set again because no InputFile
// need have been opened before.
MediaError MakeSourceGraph(FilterGraph &g, bool audio, const QString &chain, int frameSize)
{
    QuietLibraries();
    g.Graph.reset(avfilter_graph_alloc());
    if (avfilter_graph_create_filter(&g.Sink, avfilter_get_by_name(audio ? "abuffersink" : "buffersink"), "out",
                                     nullptr, nullptr, g.Graph.get()) < 0)
        return Fail(MediaErrorCode::Unsupported, QStringLiteral("The filters cannot be created."));
    MediaError e = FinishGraph(g, chain);
    if (!IsError(e) && audio && frameSize > 0) av_buffersink_set_frame_size(g.Sink, unsigned(frameSize));
    return e;
}

// Takes the clockwise angles ReadRotation returns. An empty result means there is nothing to add
// to the chain.
QString RotationFilter(int rotation)
{
    switch (rotation) {
    case 90: return QStringLiteral("transpose=clock");
    case 180: return QStringLiteral("hflip,vflip");
    case 270: return QStringLiteral("transpose=cclock");
    default: return {};
    }
}

// ---- encoders ------------------------------------------------------------

MediaError OpenVideoEncoder(CodecPtr &enc, const VideoSettings &s)
{
    // libx264 is preferred because Preset and Crf are passed to it alone; another H.264 encoder
    // runs with its own rate control defaults.
    const AVCodec *codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) codec = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!codec) return Fail(MediaErrorCode::Unsupported, QStringLiteral("No H.264 encoder is available."));
    enc.reset(avcodec_alloc_context3(codec));
    enc->width = s.Width;
    enc->height = s.Height;
    // This format stores colour at half size both ways, and libx264 refuses odd sides for it, so
    // Width and Height have to be even.
    enc->pix_fmt = AV_PIX_FMT_YUV420P;
    enc->framerate = s.FrameRate;
    // One tick is one frame: at 30/1 the time base is 1/30, and timestamps count 0, 1, 2.
    enc->time_base = av_inv_q(s.FrameRate);
    enc->sample_aspect_ratio = {1, 1};
    // MP4 keeps the codec's parameter sets in the file header; without this flag they would be
    // sent inside the packets instead.
    enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (s.Gop > 0) enc->gop_size = s.Gop;
    enc->thread_count = std::max(0, s.Threads);
    AVDictionary *opts = nullptr;
    if (QByteArray(codec->name) == "libx264") {
        av_dict_set(&opts, "preset", s.Preset.toUtf8().constData(), 0);
        av_dict_set(&opts, "crf", QByteArray::number(s.Crf).constData(), 0);
        // A set Gop asks for evenly spaced key frames, and x264 would otherwise put in more of
        // them at scene changes.
        if (s.Gop > 0) av_dict_set(&opts, "x264-params", "scenecut=0", 0);
    }
    const int rc = avcodec_open2(enc.get(), codec, &opts);
    av_dict_free(&opts);
    if (rc < 0)
        return Fail(MediaErrorCode::Unsupported,
                    QStringLiteral("The H.264 encoder cannot open (%1).").arg(AvErrorText(rc)));
    return {};
}

MediaError OpenAudioEncoder(CodecPtr &enc, const EncodingProfile &p)
{
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec) return Fail(MediaErrorCode::Unsupported, QStringLiteral("No AAC encoder is available."));
    enc.reset(avcodec_alloc_context3(codec));
    enc->sample_fmt = AV_SAMPLE_FMT_FLTP;
    enc->sample_rate = p.SampleRate;
    av_channel_layout_default(&enc->ch_layout, p.Channels);
    enc->bit_rate = p.AudioBitrate;
    // Timestamps count samples, so at 48000 Hz a frame of 1024 samples advances them by 1024,
    // about 21.3 ms.
    enc->time_base = {1, p.SampleRate};
    enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int rc = avcodec_open2(enc.get(), codec, nullptr);
    if (rc < 0)
        return Fail(MediaErrorCode::Unsupported, QStringLiteral("The AAC encoder cannot open (%1).").arg(AvErrorText(rc)));
    return {};
}

// Sends one frame and passes on every packet that is ready; a null frame flushes the encoder at
// the end. Taking packets until EAGAIN on each call leaves the encoder free to accept the next
// frame.
MediaError Encode(AVCodecContext *enc, AVFrame *frame, int stream, PacketSink &sink)
{
    int rc = avcodec_send_frame(enc, frame);
    // AVERROR_EOF only says that the encoder was flushed earlier, so a second flush is not an
    // error.
    if (rc < 0 && rc != AVERROR_EOF)
        return Fail(MediaErrorCode::WriteFailed, QStringLiteral("Encoding failed (%1).").arg(AvErrorText(rc)));
    PacketPtr pkt = NewPacket();
    for (;;) {
        rc = avcodec_receive_packet(enc, pkt.get());
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return {};
        if (rc < 0) return Fail(MediaErrorCode::WriteFailed, QStringLiteral("Encoding failed (%1).").arg(AvErrorText(rc)));
        // A packet without a duration gets one frame's worth: at 30 frames per second and ticks of
        // 1/90000 s that is 3000. The last picture has no later one to show how long it lasts.
        if (pkt->duration <= 0 && enc->codec_type == AVMEDIA_TYPE_VIDEO && enc->framerate.num > 0)
            pkt->duration = av_rescale_q(1, av_inv_q(enc->framerate), enc->time_base);
        MediaError e = sink.Write(pkt.get(), stream);
        // Releases the data on the error path too and makes the packet ready for the next round.
        av_packet_unref(pkt.get());
        if (IsError(e)) return e;
    }
}

// ---- writer --------------------------------------------------------------

MediaError CheckTarget(const QString &target)
{
    if (target.isEmpty()) return Fail(MediaErrorCode::InvalidArgument, QStringLiteral("No output file was given."));
    const QFileInfo fi(target);
    if (!fi.absoluteDir().exists())
        return Fail(MediaErrorCode::WriteFailed, QStringLiteral("The folder of %1 does not exist.").arg(target));
    if (fi.exists() && !fi.isFile())
        return Fail(MediaErrorCode::WriteFailed, QStringLiteral("%1 is not a file.").arg(target));
    return {};
}

Mp4Writer::~Mp4Writer()
{
    // A context still present means writing began and never reached Finish, so the partial file
    // goes. After Finish _out is null and the target stays.
    if (_out) Abort();
}

// The two lists run in parallel: timeBases[i] is the unit of the packets later written to stream
// i. Every failure after the context exists goes through Abort.
MediaError Mp4Writer::Begin(const std::vector<const AVCodecParameters *> &streams,
                            const std::vector<AVRational> &timeBases, int videoRotation, bool fastStart)
{
    MediaError check = CheckTarget(_target);
    if (IsError(check)) return check;
    const QFileInfo fi(_target);
    // hidden, next to the target: the rename stays on one file system and
    // nothing is written outside the target's folder
    _temp = fi.absoluteDir().filePath(QStringLiteral(".%1.%2.part")
                                          .arg(fi.fileName(), QUuid::createUuid().toString(QUuid::Id128).left(12)));
    const QByteArray native = QFile::encodeName(_temp);
    // The format is named because the ".part" ending tells FFmpeg nothing.
    if (avformat_alloc_output_context2(&_out, nullptr, "mp4", native.constData()) < 0 || !_out)
        return Fail(MediaErrorCode::Unsupported, QStringLiteral("MP4 output is not available."));
    _timeBases = timeBases;
    for (size_t i = 0; i < streams.size(); ++i) {
        AVStream *st = avformat_new_stream(_out, nullptr);
        if (!st || avcodec_parameters_copy(st->codecpar, streams[i]) < 0) {
            Abort();
            return Fail(MediaErrorCode::WriteFailed, QStringLiteral("The output's streams cannot be set up."));
        }
        // A tag copied from another container may not be valid in MP4; 0 lets the muxer choose its
        // own.
        st->codecpar->codec_tag = 0;
        st->time_base = timeBases[i];
        if (videoRotation && st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            auto *matrix = reinterpret_cast<int32_t *>(
                av_stream_new_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
            if (matrix) av_display_rotation_set(matrix, videoRotation); // stored as a clockwise turn
        }
    }
    int rc = avio_open(&_out->pb, native.constData(), AVIO_FLAG_WRITE);
    if (rc < 0) {
        Abort();
        return Fail(MediaErrorCode::WriteFailed, QStringLiteral("The output cannot be created (%1).").arg(AvErrorText(rc)));
    }
    // From here on Abort has a file to close as well as a context to free.
    _open = true;
    AVDictionary *opts = nullptr;
    // Has the index moved to the front when the trailer is written, so playback can start before
    // the whole file has arrived.
    if (fastStart) av_dict_set(&opts, "movflags", "+faststart", 0);
    rc = avformat_write_header(_out, &opts);
    av_dict_free(&opts);
    if (rc < 0) {
        Abort();
        return Fail(MediaErrorCode::WriteFailed, QStringLiteral("The output cannot be started (%1).").arg(AvErrorText(rc)));
    }
    return {};
}

MediaError Mp4Writer::Write(AVPacket *pkt, int stream)
{
    if (!_out) return Fail(MediaErrorCode::WriteFailed, QStringLiteral("The output is not open."));
    // The muxer may replace the requested time base when it writes the header, so the stream's
    // present one is used: tick 10 of 1/30 becomes 5120 in ticks of 1/15360.
    av_packet_rescale_ts(pkt, _timeBases[size_t(stream)], _out->streams[stream]->time_base);
    pkt->stream_index = stream;
    // Packets are held back until the streams can be interleaved by time. The call takes over the
    // packet's data and leaves it blank, so the caller's own unref does no harm.
    const int rc = av_interleaved_write_frame(_out, pkt);
    if (rc < 0) return Fail(MediaErrorCode::WriteFailed, QStringLiteral("Writing failed (%1).").arg(AvErrorText(rc)));
    return {};
}

// The trailer comes first, then the close, then the rename, so the target's name never points to a
// file still being written. Clearing _out before the rename keeps the destructor from aborting.
MediaError Mp4Writer::Finish()
{
    if (!_out) return Fail(MediaErrorCode::WriteFailed, QStringLiteral("The output is not open."));
    int rc = av_write_trailer(_out);
    // The close flushes buffered data, so a full disk may show only here; its result counts as
    // much as the trailer's.
    const int closed = avio_closep(&_out->pb);
    _open = false;
    avformat_free_context(_out);
    _out = nullptr;
    if (rc < 0 || closed < 0) {
        QFile::remove(_temp);
        return Fail(MediaErrorCode::WriteFailed, QStringLiteral("The output cannot be finished (%1).")
                                                     .arg(AvErrorText(rc < 0 ? rc : closed)));
    }
    // rename() replaces the target in one step
    if (std::rename(QFile::encodeName(_temp).constData(), QFile::encodeName(_target).constData()) != 0) {
        // The rename did not happen, so a file already under the target's name is left as it was.
        QFile::remove(_temp);
        return Fail(MediaErrorCode::WriteFailed, QStringLiteral("The output cannot be put in place."));
    }
    return {};
}

// May be called at any stage and more than once. After a successful Finish the temporary name no
// longer exists, so the removal finds nothing.
void Mp4Writer::Abort()
{
    if (_out) {
        if (_open) avio_closep(&_out->pb);
        avformat_free_context(_out);
        _out = nullptr;
    }
    _open = false;
    if (!_temp.isEmpty()) QFile::remove(_temp);
}

} // namespace platform::media::detail
