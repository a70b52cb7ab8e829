#pragma once
// A serial queue of asynchronous actions with a wait for the queue to drain.
//
// Actions run one at a time on the GUI thread, in arrival order; an action may
// queue further actions, which run in a later pass of the same drain. The
// drain flag and the emptiness check change together under the lock, so an
// action queued while a drain is finishing is either taken by that drain or
// starts a new one. An action that fails does not stop the queue: its own
// caller's RunAtEndOfQueue ends with that failure, everybody else's normally.

#include <QList>
#include <QMutex>
#include <QCoroTask>

#include <functional>
#include <memory>

#include "core/async/Async.h"

namespace zupo {

class TaskManager
{
public:
    using Action = std::function<QCoro::Task<void>()>;

    TaskManager() = default;
    TaskManager(const TaskManager &) = delete;
    TaskManager &operator=(const TaskManager &) = delete;

    // The queue the session store waits for before it writes.
    static TaskManager &CleanUpTasks();

    // Appends action and completes when the queue is empty again; ends with
    // the action's exception when it failed.
    QCoro::Task<void> RunAtEndOfQueue(Action action);
    // Completes when no drain is running (at once when idle).
    QCoro::Task<void> WaitForEmptyQueue();

    bool IsDraining() const;

private:
    struct Entry
    {
        Action action;
        std::shared_ptr<TaskCompletionSource<void>> done;
    };

    QCoro::Task<void> ExecuteQueue();

    mutable QMutex _locker;
    QList<Entry> _tasks;
    // Completes when the running drain ends; null when idle.
    std::shared_ptr<TaskCompletionSource<void>> _executeQueueTask;
};

} // namespace zupo
