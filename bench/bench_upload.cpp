// The upload job's video stage sending a 200 MB MP4 to the sample server
// (started with a --max-video-bytes that lets it in): the file is read from
// disk as it goes out, so resident memory may grow by under 64 MB. Prints the
// growth over a warmed-up start and the growth divided by the file size.
// --quick: a 24 MB file.
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QtEndian>
#include <algorithm>

#include "support/Await.h"
#include "support/upload/UploadFixture.h"
#include "web/WebDataProvider.h"

using namespace zupo;

namespace {

// A field of /proc/self/status in bytes: "VmRSS" (resident now) or "VmHWM" (the peak).
qint64 StatusBytes(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field + ':')) return line.mid(field.size() + 1).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}
qint64 ResidentBytes() { return StatusBytes("VmRSS"); }

// Starts the kernel's peak (VmHWM) again from the resident size now.
void ResetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

// A playable MP4 of exactly `bytes`: the clip, then a "free" box of zeros.
bool MakeMp4(const QString &clip, const QString &target, qint64 bytes)
{
    QFile in(clip);
    QFile out(target);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) return false;
    const QByteArray head = in.readAll();
    const qint64 pad = bytes - head.size();
    if (pad < 8 || pad > 0xFFFFFFFFLL) return false;
    out.write(head);
    char box[8];
    qToBigEndian<quint32>(quint32(pad), box);
    std::copy_n("free", 4, box + 4);
    out.write(box, 8);
    const QByteArray zeros(1 << 20, '\0');
    for (qint64 left = pad - 8; left > 0; left -= zeros.size()) out.write(zeros.constData(), std::min<qint64>(left, zeros.size()));
    return out.flush() && out.size() == bytes;
}

// The video stage's request, as the job makes it: the file handed to the web
// client as a device. Returns the upload key (empty on failure); peak holds
// the highest resident size seen while it ran.
QString Upload(WebDataProvider &api, const QString &path, qint64 *peak)
{
    QFile video(path);
    if (!video.open(QIODevice::ReadOnly)) return {};
    QTimer sampler;
    *peak = ResidentBytes();
    QObject::connect(&sampler, &QTimer::timeout, [peak] { *peak = std::max(*peak, ResidentBytes()); });
    sampler.start(5);
    HttpProgressCallback progress = [peak](const HttpProgress &) { *peak = std::max(*peak, ResidentBytes()); };
    auto upload = api.UploadVideoMp4(&video, progress);
    const ApiResult<QString> result = test::Await(std::move(upload));
    sampler.stop();
    *peak = std::max(*peak, ResidentBytes());
    return result.HasError() ? QString() : result.XUploadKey().value_or(QString());
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home; // settings and folders of this run only
    for (const char *var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(var, (home.path() + QLatin1Char('/') + QLatin1String(var)).toUtf8());
    QCoreApplication app(argc, argv);
    const bool quick = app.arguments().contains(QStringLiteral("--quick"));
    const qint64 size = quick ? 24LL * 1000 * 1000 : 200LL * 1000 * 1000;
    constexpr qint64 target = 64LL * 1024 * 1024;
    QTextStream out(stdout);

    test::UploadFixture world;
    if (!world.Start({QStringLiteral("--max-video-bytes"), QString::number(size + (1 << 20))})) {
        out << "bench_upload: the sample server or the sample user did not start\n";
        return 1;
    }
    const QString small = world.Dir.filePath(QStringLiteral("warm-up.mp4"));
    const QString big = world.Dir.filePath(QStringLiteral("big.mp4"));
    if (!MakeMp4(world.Clip, small, 2 << 20) || !MakeMp4(world.Clip, big, size)) {
        out << "bench_upload: could not write the MP4 files\n";
        return 1;
    }

    // A first, small upload brings the network stack and the server connection up.
    qint64 peak = 0;
    if (Upload(*world.Api, small, &peak).isEmpty()) {
        out << "bench_upload: the warm-up upload failed\n";
        return 1;
    }
    const qint64 before = ResidentBytes();
    ResetPeak();
    const QString key = Upload(*world.Api, big, &peak);
    peak = std::max(peak, StatusBytes("VmHWM")); // also what fell between two samples
    if (key.isEmpty()) {
        out << "bench_upload: the upload failed\n";
        return 1;
    }
    const qint64 growth = std::max<qint64>(0, peak - before);
    out << QStringLiteral("bench_upload: %1 MB MP4 through the video stage: resident %2 MB before, peak %3 MB; "
                          "growth %4 MB (target under %5 MB), growth / file size %6\n")
               .arg(size / 1e6, 0, 'f', 0)
               .arg(before / 1048576.0, 0, 'f', 1)
               .arg(peak / 1048576.0, 0, 'f', 1)
               .arg(growth / 1048576.0, 0, 'f', 1)
               .arg(target / 1048576)
               .arg(double(growth) / double(size), 0, 'f', 3);
    return 0;
}
