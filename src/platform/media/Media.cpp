/*
 * Loads a codec module with dlopen on first use and forwards probing, frame extraction,
 * transcoding and loop building through the function table it exports. Blocking calls that need
 * the module fetch the table from Codec() and, when there is none, answer with an Unsupported
 * error carrying the load failure text. FrameAt goes through FrameStrip, which goes through
 * FrameStripPassing, so pictures share one path into the module. The Async forms run the blocking
 * functions with QtConcurrent and pass the future to Await, while OnContextThread carries progress
 * back to the caller's object.
 */
#include "platform/media/Media.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <dlfcn.h>
#include <mutex>

#include <qcoro/qcorofuture.h>

#include "platform/media/MediaCodec.h"

namespace platform::media {

// ---- the codec module ----------------------------------------------------

namespace {

// After the search, either Entry is set and Error is empty, or Entry is null and Error says what
// was tried.
struct LoadedCodec
{
    const codec::Entry *Entry = nullptr;
    QString Error;
};

// The first candidate that loads and matches the version wins. Threads that call during the search
// wait for it in call_once, and a finished search is final: a failed one is not repeated until the
// process restarts.
const LoadedCodec &Codec()
{
    static LoadedCodec loaded;
    static std::once_flag once;
    std::call_once(once, [] {
        QStringList tried;
        const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
        for (const QString &path : MediaModuleCandidates(exe)) {
            if (!QFileInfo::exists(path)) {
                tried << path;
                continue;
            }
            // never closed: its code runs until the process ends
            void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
            // RTLD_NOW makes an unresolved symbol fail here, with its reason in dlerror, rather
            // than during a later call.
            if (!handle) {
                tried << QString::fromLocal8Bit(dlerror());
                continue;
            }
            using EntryFn = const codec::Entry *(*)();
            auto entry = reinterpret_cast<EntryFn>(dlsym(handle, ZUPO_MEDIA_CODEC_ENTRY));
            const codec::Entry *table = entry ? entry() : nullptr;
            // Version must match before any function pointer in the table is used, since another
            // version may lay the table out differently. A module without the entry symbol is
            // turned down here too.
            if (!table || table->Version != codec::EntryVersion) {
                tried << path + QStringLiteral(": not this build's media module");
                continue;
            }
            loaded.Entry = table;
            return;
        }
        loaded.Error = QStringLiteral("The media module could not be loaded (%1).").arg(tried.join(QStringLiteral("; ")));
    });
    return loaded;
}

// Only meaningful once Codec() has given a null Entry; otherwise the text is empty.
MediaError Missing() { return {MediaErrorCode::Unsupported, Codec().Error}; }

} // namespace

QStringList MediaModuleCandidates(const QString &exePath)
{
    QStringList out;
    if (exePath.isEmpty()) return out;
    // next to an installed executable (ZUPO_MEDIA_MODULE_RELATIVE, from the install layout)
    const QString exeDir = QFileInfo(exePath).absolutePath();
    out << QDir::cleanPath(exeDir + QLatin1Char('/') + QStringLiteral(ZUPO_MEDIA_MODULE_RELATIVE));
    // (the executable's path is canonical: so is the root compared with it)
    const QString root = QStringLiteral(ZUPO_MEDIA_BUILD_ROOT);
    // canonicalFilePath is empty when the root does not exist. The raw root then stands in,
    // because an empty one would leave just "/" as the prefix below, which matches every absolute
    // path.
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    const QString buildRoot = canonicalRoot.isEmpty() ? root : canonicalRoot;
    // The added slash keeps sibling folders out: with root /src/app, /src/app/bin/x matches but
    // /src/app2/x does not.
    if (QDir::cleanPath(exePath).startsWith(buildRoot + QLatin1Char('/')))
        out << QStringLiteral(ZUPO_MEDIA_MODULE_BUILD_PATH);
    return out;
}

MediaResult<MediaInfo> Probe(const QString &path)
{
    const codec::Entry *c = Codec().Entry;
    return c ? c->Probe(path) : Missing();
}

MediaResult<StripFrames> FrameStripPassing(const QString &path, const QList<qint64> &timesUs,
                                           const QList<qint64> &passingTimesUs, QSize size, const Cancellation &cancel)
{
    const codec::Entry *c = Codec().Entry;
    return c ? c->FrameStripPassing(path, timesUs, passingTimesUs, size, cancel) : Missing();
}

MediaResult<QList<QImage>> FrameStrip(const QString &path, const QList<qint64> &timesUs, QSize size,
                                      const Cancellation &cancel)
{
    auto r = FrameStripPassing(path, timesUs, {}, size, cancel);
    if (!r) return r.Error();
    return std::move(r.Value().Frames);
}

MediaResult<QImage> FrameAt(const QString &path, qint64 timeUs, QSize size)
{
    // Times below 0 ask for the start. Taking first() below relies on a successful strip holding
    // one frame per asked time.
    auto r = FrameStrip(path, {std::max<qint64>(0, timeUs)}, size);
    if (!r) return r.Error();
    return r.Value().first();
}

// From 0 to 10000000 with count 4 the step is 2500000, giving 1250000, 3750000, 6250000 and
// 8750000. A count of 0 or less, or an empty or reversed range, gives no times.
QList<qint64> EvenTimes(qint64 startUs, qint64 endUs, int count)
{
    QList<qint64> times;
    if (count <= 0 || endUs <= startUs) return times;
    // The step keeps its fraction and each time is worked out from i, so truncation to whole
    // microseconds does not add up along the list.
    const double step = double(endUs - startUs) / count;
    for (int i = 0; i < count; ++i)
        times.append(startUs + qint64(step * (i + 0.5)));
    return times;
}

MediaResult<QString> Transcode(const TranscodeRequest &request, const ProgressHandler &progress,
                               const Cancellation &cancel)
{
    const codec::Entry *c = Codec().Entry;
    return c ? c->Transcode(request, progress, cancel) : Missing();
}

MediaResult<LoopResult> BuildLoop(const LoopRequest &request, const ProgressHandler &progress,
                                  const Cancellation &cancel)
{
    const codec::Entry *c = Codec().Entry;
    if (!c) return Missing();
    // The module receives a factory, so audio effects are created by the EffectRegistry on this
    // side of the call.
    return c->BuildLoop(request, [](const AudioEffectDefinition &d) { return EffectRegistry::CreateAudio(d); },
                        progress, cancel);
}

// ---- on the thread pool --------------------------------------------------

namespace {
// The wrapper queues each report to the context's event loop, so the worker does not wait for the
// handler and nothing arrives until that loop runs. The guard is checked again on delivery, as the
// context may be destroyed while a report is queued.
ProgressHandler OnContextThread(QObject *context, ProgressHandler progress)
{
    if (!progress || !context) return progress;
    QPointer<QObject> guard(context);
    return [guard, progress](int p) {
        if (QObject *context = guard.data()) // gone: nobody to tell
            QMetaObject::invokeMethod(
                context, [guard, progress, p] { if (guard) progress(p); }, Qt::QueuedConnection);
    };
}
} // namespace

// The public functions are plain functions that start the work and hand the
// future to one coroutine; coroutines taking callables and requests by value
// are miscompiled by the compiler we build with (their copies get destroyed twice).
template <typename T>
QCoro::Task<T> Await(QFuture<T> future)
{
    // The future is a by-value parameter, so the coroutine keeps its own copy while suspended.
    co_return co_await future;
}

QCoro::Task<MediaResult<MediaInfo>> ProbeAsync(QString path)
{
    auto future = QtConcurrent::run([path] { return Probe(path); });
    return Await(future);
}

QCoro::Task<MediaResult<QImage>> FrameAtAsync(QString path, qint64 timeUs, QSize size)
{
    // Arguments are captured by copy because the job can outlive this call.
    auto future = QtConcurrent::run([=] { return FrameAt(path, timeUs, size); });
    return Await(future);
}

QCoro::Task<MediaResult<QList<QImage>>> FrameStripAsync(QString path, QList<qint64> timesUs, QSize size,
                                                        Cancellation cancel)
{
    auto future = QtConcurrent::run([=] { return FrameStrip(path, timesUs, size, cancel); });
    return Await(future);
}

QCoro::Task<MediaResult<QString>> TranscodeAsync(TranscodeRequest request, QObject *progressContext,
                                                 ProgressHandler progress, Cancellation cancel)
{
    // Wrapped before the job starts, so the worker only ever holds the forwarding handler.
    const ProgressHandler p = OnContextThread(progressContext, std::move(progress));
    auto future = QtConcurrent::run([=] { return Transcode(request, p, cancel); });
    return Await(future);
}

QCoro::Task<MediaResult<LoopResult>> BuildLoopAsync(LoopRequest request, QObject *progressContext,
                                                    ProgressHandler progress, Cancellation cancel)
{
    const ProgressHandler p = OnContextThread(progressContext, std::move(progress));
    // The request is copied in with its CopiesFor callable, which is not routed to
    // progressContext's thread as progress is.
    auto future = QtConcurrent::run([=] { return BuildLoop(request, p, cancel); });
    return Await(future);
}

} // namespace platform::media
