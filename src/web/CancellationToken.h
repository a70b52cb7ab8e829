#pragma once
// Cooperative cancellation for web calls: the owner keeps the source and
// cancels it; the call holds a token and aborts its request when told.

#include <QObject>
#include <functional>
#include <memory>

namespace zupo {

namespace detail {
class CancellationState : public QObject
{
    Q_OBJECT
public:
    bool Requested = false;
signals:
    void Cancelled();
};
} // namespace detail

class CancellationToken
{
public:
    CancellationToken() = default;  // never cancelled
    bool IsCancellationRequested() const { return _state && _state->Requested; }
    bool CanBeCanceled() const { return bool(_state); }
    // Runs action (in context's thread) when cancellation is requested later.
    QMetaObject::Connection OnCancel(QObject *context, std::function<void()> action) const
    {
        if (!_state) return {};
        return QObject::connect(_state.get(), &detail::CancellationState::Cancelled, context, std::move(action));
    }

private:
    friend class CancellationTokenSource;
    explicit CancellationToken(std::shared_ptr<detail::CancellationState> state) : _state(std::move(state)) {}
    std::shared_ptr<detail::CancellationState> _state;
};

class CancellationTokenSource
{
public:
    CancellationTokenSource() : _state(std::make_shared<detail::CancellationState>()) {}
    void Cancel()
    {
        if (_state->Requested) return;
        _state->Requested = true;
        emit _state->Cancelled();
    }
    bool IsCancellationRequested() const { return _state->Requested; }
    CancellationToken Token() const { return CancellationToken(_state); }

private:
    std::shared_ptr<detail::CancellationState> _state;
};

} // namespace zupo
