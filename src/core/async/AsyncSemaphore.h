#pragma once
// A counting semaphore for coroutines on one thread: co_await WaitAsync()
// takes a unit or waits in line for one; Release() hands it to the next
// waiter, resumed from the event loop so releases never nest.

#include <QCoreApplication>
#include <QMetaObject>
#include <coroutine>
#include <deque>

namespace zupo {

class AsyncSemaphore
{
public:
    explicit AsyncSemaphore(int count) : _count(count) {}

    struct Awaiter
    {
        AsyncSemaphore *semaphore;
        bool await_ready() const noexcept
        {
            if (semaphore->_count > 0) {
                --semaphore->_count;
                return true;
            }
            return false;
        }
        void await_suspend(std::coroutine_handle<> h) { semaphore->_waiters.push_back(h); }
        void await_resume() const noexcept {}
    };
    Awaiter WaitAsync() { return Awaiter{ this }; }

    void Release()
    {
        if (_waiters.empty()) {
            ++_count;
            return;
        }
        const std::coroutine_handle<> next = _waiters.front();
        _waiters.pop_front();
        QMetaObject::invokeMethod(QCoreApplication::instance(), [next] { next.resume(); }, Qt::QueuedConnection);
    }

    int CurrentCount() const { return _count; }
    bool HasWaiters() const { return !_waiters.empty(); }

private:
    int _count;
    std::deque<std::coroutine_handle<>> _waiters;
};

} // namespace zupo
