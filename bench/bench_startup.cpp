// Start-up: from process start to the first post of the home timeline drawn
// in the window (its thumbnail), signed out against the sample server, beside
// a minimal Qt Quick program (bench/reference/startup_reference.cpp) that opens
// a window, fetches the same timeline page from the same server and shows the
// same first thumbnail. Runs alternate between the two, each in fresh XDG
// folders; prints both medians and the ratio (target: at most 2.0).
// --quick keeps the run short (CTest).
//
// The app runs as this program started again with --app: the executable's
// own start (AppHost, as main.cpp calls it) plus a watcher that prints
// "shown" when a frame with the first post's thumbnail has been drawn.
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/application/AppHost.h"
#include "support/ChildProcess.h"
#include "support/EndToEnd.h"
#include "support/SampleServerProcess.h"

namespace {

// The first post's thumbnail in the main list, once it is loaded.
bool FirstThumbnailReady(QQuickWindow *window)
{
    QQuickItem *list = zupo::test::FindItem(window->contentItem(), QStringLiteral("ZupoMainList"));
    if (!list || !list->isVisible()) return false;
    QQuickItem *first = nullptr;
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, first), Q_ARG(int, 0));
    if (!first) return false;
    QQuickItem *thumbnail = zupo::test::FindItem(first, QStringLiteral("ZupoThumbnail"));
    return thumbnail && thumbnail->isVisible() && thumbnail->property("status").toInt() == 1;
}

int RunApp(int argc, char *argv[])
{
    zupo::AppHost::PrepareProcess();
    QGuiApplication qapp(argc, argv);
    zupo::AppHost::ConfigureApplication();
    zupo::AppHost host({});
    if (host.Forwarded()) return 1;
    // Each frame's animation step looks for the thumbnail; the frame that
    // first finds it draws it, and its swap is the moment we report.
    bool ready = false;
    auto watch = [&ready] {
        for (QWindow *w : QGuiApplication::topLevelWindows()) {
            auto *window = qobject_cast<QQuickWindow *>(w);
            if (!window || window->property("zupoStartupWatched").toBool()) continue;
            window->setProperty("zupoStartupWatched", true);
            QObject::connect(window, &QQuickWindow::afterAnimating, window, [&ready, window] {
                if (ready || !FirstThumbnailReady(window)) return;
                ready = true;
                QObject::connect(window, &QQuickWindow::frameSwapped, window, [] {
                    std::printf("shown\n");
                    std::fflush(stdout);
                }, Qt::SingleShotConnection);
            });
        }
    };
    // windows come with the launch sequence; look for new ones until one shows the post
    QTimer windows;
    QObject::connect(&windows, &QTimer::timeout, &windows, watch);
    windows.start(5);
    return qapp.exec();
}

struct Outcome
{
    qint64 Ms = -1;
    QString Output;
};

// Starts program and waits for its "shown"; the time from the start to it.
Outcome TimeToShown(const QString &program, const QStringList &args, const QString &baseUrl, const QString &gstRegistry)
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    // GStreamer's plugin registry is the system's cache, not the app's: kept
    // across runs as a desktop keeps it, or every run would rescan all plugins.
    env.insert(QStringLiteral("GST_REGISTRY"), gstRegistry);
    env.insert(QStringLiteral("ZUPO_API_URL"), baseUrl);
    env.insert(QStringLiteral("ZUPO_MEDIA_URL"), baseUrl);
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    zupo::test::EndWithThisProcess(p);
    Outcome out;
    QByteArray stdoutText;
    QElapsedTimer clock;
    clock.start();
    p.start(program, args);
    while (clock.elapsed() < 120000) {
        if (!p.waitForReadyRead(100) && p.state() == QProcess::NotRunning) break;
        stdoutText += p.readAllStandardOutput();
        if (stdoutText.contains("shown\n")) {
            out.Ms = clock.elapsed();
            break;
        }
    }
    p.kill();
    p.waitForFinished(10000);
    out.Output = QString::fromUtf8(stdoutText + p.readAllStandardOutput() + p.readAllStandardError()).right(4000);
    return out;
}

double Median(std::vector<qint64> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? double(v[n / 2]) : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

} // namespace

int main(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]) == "--app") return RunApp(argc, argv);
    bool quick = false;
    for (int i = 1; i < argc; ++i) quick = quick || QByteArray(argv[i]) == "--quick";

    QCoreApplication core(argc, argv);
    QTemporaryDir logDir;
    const QString log = logDir.filePath(QStringLiteral("requests.log"));
    zupo::test::SampleServerProcess server({QStringLiteral("--request-log"), log});
    if (!server.Start()) {
        std::fprintf(stderr, "bench_startup: %s\n", qPrintable(server.ErrorString()));
        return 1;
    }
    const QString self = QCoreApplication::applicationFilePath();
    const QString reference = QCoreApplication::applicationDirPath() + QStringLiteral("/startup_reference");
    const int runs = quick ? 2 : 15;
    const QString gstRegistry = logDir.filePath(QStringLiteral("gstreamer-registry.bin"));
    // One untimed start fills the plugin registry and the file cache.
    TimeToShown(self, {QStringLiteral("--app")}, server.BaseUrl(), gstRegistry);
    std::vector<qint64> app, ref;
    QString page;
    for (int i = 0; i < runs; ++i) {
        const Outcome a = TimeToShown(self, {QStringLiteral("--app")}, server.BaseUrl(), gstRegistry);
        if (a.Ms < 0) {
            std::fprintf(stderr, "bench_startup: the app showed no post:\n%s\n", qPrintable(a.Output));
            return 1;
        }
        app.push_back(a.Ms);
        if (page.isEmpty()) { // the page the app asked for is the reference's page
            const QStringList lines = zupo::test::LogLines(log);
            const int at = zupo::test::FindLine(lines, QStringLiteral("GET /timelines/"));
            if (at < 0) {
                std::fprintf(stderr, "bench_startup: the app asked for no timeline\n");
                return 1;
            }
            page = server.BaseUrl() + lines[at].mid(4).section(QLatin1Char(' '), 0, 0);
        }
        const Outcome r = TimeToShown(reference, {page}, server.BaseUrl(), gstRegistry);
        if (r.Ms < 0) {
            std::fprintf(stderr, "bench_startup: the reference showed no post:\n%s\n", qPrintable(r.Output));
            return 1;
        }
        ref.push_back(r.Ms);
    }
    const double appMedian = Median(app), refMedian = Median(ref);
    std::printf("bench_startup: %d runs each, page %s\n", runs, qPrintable(page.section(QLatin1Char('/'), 3)));
    std::printf("  app (launch to first post drawn): median %.0f ms\n", appMedian);
    std::printf("  minimal Qt Quick program, same page and thumbnail: median %.0f ms\n", refMedian);
    std::printf("  ratio %.2f (target at most 2.0)\n", appMedian / refMedian);
    return 0;
}
