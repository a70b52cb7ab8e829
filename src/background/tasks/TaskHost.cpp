#include "background/tasks/TaskHost.h"

#include "background/tasks/CacheCleanupTask.h"
#include "background/tasks/NotificationTask.h"
#include "platform/background/BackgroundTaskRegistry.h"
#include "platform/background/UserPresence.h"
#include "platform/notifications/Notifications.h"
#include "platform/notifications/SecondaryTiles.h"
#include "platform/notifications/ToastWatcher.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QLoggingCategory>
#include <QProcess>
#include <QTimer>
#include <memory>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcTask)

namespace zupo::background {

namespace {
struct Race
{
    TaskHost::Work work;
    std::unique_ptr<QObject> cut = std::make_unique<QObject>();
    bool finished = false;
    bool done = false;
    std::function<void()> wake;
};

// Races whose work ignored the cut live until the process ends.
QList<std::shared_ptr<QCoro::Task<>>> &AbandonedWork()
{
    static QList<std::shared_ptr<QCoro::Task<>>> tasks;
    return tasks;
}

QList<std::shared_ptr<Race>> &AbandonedRaces()
{
    static QList<std::shared_ptr<Race>> races;
    return races;
}

// Runs the work to its end and marks the race; its errors stay here. Takes a
// plain pointer: coroutines that take callables by value are miscompiled by
// g++ 12.
QCoro::Task<> Contender(Race *race)
{
    try {
        auto task = race->work(race->cut.get());
        co_await task;
    } catch (const std::exception &e) {
        qCInfo(lcTask) << "the task's work failed:" << e.what();
    } catch (...) {
        qCInfo(lcTask) << "the task's work failed";
    }
    race->finished = true;
    if (!race->done && race->wake) race->wake();
}
} // namespace

const QStringList &TaskHost::EntryPoints()
{
    static const QStringList points{ZupoBackgroundTask::EntryPoint, cachecleanup::CacheCleanupBackgroundTask::EntryPoint};
    return points;
}

TaskHost::Work TaskHost::WorkOf(const QString &entryPoint)
{
    if (entryPoint == ZupoBackgroundTask::EntryPoint) return &ZupoBackgroundTask::RunAsync;
    if (entryPoint == cachecleanup::CacheCleanupBackgroundTask::EntryPoint)
        return [](QObject *) { return cachecleanup::CacheCleanupBackgroundTask::RunAsync(); }; // runs through at once
    return {};
}

QCoro::Task<bool> TaskHost::RunWithBudget(const Work &work, int budgetMs)
{
    auto race = std::make_shared<Race>();
    race->work = work; // copied before the first suspension
    // the work starts now and runs beside the budget's timer
    auto contender = std::make_shared<QCoro::Task<>>(Contender(race.get()));
    if (race->finished) co_return true;
    // one timer: it fires at the budget, or at once when the work ends first
    QTimer wake;
    wake.setSingleShot(true);
    race->wake = [&wake] { wake.start(0); };
    wake.start(budgetMs);
    co_await qCoro(&wake).waitForTimeout();
    race->wake = nullptr;
    race->done = true;
    const bool inTime = race->finished;
    // The cut: what the work waits on ends now, and the work with it.
    race->cut.reset();
    if (!race->finished) {
        qCWarning(lcTask) << "the task's work went on after its budget cut it";
        AbandonedRaces().append(race);
        AbandonedWork().append(contender);
    }
    co_return inTime;
}

namespace {
// A click hands the toast's launch text to the app (which forwards it to a
// running instance).
void OpenInApp(const QString &launch)
{
    QProcess::startDetached(platform::notifications::SecondaryTiles::LauncherProgram(), {QStringLiteral("--args"), launch});
}

int WatchToasts(const QString &mark)
{
    platform::notifications::ToastWatcher watcher(mark, &OpenInApp);
    if (!watcher.Start()) return 0;
    QObject::connect(&watcher, &platform::notifications::ToastWatcher::Finished, qApp, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    QCoreApplication::exec();
    return 0;
}

// The run is over; its toasts stay clickable through a watcher of their own.
void HandOverToasts()
{
    using platform::notifications::ToastNotifier;
    ToastNotifier &notifier = ToastNotifier::Current();
    if (notifier.OpenCount() == 0) return;
    const QString mark = ToastNotifier::RaiserMark();
    if (ToastNotifier::RaisedBy(mark).isEmpty()) return;
    notifier.StopListening();
    if (!platform::notifications::ToastWatcher::HandOver(QCoreApplication::applicationFilePath(),
                                                        {QString::fromLatin1(TaskHost::WatchToastsOption), mark}, mark))
        qCInfo(lcTask) << "the toasts' watcher did not start; a click on them opens nothing";
}
} // namespace

int TaskHost::Main(const QStringList &arguments)
{
    if (arguments.value(0) == QLatin1String(WatchToastsOption)) return WatchToasts(arguments.value(1));
    const QString entryPoint = arguments.value(0);
    const auto work = WorkOf(entryPoint);
    if (!work) {
        qCritical("zupo-background: unknown entry point; expected one of: %s",
                  qPrintable(EntryPoints().join(QLatin1String(", "))));
        return 2;
    }
    if (arguments.contains(QLatin1String("--scheduled"))) {
        using namespace platform::background;
        for (const BackgroundTaskRegistration &r : BackgroundTaskRegistry::Current().AllTasks()) {
            if (r.EntryPoint != entryPoint) continue;
            if (r.Condition == SystemConditionType::UserNotPresent && UserPresence::IsUserPresent()) {
                qCInfo(lcTask) << "the user is present; the task waits for the next trigger";
                return 0;
            }
        }
    }
    // a click on a toast of this run opens the app while the host lives
    QObject::connect(&platform::notifications::ToastNotifier::Current(), &platform::notifications::ToastNotifier::Activated,
                     &OpenInApp);
    int code = 0;
    auto run = [work, &code]() -> QCoro::Task<> {
        auto raced = RunWithBudget(work);
        const bool inTime = co_await raced;
        if (!inTime) qCInfo(lcTask) << "the task ran out of its budget";
        HandOverToasts();
        QCoreApplication::exit(code);
    };
    // the run's task lives here: it has ended when the loop returns, and its frame goes with it
    std::optional<QCoro::Task<>> running;
    QTimer::singleShot(0, [&run, &running] { running.emplace(run()); });
    QCoreApplication::exec();
    // replies and objects let go of in the run's last turn
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return code;
}

} // namespace zupo::background
