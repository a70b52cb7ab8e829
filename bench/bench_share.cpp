// The share window's page under load, beside a reference in the same run:
// - posting a 1080p 6-second clip to the sample server, the largest gap
//   between ticks of a 5 ms GUI timer during the post, against the idle
//   loop's largest gap (target: under 50 ms);
// - the frame strip over a source of 2,000 positions scrolled end to end: the
//   most frames realized at once (target: at most 50), and resident memory at
//   position 2,000 against position 200 (target: within 10%);
// - resident memory along the way (started, the 1080p clip's page open, after
//   its post, the strip's page open, at position 200, at the end): the
//   highest of them under 300 MiB (target).
// --quick: a short clip and a shorter strip, once.
#include <QDir>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickStyle>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "app/application/App.h"
#include "app/navigation/ViewContext.h"
#include "core/PageTypes.h"
#include "platform/media/MediaPlayer.h"
#include "platform/appmodel/ShareTarget.h"
#include "platform/system/HeapArenas.h"
#include "platform/ui/Frame.h"
#include "support/AccountFixture.h"
#include "support/TempAppData.h"
#include "support/upload/UploadFixture.h"
#include "upload/ImportSharePage.h"
#include "upload/UploadServices.h"
#include "upload/UploadWiring.h"
#include "upload/ZupoTextEditBox.h"

using namespace zupo;

namespace {

double RssMiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// The largest gap between ticks of a 5 ms timer while `until` is false.
double LargestGapMs(const std::function<bool()> &until, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    double largest = 0;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        largest = std::max(largest, double(now - last) / 1e6);
        last = now;
    });
    timer.start(5);
    while (!until() && clock.elapsed() < timeoutMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return largest;
}

ImportSharePage *OpenShare(platform::ui::Frame &root, platform::appmodel::ShareOperation &share)
{
    App::SetShareTargetActivatedArgs(&share);
    root.Navigate(QString::fromLatin1(ImportSharePage::TypeName));
    auto *page = qobject_cast<ImportSharePage *>(root.Content());
    if (page) test::Await(page->Arrived());
    return page;
}

QQuickItem *Find(QQuickItem *item, const char *name)
{
    if (!item) return nullptr;
    if (item->objectName() == QLatin1String(name)) return item;
    for (QQuickItem *c : item->childItems())
        if (QQuickItem *f = Find(c, name)) return f;
    return nullptr;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // as the app's own entry does: freed frames go back to the system, as the
    // resident readings of the app would show them
    platform::system::LimitHeapArenas();
    platform::media::PrepareMediaBackend();
    test::TempAppData data;
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zupo"));
    QCoreApplication::setOrganizationName(QStringLiteral("zupo"));
    const bool quick = app.arguments().contains(QStringLiteral("--quick"));
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    test::UploadFixture world;
    if (!world.Start()) {
        std::fprintf(stderr, "no sample server\n");
        return 1;
    }
    UploadJob::Api() = nullptr;
    auto zupoApp = test::StartAccountApp(world.Server->BaseUrl(), &app);
    platform::security::SetVault(&world.Vault);
    InitializeUpload();
    platform::ui::Frame root;
    ViewContext::Main()->SetRootFrame(&root);
    test::FrameWindow frames;
    // the strip's frames come from this provider, as in the app's window
    RegisterUploadImageProviders(&frames.Engine());
    if (!frames.Show(&root, QSize(700, 900)).isEmpty()) return 1;
    int failures = 0;
    QList<QPair<const char *, double>> resident{{"started", RssMiB()}};

    // ---- the post
    test::ClipSpec hd;
    hd.Width = quick ? 640 : 1920;
    hd.Height = quick ? 360 : 1080;
    hd.Seconds = quick ? 3.0 : 6.0;
    const QString clip = world.Dir.filePath(QStringLiteral("hd.mp4"));
    if (!test::MakeClip(clip, hd)) return 1;
    platform::appmodel::ShareOperation share({clip});
    bool reported = false;
    QObject::connect(&share, &platform::appmodel::ShareOperation::Completed, [&] { reported = true; });
    QObject::connect(&share, &platform::appmodel::ShareOperation::Failed, [&] { reported = true; });
    ImportSharePage *page = OpenShare(root, share);
    if (!page || page->HasError()) {
        std::fprintf(stderr, "the share page did not open the clip\n");
        return 1;
    }
    const double idle = LargestGapMs([] { return false; }, quick ? 500 : 3000);
    resident.append({"1080p page open", RssMiB()});
    page->Editor()->SetText(QStringLiteral("bench share"));
    page->Share_OnClick();
    const double posting = LargestGapMs([&] { return reported; }, 180000);
    const bool postOk = reported && world.PostsWithCaption(QStringLiteral("bench share")) >= 1;
    std::printf("post %dx%d %.0fs: largest GUI gap %.1f ms (idle loop %.1f ms, ratio %.2f) target < 50 ms: %s\n",
                hd.Width, hd.Height, hd.Seconds, posting, idle, idle > 0 ? posting / idle : 0,
                postOk && posting < 50 ? "met" : "NOT met");
    if (!postOk) ++failures;
    resident.append({"posted", RssMiB()});

    // ---- the strip: 2,000 positions at 400 units per 6 seconds is 3,120 seconds of video
    const int positions = quick ? 300 : 2000;
    test::ClipSpec longSpec;
    longSpec.Width = 160;
    longSpec.Height = 90;
    longSpec.FrameRate = 1;
    longSpec.Audio = false;
    longSpec.Seconds = (positions - 1) * 6.0 * 104 / 400 + 1;
    const QString longClip = world.Dir.filePath(QStringLiteral("long.mp4"));
    if (!test::MakeClip(longClip, longSpec)) return 1;
    root.Navigate(QString::fromLatin1(PageTypes::UploadStartPage));
    platform::appmodel::ShareOperation longShare({longClip});
    page = OpenShare(root, longShare);
    if (!page || page->HasError()) {
        std::fprintf(stderr, "the share page did not open the long clip\n");
        return 1;
    }
    QQuickItem *strip = Find(frames.View(), "ThumbnailListView");
    if (!strip) return 1;
    resident.append({"strip page open", RssMiB()});
    int mostRealized = 0;
    double rssAt200 = 0, rssAtEnd = 0;
    const double step = 104;
    const double end = strip->property("contentWidth").toDouble() - strip->width();
    // One step per tick of a running event loop, as the window's input
    // scrolls it: the delegates the list lets go of are deleted (deleteLater)
    // only once control is back in an event loop. Stepped from main between
    // bare processEvents calls, every delegate passed stayed alive with its
    // frame, about 114 KiB a position.
    QEventLoop scrolling;
    QTimer stepper;
    double x = 0;
    bool stepped = false;
    QObject::connect(&stepper, &QTimer::timeout, [&] {
        if (stepped) { // the last step has settled
            mostRealized = std::max(mostRealized, int(page->Thumbnails()->RealizedPositions().size()));
            const int position = int(x / step);
            if (position == 200 || (quick && position == 100)) rssAt200 = RssMiB();
            x += step;
        }
        if (x > end + step) {
            stepper.stop();
            QTimer::singleShot(1000, &scrolling, &QEventLoop::quit);
            return;
        }
        strip->setProperty("contentX", std::min(x, end));
        stepped = true;
    });
    stepper.start(quick ? 30 : 60);
    scrolling.exec();
    rssAtEnd = RssMiB();
    resident.append({quick ? "at 100" : "at 200", rssAt200});
    resident.append({"at the end", rssAtEnd});
    const double growth = rssAt200 > 0 ? (rssAtEnd - rssAt200) / rssAt200 : 0;
    std::printf("strip of %d positions: at most %d frames realized (target <= 50: %s); resident %.1f MiB at %d, "
                "%.1f MiB at the end, growth %.1f%% (target within 10%%: %s)\n",
                positions, mostRealized, mostRealized <= 50 ? "met" : "NOT met", rssAt200, quick ? 100 : 200,
                rssAtEnd, growth * 100, std::abs(growth) <= 0.10 ? "met" : "NOT met");
    double highest = 0;
    QByteArray steps;
    for (const auto &[step, mib] : resident) {
        highest = std::max(highest, mib);
        steps += QByteArray(steps.isEmpty() ? "" : ", ") + step + ' ' + QByteArray::number(mib, 'f', 1);
    }
    double load[3] = {};
    ::getloadavg(load, 3);
    std::printf("resident MiB: %s; highest %.1f MiB (target under 300 MiB: %s); load average %.2f\n", steps.constData(),
                highest, highest < 300 ? "met" : "NOT met", load[0]);

    frames.Reset();
    ViewContext::Main()->SetRootFrame(nullptr);
    App::SetShareTargetActivatedArgs(nullptr);
    return failures == 0 ? 0 : 1;
}
