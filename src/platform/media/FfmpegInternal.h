#pragma once
// Shared pieces of the FFmpeg code: owners of the library's objects, the input
// file with its video and audio decoders, filter graphs, encoders and the MP4
// writer that puts its output in place only when it is complete.

#include <QRect>
#include <QString>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
}

#include "platform/media/Media.h"

namespace platform::media::detail {

struct CodecDeleter { void operator()(AVCodecContext *c) const { avcodec_free_context(&c); } };
struct FrameDeleter { void operator()(AVFrame *f) const { av_frame_free(&f); } };
struct PacketDeleter { void operator()(AVPacket *p) const { av_packet_free(&p); } };
struct GraphDeleter { void operator()(AVFilterGraph *g) const { avfilter_graph_free(&g); } };
struct InputDeleter { void operator()(AVFormatContext *f) const { avformat_close_input(&f); } };
using CodecPtr = std::unique_ptr<AVCodecContext, CodecDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using GraphPtr = std::unique_ptr<AVFilterGraph, GraphDeleter>;
using InputPtr = std::unique_ptr<AVFormatContext, InputDeleter>;

inline FramePtr NewFrame() { return FramePtr(av_frame_alloc()); }
inline PacketPtr NewPacket() { return PacketPtr(av_packet_alloc()); }

QString AvErrorText(int code);
// Keeps the libraries' own logging to errors.
void QuietLibraries();
inline MediaError Fail(MediaErrorCode code, const QString &message) { return {code, message}; }
inline bool IsError(const MediaError &e) { return e.Code != MediaErrorCode::None; }

// An opened media file: its video stream (required) and audio stream (optional).
class InputFile
{
public:
    MediaError Open(const QString &path);
    // threads: per decoder; 0 lets the decoder take as many as the machine has.
    MediaError OpenDecoders(bool video, bool audio, int threads = 0);

    AVFormatContext *Format() const { return _format.get(); }
    AVStream *VideoStream() const { return _videoIndex >= 0 ? _format->streams[_videoIndex] : nullptr; }
    AVStream *AudioStream() const { return _audioIndex >= 0 ? _format->streams[_audioIndex] : nullptr; }
    int VideoIndex() const { return _videoIndex; }
    int AudioIndex() const { return _audioIndex; }
    AVCodecContext *VideoDecoder() const { return _video.get(); }
    AVCodecContext *AudioDecoder() const { return _audio.get(); }
    const MediaInfo &Info() const { return _info; }

    // A frame's time from the start of the file, in microseconds.
    qint64 FrameTimeUs(const AVFrame *frame, const AVStream *stream) const;
    // Its timestamp in the stream's time base, counted from the start of the file.
    int64_t RelativePts(const AVFrame *frame, const AVStream *stream) const;
    // Seeks so that decoding from here reaches timeUs (the keyframe before it).
    void SeekTo(qint64 timeUs);

private:
    InputPtr _format;
    int _videoIndex = -1;
    int _audioIndex = -1;
    CodecPtr _video;
    CodecPtr _audio;
    MediaInfo _info;
};

// A one-input, one-output filter graph.
struct FilterGraph
{
    GraphPtr Graph;
    AVFilterContext *Source = nullptr;
    AVFilterContext *Sink = nullptr;
    bool Ended = false;
};

MediaError MakeVideoGraph(FilterGraph &g, const AVCodecContext *decoder, AVRational timeBase, const QString &chain);
MediaError MakeAudioGraph(FilterGraph &g, const AVCodecContext *decoder, AVRational timeBase, const QString &chain,
                          int frameSize);
// A graph whose chain starts with a source filter (test patterns).
MediaError MakeSourceGraph(FilterGraph &g, bool audio, const QString &chain, int frameSize);

// The filter chain that turns a displayed picture upright for the given clockwise rotation.
QString RotationFilter(int rotation);

struct VideoSettings
{
    int Width = 0;
    int Height = 0;
    AVRational FrameRate{30, 1};
    QString Preset = QStringLiteral("veryfast");
    int Crf = 23;
    int Gop = 0; // 0: the encoder's default
    int Threads = 0; // 0: as many as the machine has
};
MediaError OpenVideoEncoder(CodecPtr &encoder, const VideoSettings &settings);
MediaError OpenAudioEncoder(CodecPtr &encoder, const EncodingProfile &profile);

// Where encoded packets go. Packets arrive in their encoder's time base.
class PacketSink
{
public:
    virtual ~PacketSink() = default;
    virtual MediaError Write(AVPacket *packet, int stream) = 0;
};

// Writes an MP4 with its index at the front to a hidden temporary file next to
// the target and renames it over the target on Finish. Whatever stops it
// earlier removes the temporary file; the target is never left half written.
class Mp4Writer : public PacketSink
{
public:
    explicit Mp4Writer(QString target) : _target(std::move(target)) {}
    ~Mp4Writer() override;
    // One stream per parameter set, each with the time base its packets come in.
    MediaError Begin(const std::vector<const AVCodecParameters *> &streams, const std::vector<AVRational> &timeBases,
                     int videoRotation = 0, bool fastStart = true);
    MediaError Write(AVPacket *packet, int stream) override;
    MediaError Finish();
    void Abort();
    QString TempPath() const { return _temp; }

private:
    QString _target;
    QString _temp;
    AVFormatContext *_out = nullptr;
    std::vector<AVRational> _timeBases;
    bool _open = false;
};

// Sends a frame (null to flush) to an encoder and hands every packet to the sink.
MediaError Encode(AVCodecContext *encoder, AVFrame *frame, int stream, PacketSink &sink);

// Encoder parameters for a writer.
struct OwnedParameters
{
    OwnedParameters() : Par(avcodec_parameters_alloc()) {}
    ~OwnedParameters() { avcodec_parameters_free(&Par); }
    OwnedParameters(const OwnedParameters &) = delete;
    OwnedParameters &operator=(const OwnedParameters &) = delete;
    AVCodecParameters *Par;
};

// Checks that a target can be written: a plain file in an existing folder.
MediaError CheckTarget(const QString &target);

} // namespace platform::media::detail
