/*
 * Turns a signal into an ordinary event: the handler writes a byte to one end of a socket pair,
 * and the notifier on the other end runs in the event loop, where calling into Qt is allowed.
 */
#include "QuitOnSignal.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace zupo::sample {

namespace {
int g_fds[2] = {-1, -1};

void OnSignal(int)
{
    // only what is safe in a handler: one byte to the loop's side
    const int saved = errno;
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(g_fds[0], &c, 1);
    errno = saved;
}
} // namespace

bool QuitOnTerminationSignals(QObject *parent)
{
    // A second call finds the pair already open and reuses it.
    if (g_fds[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_fds) != 0) return false;
    auto *notifier = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, parent);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char c;
        [[maybe_unused]] const auto n = ::read(g_fds[1], &c, 1);
        QCoreApplication::quit();
    });
    struct sigaction sa{};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    // Lets interrupted system calls resume where the system supports it.
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    return true;
}

} // namespace zupo::sample
