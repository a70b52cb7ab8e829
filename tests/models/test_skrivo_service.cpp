// The client-event queue: first tick at start, one batch per tick, failed
// batches re-queued behind newer events, refused batches dropped, the bound;
// and the navigation section observer.

#include "web/NavigationSectionObserver.h"
#include "web/SkrivoService.h"
#include "support/Await.h"
#include "support/FakeWebSettings.h"
#include "support/StubServer.h"
#include "support/TempAppData.h"
#include "support/TimeoutScale.h"
#include "web/EndpointHosts.h"
#include "web/WebDataProvider.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QGuiApplication>
#include <QSignalSpy>
#include <QtTest>

using namespace zupo;

namespace {

// Records each batch by the event types it carried and answers as scripted.
struct ScriptedSender
{
    // One entry per call of the sender, written before the answer is chosen, so failed batches are
    // listed as well.
    QList<QStringList> batches;
    QList<SkrivoService::SendOutcome> answers; // consumed in order; success when empty
    std::function<void()> duringSend;           // runs while a batch is in flight

    // The returned lambda captures `this`, so the sender must outlive the service that holds it.
    // The tests declare the sender first, which makes it the last to be destroyed.
    SkrivoService::Sender Make()
    {
        return [this](const SkrivoLog &log) -> QCoro::Task<SkrivoService::SendOutcome> {
            // Only the type names are kept, so the record does not depend on how long the events
            // themselves live.
            QStringList types;
            for (const ClientEvent *e : log.Events) types << e->EventType;
            batches << types;
            // The hook is cleared before it is called, so it runs for one batch only. Otherwise
            // the second flush in failedBatch would log another "comment".
            if (duringSend) std::exchange(duringSend, nullptr)();
            // Nothing is awaited before this point, so the outcome is ready as soon as the call
            // returns.
            co_return answers.isEmpty() ? SkrivoService::SendOutcome{} : answers.takeFirst();
        };
    }
};

// Returns a raw pointer that the tests hand straight to Log and do not delete themselves.
ClientEvent *Event(const QString &type) { return new ClientEvent(type); }

// The waiting events from front to back. The bound test relies on this order: first() is the
// oldest, last() the newest.
QStringList Types(const SkrivoService &s)
{
    QStringList out;
    for (const auto &e : s.Queued()) out << e->EventType;
    return out;
}

// A frame without pages: a test fills the back stack by hand, and Show announces a page without
// pushing anything onto that stack.
class FakeFrame : public SectionFrame
{
public:
    // Oldest entry first, so the page left most recently is at the end.
    QStringList backStack;
    QStringList BackStackPageTypeNames() const override { return backStack; }
    void Show(const QString &page) { emit Navigated(page); }
};

// A tick interval longer than the test run. After the first tick, nothing is sent unless a test
// calls Flush itself.
constexpr std::chrono::hours Never{ 24 };

// An event whose JSON cannot be written: it refers to itself.
class UnwritableEvent : public ClientEvent
{
    Q_OBJECT
    Q_PROPERTY(QObject *Loop READ Loop WRITE SetLoop)
public:
    UnwritableEvent() : ClientEvent(QStringLiteral("like")) {}
    QObject *Loop() const { return _loop; }
    void SetLoop(QObject *o) { _loop = o; }

private:
    // The cycle exists from construction. Because Loop is a declared property, code that writes an
    // event out through its meta-object runs into it.
    QObject *_loop = this;
};

} // namespace

// Each case builds its own service, so no queue carries over between cases. What they share is
// process-wide: the two sources set in initTestCase and, for one case, the endpoint hosts.
class TestSkrivoService : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Fixed values keep the events independent of a running app. Both setters are static, so
        // one call covers every case.
        AppState::SetSource([] { return AppState::Values{}; });
        ClientEvent::SetClientVersionSource([] { return QStringLiteral("1.0.0.0"); });
    }
    void firstTickAtStartSendsWhatWasLoggedBeforeIt()
    {
        ScriptedSender sender;
        SkrivoService service(sender.Make(), Never);
        service.Log(Event("session_started"));
        // Attaching the spy after Log misses nothing, because the first tick needs the event loop,
        // which does not run until the wait below.
        QSignalSpy sent(&service, &SkrivoService::BatchSent);
        QVERIFY(test::WaitForSignal(sent, 2000));
        QCOMPARE(sender.batches, (QList<QStringList>{ { "session_started" } }));
        QCOMPARE(service.QueuedCount(), 0);
    }

    void emptyQueueSendsNothing()
    {
        ScriptedSender sender;
        SkrivoService service(sender.Make(), Never);
        QCoreApplication::processEvents(); // the first tick
        QCoro::waitFor(service.Flush());
        // The sender must not be called at all; a call with no events would still have recorded an
        // empty list here.
        QVERIFY(sender.batches.isEmpty());
    }

    void eventsBetweenTicksGoOutTogetherInOrder()
    {
        ScriptedSender sender;
        SkrivoService service(sender.Make(), Never);
        // Uses up the first tick while the queue is empty, so the events below can go out only
        // through the explicit Flush.
        QCoreApplication::processEvents();
        service.Log(Event("like"));
        // A null event is ignored: the batch holds three types, not four. The sender dereferences
        // every event, so a null that got through would crash it.
        service.Log(nullptr);
        service.Log(Event("comment"));
        service.Log(Event("post_played"));
        QCoro::waitFor(service.Flush());
        QCOMPARE(sender.batches, (QList<QStringList>{ { "like", "comment", "post_played" } }));
    }

    void failedBatch_data()
    {
        // When hasReply is false the status column is not used, and the outcome carries no status
        // at all.
        QTest::addColumn<bool>("hasReply");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("requeued");
        // Server errors, 408, 429 and a missing reply count as passing trouble and bring the batch
        // back. 400 and 413 refuse the batch itself, so it is dropped.
        QTest::newRow("500") << true << 500 << true;
        QTest::newRow("503") << true << 503 << true;
        QTest::newRow("408 timeout") << true << 408 << true;
        QTest::newRow("429 too many") << true << 429 << true;
        QTest::newRow("no reply") << false << 0 << true;
        QTest::newRow("400 refused") << true << 400 << false;
        QTest::newRow("413 refused") << true << 413 << false;
    }
    void failedBatch()
    {
        QFETCH(bool, hasReply);
        QFETCH(int, status);
        QFETCH(bool, requeued);
        ScriptedSender sender;
        SkrivoService service(sender.Make(), Never);
        QCoreApplication::processEvents();
        SkrivoService::SendOutcome failure{ true, hasReply ? std::optional<int>(status) : std::nullopt };
        // Only one answer is scripted, so the first flush fails and the second finds the list
        // empty and succeeds.
        sender.answers << failure;
        service.Log(Event("like"));
        service.Log(Event("rezupo"));
        // Logs "comment" while the first batch is in flight, so it is already queued when the
        // failed batch comes back.
        sender.duringSend = [&] { service.Log(Event("comment")); };
        QCoro::waitFor(service.Flush());
        QCoro::waitFor(service.Flush());
        // With 500, "like" and "rezupo" return behind "comment" in their own order, giving
        // comment, like, rezupo. With 400 they are gone and the second batch is "comment" alone.
        const QList<QStringList> expected = requeued
            ? QList<QStringList>{ { "like", "rezupo" }, { "comment", "like", "rezupo" } }
            : QList<QStringList>{ { "like", "rezupo" }, { "comment" } };
        QCOMPARE(sender.batches, expected);
        QCOMPARE(service.QueuedCount(), 0);
    }

    // A batch whose send fails before any request (its JSON cannot be
    // written) is dropped with a log line; it does not come back at every
    // tick and hold back what is logged after it.
    void aBatchThatCannotBeSentIsDroppedAndLaterEventsGoOut()
    {
        // This case uses the real WebDataProvider instead of the scripted sender, since the
        // failure has to arise while the request is being written.
        test::StubServer server;
        QVERIFY(server.Start());
        server.Route("POST", "/jot", test::StubReply::Json("{}"));
        auto settings = test::FakeWebSettings::Install({server.BaseUrl()});
        // The hosts are process-wide, hence the reset at the end of the case.
        EndpointHosts::Set(EndpointHosts{server.BaseUrl().toString(), server.BaseUrl().toString(), {}, {}, {}});
        WebDataProvider api;
        SkrivoService service(&api, Never);
        QCoreApplication::processEvents(); // the first tick, with nothing queued
        service.Log(new UnwritableEvent);
        // Must be set up before the flush that logs the warning. It also serves as a check, as Qt
        // Test fails the case if the message never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not be sent and is dropped")));
        test::Await(service.Flush());
        QCOMPARE(service.QueuedCount(), 0);
        QVERIFY(server.Requests().isEmpty());

        service.Log(Event("comment"));
        test::Await(service.Flush());
        // The request list was not cleared in between, so a count of one covers both flushes: the
        // unwritable batch never reached the server, then or now.
        QCOMPARE(server.Requests().size(), 1);
        const QJsonArray events = QJsonDocument::fromJson(server.Requests().first().Body).object()["events"].toArray();
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().toObject()["event_type"].toString(), QStringLiteral("comment"));
        // Without this, later cases would still be pointed at a stub server that is gone.
        EndpointHosts::Set(std::nullopt);
    }

    void queueIsBoundedDroppingTheOldest()
    {
        ScriptedSender sender;
        SkrivoService service(sender.Make(), Never);
        QCoreApplication::processEvents();
        // Five events more than fit, named by their number: 0 to 4 fall out at the front, leaving
        // 5 up to MaxQueuedEvents + 4.
        for (int i = 0; i < SkrivoService::MaxQueuedEvents + 5; ++i) service.Log(Event(QString::number(i)));
        QCOMPARE(service.QueuedCount(), SkrivoService::MaxQueuedEvents);
        QCOMPARE(Types(service).first(), QString("5"));
        QCOMPARE(Types(service).last(), QString::number(SkrivoService::MaxQueuedEvents + 4));

        // A failed full batch coming back over newer events gives up its own oldest.
        sender.answers << SkrivoService::SendOutcome{ true, 500 };
        auto flush = service.Flush(); // the sender runs at once and answers synchronously
        QCoro::waitFor(std::move(flush));
        // Nothing was logged during this send, so the whole batch fits back in and the queue is
        // exactly full again.
        QCOMPARE(service.QueuedCount(), SkrivoService::MaxQueuedEvents);
        // One more event on the full queue pushes an old one out: the count stays at the bound and
        // "new" is last.
        service.Log(Event("new"));
        QCOMPARE(service.QueuedCount(), SkrivoService::MaxQueuedEvents);
        QCOMPARE(Types(service).last(), QString("new"));
    }

    void timerTicksRepeat()
    {
        ScriptedSender sender;
        SkrivoService service(sender.Make(), std::chrono::milliseconds(10));
        QSignalSpy sent(&service, &SkrivoService::BatchSent);
        service.Log(Event("a"));
        QVERIFY(test::WaitForSignal(sent, 2000));
        // Logged once the first batch is out, so "b" can travel only with a later tick. That
        // proves the timer repeats.
        service.Log(Event("b"));
        QVERIFY(test::WaitForSignal(sent, 2000));
        QCOMPARE(sender.batches, (QList<QStringList>{ { "a" }, { "b" } }));
    }

    void sectionObserver_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QStringList>("backStack");
        QTest::addColumn<QString>("page");
        // The section travels as an int, so the enum needs no registration as a test data type.
        QTest::addColumn<int>("section");
        QTest::newRow("home") << true << QStringList{} << "Zupo.Views.HomeTimelinePage" << int(Section::Home);
        QTest::newRow("me") << true << QStringList{} << "Zupo.Views.MePage" << int(Section::MyProfile);
        QTest::newRow("activity") << true << QStringList{} << "Zupo.Views.NotificationsPage" << int(Section::Activity);
        QTest::newRow("capture") << true << QStringList{} << "Zupo.Views.UploadStartPage" << int(Section::Capture);
        QTest::newRow("explore") << true << QStringList{} << "Zupo.Views.SearchPage" << int(Section::Explore);
        // ProfilePage has no section of its own, so the observer falls back to the back stack.
        QTest::newRow("profile after home keeps home")
            << true << QStringList{ "Zupo.Views.HomeTimelinePage" } << "Zupo.Views.ProfilePage" << int(Section::Home);
        // The search runs from the end of the stack: ZupoTimelinePage maps to nothing, SearchPage
        // gives Explore, and HomeTimelinePage is not reached.
        QTest::newRow("newest mapped entry wins")
            << true << QStringList{ "Zupo.Views.HomeTimelinePage", "Zupo.Views.SearchPage", "Zupo.Views.ZupoTimelinePage" }
            << "Zupo.Views.ProfilePage" << int(Section::Explore);
        QTest::newRow("nothing maps") << true << QStringList{ "Zupo.Views.ProfilePage" } << "Zupo.Views.ProfilePage"
                                      << int(Section::None);
        // The session is decisive: the same page gives Home in the first row, but LoggedOut here.
        QTest::newRow("signed out") << false << QStringList{} << "Zupo.Views.HomeTimelinePage"
                                    << int(Section::LoggedOut);
    }
    void sectionObserver()
    {
        QFETCH(bool, signedIn);
        QFETCH(QStringList, backStack);
        QFETCH(QString, page);
        QFETCH(int, section);
        NavigationSectionObserver observer;
        observer.SetHasSession([signedIn] { return signedIn; });
        FakeFrame frame;
        frame.backStack = backStack;
        // The session source and the back stack are in place before Show, because the section is
        // worked out from them when Navigated arrives.
        observer.SubscribeToNavigation(&frame);
        frame.Show(page);
        QCOMPARE(int(observer.CurrentSection()), section);
    }
};

// The moc include that follows is needed because classes with Q_OBJECT are defined in this .cpp,
// not in a header.
ZUPO_TEST_MAIN(TestSkrivoService)
#include "test_skrivo_service.moc"
