/*
 * Gets work onto the GUI loop for the tasks declared in the header. BeginInvoke and InvokeAsync
 * hop with ResumeOnUiThread before they run the action; Invoke and InvokeBackgroundCancellable go
 * through InvokeAsync. The main view sits behind a mutex in a QPointer, which reads null once the
 * object is destroyed.
 */
#include "core/async/DispatcherEx.h"

#include <QMutex>

namespace zupo {

namespace {
QMutex g_mainViewLock;
QPointer<QObject> g_mainView;
} // namespace

void DispatcherEx::SetMainView(QObject *mainView)
{
    QMutexLocker lock(&g_mainViewLock);
    g_mainView = mainView;
}

QObject *DispatcherEx::MainView()
{
    QMutexLocker lock(&g_mainViewLock);
    return g_mainView.data();
}

QCoro::Task<void> DispatcherEx::BeginInvoke(std::function<void()> action)
{
    if (!MainView()) {
        qCDebug(lcZupoAsync, "BeginInvoke: no main window, action dropped");
        co_return;
    }
    co_await ResumeOnUiThread();
    try {
        action();
    } catch (...) {
        detail::LogDetachedFailure("BeginInvoke action", std::current_exception());
        throw;
    }
}

QCoro::Task<bool> DispatcherEx::Invoke(AsyncAction action)
{
    co_return co_await InvokeAsync(std::move(action));
}

QCoro::Task<bool> DispatcherEx::InvokeAsync(AsyncAction action)
{
    co_await ResumeOnUiThread();
    co_await action();
    co_return true;
}

std::shared_ptr<TaskCompletionSource<bool>> DispatcherEx::InvokeBackgroundCancellable(
    AsyncAction action, CancellationTokenSource cancellation)
{
    auto source = std::make_shared<TaskCompletionSource<bool>>();
    // The lambda takes its state as parameters, not captures: a coroutine keeps its parameters in
    // its own frame, while captures would die with this temporary lambda at the end of the
    // statement, when the coroutine may still be suspended.
    RunDetached(
        [](AsyncAction work, CancellationTokenSource cts,
           std::shared_ptr<TaskCompletionSource<bool>> done) -> QCoro::Task<void> {
            try {
                co_await InvokeAsync(std::move(work));
            } catch (...) {
                done->TrySetException(std::current_exception());
                co_return;
            }
            if (!cts.IsCancellationRequested())
                done->TrySetResult(true);
        }(std::move(action), std::move(cancellation), source),
        QStringLiteral("InvokeBackgroundCancellable"));
    return source;
}

} // namespace zupo
