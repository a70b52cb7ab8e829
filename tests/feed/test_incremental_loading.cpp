// Paging of the loading collection against a scripted page source: which page
// and anchor each load asks for, when paging stops, and how replacing the
// items reaches a bound view (inserts before removes, never a reset).
#include <QAbstractItemModelTester>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QtTest>
#include <QCoroTask>
#include <QCoroTimer>
#include <QCoroSignal>

#include "feed/IncrementalLoadingCollection.h"
#include "web/ApiResult.h"
#include "support/TempAppData.h"

using namespace zupo;

namespace {

// Drives the loading collection page by page and checks what it asked for and what it kept. A test
// fills the fake source's script, awaits a Refresh for page 1, hands the fetched items to
// ResetItems and then loads further pages. The source takes its answers from the front of the
// script and logs the requests, so a test can compare both the list's state and the calls that led
// to it. Tasks are awaited through one blocking helper, which lets the test bodies read as plain
// sequential code.
class Item : public QObject
{
    Q_OBJECT
public:
    explicit Item(const QString &name) { setObjectName(name); }
};

// One scripted reply. The scripts fill it by position, as in {3, "ignored", false, true}, so the
// order of the fields matters.
struct Page
{
    int items = 0;               // how many items the page carries
    QString anchor;              // AnchorStr of the reply
    // Three states: unset leaves the decision to the collection, which goes on after a page with
    // items and stops after an empty one; true or false overrides that.
    std::optional<bool> hasMore; // HasMoreItems of the reply
    bool cancelled = false;
};

// Answers the scripted pages in order and records every request.
class FakeSource : public QObject, public IIncrementalSource<Item>
{
    Q_OBJECT
public:
    QList<Page> Script;
    struct Request { int page; int count; QString anchor; };
    QList<Request> Requests;
    // Runs on across pages, so names tell which fetch an item came from: after a page of 3, the
    // next page starts at i3.
    int _made = 0;

    // Never suspends, so the reply is ready as soon as the call returns. The items are made
    // without a parent; whoever takes the result must see to their deletion.
    QCoro::Task<PagedItemsResult<Item>> GetPagedItems(int page, int count, QString anchor) override
    {
        Requests.append({page, count, anchor});
        PagedItemsResult<Item> r;
        // A script that has run out answers with an empty page, no anchor and "more" unset, which
        // ends paging instead of crashing the test.
        const Page p = Script.isEmpty() ? Page{} : Script.takeFirst();
        for (int i = 0; i < p.items; ++i) r.ViewModels.append(new Item(QStringLiteral("i%1").arg(_made++)));
        r.AnchorStr = p.anchor;
        r.HasMoreItems = p.hasMore;
        r.IsCancelled = p.cancelled;
        co_return r;
    }
};

// Runs the event loop until the task ends, so timers a source awaits can still fire while the test
// blocks here.
template <typename T>
T Wait(QCoro::Task<T> task) { return QCoro::waitFor(std::move(task)); }

} // namespace

class TestIncrementalLoading : public QObject
{
    Q_OBJECT
private slots:
    void newCollectionLoadsNothing()
    {
        FakeSource source;
        IncrementalLoadingCollection<Item> list(&source, 80);
        QVERIFY(!list.HasMoreItems());
        QCOMPARE(Wait(list.LoadMoreItemsTask()), 0);
        QVERIFY(source.Requests.isEmpty());
        QCOMPARE(list.CurrentPage, 0);
    }

    // The paging table: after Refresh page 1 (no anchor), then the first
    // scroll-driven load jumps to page 2 with page 1's anchor, then page 3.
    void pagingTable()
    {
        FakeSource source;
        source.Script = {{3, "a1", std::nullopt}, {2, "a2", std::nullopt}, {1, "a3", false}};
        IncrementalLoadingCollection<Item> list(&source, 80);
        // Attached before the first items arrive, so the inserts of every later step are checked;
        // a broken model signal fails the test.
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);

        PagedItemsResult<Item> first = Wait(list.Refresh());
        QCOMPARE(list.CurrentPage, 1);
        QCOMPARE(list.Anchor, QStringLiteral("a1"));
        // Refresh has already set the page and anchor, but the fetched items enter the list
        // through this separate call.
        list.ResetItems(first.ViewModels);
        QVERIFY(list.HasMoreItems());

        QCOMPARE(Wait(list.LoadMoreItemsTask()), 2);
        // After Refresh the page is the one just loaded (1); after a load that brought items it is
        // the next one to ask for. Page 2 was fetched here, so it reads 3.
        QCOMPARE(list.CurrentPage, 3);
        QCOMPARE(Wait(list.LoadMoreItemsTask()), 1);
        QVERIFY(!list.HasMoreItems()); // the page said no more
        QCOMPARE(Wait(list.LoadMoreItemsTask()), 0);

        // Three requests for four loads: the last one returned 0 without reaching the source.
        QCOMPARE(source.Requests.size(), 3);
        const QList<std::tuple<int, int, QString>> expected = {{1, 80, QString()}, {2, 80, "a1"}, {3, 80, "a2"}};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(source.Requests[i].page, std::get<0>(expected[i]));
            QCOMPARE(source.Requests[i].count, std::get<1>(expected[i]));
            QCOMPARE(source.Requests[i].anchor, std::get<2>(expected[i]));
        }
        QCOMPARE(list.Count(), 6);
        QCOMPARE(list[5]->objectName(), QStringLiteral("i5"));
    }

    void stopRules_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<QString>("anchor");
        QTest::addColumn<QVariant>("hasMore");
        QTest::addColumn<bool>("expectMore");
        QTest::addColumn<int>("expectPage");
        QTest::addColumn<QString>("expectAnchor");
        QTest::newRow("items, more unset: continue") << 2 << "n" << QVariant() << true << 3 << "n";
        QTest::newRow("items, more false: stop after appending") << 2 << "n" << QVariant(false) << false << 3 << "n";
        // The load moves from page 1 to 2, and an empty reply does not advance it further, so 2 is
        // expected where a page with items gives 3. The anchor is taken over even so.
        QTest::newRow("empty, more unset: stop, same page") << 0 << "n" << QVariant() << false << 2 << "n";
        QTest::newRow("empty, more true: continue, same page") << 0 << "n" << QVariant(true) << true << 2 << "n";
        QTest::newRow("null anchor replaces the old one") << 1 << QString() << QVariant() << true << 3 << QString();
    }
    void stopRules()
    {
        QFETCH(int, items);
        QFETCH(QString, anchor);
        QFETCH(QVariant, hasMore);
        FakeSource source;
        // The first page only brings the list to a state where it can load more; the row under
        // test is the second reply.
        source.Script = {{1, "start", std::nullopt},
                         {items, anchor, hasMore.isValid() ? std::optional<bool>(hasMore.toBool()) : std::nullopt}};
        IncrementalLoadingCollection<Item> list(&source, 80);
        list.ResetItems(Wait(list.Refresh()).ViewModels);
        QCOMPARE(Wait(list.LoadMoreItemsTask()), items);
        QTEST(list.HasMoreItems(), "expectMore");
        QTEST(list.CurrentPage, "expectPage");
        QTEST(list.Anchor, "expectAnchor");
        QCOMPARE(list.Count(), 1 + items);
    }

    void cancelledPageChangesNothing()
    {
        FakeSource source;
        // The cancelled reply carries items, an anchor and "no more", so a collection that used
        // any of them would fail one of the checks below.
        source.Script = {{2, "a1", std::nullopt}, {3, "ignored", false, true}};
        IncrementalLoadingCollection<Item> list(&source, 80);
        list.ResetItems(Wait(list.Refresh()).ViewModels);
        const PagedItemsResult<Item> cancelled = Wait(list.LoadMoreItemsAPI());
        QVERIFY(cancelled.HasError());
        QVERIFY(cancelled.ApiResult && cancelled.ApiResult->HasError());
        QVERIFY(dynamic_cast<const CancellationException *>(cancelled.ApiResult->ErrorParsed.get()));
        QVERIFY(list.HasMoreItems());
        QCOMPARE(list.Anchor, QStringLiteral("a1"));
        QCOMPARE(list.CurrentPage, 1);
        QCOMPARE(list.Count(), 2);
        // The list did not take these three items, so the test frees them itself.
        qDeleteAll(cancelled.ViewModels);
    }

    void resetItemsNeverEmptiesInBetween()
    {
        FakeSource source;
        source.Script = {{3, "a", std::nullopt}, {2, "b", std::nullopt}};
        IncrementalLoadingCollection<Item> list(&source, 80);
        list.ResetItems(Wait(list.Refresh()).ViewModels);
        QSignalSpy resets(&list, &QAbstractItemModel::modelReset);
        int smallest = list.Count();
        // Counts the rows right after a removal. Going from 3 items to 2, inserting first gives 5
        // and then 2; removing first would dip to 0.
        connect(&list, &QAbstractItemModel::rowsRemoved, this, [&] { smallest = std::min(smallest, list.rowCount()); });
        QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&list, &QAbstractItemModel::rowsRemoved);
        list.ResetItems(Wait(list.Refresh()).ViewModels);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(removed.count(), 1);
        QCOMPARE(smallest, 2);
        QCOMPARE(list.Count(), 2);
        QCOMPARE(list[0]->objectName(), QStringLiteral("i3"));

        list.ResetItems({});
        QCOMPARE(list.Count(), 0);
        QVERIFY(!list.HasMoreItems());
    }

    // Single inserts and removals keep a bound view in step (the model
    // tester checks every signal) and leave paging where it was.
    void insertAndRemoveSingleItems()
    {
        FakeSource source;
        source.Script = {{3, "a", std::nullopt}, {1, "", std::nullopt}};
        IncrementalLoadingCollection<Item> list(&source, 80);
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        list.ResetItems(Wait(list.Refresh()).ViewModels);
        list.InsertAt(0, new Item(QStringLiteral("head")));
        list.InsertAt(2, new Item(QStringLiteral("middle")));
        // An index past the end appends: with five items in the list, 99 puts the tail at position
        // 5.
        list.InsertAt(99, new Item(QStringLiteral("tail")));
        QStringList names;
        for (Item *i : list.Items()) names << i->objectName();
        QCOMPARE(names, (QStringList{"head", "i0", "middle", "i1", "i2", "tail"}));
        QPointer<Item> removed = list[2];
        list.RemoveAt(2);
        // Both of these are out of range, one below and one just past the last item, and must
        // leave the five items alone.
        list.RemoveAt(-1);
        list.RemoveAt(list.Count());
        QCOMPARE(list.Count(), 5);
        QCOMPARE(list[2]->objectName(), QStringLiteral("i1"));
        // Delivers pending deferred deletions now, since no event loop is sure to run before the
        // pointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(removed.isNull());
        // paging goes on from the same page and anchor
        QCOMPARE(Wait(list.LoadMoreItemsTask()), 1);
        QCOMPARE(source.Requests.last().page, 2);
        QCOMPARE(source.Requests.last().anchor, QStringLiteral("a"));
    }

    void clearAndStop()
    {
        FakeSource source;
        source.Script = {{2, "a", std::nullopt}};
        IncrementalLoadingCollection<Item> list(&source, 80);
        list.ResetItems(Wait(list.Refresh()).ViewModels);
        list.ClearAndStop();
        QCOMPARE(list.Count(), 0);
        // Clearing does not wind the page back to 0, the value of a collection that was never
        // loaded.
        QCOMPARE(list.CurrentPage, 1);
        QVERIFY(list.Anchor.isNull());
        QCOMPARE(Wait(list.LoadMoreItemsTask()), 0);
        QCOMPARE(source.Requests.size(), 1);
    }

    void releasedOwnerStopsPaging()
    {
        auto source = std::make_unique<FakeSource>();
        source->Script = {{2, "a", std::nullopt}};
        IncrementalLoadingCollection<Item> list(source.get(), 80);
        list.ResetItems(Wait(list.Refresh()).ViewModels);
        QVERIFY(list.HasMoreItems());
        // The source dies before the list that was given a raw pointer to it; the next load must
        // end paging without calling it.
        source.reset();
        QCOMPARE(Wait(list.LoadMoreItemsTask()), 0);
        QVERIFY(!list.HasMoreItems());
    }

    // A second load while one is in flight appends nothing and asks for nothing.
    void oneLoadInFlight()
    {
        class SlowSource : public QObject, public IIncrementalSource<Item>
        {
        public:
            int Calls = 0;
            QCoro::Task<PagedItemsResult<Item>> GetPagedItems(int, int, QString) override
            {
                ++Calls;
                QTimer t;
                t.setSingleShot(true);
                t.start(0);
                // Suspends the load until the event loop turns, which leaves a window for the
                // second call.
                co_await t;
                PagedItemsResult<Item> r;
                r.ViewModels = {new Item("slow")};
                co_return r;
            }
        } source;
        IncrementalLoadingCollection<Item> list(&source, 80);
        // A new collection has nothing more to load, so without this both loads would return 0 and
        // the source would not be called.
        list.ResetHasMoreItems();
        // The task starts running at the call and stops at the timer, so the next line meets a
        // load still in flight.
        auto first = list.LoadMoreItemsTask();
        QCOMPARE(Wait(list.LoadMoreItemsTask()), 0);
        QCOMPARE(Wait(std::move(first)), 1);
        QCOMPARE(source.Calls, 1);
    }
};

ZUPO_TEST_MAIN(TestIncrementalLoading)
#include "test_incremental_loading.moc"
