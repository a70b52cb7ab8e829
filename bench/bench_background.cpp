// bench_background: the notification task in the built zupo-background
// against the sample server, signed in as ann, beside a reference in the same
// run: a bare QCoreApplication (bench_background_reference) making one GET
// with the same session on the same server.
//   peak resident memory (VmHWM) of the host over the reference's: target at most 1.5
//   the host's wall time over its 25-second budget: target under 0.2
//   the host against a server whose reply body is 200 MB: the call fails and
//   the host's peak resident memory stays under 64 MiB
//
//   bench_background            9 runs of each, alternating; medians
//   bench_background --quick    3 runs of each

#include "platform/notifications/TileStore.h"
#include "platform/security/CredentialVault.h"
#include "platform/storage/LocalSettings.h"
#include "support/SampleServerProcess.h"
#include "support/TempAppData.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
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
    int Signal = 0;      // the signal that ended it, if one did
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
    m.Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return m;
}

// A server on 127.0.0.1 that answers every request with a body of `bytes`
// bytes, sent as it goes (no length given, the end is the connection's), on
// a thread of its own while the bench waits for its child.
class HugeReplyServer
{
public:
    explicit HugeReplyServer(qint64 bytes) : _bytes(bytes)
    {
        _socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (_socket < 0 || ::bind(_socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::listen(_socket, 4) != 0 || ::getsockname(_socket, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        _port = ntohs(address.sin_port);
        _thread = std::thread([this] { Serve(); });
    }
    ~HugeReplyServer()
    {
        _stop = true;
        ::shutdown(_socket, SHUT_RDWR);
        if (_thread.joinable()) _thread.join();
        ::close(_socket);
    }
    int Port() const { return _port; }
    // The most body bytes one connection took before the client closed it.
    qint64 MostSent() const { return _mostSent; }

private:
    void Serve()
    {
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n"
                                 "{\"code\":\"\",\"success\":true,\"data\":{\"notifications\":";
        const std::string block(1 << 20, ' ');
        while (!_stop) {
            const int client = ::accept(_socket, nullptr, nullptr);
            if (client < 0) return;
            char request[4096];
            (void)::recv(client, request, sizeof request, 0);
            qint64 sent = 0;
            bool open = ::send(client, head.data(), head.size(), MSG_NOSIGNAL) > 0;
            while (open && sent < _bytes) {
                const ssize_t n = ::send(client, block.data(), block.size(), MSG_NOSIGNAL);
                open = n > 0;
                if (open) sent += n;
            }
            if (open) (void)::send(client, "1}}", 3, MSG_NOSIGNAL);
            _mostSent = std::max<qint64>(_mostSent, sent);
            ::close(client);
        }
    }

    qint64 _bytes;
    int _socket = -1;
    int _port = 0;
    std::atomic<bool> _stop{false};
    std::atomic<qint64> _mostSent{0};
    std::thread _thread;
};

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

    // the same task against a server whose reply to the counts is 200 MB
    constexpr qint64 hugeBytes = 200LL * 1024 * 1024;
    Measured huge;
    qint64 hugeSent = 0;
    {
        HugeReplyServer hugeServer(hugeBytes);
        if (!hugeServer.Port()) {
            std::fprintf(stderr, "bench_background: the 200 MB server did not start\n");
            return 1;
        }
        qputenv("ZUPO_API_URL", QByteArray("http://127.0.0.1:") + QByteArray::number(hugeServer.Port()));
        platform::storage::LocalSettings::Current().Remove(QStringLiteral("LastNotificationsCheck"));
        platform::storage::LocalSettings::Current().Flush();
        huge = Run(host, {QStringLiteral("Zupo.Background.ZupoBackgroundTask")});
        hugeSent = hugeServer.MostSent();
        qputenv("ZUPO_API_URL", server.BaseUrl().toUtf8());
    }
    if (huge.ExitCode != 0 || hugeSent >= hugeBytes) {
        std::fprintf(stderr, "bench_background: against the 200 MB reply: exit code %d (signal %d), %lld bytes taken\n",
                     huge.ExitCode, huge.Signal, static_cast<long long>(hugeSent));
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
    std::printf("  200 MB reply           peak %.1f MiB, the call stopped after %.1f MiB sent   (target: peak under 64 MiB)\n",
                huge.PeakMiB, hugeSent / 1048576.0);
    return 0;
}
