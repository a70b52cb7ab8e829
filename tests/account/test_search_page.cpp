// The search page in its own view, typed into with real focus and keys: the
// typing searches go to a scripted seam whose replies the test completes in
// any order, the post grid to a scripted timeline.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QStandardPaths>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtTest>
#include <QCoroSignal>
#include <QCoroTask>

#include "account/SearchPage.h"
#include "models/ZupoRecentSearch.h"
#include "app/navigation/ViewContext.h"
#include "feed/FeedServices.h"
#include "feed/ZupoMediaSource.h"
#include "models/SearchResultModel.h"
#include "models/ZupoUnifiedSearchMetaModel.h"
#include "settings/ApplicationSettings.h"
#include "support/FakeMediaPlayer.h"
#include "support/EndToEnd.h"
#include "support/QmlWindow.h"
#include "support/TempAppData.h"
#include "support/feed/FakeRecords.h"

using namespace zupo;

namespace {

// Types text into the window's focus item, key by key.
void TypeText(QWindow *window, const QString &text)
{
    // toLatin1 gives 0 for a character outside Latin-1, so the tests can only type Latin-1 text
    // through here.
    for (const QChar c : text) QTest::keyClick(window, c.toLatin1());
}

using SearchResult = ApiResult<BaseZupoResponseModel<ZupoUnifiedSearchMetaModel>>;

// One typing search the page started; the test answers it when it likes.
class PendingSearch : public QObject
{
    Q_OBJECT
public:
    QString Query;
    // The token the page passed along with the query; a cancellation the page requests later shows
    // through it in Cancelled().
    CancellationToken Token;
    SearchResult Result;
    // Keeps AnswerAll from completing a search twice; the page may have cancelled the search and
    // it still counts as unanswered.
    bool Answered = false;
    // The page's search resumes from the event loop; this returns after it has.
    void Answer(SearchResult result)
    {
        // The result is stored before Done is emitted, because the waiting search call reads
        // Result as soon as it resumes.
        Result = std::move(result);
        Answered = true;
        emit Done();
        // Work queued during one pass may only run in the next, so a single pass might return
        // before the page has applied the reply.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    bool Cancelled() const { return Token.IsCancellationRequested(); }
signals:
    // Carries no value: the search call installed in init() awaits it and then takes the reply
    // from Result.
    void Done();
};

// A picture on disk for the user rows (the default avatar lives on the media host).
QString AvatarFile()
{
    // The static's initializer runs once per process, so the picture is written on the first call
    // and later calls return the same URL.
    static const QString path = [] {
        const QString file = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                                 .filePath(QStringLiteral("zupo-test-avatar.png"));
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::green);
        image.save(file);
        // The view takes avatars as URLs, so the path is turned into a file URL instead of being
        // handed over bare.
        return QUrl::fromLocalFile(file).toString();
    }();
    return path;
}

// A reply with `suggestions` suggestions, `users` users of which `shownUsers`
// are to be shown (none: no display count), and `tags` tags shown.
SearchResult Reply(int suggestions, int users, std::optional<int> shownUsers, int tags)
{
    SearchResult r;
    r.HttpResponse = HttpResponseMessage{};
    // A good reply needs both the 200 here and the success flag on the model; Failure() has
    // neither.
    r.HttpResponse->StatusCode = 200;
    r.Model = std::make_shared<BaseZupoResponseModel<ZupoUnifiedSearchMetaModel>>();
    r.Model->SetSuccess(true);
    // Every object below gets its container as parent, up to the response model, which the result
    // holds by shared pointer. The tree therefore lives as long as some copy of the reply, and all
    // copies show the same objects.
    auto *data = new ZupoUnifiedSearchMetaModel(r.Model.get());
    r.Model->Data = data;
    QList<ZupoSearchSuggestion *> s;
    for (int i = 0; i < suggestions; ++i) {
        auto *sug = new ZupoSearchSuggestion(data);
        sug->SetQuery(QStringLiteral("#s%1").arg(i));
        s << sug;
    }
    data->SetSuggestions(s);
    QList<ZupoUnifiedSearchResultMetaModel *> groups;
    auto *people = new ZupoUnifiedSearchResultMetaModel(data);
    // An empty optional is passed on as it is, so "no display count" stays distinct from a count
    // of 0, and the composition test covers both.
    people->SetDisplayCount(shownUsers);
    auto *userSection = new ZupoUnifiedSearchUserResult(people);
    QList<ZupoUserModel *> list;
    for (int i = 0; i < users; ++i) {
        auto *u = new ZupoUserModel(userSection);
        u->SetUserId(QString::number(100 + i));
        u->SetUsername(QStringLiteral("user%1").arg(i));
        u->SetAvatarUrl(AvatarFile());
        list << u;
    }
    userSection->SetRecords(list);
    people->SetUsers(userSection);
    // People go in before tags, and both groups are added even when they have no records. Reply(2,
    // 0, 0, 0) thus carries two empty groups, and the expected "HSS" also proves that the page
    // gives them no header. busyRingAndKwazoNames relies on people being first.
    groups << people;
    auto *tagGroup = new ZupoUnifiedSearchResultMetaModel(data);
    // The count equals the number of records, so every tag made here is meant to be shown.
    tagGroup->SetDisplayCount(tags);
    auto *tagSection = new ZupoUnifiedSearchTagResult(tagGroup);
    QList<ZupoTagModel *> tagList;
    for (int i = 0; i < tags; ++i) {
        auto *t = new ZupoTagModel(tagSection);
        t->SetTag(QStringLiteral("t%1").arg(i));
        tagList << t;
    }
    tagSection->SetRecords(tagList);
    tagGroup->SetTags(tagSection);
    groups << tagGroup;
    data->SetResults(groups);
    return r;
}

SearchResult Failure()
{
    // Only the status is set; no model is attached, so nothing may read Model->Data from this
    // result.
    SearchResult r;
    r.HttpResponse = HttpResponseMessage{};
    r.HttpResponse->StatusCode = 500;
    return r;
}

// The rows as letters: H header, R recent, S suggestion, U user, T tag.
QString Shape(const SearchPage &page)
{
    QString out;
    // The first match wins and H is the fallback: a row with no recent query, suggestion, user or
    // tag reads as a header. A header over two suggestions gives "HSS".
    for (const SearchResultModel *row : page.AutoCompleteRows())
        out += row->Recent() ? 'R' : row->Suggestion() ? 'S' : row->User() ? 'U' : row->Tag() ? 'T' : 'H';
    return out;
}

// The order of the members matters: they are destroyed in reverse, so the view goes before the
// window, the engine and the page it is bound to. Moving view above page would leave live bindings
// to a destroyed page.
struct SearchView
{
    SearchPage page;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QObject> view;
    QString error;

    bool Show(QSize size = {1024, 720})
    {
        // Lets the engine resolve QML modules that are compiled into the resources.
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Zupo/Account/SearchPage.qml")));
        // The page goes in as an initial property, so the view's bindings have it from their first
        // evaluation.
        error = test::ShowInWindow(component, {{"page", QVariant::fromValue<QObject *>(&page)}}, window, size, view);
        // Items only get active focus in an active window, and FocusBox() waits for exactly that.
        window.requestActivate();
        return error.isEmpty();
    }
    QQuickItem *Item() const { return qobject_cast<QQuickItem *>(view.get()); }
    QQuickItem *Find(const QString &name) const { return test::FindItem(Item(), name); }
    void FocusBox()
    {
        QQuickItem *box = Find(QStringLiteral("SearchTextBox"));
        QVERIFY(box);
        // mouseClick takes window coordinates, hence the mapping; the point lies 20 pixels in from
        // the box's left edge, at half its height.
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier,
                          box->mapToScene(QPointF(20, box->height() / 2)).toPoint());
        // Keys go to the window's focus item, so typing before the focus has arrived would miss
        // the box.
        QTRY_VERIFY(box->hasActiveFocus());
    }
};

} // namespace

// Each test builds its own SearchView between init(), which installs the scripted calls and
// empties the stored recent searches, and cleanup(), which ends what is still pending. The page
// under test calls into this object through those lambdas, and the tests read the outcome from
// _searches and _postSearches.
class TestSearchPage : public QObject
{
    Q_OBJECT
    QList<PendingSearch *> _searches;
    QStringList _postSearches; // queries the post grid asked for, once per run
    // For tests that only care about what Enter does: typing searches finish at once with one
    // suggestion. It must be set before the page starts a search, since the call looks at it just
    // once, on entry.
    bool _autoAnswer = false;

    PendingSearch *Last() const { return _searches.isEmpty() ? nullptr : _searches.last(); }
    int Uncancelled() const
    {
        int n = 0;
        // Adds 1 for each search that is neither answered nor cancelled. After "cat" is typed, the
        // searches for the empty box, "c" and "ca" are cancelled, which leaves 1.
        for (const PendingSearch *p : _searches) n += !p->Answered && !p->Cancelled();
        return n;
    }
    void AnswerAll(const SearchResult &reply)
    {
        // Goes from the oldest to the newest and includes cancelled searches, so the page also
        // gets replies it has to ignore.
        for (PendingSearch *p : _searches)
            if (!p->Answered) p->Answer(reply);
    }

private slots:
    // The style has to be chosen before the first QML that uses Qt Quick Controls is loaded; after
    // that it can't be changed.
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Basic")); }

    void init()
    {
        // Any warning of the view fails (the web client's own complaints about
        // the unreachable default host are not the view's).
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^qrc:|QML|qml")));
        // Deleted only now, after cleanup() has answered them: a suspended search call still reads
        // its PendingSearch when it resumes, so freeing an unanswered one would leave it a
        // dangling pointer.
        qDeleteAll(_searches);
        _searches.clear();
        _postSearches.clear();
        _autoAnswer = false;
        // Query and token are taken by value because the coroutine can stay suspended long after
        // the page's call expression has ended.
        SearchPage::SetSearchCall([this](QString query, CancellationToken token) -> QCoro::Task<SearchResult> {
            auto *pending = new PendingSearch;
            pending->Query = query;
            pending->Token = token;
            _searches << pending;
            // Answer() emits Done before anyone could be waiting for it, so this branch must not
            // await: the signal would already have passed and the search would never finish.
            if (_autoAnswer) pending->Answer(Reply(1, 0, 0, 0));
            else co_await qCoro(pending, &PendingSearch::Done);
            co_return pending->Result;
        });
        // Comes before the assignments, so that they land on fresh services and nothing from an
        // earlier test remains.
        FeedServices::Reset();
        auto &s = FeedServices::Current();
        s.Session = [] { return std::optional<FeedSession>(FeedSession{"42", "k"}); };
        // Contains no co_await, so the fetch is complete when the call returns. Each page asked
        // for gets the same four posts, with ids 1 to 4.
        s.FetchTimeline = [this](TimelineQuery query) -> QCoro::Task<TimelineFetch> {
            // A run asks for its first page without an anchor; later pages are not runs.
            if (query.Anchor.isEmpty() && query.Page <= 1) _postSearches << query.SearchText;
            TimelineFetch f;
            f.HasError = false;
            for (int i = 0; i < 4; ++i)
                f.Records.append(test::MakePost(QString::number(i + 1), {{"ThumbnailUrl", QString()}}));
            co_return f;
        };
        ZupoListControl::DefaultPlayerFactory() = [](QObject *parent) -> platform::media::IMediaPlayer * {
            return new test::FakeMediaPlayer(parent);
        };
        ZupoMediaSource::DefaultLoopBuilder() = nullptr;
        // Saving is asynchronous; waiting for it makes sure that a page created by the test
        // doesn't load recent searches left by the test before.
        auto clear = ApplicationSettings::Current().SetRecentSearches({});
        QCoro::waitFor(clear);
    }

    void cleanup()
    {
        // The searches a test left unanswered end here, after their page went,
        // so none stays suspended on a seam that is about to be deleted.
        AnswerAll(Failure());
        // The lambda captures this test object, so it is dropped here; init() installs a new one
        // for the next test.
        SearchPage::SetSearchCall(nullptr);
    }
    void cleanupTestCase()
    {
        // No init() follows the last test, so its searches are freed here.
        qDeleteAll(_searches);
        _searches.clear();
    }

    // Typing quickly: each key cancels the search before; only the running
    // search's reply fills the list; a cancelled failure leaves HasError
    // alone; IsBusy clears only when the last search ends.
    void typingRaceAppliesOnlyTheRunningSearch()
    {
        SearchView v;
        QVERIFY2(v.Show(), qPrintable(v.error));
        v.FocusBox();
        const int focusSearches = int(_searches.size()); // focusing runs one for the empty box
        QCOMPARE(focusSearches, 1);
        TypeText(&v.window, QStringLiteral("cat"));
        // One search per key: index 0 belongs to the focus, and 1, 2 and 3 to "c", "ca" and "cat".
        QCOMPARE(_searches.size(), focusSearches + 3);
        QCOMPARE(Last()->Query, QStringLiteral("cat"));
        QCOMPARE(Uncancelled(), 1);
        QVERIFY(v.page.IsBusy());

        PendingSearch *c = _searches[1], *ca = _searches[2], *cat = _searches[3];
        c->Answer(Failure()); // cancelled: its failure is nobody's
        QVERIFY(!v.page.HasError());
        QVERIFY(v.page.IsBusy());
        // The newest search finishes while "ca" and the one for the empty box are still
        // unanswered; the busy state must end all the same, since neither of them counts any more.
        cat->Answer(Reply(2, 0, 0, 0));
        QCOMPARE(Shape(v.page), QStringLiteral("HSS"));
        QVERIFY(!v.page.IsBusy());
        QVERIFY(v.page.IsShowingAutocomplete());
        // If this reply were applied, the list would become a header with five tags, "HTTTTT".
        ca->Answer(Reply(0, 0, 0, 5)); // finished after it was replaced
        QCOMPARE(Shape(v.page), QStringLiteral("HSS"));
        // The same for the oldest search, whose reply would turn the list into "HT".
        _searches[0]->Answer(Reply(0, 0, 0, 1));
        QCOMPARE(Shape(v.page), QStringLiteral("HSS"));

        // The running search failing does show the error, and keeps the rows.
        QTest::keyClick(&v.window, Qt::Key_S);
        Last()->Answer(Failure());
        QVERIFY(v.page.HasError());
        QCOMPARE(v.page.PageErrorTemplate(), QStringLiteral("GeneralErrorTemplate"));
        QCOMPARE(Shape(v.page), QStringLiteral("HSS"));
        QVERIFY(v.Find(QStringLiteral("PageError"))->isVisible());
    }

    void autocompleteComposition_data()
    {
        QTest::addColumn<int>("recent");
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("suggestions");
        QTest::addColumn<int>("users");
        // The column type and the type in QFETCH must match exactly, which is why the rows spell
        // out std::optional<int>(0) rather than a plain 0.
        QTest::addColumn<std::optional<int>>("shownUsers");
        QTest::addColumn<int>("tags");
        QTest::addColumn<QString>("shape");
        QTest::newRow("one letter: recent above suggestions") << 3 << "c" << 2 << 0 << std::optional<int>(0) << 0 << "HRRRHSS";
        QTest::newRow("two letters: no recent") << 3 << "ca" << 2 << 0 << std::optional<int>(0) << 0 << "HSS";
        QTest::newRow("blank: recent only") << 2 << " " << 0 << 0 << std::optional<int>(0) << 0 << "HRR";
        // Of 5 users, 3 are shown; with a count of 4 and only 2 records, as in a later row, it is
        // 2: the smaller number wins.
        QTest::newRow("people shown up to the display count") << 0 << "cat" << 0 << 5 << std::optional<int>(3) << 0 << "HUUU";
        QTest::newRow("people without a display count") << 0 << "cat" << 0 << 5 << std::optional<int>() << 0 << "";
        QTest::newRow("people with display count 0") << 0 << "cat" << 0 << 5 << std::optional<int>(0) << 0 << "";
        QTest::newRow("display count above the records") << 0 << "cat" << 0 << 2 << std::optional<int>(4) << 0 << "HUU";
        // Read in sections: HR recent, HS suggestion, HU person, HTT tags. The single letter "c"
        // is what still lets the recent query appear.
        QTest::newRow("everything in order") << 1 << "c" << 1 << 1 << std::optional<int>(1) << 2 << "HRHSHUHTT";
    }

    void autocompleteComposition()
    {
        QFETCH(int, recent);
        QFETCH(QString, query);
        QFETCH(int, suggestions);
        QFETCH(int, users);
        QFETCH(std::optional<int>, shownUsers);
        QFETCH(int, tags);
        QFETCH(QString, shape);
        RecordList<ZupoRecentSearch> stored;
        for (int i = 0; i < recent; ++i) {
            auto r = std::make_shared<ZupoRecentSearch>();
            r->SetQuery(QStringLiteral("recent%1").arg(i));
            stored << r;
        }
        // Stored before the page exists, so that LoadState() finds the queries.
        QCoro::waitFor(ApplicationSettings::Current().SetRecentSearches(stored));

        SearchView v;
        QVERIFY2(v.Show(), qPrintable(v.error));
        v.page.LoadState();
        QTRY_COMPARE(v.page.RecentQueries().size(), recent);
        QTRY_VERIFY(!v.page.IsLoading());
        // Ends whatever the page started while loading, so the search answered further down is one
        // begun after this point.
        AnswerAll(Reply(0, 0, 0, 0));
        v.FocusBox();
        TypeText(&v.window, query);
        QVERIFY(Last());
        // Only the newest search is answered; those for the shorter prefixes stay pending until
        // cleanup().
        Last()->Answer(Reply(suggestions, users, shownUsers, tags));
        QCOMPARE(Shape(v.page), shape);
        // Expected even where no user is left out, as with 2 records and a display count of 4.
        for (const SearchResultModel *row : v.page.AutoCompleteRows())
            if (row->IsHeader() && row->SearchType() == SearchTypes::People) QVERIFY(row->HeaderViewAllVisible());
        // The list shows exactly the rows, each with its template.
        QQuickItem *list = v.Find(QStringLiteral("AutoCompleteListView"));
        // The list view may take up changed rows a little later than the page, hence the retry,
        // while Shape() is compared at once.
        QTRY_COMPARE(list->property("count").toInt(), int(shape.size()));
        QCOMPARE(list->isVisible(), !shape.isEmpty());
    }

    // Enter runs the search into the grid and keeps the last three queries,
    // newest first; a query already kept (in any case) does not move.
    void recentSearchesFromEnter_data()
    {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QStringList>("recent");
        // d4 is put in front of c3, b2 and a1, and a1 falls off as the fourth.
        QTest::newRow("fourth drops the oldest") << QStringList{"a1", "b2", "c3", "d4"} << QStringList{"d4", "c3", "b2"};
        QTest::newRow("repeat in another case keeps the list") << QStringList{"a1", "b2", "A1"} << QStringList{"b2", "a1"};
        QTest::newRow("blank does nothing") << QStringList{"   "} << QStringList{};
    }

    void recentSearchesFromEnter()
    {
        QFETCH(QStringList, typed);
        QFETCH(QStringList, recent);
        _autoAnswer = true;
        SearchView v;
        QVERIFY2(v.Show(), qPrintable(v.error));
        QQuickItem *box = v.Find(QStringLiteral("SearchTextBox"));
        // Counts the queries that are not blank, which is how many runs the grid should have asked
        // for.
        int runs = 0;
        for (const QString &query : typed) {
            v.FocusBox();
            // The box may still hold the previous query; without this, "b2" would be typed on to
            // "a1".
            box->setProperty("text", QString());
            TypeText(&v.window, query);
            QTest::keyClick(&v.window, Qt::Key_Return);
            if (!query.trimmed().isEmpty()) {
                ++runs;
                QTRY_COMPARE(_postSearches.size(), runs);
                // The grid searches for the text as typed: "A1" runs as "A1" although the recent
                // list keeps "a1".
                QCOMPARE(_postSearches.last(), query);
                QVERIFY(!box->hasActiveFocus()); // Enter takes the focus off the box
                QVERIFY(!v.page.IsShowingExplore());
            }
        }
        QCOMPARE(_postSearches.size(), runs);
        QCOMPARE(v.page.RecentQueries(), recent);
        // With only blank input no search has run, so there are no grid settings or navigation
        // parameters to check.
        if (runs) {
            QCOMPARE(v.page.ZupoList()->Source, ZupoListTypes::SearchFeatured);
            QVERIFY(!v.page.ZupoList()->IsListMode());
            QTRY_VERIFY(v.Find(QStringLiteral("ZupoList"))->isVisible());
            const auto *params = v.page.NavigationParams();
            QVERIFY(params);
            QCOMPARE(params->SearchText(), typed.last());
        }
    }

    void escapeClosesTheListAndRemovingTheLastRecentDropsItsHeader()
    {
        auto kept = std::make_shared<ZupoRecentSearch>();
        kept->SetQuery(QStringLiteral("old"));
        QCoro::waitFor(ApplicationSettings::Current().SetRecentSearches({kept}));
        SearchView v;
        QVERIFY2(v.Show(), qPrintable(v.error));
        v.page.LoadState();
        QTRY_COMPARE(v.page.RecentQueries().size(), 1);
        QTRY_VERIFY(!v.page.IsLoading()); // the load has settled the focus
        AnswerAll(Reply(0, 0, 0, 0));
        v.FocusBox();
        // The box is empty, so this answers the search that focusing started; the kept query and
        // the one suggestion give "HRHS".
        Last()->Answer(Reply(1, 0, 0, 0));
        QCOMPARE(Shape(v.page), QStringLiteral("HRHS"));
        QVERIFY(v.page.IsShowingAutocomplete());

        QQuickItem *remove = nullptr;
        // Looked up again on each try, because the row with the button may not have been created
        // yet.
        QTRY_VERIFY((remove = v.Find(QStringLiteral("RemoveRecent"))) != nullptr && remove->isVisible());
        QTest::mouseClick(&v.window, Qt::LeftButton, Qt::NoModifier,
                          remove->mapToScene(QPointF(remove->width() / 2, remove->height() / 2)).toPoint());
        // The R goes together with its header, while the suggestion section stays.
        QTRY_COMPARE(Shape(v.page), QStringLiteral("HS"));
        QVERIFY(v.page.RecentQueries().isEmpty());
        QVERIFY(_postSearches.isEmpty()); // the row's own tap did not run

        // The click on the button may have moved the focus, and Escape has to reach the box.
        v.FocusBox();
        QTest::keyClick(&v.window, Qt::Key_Escape);
        QVERIFY(!v.page.IsShowingAutocomplete());
        QVERIFY(!v.Find(QStringLiteral("AutoCompleteListView"))->isVisible());
    }

    void signingOutEmptiesTheRecentSearches()
    {
        _autoAnswer = true;
        SearchView v;
        QVERIFY2(v.Show(), qPrintable(v.error));
        v.FocusBox();
        TypeText(&v.window, QStringLiteral("cats"));
        QTest::keyClick(&v.window, Qt::Key_Return);
        QTRY_COMPARE(v.page.RecentQueries(), QStringList{QStringLiteral("cats")});
        // The message is handed straight to the page's handler, so the test needs no real
        // sign-out.
        v.page.Handle(SigningOut{});
        QVERIFY(v.page.RecentQueries().isEmpty());
        QVERIFY(v.page.SearchText().isEmpty());
        // The page's own state is empty on return from Handle(), but the store is written
        // asynchronously, so it is read again until it is empty.
        QTRY_VERIFY(QCoro::waitFor(ApplicationSettings::Current().GetRecentSearches()).isEmpty());
    }

    // The ring turns while a typing search runs, not only while the page
    // loads; a user row names the Kwazo account of a user who shows it.
    void busyRingAndKwazoNames()
    {
        SearchView v;
        QVERIFY2(v.Show(), qPrintable(v.error));
        v.page.LoadState();
        QTRY_VERIFY(!v.page.IsLoading());
        AnswerAll(Reply(0, 0, 0, 0));
        QQuickItem *ring = v.Find(QStringLiteral("SearchLoadingRing"));
        QVERIFY(ring);
        QTRY_VERIFY(!ring->isVisible());
        v.FocusBox();
        TypeText(&v.window, QStringLiteral("ca"));
        // Busy without loading is the state that matters here: a ring bound to loading alone would
        // stay hidden.
        QVERIFY(v.page.IsBusy() && !v.page.IsLoading());
        QTRY_VERIFY(ring->isVisible());

        SearchResult reply = Reply(0, 3, 3, 0);
        // first() is the people group, as Reply() builds it. The users are changed before the
        // reply is handed out, so the rows are created with the names already set.
        const QList<ZupoUserModel *> users = reply.Model->Data->Results().first()->Users()->Records();
        users[0]->SetKwazoScreenname(QStringLiteral("cat_kw"));
        users[1]->SetKwazoScreenname(QStringLiteral("hidden_kw"));
        // Three cases in one reply: the first user shows a name, the second has one but hides it,
        // and the third has none. One label is expected.
        users[1]->SetHiddenKwazo(true);
        AnswerAll(reply);
        QTRY_VERIFY(!ring->isVisible());
        QQuickItem *list = v.Find(QStringLiteral("AutoCompleteListView"));
        QTRY_COMPARE(list->property("count").toInt(), 4);
        QStringList shown;
        // The lambda collects the labels afresh on each try and shown keeps the latest set, which
        // the comparison below uses.
        QTRY_VERIFY((shown = [&] {
                         QStringList out;
                         for (QQuickItem *item : test::FindItems(list, [](QQuickItem *i) {
                                  // A row may hold the label item without showing it, so only
                                  // visible ones count.
                                  return i->objectName() == QLatin1String("UserKwazoScreenname") && i->isVisible();
                              }))
                             out << item->property("text").toString();
                         return out;
                     }()).size() == 1);
        QCOMPARE(shown, QStringList{QStringLiteral("@cat_kw")});
    }

    // Back to the channels keeps its label while the header has room for it.
    void backToChannelsLabel_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("opacity");
        // At 400 the label is expected to be fully transparent, not absent: the test still finds
        // the item and reads its opacity.
        QTest::newRow("400 wide: the arrow only") << 400 << 0.0;
        QTest::newRow("1024 wide: arrow and label") << 1024 << 1.0;
    }
    void backToChannelsLabel()
    {
        QFETCH(int, width);
        QFETCH(double, opacity);
        _autoAnswer = true;
        SearchView v;
        QVERIFY2(v.Show(QSize(width, 500)), qPrintable(v.error));
        v.FocusBox();
        TypeText(&v.window, QStringLiteral("cats"));
        QTest::keyClick(&v.window, Qt::Key_Return);
        QQuickItem *button = nullptr;
        QTRY_VERIFY((button = v.Find(QStringLiteral("BackToChannels"))) != nullptr && button->isVisible());
        QQuickItem *label = v.Find(QStringLiteral("BackToChannelsLabel"));
        // Checks the item first and then the page's value, so a view that stopped following the
        // page would fail here.
        QTRY_COMPARE(label->opacity(), opacity);
        QCOMPARE(v.page.BackToChannelsLabelOpacity(), opacity);
        // The whole button stays inside the header.
        QVERIFY(button->mapToScene(QPointF(button->width(), 0)).x() <= width);
        // ZUPO_SEARCH_SHOTS=folder: the results' header at this width (under Xvfb).
        if (const QString shots = qEnvironmentVariable("ZUPO_SEARCH_SHOTS"); !shots.isEmpty())
            QVERIFY(v.window.grabWindow().save(QStringLiteral("%1/search-results-%2.png").arg(shots).arg(width)));
    }

    void channelTilesFollowTheLayout_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("size");
        QTest::newRow("narrow") << 520 << 150.0;
        QTest::newRow("wide") << 1024 << 160.0;
    }

    void channelTilesFollowTheLayout()
    {
        QFETCH(int, width);
        QFETCH(double, size);
        SearchView v;
        QVERIFY2(v.Show(QSize(width, 700)), qPrintable(v.error));
        // Compared without a retry: the page must know its tile size by the time Show() returns,
        // 150 at a width of 520 and 160 at 1024.
        QCOMPARE(v.page.ChannelGridSize(), size);
    }
};

ZUPO_TEST_MAIN(TestSearchPage)
#include "test_search_page.moc"
