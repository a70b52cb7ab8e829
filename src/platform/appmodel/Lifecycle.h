#pragma once
// Suspension, resumption and the previous execution state.
// - Suspension: the main window closes (then the app exits), the window is
//   hidden or minimised, or the process gets SIGTERM (then it exits). The
//   suspending handler is awaited before anything exits.
// - Resumption: the window is shown again after it was hidden.
// - A marker file in the local folder says how the last run ended: missing
//   means never run; "running" (no clean end) or "suspended" means the app
//   was terminated, so the next start may restore its session.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QWindow>
#include <functional>

#include "platform/appmodel/Activation.h"

namespace platform::appmodel {

class Lifecycle : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *MarkerFileName = "_executionState";

    explicit Lifecycle(QObject *parent = nullptr);

    // Reads the marker (the previous state) and marks this run as running.
    ApplicationExecutionState Start();
    ApplicationExecutionState PreviousExecutionState() const { return _previous; }

    // The app's suspending handler; awaited, its failure does not stop the suspension.
    using SuspendingHandler = std::function<QCoro::Task<>()>;
    void SetSuspendingHandler(SuspendingHandler h) { _onSuspending = std::move(h); }
    using ResumingHandler = std::function<void()>;
    void SetResumingHandler(ResumingHandler h) { _onResuming = std::move(h); }

    // Follows the main window: close = suspend and quit; hidden = suspend;
    // shown after hidden = resume.
    void Watch(QWindow *window);
    // SIGTERM and SIGINT suspend and quit.
    void InstallTerminationHandler();

    QCoro::Task<> Suspend();
    QCoro::Task<> SuspendAndQuit(int exitCode = 0);
    void Resume();
    bool IsSuspended() const { return _suspended; }

    static QString MarkerPath();

signals:
    void Suspended();
    void Resumed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void WriteMarker(const char *state);
    ApplicationExecutionState _previous = ApplicationExecutionState::NotRunning;
    SuspendingHandler _onSuspending;
    ResumingHandler _onResuming;
    QPointer<QWindow> _window;
    bool _suspended = false;
    bool _suspending = false;
    bool _quitting = false;
};

} // namespace platform::appmodel
