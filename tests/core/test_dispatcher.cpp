// DispatcherEx, the serial task queue and the completion source they share.
#include <QGuiApplication>
#include <QtTest>
#include <QCoroTimer>

#include <atomic>

#include "core/async/AsyncSemaphore.h"
#include "core/async/DispatcherEx.h"
#include "core/async/TaskManager.h"
#include "support/Await.h"
#include "support/TempAppData.h"
#include "support/TimeoutScale.h"

using namespace zupo;

namespace {

// A type of its own lets QVERIFY_THROWS_EXCEPTION tell the failure a test threw on purpose from
// any other runtime_error raised on the way.
struct ActionFailed : std::runtime_error
{
    explicit ActionFailed(const char *what = "action failed") : std::runtime_error(what) {}
};

// Yields to the event loop once, so an action really suspends.
QCoro::Task<void> NextTurn()
{
    co_await ResumeOnUiThread();
}

// Spins the loop until cond holds (no fixed sleeps).
bool Eventually(const std::function<bool()> &cond) { return test::WaitFor(cond, 5000); }

} // namespace

class TestDispatcher : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init() before each test function and before each data row, so a test that
    // registers a window which then dies cannot spoil the next one.
    void init() { DispatcherEx::SetMainView(&_window); }

    // "caller" comes first in the log although the calls are made on the GUI thread, so
    // BeginInvoke posts the action and does not run it in place.
    void beginInvokeRunsQueuedInPostingOrder()
    {
        QStringList log;
        auto first = DispatcherEx::BeginInvoke([&] { log << QStringLiteral("first"); });
        auto second = DispatcherEx::BeginInvoke([&] { log << QStringLiteral("second"); });
        log << QStringLiteral("caller");
        // Just the second task is awaited; that the first is ready by then shows that it ran
        // earlier in the same queue.
        test::Await(std::move(second));
        QVERIFY(first.isReady());
        QCOMPARE(log, (QStringList{QStringLiteral("caller"), QStringLiteral("first"), QStringLiteral("second")}));
    }

    // The registered view is destroyed at the end of the inner block, so BeginInvoke finds no live
    // main view. The task it returns must be ready at once, or a caller awaiting it would hang.
    // Processing events afterwards gives an action that was posted after all the chance to run and
    // fail the test.
    void beginInvokeWithoutMainWindowDropsTheAction()
    {
        bool ran = false;
        {
            QObject window;
            DispatcherEx::SetMainView(&window);
        } // the window is gone again
        auto task = DispatcherEx::BeginInvoke([&] { ran = true; });
        QVERIFY(task.isReady());
        QCoreApplication::processEvents();
        QVERIFY(!ran);
    }

    void beginInvokeFromPoolThreadRunsOnGuiThread()
    {
        QThread *ranOn = nullptr;
        // Written on the pool thread and read on the GUI thread, hence atomic. ranOn is written by
        // the posted action itself, which is expected on the thread that polls it.
        std::atomic_bool posted = false;
        QThreadPool::globalInstance()->start([&] {
            DispatcherEx::BeginInvoke([&] { ranOn = QThread::currentThread(); });
            posted = true;
        });
        QVERIFY(Eventually([&] { return ranOn != nullptr; }));
        QVERIFY(posted);
        QCOMPARE(ranOn, QCoreApplication::instance()->thread());
    }

    // The lambda returns a coroutine task. Nothing of it may run before the caller goes on, so
    // "caller continues" leads the log, and the awaited result becomes true only after the part
    // behind the suspension has run too.
    void invokeBackgroundAsyncStartsQueuedNotInline()
    {
        QStringList log;
        auto task = DispatcherEx::InvokeBackground([&]() -> QCoro::Task<void> {
            log << QStringLiteral("action start");
            co_await NextTurn();
            log << QStringLiteral("action end");
        });
        log << QStringLiteral("caller continues");
        QVERIFY(test::Await(std::move(task)));
        QCOMPARE(log, (QStringList{QStringLiteral("caller continues"), QStringLiteral("action start"),
                                   QStringLiteral("action end")}));
    }

    // A plain callable with no coroutine in it goes to a pool thread. Reading ranOn without a lock
    // is fine here because Await has returned, so the write is over.
    void invokeBackgroundSyncRunsOnPool()
    {
        QThread *ranOn = nullptr;
        QVERIFY(test::Await(DispatcherEx::InvokeBackground([&] { ranOn = QThread::currentThread(); })));
        QVERIFY(ranOn != nullptr);
        QVERIFY(ranOn != QCoreApplication::instance()->thread());
        // RunOnThreadPool hands back the value of the callable: 20 + 22 arrives as 42.
        const int sum = test::Await(DispatcherEx::RunOnThreadPool([] { return 20 + 22; }));
        QCOMPARE(sum, 42);
    }

    // Covers the ways an action can fail: after a suspension, before any suspension, and from
    // plain callables on the pool or the GUI thread. In each case the exception has to come out of
    // the awaited task.
    void failuresEndTheReturnedTasks()
    {
        QVERIFY_THROWS_EXCEPTION(ActionFailed, test::Await(DispatcherEx::Invoke([]() -> QCoro::Task<void> {
                                     co_await NextTurn();
                                     throw ActionFailed();
                                 })));
        QVERIFY_THROWS_EXCEPTION(ActionFailed, test::Await(DispatcherEx::InvokeBackground([]() -> QCoro::Task<void> {
                                     throw ActionFailed();
                                     // Never reached, but it makes the lambda a coroutine. Without
                                     // it the throw would leave the plain call directly, before
                                     // any task existed to carry the exception.
                                     co_return;
                                 })));
        QVERIFY_THROWS_EXCEPTION(ActionFailed,
                                 test::Await(DispatcherEx::InvokeBackground([] { throw ActionFailed(); })));
        // The return type is spelled out because the body has no return statement, and void would
        // be deduced otherwise.
        QVERIFY_THROWS_EXCEPTION(ActionFailed, test::Await(DispatcherEx::RunOnThreadPool([]() -> int {
                                     throw ActionFailed();
                                 })));
        QVERIFY_THROWS_EXCEPTION(ActionFailed, test::Await(DispatcherEx::BeginInvoke([] { throw ActionFailed(); })));
    }

    void cancellableCompletesUnlessCancelled_data()
    {
        QTest::addColumn<bool>("cancelFirst");
        QTest::newRow("not cancelled") << false;
        QTest::newRow("cancelled while running") << true;
    }
    // The cancel comes from inside the running action, ahead of its suspension. It does not stop
    // the action; it only keeps the source from being completed when the action ends.
    void cancellableCompletesUnlessCancelled()
    {
        QFETCH(bool, cancelFirst);
        CancellationTokenSource cts;
        bool finished = false;
        auto source = DispatcherEx::InvokeBackgroundCancellable(
            [&]() -> QCoro::Task<void> {
                if (cancelFirst)
                    cts.Cancel();
                co_await NextTurn();
                finished = true;
            },
            cts);
        QVERIFY(!source->IsCompleted());
        QVERIFY(Eventually([&] { return finished; })); // the action runs to its end either way
        // finished is set before the action returns, so the completion may still be outstanding
        // when the wait above ends. One more pass lets it arrive, and in the cancelled row it
        // would bring a wrong completion to light.
        QCoreApplication::processEvents();
        QCOMPARE(source->IsCompleted(), !cancelFirst);
        if (cancelFirst) {
            // The caller owns the source and may end it itself.
            QVERIFY(source->TrySetCanceled());
            QVERIFY_THROWS_EXCEPTION(TaskCanceledError, test::Await(source->Task()));
        } else {
            QCOMPARE(test::Await(source->Task()), true);
        }
    }

    // The test holds no task for the action itself, so the source is the one way for its exception
    // to reach a waiter.
    void cancellableCarriesTheActionsFailure()
    {
        auto source = DispatcherEx::InvokeBackgroundCancellable(
            []() -> QCoro::Task<void> {
                co_await NextTurn();
                throw ActionFailed();
            },
            CancellationTokenSource());
        QVERIFY_THROWS_EXCEPTION(ActionFailed, test::Await(source->Task()));
    }

    // A source accepts one outcome: the first TrySet call returns true, later ones return false
    // and change nothing. Tasks taken before and after completion both yield "one".
    void completionSourceFirstOutcomeWins()
    {
        TaskCompletionSource<QString> source;
        auto early = source.Task(); // awaited before completion
        QVERIFY(source.TrySetResult(QStringLiteral("one")));
        QVERIFY(!source.TrySetResult(QStringLiteral("two")));
        QVERIFY(!source.TrySetCanceled());
        QCOMPARE(test::Await(std::move(early)), QStringLiteral("one"));
        QCOMPARE(test::Await(source.Task()), QStringLiteral("one")); // awaited after
    }

    // The first action suspends and the second does not, so a queue that started the second during
    // that suspension would log "second" first.
    void queueRunsInOrderWithinOneDrain()
    {
        TaskManager queue;
        QStringList log;
        auto first = queue.RunAtEndOfQueue([&]() -> QCoro::Task<void> {
            co_await NextTurn();
            log << QStringLiteral("first");
        });
        auto second = queue.RunAtEndOfQueue([&]() -> QCoro::Task<void> {
            log << QStringLiteral("second");
            co_return;
        });
        // Checked before the event loop has turned: the queue counts as draining as soon as an
        // action has been appended.
        QVERIFY(queue.IsDraining());
        QVERIFY(!first.isReady());
        test::Await(std::move(first));
        // The first caller's wait ends only after the second action ran too.
        QCOMPARE(log, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
        test::Await(std::move(second));
        QVERIFY(!queue.IsDraining());
    }

    // The inner action is appended while the drain is busy with the outer one. Only the outer task
    // is awaited, yet the inner has run and its task is ready, so the drain picks up late
    // additions before it ends the waits.
    void actionQueuedByAnActionRunsInTheSameDrain()
    {
        TaskManager queue;
        QStringList log;
        std::optional<QCoro::Task<void>> inner;
        auto outer = queue.RunAtEndOfQueue([&]() -> QCoro::Task<void> {
            log << QStringLiteral("outer");
            // The inner task is stored and not awaited. The queue is serial, so the inner action
            // cannot start before the outer one returns, and awaiting it here would block both.
            inner.emplace(queue.RunAtEndOfQueue([&]() -> QCoro::Task<void> {
                log << QStringLiteral("inner");
                co_return;
            }));
            co_return;
        });
        test::Await(std::move(outer));
        QCOMPARE(log, (QStringList{QStringLiteral("outer"), QStringLiteral("inner")}));
        QVERIFY(inner && inner->isReady());
    }

    // Follows the queue from idle to busy and back: the wait is ready at once, then pending while
    // an action is queued, then ready at once again.
    void waitForEmptyQueue()
    {
        TaskManager queue;
        QVERIFY(queue.WaitForEmptyQueue().isReady()); // idle: at once
        bool ran = false;
        auto queued = queue.RunAtEndOfQueue([&]() -> QCoro::Task<void> {
            co_await NextTurn();
            ran = true;
        });
        auto wait = queue.WaitForEmptyQueue();
        QVERIFY(!wait.isReady());
        test::Await(std::move(wait));
        QVERIFY(ran);
        QVERIFY(queue.WaitForEmptyQueue().isReady());
    }

    void throwingActionFailsOnlyItsOwnWaiterAndQueueStaysUsable()
    {
        TaskManager queue;
        QStringList log;
        auto bad = queue.RunAtEndOfQueue([&]() -> QCoro::Task<void> {
            log << QStringLiteral("bad");
            co_await NextTurn();
            throw ActionFailed();
        });
        auto good = queue.RunAtEndOfQueue([&]() -> QCoro::Task<void> {
            log << QStringLiteral("good");
            co_return;
        });
        // The exception goes to the waiter of the action that threw. The drain goes on to "good",
        // whose task ends normally.
        QVERIFY_THROWS_EXCEPTION(ActionFailed, test::Await(std::move(bad)));
        test::Await(std::move(good)); // no exception
        QCOMPARE(log, (QStringList{QStringLiteral("bad"), QStringLiteral("good")}));
        QVERIFY(!queue.IsDraining());
        // A later action starts a new drain.
        test::Await(queue.RunAtEndOfQueue([&]() -> QCoro::Task<void> {
            log << QStringLiteral("later");
            co_return;
        }));
        QCOMPARE(log.last(), QStringLiteral("later"));
    }

    void actionsQueuedFromManyThreadsAllRunAndAllWaitsEnd()
    {
        // Callers on pool threads append while drains start and finish on the
        // GUI thread: no action may be stranded and no wait may hang.
        TaskManager queue;
        constexpr int threads = 8, perThread = 50;
        // Atomic because the test does not fix the thread on which a caller resumes after its
        // wait. The expected total is 8 * 50 = 400.
        std::atomic_int ran = 0, waitsEnded = 0;
        QThread *gui = QCoreApplication::instance()->thread();
        std::atomic_bool offGui = false;
        // The captures live in the lambda object, not in the coroutine frame, so caller has to
        // outlive every coroutine started from it. The action passed below is a temporary that
        // lives until the co_await expression ends, which covers its whole run.
        auto caller = [&](TaskManager &q) -> QCoro::Task<void> {
            co_await q.RunAtEndOfQueue([&]() -> QCoro::Task<void> {
                if (QThread::currentThread() != gui)
                    offGui = true;
                ++ran;
                co_return;
            });
            ++waitsEnded;
        };
        for (int t = 0; t < threads; ++t) {
            QThreadPool::globalInstance()->start([&] {
                for (int i = 0; i < perThread; ++i)
                    RunDetached(caller(queue), "test caller");
            });
        }
        QVERIFY(Eventually([&] { return waitsEnded == threads * perThread; }));
        QCOMPARE(ran.load(), threads * perThread);
        QVERIFY(!offGui);
        // Polled rather than checked once, since the last wait may be counted before the queue is
        // idle again.
        QVERIFY(Eventually([&] { return !queue.IsDraining(); }));
        // The pool jobs refer to locals of this function, so they must have finished before it
        // returns.
        QThreadPool::globalInstance()->waitForDone();
    }

    void unawaitedFailureIsLogged()
    {
        // Has to be registered before the message appears, and the test fails if it never does.
        // The text is the name given to RunDetached, then " failed: ", then what() of the
        // exception.
        QTest::ignoreMessage(QtWarningMsg, "fire and forget failed: boom");
        bool done = false;
        // The lambda is a temporary, gone before the coroutine resumes. Captures would dangle
        // then, so the flag is passed as a parameter, whose reference is kept in the coroutine
        // frame.
        RunDetached(
            [](bool &flag) -> QCoro::Task<void> {
                co_await NextTurn();
                flag = true;
                throw ActionFailed("boom");
            }(done),
            "fire and forget");
        QVERIFY(Eventually([&] { return done; }));
        // The flag is set before the throw, so the warning may still be due when the wait ends.
        QCoreApplication::processEvents();
    }

    // A pause ends after its time, or as soon as its owner is destroyed (with
    // the owner's guard already cleared there); either way its coroutine ends.
    void delayEndsAfterItsTimeOrWhenItsOwnerGoes_data()
    {
        QTest::addColumn<bool>("ownerGoes");
        QTest::newRow("its time passes") << false;
        QTest::newRow("its owner is destroyed first") << true;
    }
    void delayEndsAfterItsTimeOrWhenItsOwnerGoes()
    {
        QFETCH(bool, ownerGoes);
        auto owner = std::make_unique<QObject>();
        // Empty means still paused; true or false means resumed with the owner alive or gone.
        std::optional<bool> ownerAlive;
        RunDetached(
            [](QObject *o, std::optional<bool> &alive) -> QCoro::Task<void> {
                QPointer<QObject> guard(o);
                DelayFor pause(o, 300);
                co_await pause;
                alive = !guard.isNull();
            }(owner.get(), ownerAlive),
            "pause");
        // A third of the 300 ms pause: long enough to have started, too short to have ended.
        QTest::qWait(100);
        QVERIFY(!ownerAlive);
        if (ownerGoes) {
            owner.reset();
            // Checked right after the reset with no turn of the event loop, so the coroutine must
            // have resumed during the owner's destruction.
            QCOMPARE(ownerAlive, std::optional<bool>(false));
        } else {
            QVERIFY(Eventually([&] { return ownerAlive.has_value(); }));
            QCOMPARE(ownerAlive, std::optional<bool>(true));
        }
    }

    // A semaphore that goes with coroutines waiting for a unit resumes each of
    // them, from the event loop after its owner's destructor, told that no unit
    // was taken; the one holding the unit carries on.
    void semaphoreDestroyedWithWaitersResumesThemCancelled()
    {
        struct Owner : QObject
        {
            // As a member, the gate is destroyed before the QObject base, and a QPointer is
            // cleared only by that base's destructor. A waiter resumed from inside the gate's
            // destructor would still see its guard set.
            AsyncSemaphore gate{ 1 };
        };
        auto owner = std::make_unique<Owner>();
        QList<QString> ends;
        auto take = [](Owner *o, QString name, QList<QString> &out) -> QCoro::Task<void> {
            QPointer<Owner> guard(o);
            // When this yields false the owner may be gone, so nothing after it touches o; only
            // the guard is asked.
            const bool taken = co_await o->gate.WaitAsync();
            out << name + (taken ? QStringLiteral(": taken") : QStringLiteral(": refused"))
                       + (guard ? QString() : QStringLiteral(", owner gone"));
        };
        RunDetached(take(owner.get(), QStringLiteral("first"), ends), "first");
        RunDetached(take(owner.get(), QStringLiteral("second"), ends), "second");
        RunDetached(take(owner.get(), QStringLiteral("third"), ends), "third");
        // The first coroutine took the free unit and ended without suspending. It never gives the
        // unit back, so the other two stay in the waiting line.
        QCOMPARE(ends, QList<QString>{ QStringLiteral("first: taken") });
        QVERIFY(owner->gate.HasWaiters());
        owner.reset();
        QVERIFY(ends.size() == 1); // not from inside the destructor
        QVERIFY(Eventually([&] { return ends.size() == 3; }));
        // The refused waiters resume in the order in which they began to wait.
        QCOMPARE(ends, (QList<QString>{ QStringLiteral("first: taken"), QStringLiteral("second: refused, owner gone"),
                                        QStringLiteral("third: refused, owner gone") }));
    }

private:
    // Lives as long as the test object, so the view registered by init() stays valid throughout
    // each test.
    QObject _window;
};

ZUPO_TEST_MAIN(TestDispatcher)
#include "test_dispatcher.moc"
