// The event bus: weak subscribers, delivery order, re-entrancy and the
// separation of the main and share views.
#include <QGuiApplication>
#include <QtTest>

#include "core/EventAggregator.h"
#include "core/Events.h"
#include "support/TempAppData.h"

using namespace zupo;

namespace {

// Records every delivery as "<name>:<record>" into a shared log.
class Listener : public QObject, public IEventHandler<UserUpdated>, public IEventHandler<UserBlocked>
{
public:
    // The log is borrowed and shared between listeners, so it has to outlive them. Sharing one
    // list is what makes the order between subscribers visible.
    Listener(QString name, QStringList *log) : _name(std::move(name)), _log(log) {}
    void Handle(const UserUpdated &) override
    {
        _log->append(_name + QStringLiteral(":updated"));
        // Called after the delivery is logged, so whatever the hook triggers shows up behind it.
        // An empty hook is skipped, since calling an empty std::function throws.
        if (onUpdated)
            onUpdated();
    }
    void Handle(const UserBlocked &m) override { _log->append(_name + QStringLiteral(":blocked:") + m.UserId); }
    std::function<void()> onUpdated;

private:
    QString _name;
    QStringList *_log;
};

// Implements no handler at all: skipped by every publish.
class Bystander : public QObject
{
};

// A distinct type proves that the exception leaving Publish is the handler's own.
struct HandlerFailed : std::runtime_error
{
    HandlerFailed() : std::runtime_error("handler failed") {}
};

} // namespace

class TestEventAggregator : public QObject
{
    Q_OBJECT
private slots:
    // The second Subscribe finds the object already listed and adds no entry, so a single publish
    // gives a single log line.
    void subscribingTwiceDeliversOnce()
    {
        EventAggregator bus;
        QStringList log;
        Listener a(QStringLiteral("a"), &log);
        bus.Subscribe(&a);
        bus.Subscribe(&a);
        QCOMPARE(bus.EntryCount(), 1);
        bus.Publish(UserUpdated{});
        QCOMPARE(log, QStringList{QStringLiteral("a:updated")});
    }

    // b subscribes before a, so the log shows that delivery follows the order of subscription. The
    // bystander between them takes up an entry but gets nothing and does not break the round.
    void eachRecordTypeReachesItsOwnHandlerInOrder()
    {
        EventAggregator bus;
        QStringList log;
        Listener a(QStringLiteral("a"), &log), b(QStringLiteral("b"), &log);
        Bystander idle;
        bus.Subscribe(&b);
        bus.Subscribe(&idle);
        bus.Subscribe(&a);
        bus.Publish(UserBlocked{QStringLiteral("42")});
        bus.Publish(UserUpdated{});
        bus.Publish(SigningOut{}); // nobody handles it
        QCOMPARE(log, (QStringList{QStringLiteral("b:blocked:42"), QStringLiteral("a:blocked:42"),
                                   QStringLiteral("b:updated"), QStringLiteral("a:updated")}));
    }

    void destroyedSubscriberIsPrunedWithoutDelivery()
    {
        EventAggregator bus;
        QStringList log;
        Listener keep(QStringLiteral("keep"), &log);
        {
            auto gone = std::make_unique<Listener>(QStringLiteral("gone"), &log);
            bus.Subscribe(gone.get());
            bus.Subscribe(&keep);
        }
        QCOMPARE(bus.EntryCount(), 2); // nothing is removed when the object dies
        // Publishing is what clears the dead entry: the count goes from 2 to 1 while the live
        // subscriber behind it is still served.
        bus.Publish(UserUpdated{});
        QCOMPARE(log, QStringList{QStringLiteral("keep:updated")});
        QCOMPARE(bus.EntryCount(), 1);
    }

    // The dead entry sits in front of a, so the search for a passes it and drops it on the way.
    // The count falls from 2 to 0 with no publish in between.
    void unsubscribeOfDeadEntryPrunesOnTheWay()
    {
        EventAggregator bus;
        QStringList log;
        Listener a(QStringLiteral("a"), &log);
        auto dead = std::make_unique<Bystander>();
        bus.Subscribe(dead.get());
        bus.Subscribe(&a);
        dead.reset();
        bus.Unsubscribe(&a);
        QCOMPARE(bus.EntryCount(), 0);
        bus.Publish(UserUpdated{});
        QVERIFY(log.isEmpty());
    }

    void unsubscribeDuringPublish()
    {
        // a unsubscribes itself while handling: b moves into a's slot and is
        // skipped for this message; c still gets it; the next message reaches b.
        EventAggregator bus;
        QStringList log;
        Listener a(QStringLiteral("a"), &log), b(QStringLiteral("b"), &log), c(QStringLiteral("c"), &log);
        // Removing the entry during delivery shifts the list under the running loop: a was at
        // index 0, b moves there, and the loop goes on at index 1, which is now c.
        a.onUpdated = [&] { bus.Unsubscribe(&a); };
        bus.Subscribe(&a);
        bus.Subscribe(&b);
        bus.Subscribe(&c);
        bus.Publish(UserUpdated{});
        QCOMPARE(log, (QStringList{QStringLiteral("a:updated"), QStringLiteral("c:updated")}));
        log.clear();
        bus.Publish(UserUpdated{});
        QCOMPARE(log, (QStringList{QStringLiteral("b:updated"), QStringLiteral("c:updated")}));
    }

    void handlerMayPublishAndSubscribeOnTheSameBus()
    {
        // The lock is re-entrant; a subscriber added during delivery gets the
        // message being delivered too.
        EventAggregator bus;
        QStringList log;
        Listener a(QStringLiteral("a"), &log), late(QStringLiteral("late"), &log);
        // The nested publish reaches a and late before the outer one continues, so both
        // "blocked:7" lines come ahead of "late:updated". The hook fires for UserUpdated only, so
        // publishing UserBlocked from it does not recurse.
        a.onUpdated = [&] {
            bus.Subscribe(&late);
            bus.Publish(UserBlocked{QStringLiteral("7")});
        };
        bus.Subscribe(&a);
        bus.Publish(UserUpdated{});
        QCOMPARE(log, (QStringList{QStringLiteral("a:updated"), QStringLiteral("a:blocked:7"),
                                   QStringLiteral("late:blocked:7"), QStringLiteral("late:updated")}));
    }

    // The exception passes through Publish to the caller, and b, next in line, does not get this
    // message. All entries stay subscribed, as the last publish shows.
    void throwingHandlerStopsThisMessageOnly()
    {
        EventAggregator bus;
        QStringList log;
        Listener a(QStringLiteral("a"), &log), b(QStringLiteral("b"), &log);
        bool fail = true;
        a.onUpdated = [&] {
            if (fail)
                throw HandlerFailed();
        };
        bus.Subscribe(&a);
        bus.Subscribe(&b);
        QVERIFY_THROWS_EXCEPTION(HandlerFailed, bus.Publish(UserUpdated{}));
        QCOMPARE(log, QStringList{QStringLiteral("a:updated")});
        // The lock was released: another thread can still subscribe.
        Listener c(QStringLiteral("c"), &log);
        // It has to be another thread: the lock is re-entrant, so this one could get in even if
        // the lock were still held.
        std::unique_ptr<QThread> other(QThread::create([&] { bus.Subscribe(&c); }));
        other->start();
        // The limited wait turns a lock that was never released into a failed check instead of a
        // test that hangs.
        QVERIFY(other->wait(5000));
        fail = false;
        log.clear();
        bus.Publish(UserUpdated{});
        QCOMPARE(log, (QStringList{QStringLiteral("a:updated"), QStringLiteral("b:updated"),
                                   QStringLiteral("c:updated")}));
    }

    // Repeated calls for the main view give the same bus, and the nullable getter agrees once that
    // bus exists. A message published on one view's bus does not show up at the other view's
    // listener.
    void mainAndShareViewsAreIsolated()
    {
        QStringList log;
        Listener inMain(QStringLiteral("main"), &log), inShare(QStringLiteral("share"), &log);
        auto main = EventAggregator::Current(ViewKind::Main);
        auto share = EventAggregator::Current(ViewKind::Share);
        QVERIFY(main != share);
        QCOMPARE(EventAggregator::GetMainViewEventAggregator(), main);
        QCOMPARE(EventAggregator::GetNullableMainViewEventAggregator(), main);
        main->Subscribe(&inMain);
        share->Subscribe(&inShare);
        main->Publish(UserUpdated{});
        share->Publish(UserBlocked{QStringLiteral("9")});
        QCOMPARE(log, (QStringList{QStringLiteral("main:updated"), QStringLiteral("share:blocked:9")}));

        // A new share activation gets a fresh bus; the main one stays.
        EventAggregator::ClearSecondary();
        auto nextShare = EventAggregator::Current(ViewKind::Share);
        QVERIFY(nextShare != share);
        // The subscriber of the previous share bus is not carried over to the new one.
        QCOMPARE(nextShare->EntryCount(), 0);
        QCOMPARE(EventAggregator::Current(ViewKind::Main), main);
        // The main bus outlives this test function, so the entry of a local listener is taken out
        // again.
        main->Unsubscribe(&inMain);
    }
};

ZUPO_TEST_MAIN(TestEventAggregator)
#include "test_event_aggregator.moc"
