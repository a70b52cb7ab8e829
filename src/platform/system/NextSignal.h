#pragma once
// Awaits a QObject's next emission of one of its signals, and always resumes.
//
// QCoro's signal awaiter resumes through a queued call whose context is the
// sender itself, which dies with the sender: a sender destroyed before that
// call ran, or destroyed without ever emitting, left the awaiting coroutine
// suspended for ever (its frame leaked, whoever awaited it hung). This one
// takes the arguments as they are emitted and resumes from the application's
// queue; when the sender is destroyed first it resumes at once, with what was
// emitted if anything (the loop may not run again: the app may be quitting).
// The resumed coroutine finds its QPointer to the sender null.
//
//   NextSignal next(this, &FilePicker::Finished); // named: see the g++ 12 traps
//   const std::optional<QString> path = co_await next;
//
// co_await gives a bool (emitted) for a signal without arguments, an optional
// value for one argument, an optional tuple for more.

#include <QCoreApplication>
#include <QObject>
#include <QPointer>

#include <coroutine>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>

namespace platform::system {

template <typename T, typename... Args>
class NextSignal
{
    using Values = std::tuple<std::decay_t<Args>...>;

    struct State
    {
        std::coroutine_handle<> Awaiting;
        std::optional<Values> Emitted;
        QMetaObject::Connection OnSignal;
        QMetaObject::Connection OnDestroyed;
        bool Resumed = false;

        void Disconnect()
        {
            QObject::disconnect(OnSignal);
            QObject::disconnect(OnDestroyed);
        }
        void Resume()
        {
            if (Resumed || !Awaiting) return;
            Resumed = true;
            Disconnect();
            std::exchange(Awaiting, {}).resume();
        }
    };

public:
    template <typename Sender>
    NextSignal(Sender *sender, void (T::*signal)(Args...)) : _sender(sender), _signal(signal)
    {
    }
    // Copies (the promise may take one to await) share the one wait.
    ~NextSignal()
    {
        // A frame destroyed while suspended: nothing may resume it any more.
        if (!_state->Resumed) {
            _state->Awaiting = {};
            _state->Disconnect();
        }
    }

    bool await_ready() const noexcept { return _sender.isNull(); }
    void await_suspend(std::coroutine_handle<> awaiting)
    {
        _state->Awaiting = awaiting;
        const std::shared_ptr<State> state = _state;
        _state->OnSignal = QObject::connect(_sender.data(), _signal, [state](Args... args) {
            if (state->Emitted) return;
            state->Emitted.emplace(args...);
            QObject::disconnect(state->OnSignal);
            QMetaObject::invokeMethod(QCoreApplication::instance(), [state] { state->Resume(); }, Qt::QueuedConnection);
        });
        _state->OnDestroyed = QObject::connect(_sender.data(), &QObject::destroyed, [state] { state->Resume(); });
    }
    auto await_resume()
    {
        if constexpr (sizeof...(Args) == 0) {
            return _state->Emitted.has_value();
        } else if constexpr (sizeof...(Args) == 1) {
            using Value = std::tuple_element_t<0, Values>;
            return _state->Emitted ? std::optional<Value>(std::get<0>(std::move(*_state->Emitted))) : std::nullopt;
        } else {
            return std::move(_state->Emitted);
        }
    }

private:
    QPointer<T> _sender;
    void (T::*_signal)(Args...);
    std::shared_ptr<State> _state = std::make_shared<State>();
};

template <typename Sender, typename T, typename... Args>
NextSignal(Sender *, void (T::*)(Args...)) -> NextSignal<T, Args...>;

} // namespace platform::system
