#pragma once
// Media work on FFmpeg's libraries: probing, frames, rendering a post video
// and building a seamless loop. The plain functions block and belong on a
// worker thread; the *Async forms run them on the thread pool and are awaited
// with QCoro. None of them throws: failures come back as MediaError values.

#include <QHash>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

#include <qcoro/qcorotask.h>

#include "platform/media/Effects.h"
#include "platform/media/MediaResult.h"

class QObject;

namespace platform::media {

struct MediaInfo
{
    qint64 DurationUs = 0;   // of the whole file
    int Width = 0;           // coded size of the video stream
    int Height = 0;
    int Rotation = 0;        // clockwise degrees to show it upright: 0, 90, 180 or 270
    double FrameRate = 0;
    bool HasAudio = false;
    // The size the video is shown at, rotation applied.
    int DisplayWidth() const { return Rotation % 180 ? Height : Width; }
    int DisplayHeight() const { return Rotation % 180 ? Width : Height; }
    double DurationSeconds() const { return DurationUs / 1e6; }
};

// Reported with a whole percentage from 0 to 100; 100 only once the output is in place.
using ProgressHandler = std::function<void(int percent)>;

// Largest picture side the layer accepts, and the largest picture area.
constexpr int MaxVideoSide = 8192;
constexpr qint64 MaxVideoPixels = 8192LL * 4320;

MediaResult<MediaInfo> Probe(const QString &path);

// Where the media module is looked for, for the executable at exePath: next to
// it as installed, then where the build put it, but that only for a program of
// this build tree: an installed app never opens code from a build folder,
// which may be gone or writable by others.
QStringList MediaModuleCandidates(const QString &exePath);

// The frame nearest to timeUs, upright, at size: width or height 0 keeps the
// aspect ratio from the other, both 0 give the displayed size.
MediaResult<QImage> FrameAt(const QString &path, qint64 timeUs, QSize size = {});

// The frames nearest to each time (any order; answers keep that order),
// decoded in one forward pass.
MediaResult<QList<QImage>> FrameStrip(const QString &path, const QList<qint64> &timesUs, QSize size,
                                      const Cancellation &cancel = {});

// FrameStrip's frames, and besides them the frames the pass goes by: for each
// of passingTimesUs inside the stretch decoded for timesUs (from the keyframe
// before the first to the last), the frame a call for that time alone would
// give. Nothing more is decoded for them; times outside that stretch are left out.
struct StripFrames
{
    QList<QImage> Frames;          // one per asked time, in the order asked
    QHash<qint64, QImage> Passed;  // passing time -> its frame
};
MediaResult<StripFrames> FrameStripPassing(const QString &path, const QList<qint64> &timesUs,
                                           const QList<qint64> &passingTimesUs, QSize size,
                                           const Cancellation &cancel = {});
// count times spread evenly over [startUs, endUs), each at the middle of its share.
QList<qint64> EvenTimes(qint64 startUs, qint64 endUs, int count);

// The encoding every render uses: H.264 (libx264) and AAC in MP4, index first.
struct EncodingProfile
{
    int Width = 480;
    int Height = 480;
    QString Preset = QStringLiteral("veryfast");
    int Crf = 23;
    int AudioBitrate = 128000;
    int SampleRate = 44100;
    int Channels = 2;
    int Threads = 0; // decoder and encoder threads; 0: as many as the machine has
};

struct TranscodeRequest
{
    QString Source;
    QString Target;          // replaced only when the render succeeds
    qint64 TrimStartUs = 0;  // below 0 counts as 0
    qint64 TrimEndUs = -1;   // below 0 or past the end: to the end
    QRect Crop;              // in displayed source pixels; null: the whole picture
    EncodingProfile Profile;
};

MediaResult<QString> Transcode(const TranscodeRequest &request, const ProgressHandler &progress = {},
                               const Cancellation &cancel = {});

struct LoopRequest
{
    QString Source;
    QString Target;
    qint64 EndTrimUs = 50000;                   // cut from each end of the clip
    QList<AudioEffectDefinition> AudioEffects;  // applied to the one copy that is encoded
    // Copies to join; 0 asks copiesFor with the trimmed length in seconds.
    int Copies = 0;
    std::function<int(double)> CopiesFor;
    EncodingProfile Profile{0, 0}; // 0 by 0 keeps the source's displayed size
};

struct LoopResult
{
    QString Path;            // the loop file, or the source itself when played as it is
    int Copies = 1;
    qint64 CopyDurationUs = 0;
    bool PlayedAsIs = false; // too short to trim: nothing was built
};

// Trims the clip, encodes it once with the audio effects, then writes it
// Copies times by stream copy with continuous timestamps.
MediaResult<LoopResult> BuildLoop(const LoopRequest &request, const ProgressHandler &progress = {},
                                  const Cancellation &cancel = {});

// The same on the thread pool. Progress is delivered on progressContext's
// thread (the caller's object), or on the worker when it is null.
QCoro::Task<MediaResult<MediaInfo>> ProbeAsync(QString path);
QCoro::Task<MediaResult<QImage>> FrameAtAsync(QString path, qint64 timeUs, QSize size = {});
QCoro::Task<MediaResult<QList<QImage>>> FrameStripAsync(QString path, QList<qint64> timesUs, QSize size,
                                                        Cancellation cancel = {});
QCoro::Task<MediaResult<QString>> TranscodeAsync(TranscodeRequest request, QObject *progressContext = nullptr,
                                                 ProgressHandler progress = {}, Cancellation cancel = {});
QCoro::Task<MediaResult<LoopResult>> BuildLoopAsync(LoopRequest request, QObject *progressContext = nullptr,
                                                    ProgressHandler progress = {}, Cancellation cancel = {});

} // namespace platform::media
