/*
 * Drives suspending, resuming and quitting from window events and termination signals. Watch and
 * the signal notifier both lead to Suspend, directly or through SuspendAndQuit, which waits for
 * the suspending handler before it ends the event loop. Three flags keep these paths from
 * overlapping: _suspending while the handler runs, _suspended once it is done, and _quitting from
 * the first request to quit. The marker file follows along for the next start.
 */
#include "platform/appmodel/Lifecycle.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLoggingCategory>
#include "platform/storage/Files.h"
#include <QSaveFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/system/NextSignal.h"

Q_LOGGING_CATEGORY(lcLifecycle, "zupo.lifecycle")

namespace platform::appmodel {

namespace {
// A socket pair carries signals into the event loop: the handler writes to end 0, the notifier
// reads end 1.
int g_signalFds[2] = {-1, -1};
void OnSignal(int)
{
    const char c = 1;
    // A signal handler may call only async-signal-safe functions; write is one, while most of Qt
    // is not.
    [[maybe_unused]] auto n = ::write(g_signalFds[0], &c, 1);
}
} // namespace

Lifecycle::Lifecycle(QObject *parent) : QObject(parent) {}

QString Lifecycle::MarkerPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QLatin1Char('/')
        + QLatin1String(MarkerFileName);
}

void Lifecycle::WriteMarker(const char *state)
{
    const QString path = MarkerPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    platform::storage::WriteFileLater(path, QByteArray(state));
}

ApplicationExecutionState Lifecycle::Start()
{
    // Every run ends suspended (closing the window suspends first) or not
    // cleanly at all; both count as terminated.
    _previous = platform::storage::ReadFile(MarkerPath()) ? ApplicationExecutionState::Terminated
                                                          : ApplicationExecutionState::NotRunning;
    // Written only after the old marker has been read, or the first run would look like a
    // terminated one.
    WriteMarker("running");
    return _previous;
}

void Lifecycle::Watch(QWindow *window)
{
    _window = window;
    window->installEventFilter(this);
    connect(window, &QWindow::visibilityChanged, this, [this](QWindow::Visibility v) {
        // Once quitting has begun, the window hiding or showing must not start another suspension
        // or a resume.
        if (_quitting) return;
        const bool hidden = v == QWindow::Hidden || v == QWindow::Minimized;
        if (hidden && !_suspended) {
            auto t = Suspend();
            Q_UNUSED(t);
        } else if (!hidden && _suspended) {
            Resume();
        }
    });
}

bool Lifecycle::eventFilter(QObject *watched, QEvent *event)
{
    // During quitting, a further close event takes the default path.
    if (watched == _window && event->type() == QEvent::Close && !_quitting) {
        // Keep the window until the session is saved, then quit.
        event->ignore();
        auto t = SuspendAndQuit(0);
        Q_UNUSED(t);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void Lifecycle::InstallTerminationHandler()
{
    // The pair is created once per process; if that fails, the signals keep their previous
    // handling.
    if (g_signalFds[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalFds) != 0) return;
    auto *notifier = new QSocketNotifier(g_signalFds[1], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char c;
        // Takes the byte out, as the notifier would keep firing while data is waiting.
        [[maybe_unused]] auto n = ::read(g_signalFds[1], &c, 1);
        if (_quitting) return;
        auto t = SuspendAndQuit(0);
        Q_UNUSED(t);
    });
    struct sigaction sa{};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

QCoro::Task<> Lifecycle::Suspend()
{
    // Returns at once even if another call is still suspending, so a caller that needs the end
    // must wait for Suspended.
    if (_suspending || _suspended) co_return;
    _suspending = true;
    QPointer<Lifecycle> self(this);
    if (_onSuspending) {
        try {
            co_await _onSuspending();
        } catch (const std::exception &e) {
            qCWarning(lcLifecycle) << "suspending handler failed:" << e.what();
        } catch (...) {
            qCWarning(lcLifecycle) << "suspending handler failed";
        }
    }
    if (!self) co_return;
    // Reached after a failed handler too, but never before the handler has ended.
    WriteMarker("suspended");
    _suspending = false;
    _suspended = true;
    // Emitted after both flags are set, because SuspendAndQuit checks them when this signal wakes
    // it.
    emit Suspended();
}

QCoro::Task<> Lifecycle::SuspendAndQuit(int exitCode)
{
    if (_quitting) co_return;
    // Set before any waiting, so a second close or signal during the suspension does nothing.
    _quitting = true;
    QPointer<Lifecycle> self(this);
    // If the window was hidden earlier and the suspension is complete, the handler is not run
    // again and the app exits directly.
    if (!_suspended) {
        // A suspension already under way (window hidden) finishes first.
        while (self && _suspending) {
            platform::system::NextSignal suspended(this, &Lifecycle::Suspended);
            co_await suspended;
        }
        if (!self) co_return; // the app is ending without it
        if (!_suspended) co_await Suspend();
    }
    QCoreApplication::exit(exitCode);
}

void Lifecycle::Resume()
{
    if (!_suspended) return;
    _suspended = false;
    WriteMarker("running");
    if (_onResuming) _onResuming();
    emit Resumed();
}

} // namespace platform::appmodel
