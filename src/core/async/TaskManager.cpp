/*
 * Runs queued asynchronous actions one after another and lets callers wait for the end of the
 * drain. The RunAtEndOfQueue call that finds no drain running starts ExecuteQueue, which takes the
 * list in passes until it is empty and then completes the source WaitForEmptyQueue waits on.
 * _locker guards both the list and that source.
 */
#include "core/async/TaskManager.h"

namespace zupo {

TaskManager &TaskManager::CleanUpTasks()
{
    static TaskManager instance;
    return instance;
}

bool TaskManager::IsDraining() const
{
    QMutexLocker lock(&_locker);
    return _executeQueueTask != nullptr;
}

QCoro::Task<void> TaskManager::RunAtEndOfQueue(Action action)
{
    Entry entry{std::move(action), std::make_shared<TaskCompletionSource<void>>()};
    auto done = entry.done;
    bool startDrain = false;
    {
        QMutexLocker lock(&_locker);
        _tasks.append(std::move(entry));
        if (!_executeQueueTask) {
            _executeQueueTask = std::make_shared<TaskCompletionSource<void>>();
            startDrain = true;
        }
    }
    if (startDrain)
        RunDetached(ExecuteQueue(), QStringLiteral("TaskManager drain"));
    co_await WaitForEmptyQueue();
    // Rethrows this caller's own action's failure, if it had one.
    co_await done->Task();
}

QCoro::Task<void> TaskManager::WaitForEmptyQueue()
{
    std::shared_ptr<TaskCompletionSource<void>> drain;
    {
        QMutexLocker lock(&_locker);
        drain = _executeQueueTask;
    }
    if (drain)
        co_await drain->Task();
}

QCoro::Task<void> TaskManager::ExecuteQueue()
{
    // Start from the loop, so actions queued in the same turn share this drain.
    co_await ResumeOnUiThread();
    for (;;) {
        QList<Entry> snapshot;
        std::shared_ptr<TaskCompletionSource<void>> finished;
        {
            QMutexLocker lock(&_locker);
            if (_tasks.isEmpty()) {
                // Ending the drain and seeing the queue empty is one step.
                finished = std::move(_executeQueueTask);
                _executeQueueTask = nullptr;
            } else {
                snapshot.swap(_tasks);
            }
        }
        if (finished) {
            // Completed outside the lock, so a waiter that resumes here and queues more finds
            // _locker free.
            finished->TrySetResult();
            co_return;
        }
        // Actions queued meanwhile land in _tasks and wait for the next pass. An action must not
        // itself await RunAtEndOfQueue or WaitForEmptyQueue of this queue: the drain waits for the
        // action and would not end.
        for (Entry &entry : snapshot) {
            try {
                co_await entry.action();
                entry.done->TrySetResult();
            } catch (...) {
                detail::LogDetachedFailure("Queued action", std::current_exception());
                entry.done->TrySetException(std::current_exception());
            }
        }
    }
}

} // namespace zupo
