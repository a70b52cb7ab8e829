/*
 * Resumes suspended coroutines through Qt and deals with the failures of tasks nobody awaits.
 * DelayFor waits for its timer or its owner's destruction, PostToUiThread queues a resume on the
 * application object, and LogDetachedFailure logs an exception before handing it to the one shared
 * reporter.
 */
#include "core/async/Async.h"

Q_LOGGING_CATEGORY(lcZupoAsync, "zupo.async")

namespace zupo {

namespace {
DetachedFailureReporter &Reporter()
{
    // Built on first use, so a reporter can be set even during static initialization elsewhere.
    static DetachedFailureReporter r;
    return r;
}
} // namespace

void SetDetachedFailureReporter(DetachedFailureReporter reporter) { Reporter() = std::move(reporter); }

DelayFor::DelayFor(QObject *owner, int ms) : _state(std::make_shared<State>())
{
    _state->owner = owner;
    _state->ms = ms;
}

void DelayFor::await_suspend(std::coroutine_handle<> handle)
{
    // Whichever comes first resumes, once: the other is undone before.
    State *state = _state.get();
    const auto resume = [state, handle] {
        // Resuming can finish the coroutine and free state, so all work on state comes before
        // handle.resume().
        QObject::disconnect(state->gone);
        state->timer.stop();
        state->timer.disconnect();
        handle.resume();
    };
    state->timer.setSingleShot(true);
    QObject::connect(&state->timer, &QTimer::timeout, resume);
    state->gone = QObject::connect(state->owner.data(), &QObject::destroyed, resume);
    state->timer.start(state->ms);
}

} // namespace zupo

namespace zupo::detail {

void LogDetachedFailure(const char *what, const std::exception_ptr &error)
{
    try {
        // An exception_ptr cannot be inspected directly; rethrowing it lets the handlers below get
        // at the message.
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        qCWarning(lcZupoAsync, "%s failed: %s", what, e.what());
    } catch (...) {
        qCWarning(lcZupoAsync, "%s failed with an unknown error", what);
    }
    if (const DetachedFailureReporter &report = Reporter()) {
        try {
            report(what, error);
        } catch (const std::exception &e) {
            qCWarning(lcZupoAsync, "reporting the failure of %s failed: %s", what, e.what());
        }
    }
}

void PostToUiThread(std::coroutine_handle<> handle)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        handle.resume();
        return;
    }
    QMetaObject::invokeMethod(app, [handle] { handle.resume(); }, Qt::QueuedConnection);
}

} // namespace zupo::detail
