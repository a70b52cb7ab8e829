#pragma once
// Runs one background task by its entry point: the work races a budget of
// 25 seconds, and whichever ends first ends the run; errors of the work are
// logged and dropped. Work still running at the budget is cut: the object it
// was handed is destroyed, and what the work waits on ends with it.

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>

namespace zupo::background {

class TaskHost
{
public:
    static constexpr int BudgetMs = 25000;
    // "zupo-background --watch-toasts MARK": the watcher that keeps the
    // toasts of an ended run clickable (platform/notifications/ToastWatcher).
    static constexpr const char *WatchToastsOption = "--watch-toasts";

    static const QStringList &EntryPoints();
    // The work of an entry point; empty for an unknown one.
    // The work is handed `cut`, destroyed at the budget: its pauses are
    // DelayFor on it and its requests end with it, so it ends there too.
    using Work = std::function<QCoro::Task<>(QObject *cut)>;
    static Work WorkOf(const QString &entryPoint);

    // Starts work and completes when it ends or after budgetMs, whichever
    // comes first; true when the work finished in time. Work the budget cut
    // has ended when this completes, unless it ignored the cut (it is then
    // kept, and left with the process).
    static QCoro::Task<bool> RunWithBudget(const Work &work, int budgetMs = BudgetMs);

    // The host's command line (without the program): an entry point and
    // optionally "--scheduled", or the watcher's option and mark. Returns the
    // exit code: 2 for an unknown entry point, else 0 after the run (or the
    // watch). Runs the event loop.
    static int Main(const QStringList &arguments);
};

} // namespace zupo::background
