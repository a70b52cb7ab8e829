#pragma once
// A counting semaphore for coroutines on one thread: co_await WaitAsync()
// takes a unit or waits in line for one; Release() hands it to the next
// waiter, resumed from the event loop so releases never nest.
//
// co_await WaitAsync() is true once a unit is taken, false when the semaphore
// went first: its owner went, and the waiter must end without touching it.
// Those waiters also resume from the event loop, after the owner's
// destructor is over (a guard on the owner is cleared by then); a waiter
// left when the application object is gone stays suspended, as what it would
// run into is gone too.

#include <QCoreApplication>
#include <QMetaObject>
#include <coroutine>
#include <deque>
#include <memory>
#include <utility>

namespace zupo {

class AsyncSemaphore
{
    struct Waiter
    {
        std::coroutine_handle<> handle;
        bool canceled = false;
    };

    static void Post(const std::shared_ptr<Waiter> &waiter)
    {
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [waiter] { waiter->handle.resume(); }, Qt::QueuedConnection);
    }

public:
    explicit AsyncSemaphore(int count) : _count(count) {}
    AsyncSemaphore(const AsyncSemaphore &) = delete;
    AsyncSemaphore &operator=(const AsyncSemaphore &) = delete;
    ~AsyncSemaphore()
    {
        for (const auto &waiter : std::exchange(_waiters, {})) {
            waiter->canceled = true;
            Post(waiter);
        }
    }

    struct Awaiter
    {
        AsyncSemaphore *semaphore;
        std::shared_ptr<Waiter> waiter;
        bool await_ready() const noexcept
        {
            if (semaphore->_count > 0) {
                --semaphore->_count;
                return true;
            }
            return false;
        }
        void await_suspend(std::coroutine_handle<> h)
        {
            waiter = std::make_shared<Waiter>(Waiter{ h });
            semaphore->_waiters.push_back(waiter);
        }
        [[nodiscard]] bool await_resume() const noexcept { return !waiter || !waiter->canceled; }
    };
    Awaiter WaitAsync() { return Awaiter{ this, nullptr }; }

    void Release()
    {
        if (_waiters.empty()) {
            ++_count;
            return;
        }
        const std::shared_ptr<Waiter> next = _waiters.front();
        _waiters.pop_front();
        Post(next);
    }

    int CurrentCount() const { return _count; }
    bool HasWaiters() const { return !_waiters.empty(); }

private:
    int _count;
    std::deque<std::shared_ptr<Waiter>> _waiters;
};

} // namespace zupo
