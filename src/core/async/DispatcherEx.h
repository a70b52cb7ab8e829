#pragma once
// Moves work onto the GUI thread or onto the thread pool and hands back a task
// that completes when the work has run.
//
// Every QObject lives on the one GUI thread; coroutines run there and await
// requests without blocking it. "Background" work that is itself asynchronous
// (an action returning QCoro::Task) is started from the GUI loop, queued and
// never inline, so it runs beside its caller. Synchronous CPU-bound work goes
// to QThreadPool and must not touch QObjects; the awaiting coroutine continues
// on the GUI thread.

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoroFuture>
#include <QCoroTask>

#include <functional>
#include <type_traits>

#include "core/async/Async.h"

namespace zupo {

namespace detail {
template <typename>
struct IsQCoroTask : std::false_type {};
template <typename T>
struct IsQCoroTask<QCoro::Task<T>> : std::true_type {};
} // namespace detail

class DispatcherEx
{
public:
    using AsyncAction = std::function<QCoro::Task<void>()>;

    // The main window, or any object standing for it. BeginInvoke drops its
    // action while there is none (before the window exists, after it closed).
    static void SetMainView(QObject *mainView);
    static QObject *MainView();

    // Runs action on the GUI thread's loop, in posting order. The task ends
    // after it ran (with its exception, which is also logged, since callers
    // often ignore the task); at once when there is no main view.
    static QCoro::Task<void> BeginInvoke(std::function<void()> action);

    // Starts action from the GUI loop and awaits it there; true when it ended.
    // An exception of the action ends the returned task.
    static QCoro::Task<bool> Invoke(AsyncAction action);

    // An asynchronous action is started from the GUI loop (queued) and awaited;
    // a synchronous one runs on QThreadPool. True when it ended; its exception
    // ends the returned task.
    template <typename F>
    static QCoro::Task<bool> InvokeBackground(F action)
    {
        if constexpr (detail::IsQCoroTask<std::invoke_result_t<F>>::value) {
            co_return co_await InvokeAsync(AsyncAction(std::move(action)));
        } else {
            co_await RunOnThreadPool(std::move(action));
            co_return true;
        }
    }

    // As InvokeBackground with an asynchronous action, but returns at once the
    // completion source itself: the caller awaits its Task() and may complete
    // or cancel it. When the action ends the source gets true, unless
    // cancellation was requested on `cancellation` meanwhile; a failure of the
    // action sets the source's exception.
    static std::shared_ptr<TaskCompletionSource<bool>> InvokeBackgroundCancellable(
        AsyncAction action, CancellationTokenSource cancellation);

    // CPU-bound work with a result on QThreadPool; the awaiting coroutine
    // continues on its own thread (the GUI thread). Exceptions are carried over.
    template <typename F>
    static QCoro::Task<std::invoke_result_t<F>> RunOnThreadPool(F fn)
    {
        // The job and its future are named locals: g++ 12 loses what a pool
        // thread stores through a lambda that is a temporary of the co_await.
        using R = std::invoke_result_t<F>;
        auto error = std::make_shared<std::exception_ptr>();
        auto work = std::make_shared<F>(std::move(fn));
        if constexpr (std::is_void_v<R>) {
            auto job = [work, error] {
                try {
                    (*work)();
                } catch (...) {
                    *error = std::current_exception();
                }
            };
            QFuture<void> done = QtConcurrent::run(std::move(job));
            co_await done;
            if (*error)
                std::rethrow_exception(*error);
        } else {
            auto result = std::make_shared<std::optional<R>>();
            auto job = [work, error, result] {
                try {
                    result->emplace((*work)());
                } catch (...) {
                    *error = std::current_exception();
                }
            };
            QFuture<void> done = QtConcurrent::run(std::move(job));
            co_await done;
            if (*error)
                std::rethrow_exception(*error);
            R value = std::move(**result);
            co_return value;
        }
    }

private:
    static QCoro::Task<bool> InvokeAsync(AsyncAction action);
};

} // namespace zupo
