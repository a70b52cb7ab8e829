#pragma once
// RunDetached, plus a source that completes when the task ends, however it
// ends: a page's last user action, which tests await.

#include "core/async/Async.h"

namespace zupo {

inline std::shared_ptr<TaskCompletionSource<>> RunTracked(QCoro::Task<void> task, QString what)
{
    auto done = std::make_shared<TaskCompletionSource<>>();
    auto finish = [](QCoro::Task<void> t, std::shared_ptr<TaskCompletionSource<>> d) -> QCoro::Task<void> {
        try {
            co_await t;
        } catch (...) {
            d->TrySetResult();
            throw;
        }
        d->TrySetResult();
    };
    RunDetached(finish(std::move(task), done), std::move(what));
    return done;
}

} // namespace zupo
