/*
 * Holds at most one started timeline request for a list that will want it. Start stores the query
 * with a completion source and runs the fetch detached, Take hands the reply's task to a caller
 * with an equal query, and Drop leaves a detached coroutine to free the records. They share
 * g_started without a lock, so the calls have to stay on one thread.
 */
#include "feed/TimelinePrefetch.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include "core/async/Async.h"
#include "feed/ZupoListControl.h"

namespace zupo {
Q_DECLARE_LOGGING_CATEGORY(lcFeed)
}

namespace zupo::TimelinePrefetch {

namespace {

struct Started
{
    TimelineQuery Query;
    // Run and DeleteRecordsWhenDone get copies of this and work on after g_started is cleared, so
    // the copies have to share one result.
    TaskCompletionSource<TimelineFetch> Reply;
};
std::optional<Started> g_started;

// A named coroutine taking its values as parameters: g++ 12 destroys the
// captures of a lambda coroutine twice.
QCoro::Task<> Run(TimelineQuery query, TaskCompletionSource<TimelineFetch> reply)
{
    TimelineFetch fetch;
    try {
        fetch = co_await FeedServices::Current().FetchTimeline(query);
    } catch (...) {
        // The failure travels through the reply, so whoever took the fetch meets it at its own
        // co_await.
        reply.TrySetException(std::current_exception());
        co_return;
    }
    reply.TrySetResult(fetch);
}

QCoro::Task<> DeleteRecordsWhenDone(TaskCompletionSource<TimelineFetch> reply)
{
    const TimelineFetch fetch = co_await reply.Task();
    qDeleteAll(fetch.Records);
}

} // namespace

void Start(const TimelineQuery &query)
{
    if (!FeedServices::Current().FetchTimeline) return;
    // Comes before the assignment, which would otherwise discard the only handle to an untaken
    // reply and leak its records.
    Drop();
    g_started = Started{query, {}};
    static bool dropAtQuit = false;
    // Connected once per process; without an application object the flag stays false and a later
    // start tries again.
    if (QCoreApplication *app = QCoreApplication::instance(); app && !dropAtQuit) {
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, &Drop);
        dropAtQuit = true;
    }
    qCInfo(lcFeed) << "timeline page asked for at launch";
    RunDetached(Run(query, g_started->Reply), QStringLiteral("timeline prefetch"));
}

std::optional<QCoro::Task<TimelineFetch>> Take(const TimelineQuery &query)
{
    // A differing query leaves the fetch in place for a later call. On a match the task is
    // obtained before the reset lets go of the reply.
    if (!g_started || g_started->Query != query) return std::nullopt;
    QCoro::Task<TimelineFetch> task = g_started->Reply.Task();
    g_started.reset();
    return task;
}

TimelineQuery LoggedOutHome()
{
    TimelineQuery q;
    q.Source = ZupoListTypes::LoggedOut;
    q.Page = 1;
    q.Count = ZupoListControl::PageSize;
    FeedServices &services = FeedServices::Current();
    // The list fills in the same code for a signed-out page; were it left out here, the queries
    // could differ and Take would find no match.
    if (services.GeographicCode) q.GeographicCode = services.GeographicCode();
    return q;
}

void Drop()
{
    if (!g_started) return;
    // the records are handed to nobody: freed once the reply is in
    RunDetached(DeleteRecordsWhenDone(g_started->Reply), QStringLiteral("timeline prefetch dropped"));
    g_started.reset();
}

} // namespace zupo::TimelinePrefetch
