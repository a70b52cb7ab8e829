#pragma once
// Blocking wait for a coroutine in a test, in a nested event loop.
// Unlike QCoro::waitFor (0.8), a failure of the task is rethrown here instead
// of leaving the loop running for ever.

#include <QEventLoop>
#include <QCoroTask>

#include <exception>
#include <optional>

namespace zupo::test {

template <typename T>
T Await(QCoro::Task<T> task)
{
    QEventLoop loop;
    bool finished = false;
    std::exception_ptr error;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    [](QCoro::Task<T> t, QEventLoop &l, bool &done, std::exception_ptr &err, auto &out) -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await t;
                out.emplace(true);
            } else {
                out.emplace(co_await t);
            }
        } catch (...) {
            err = std::current_exception();
        }
        done = true;
        l.quit();
    }(std::move(task), loop, finished, error, result);
    if (!finished)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

} // namespace zupo::test
