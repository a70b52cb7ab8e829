#pragma once
// Small building blocks for coroutine code on the GUI thread:
// - RunDetached: start a task nobody awaits; its exception is logged, never lost.
// - ResumeOnUiThread: hop onto the GUI thread's event loop (queued, never inline).
// - DelayFor: a pause that ends early when its owner goes.
// - TaskCompletionSource<T>: a task completed by hand (result, error or cancel).
// - CancellationTokenSource / CancellationToken: a shared cancel flag.

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QMutex>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QTimer>
#include <QCoroTask>

#include <atomic>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcZupoAsync)

namespace zupo {

// Raised by awaiting a TaskCompletionSource that was cancelled.
class TaskCanceledError : public std::runtime_error
{
public:
    TaskCanceledError() : std::runtime_error("A task was canceled.") {}
};

// Told of every failure of a task started by RunDetached, after it is logged
// (the app writes a crash report). None by default; replaced by each call.
using DetachedFailureReporter = std::function<void(const char *what, const std::exception_ptr &error)>;
void SetDetachedFailureReporter(DetachedFailureReporter reporter);

namespace detail {
void LogDetachedFailure(const char *what, const std::exception_ptr &error);
// Runs resume on the GUI thread's event loop. Without an application object
// (nothing to post to) it runs at once.
void PostToUiThread(std::coroutine_handle<> handle);
} // namespace detail

// Starts (or keeps running) a task that nobody awaits. A failure is logged
// with `what`, so a fire-and-forget coroutine can never end silently or take
// the process down.
template <typename T>
void RunDetached(QCoro::Task<T> task, QString what)
{
    // The label is copied into the coroutine: it may outlive the caller's text.
    [](QCoro::Task<T> t, QString label) -> QCoro::Task<void> {
        try {
            co_await t;
        } catch (...) {
            detail::LogDetachedFailure(label.toUtf8().constData(), std::current_exception());
        }
    }(std::move(task), std::move(what));
}

// co_await ResumeOnUiThread(): continues on the GUI thread, in a later turn of
// its event loop, after work already posted there.
struct ResumeOnUiThread
{
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const { detail::PostToUiThread(handle); }
    void await_resume() const noexcept {}
};

// co_await a DelayFor(owner, ms) held in a local: continues after ms on the
// GUI loop, or as soon as owner is destroyed, from its destruction; the
// caller's guard on owner is then already cleared. A pause on a plain timer
// stays suspended for good when its owner goes first (at shutdown, say), and
// its coroutine's frame with it.
class DelayFor
{
public:
    DelayFor(QObject *owner, int ms);

    bool await_ready() const noexcept { return !_state->owner; }
    void await_suspend(std::coroutine_handle<> handle);
    void await_resume() noexcept {}

private:
    // Shared, as the compiler may hand a copy of the awaiter to co_await.
    struct State
    {
        QPointer<QObject> owner;
        int ms = 0;
        QTimer timer;
        QMetaObject::Connection gone;
        ~State() { QObject::disconnect(gone); }
    };
    std::shared_ptr<State> _state;
};

class CancellationToken
{
public:
    CancellationToken() = default;
    bool IsCancellationRequested() const { return _flag && _flag->load(); }

private:
    friend class CancellationTokenSource;
    explicit CancellationToken(std::shared_ptr<std::atomic_bool> flag) : _flag(std::move(flag)) {}
    std::shared_ptr<std::atomic_bool> _flag;
};

// Copies share one flag, as callers hand the source around.
class CancellationTokenSource
{
public:
    void Cancel() { _flag->store(true); }
    bool IsCancellationRequested() const { return _flag->load(); }
    CancellationToken Token() const { return CancellationToken(_flag); }

private:
    std::shared_ptr<std::atomic_bool> _flag = std::make_shared<std::atomic_bool>(false);
};

namespace detail {
template <typename T>
struct CompletionState
{
    QMutex mutex;
    bool done = false;
    bool canceled = false;
    std::exception_ptr error;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::vector<std::coroutine_handle<>> waiters;

    template <typename Store>
    bool Finish(Store store)
    {
        std::vector<std::coroutine_handle<>> ready;
        {
            QMutexLocker lock(&mutex);
            if (done)
                return false;
            store();
            done = true;
            ready.swap(waiters);
        }
        // Waiters continue on the GUI loop, never inside the caller of Set*,
        // which may hold locks or run on a pool thread.
        for (auto handle : ready)
            PostToUiThread(handle);
        return true;
    }

    struct Awaiter
    {
        CompletionState *state;
        bool await_ready()
        {
            QMutexLocker lock(&state->mutex);
            return state->done;
        }
        bool await_suspend(std::coroutine_handle<> handle)
        {
            QMutexLocker lock(&state->mutex);
            if (state->done)
                return false;
            state->waiters.push_back(handle);
            return true;
        }
        void await_resume() const noexcept {}
    };
};
} // namespace detail

// A task that completes when somebody says so. Any number of coroutines may
// await Task(); each sees the same outcome. Only the first Set*/TrySet* counts.
template <typename T = void>
class TaskCompletionSource
{
public:
    QCoro::Task<T> Task() const { return Await(_state); }

    bool IsCompleted() const
    {
        QMutexLocker lock(&_state->mutex);
        return _state->done;
    }
    bool IsCanceled() const
    {
        QMutexLocker lock(&_state->mutex);
        return _state->canceled;
    }

    template <typename U = T>
        requires(!std::is_void_v<U>)
    bool TrySetResult(U value)
    {
        return _state->Finish([&] { _state->value = std::move(value); });
    }
    template <typename U = T>
        requires std::is_void_v<U>
    bool TrySetResult()
    {
        return _state->Finish([] {});
    }
    bool TrySetCanceled()
    {
        return _state->Finish([this] { _state->canceled = true; });
    }
    bool TrySetException(std::exception_ptr error)
    {
        return _state->Finish([&] { _state->error = std::move(error); });
    }

private:
    using State = detail::CompletionState<T>;

    static QCoro::Task<T> Await(std::shared_ptr<State> state)
    {
        co_await typename State::Awaiter{state.get()};
        if (state->canceled)
            throw TaskCanceledError();
        if (state->error)
            std::rethrow_exception(state->error);
        if constexpr (!std::is_void_v<T>) {
            // A copy: QCoro 0.8 moves from a non-const lvalue given to co_return,
            // which would empty the stored result for the next awaiter.
            T value = *state->value;
            co_return value;
        }
    }

    std::shared_ptr<State> _state = std::make_shared<State>();
};

} // namespace zupo
