#include "core/async/Async.h"

Q_LOGGING_CATEGORY(lcZupoAsync, "zupo.async")

namespace zupo {

namespace {
DetachedFailureReporter &Reporter()
{
    static DetachedFailureReporter r;
    return r;
}
} // namespace

void SetDetachedFailureReporter(DetachedFailureReporter reporter) { Reporter() = std::move(reporter); }

} // namespace zupo

namespace zupo::detail {

void LogDetachedFailure(const char *what, const std::exception_ptr &error)
{
    try {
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
