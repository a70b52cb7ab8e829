// bench_background: the notification task in the built zupo-background
// against the sample server, signed in as ann, beside a reference in the same
// run: a bare QCoreApplication (bench_background_reference) making one GET
// with the same session on the same server.
//   peak resident memory (VmHWM) of the host over the reference's: target at most 1.5
//   the host's wall time over its 25-second budget: target under 0.2
//
//   bench_background            9 runs of each, alternating; medians
//   bench_background --quick    3 runs of each

#include "platform/notifications/TileStore.h"
#include "platform/security/CredentialVault.h"
#include "support/SampleServerProcess.h"
#include "support/TempAppData.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace {

struct Measured
{
    int ExitCode = -1;
    double PeakMiB = 0;  // the child's VmHWM, as the kernel reports it at its end
    double Seconds = 0;
};

// Runs program to its end; the kernel's account of the child (wait4) gives
// its peak resident set.
Measured Run(const QString &program, const QStringList &arguments)
{
    Measured m;
    std::vector<QByteArray> storage;
    storage.push_back(QFile::encodeName(program));
    for (const QString &a : arguments) storage.push_back(a.toUtf8());
    std::vector<char *> argv;
    for (QByteArray &s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return m;
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {}
    m.Seconds = clock.elapsed() / 1000.0;
    m.PeakMiB = usage.ru_maxrss / 1024.0; // KiB on Linux
    m.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return m;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    zupo::test::TempAppData appData; // the host's settings, store and cache stay in a scratch folder
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zupo"));
    QCoreApplication::setOrganizationName(QStringLiteral("zupo"));
    const bool quick = app.arguments().contains(QStringLiteral("--quick"));
    const int runs = quick ? 3 : 9;
    const QString host = qEnvironmentVariable("ZUPO_BIN_DIR", QStringLiteral(ZUPO_BINARY_DIR "/bin"))
                         + QStringLiteral("/zupo-background");
    const QString reference = QStringLiteral(ZUPO_BENCH_REFERENCE);

    QTemporaryDir logDir;
    const QString log = logDir.filePath(QStringLiteral("requests.log"));
    zupo::test::SampleServerProcess server({QStringLiteral("--request-log"), log, QStringLiteral("--request-log-notes")});
    if (!server.Start()) {
        std::fprintf(stderr, "bench_background: %s\n", qPrintable(server.ErrorString()));
        return 1;
    }
    qputenv("ZUPO_API_URL", server.BaseUrl().toUtf8());
    qputenv("ZUPO_MEDIA_URL", server.BaseUrl().toUtf8());
    QString userId, key;
    if (!server.SignIn(QStringLiteral("ann@example.com"), &userId, &key)) {
        std::fprintf(stderr, "bench_background: ann could not sign in\n");
        return 1;
    }
    // where the app keeps the session: this run's own Secret Service
    platform::security::SecretServiceVault vault;
    if (!vault.Add(QStringLiteral("Zupo"), QStringLiteral("ZupoSession"),
                   QStringLiteral("{\"UserId\":\"%1\",\"Key\":\"%2\"}").arg(userId, key))) {
        std::fprintf(stderr, "bench_background: the session could not be stored (no Secret Service?)\n");
        return 1;
    }
    const QString get = server.BaseUrl() + QStringLiteral("/users/%1/activityCounts?clear=0").arg(userId);

    std::vector<double> hostPeak, refPeak, hostSeconds, refSeconds;
    for (int i = 0; i < runs; ++i) {
        const Measured r = Run(reference, {get, QStringLiteral("zupo-session-id"), key});
        const Measured h = Run(host, {QStringLiteral("Zupo.Background.ZupoBackgroundTask")});
        if (r.ExitCode != 0 || h.ExitCode != 0) {
            std::fprintf(stderr, "bench_background: exit codes: reference %d, host %d\n", r.ExitCode, h.ExitCode);
            return 1;
        }
        refPeak.push_back(r.PeakMiB);
        refSeconds.push_back(r.Seconds);
        hostPeak.push_back(h.PeakMiB);
        hostSeconds.push_back(h.Seconds);
    }

    // every run did the task as ann: it asked for her counts (the host says it polls), and the main tile holds its payloads
    QFile requests(log);
    const int asked = requests.open(QIODevice::ReadOnly)
                          ? int(requests.readAll().count(QStringLiteral("GET /users/%1/activityCounts?clear=0 [session=ann polling=true]\n").arg(userId).toUtf8()))
                          : 0;
    if (asked != runs) {
        std::fprintf(stderr, "bench_background: %d of %d runs asked for ann's counts\n", asked, runs);
        return 1;
    }
    QFile store(platform::notifications::TileStore::Current().FilePath());
    if (!store.open(QIODevice::ReadOnly)
        || QJsonDocument::fromJson(store.readAll()).object().value(QStringLiteral("tiles")).toObject()
               .value(QStringLiteral("$app")).toObject().isEmpty()) {
        std::fprintf(stderr, "bench_background: the host wrote no tile; it did not run the task as ann\n");
        return 1;
    }

    const double peak = Median(hostPeak), refMem = Median(refPeak), seconds = Median(hostSeconds);
    std::printf("bench_background: %d runs each, medians\n", runs);
    std::printf("  reference (one GET)    peak %.1f MiB   %.3f s\n", refMem, Median(refSeconds));
    std::printf("  notification task     peak %.1f MiB   %.3f s   (highest peak %.1f MiB, slowest %.3f s)\n", peak,
                seconds, *std::max_element(hostPeak.begin(), hostPeak.end()),
                *std::max_element(hostSeconds.begin(), hostSeconds.end()));
    std::printf("  memory ratio           %.2f   (target: at most 1.5)\n", peak / refMem);
    std::printf("  time over budget       %.3f  (target: under 0.2 of 25 s)\n", seconds / 25.0);
    return 0;
}
