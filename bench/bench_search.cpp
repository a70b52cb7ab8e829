// The search page's benchmarks, in one run: the whole app in process, its
// window offscreen, signed in as ann against the sample server, typing into
// the search box with real key events.
//
// Bursts: the typing search delayed 150 ms at the server (fault injection),
// 12 keystrokes 40 ms apart. Prints for each burst the requests sent, the
// most typing searches the server held open at once (target: at most 2, the
// live one and one being aborted), the replies the page applied (target: 1,
// and its rows those of the last query), and the time from the last
// keystroke to its rows over the same query pasted alone in the same run
// (target: at most 1.25).
//
// Memory: 2,000 varied typing searches without the delay, a key each (typed
// or erased). Prints the live SearchResultModel, ZupoUserModel and
// ZupoTagModel instances beside what the list shows, at every 200 (target:
// no more than at 200), and the resident memory from search 200 to 2,000
// (target: under 5% growth).
//
//   bench_search           8 bursts, 2,000 searches
//   bench_search --quick   2 bursts, 600 searches (memory from 100)
#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>
#include <cstdio>

#include "account/SearchPage.h"
#include "app/application/App.h"
#include "app/application/AppHost.h"
#include "models/SearchResultModel.h"
#include "models/ZupoRecentSearch.h"
#include "models/ZupoSearchSuggestion.h"
#include "models/ZupoTagModel.h"
#include "models/ZupoUserModel.h"
#include "platform/system/HeapArenas.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Frame.h"
#include "sampleserver/SampleHttp.h"
#include "support/BenchMeasures.h"
#include "support/EndToEnd.h"
#include "support/SampleWorld.h"
#include "support/TempAppData.h"
#include "support/TimeoutScale.h"

using namespace zupo;

namespace {

constexpr int TypingDelayMs = 150;
constexpr int KeyGapMs = 40;

// The rows as the list shows them: kind and text of each.
QStringList Rows(const SearchPage &page)
{
    QStringList out;
    for (const SearchResultModel *row : page.AutoCompleteRows()) {
        if (row->Suggestion()) out << QStringLiteral("S ") + row->Suggestion()->Query();
        else if (row->User()) out << QStringLiteral("U ") + row->User()->UserId();
        else if (row->Tag()) out << QStringLiteral("T ") + row->Tag()->Tag();
        else if (row->Recent()) out << QStringLiteral("R ") + row->Recent()->Query();
        else out << QStringLiteral("H ") + row->HeaderText();
    }
    return out;
}

struct Bench
{
    test::SampleWorld &World;
    QQuickWindow *Window = nullptr;
    SearchPage *Page = nullptr;
    QQuickItem *Box = nullptr;
    QElapsedTimer Clock;
    int Applied = 0;
    qint64 AppliedAt = 0;

    bool Idle(int ms = 10000)
    {
        return test::WaitFor([this] { return !Page->IsBusy(); }, ms);
    }
    // An empty box (one more typing search, for the blank query), answered.
    bool Clear()
    {
        QTest::keyClick(Window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(Window, Qt::Key_Backspace);
        return Idle() && Page->SearchText().isEmpty();
    }
    void Fault(bool delayed)
    {
        test::SampleHttp http(World.BaseUrl());
        http.Send("DELETE", QStringLiteral("/_control/faults"));
        if (delayed)
            http.Json("POST", QStringLiteral("/_control/faults"),
                      {{QStringLiteral("path"), QStringLiteral("/search/sectioned")},
                       {QStringLiteral("method"), QStringLiteral("GET")},
                       {QStringLiteral("delayMs"), TypingDelayMs},
                       {QStringLiteral("count"), -1}});
    }
    int HeldMost()
    {
        test::SampleHttp http(World.BaseUrl());
        return http.Get(QStringLiteral("/_control/faults")).Data()[QStringLiteral("faults")][0][QLatin1String("heldMost")].toInt(-1);
    }
    // Waits for the applied reply of the text now in the box; ms since `from`.
    double WaitForRows(qint64 from, int appliedBefore)
    {
        if (!test::WaitFor([&] { return Applied > appliedBefore && !Page->IsBusy(); }, 10000)) return -1;
        return double(AppliedAt - from) / 1e6;
    }
};

struct Burst
{
    int Requests = 0;
    int HeldMost = 0;
    int Applied = 0;
    bool LastQuerysRows = false;
    int Rows = 0;
    double TypedMs = 0;
    double AloneMs = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    platform::system::LimitHeapArenas();
    test::TempAppData appData;
    test::LiveObjects::Install();
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zupo"));
    QCoreApplication::setOrganizationName(QStringLiteral("zupo"));
    const bool quick = app.arguments().contains(QStringLiteral("--quick"));
    const int bursts = quick ? 2 : 8;
    const int searches = quick ? 600 : 2000;
    const int early = quick ? 100 : 200;

    test::SampleWorld world;
    if (!world.Start() || !world.StartSignedIn(QStringLiteral("ann@example.com"))) {
        std::fprintf(stderr, "bench_search: the sample server did not start or sign ann in\n");
        return 1;
    }
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    // The end-of-service notice at launch is closed as a user would.
    platform::ui::DialogHost::SetTestResponder([](const platform::ui::DialogRequest &) { return 0; });

    int failures = 0;
    QList<Burst> results;
    struct Checkpoint
    {
        int At;
        QHash<QString, int> Live, Shown;
        double Rss;
    };
    QList<Checkpoint> checkpoints;
    {
        AppHost host({});
        Bench b{world};
        b.Clock.start();
        if (!test::WaitFor([&] { return test::FindShown(QStringLiteral("ZupoMainList"), &b.Window, true) != nullptr; }, 30000)
            || !test::ClickShown(QStringLiteral("Search"), &b.Window)
            || !test::WaitFor([&] { return (b.Box = test::FindShown(QStringLiteral("SearchTextBox"), &b.Window, true)) != nullptr; },
                                20000)) {
            std::fprintf(stderr, "bench_search: the search page did not open\n");
            return 1;
        }
        b.Window->requestActivate();
        b.Page = qobject_cast<SearchPage *>(App::RootFrame()->Content());
        QObject::connect(b.Page, &SearchPage::AutoCompleteListChanged, b.Page, [&b] {
            ++b.Applied;
            b.AppliedAt = b.Clock.nsecsElapsed();
        });
        test::Click(b.Window, b.Box);
        if (!b.Page || !test::WaitFor([&] { return b.Box->hasActiveFocus(); }, 5000) || !b.Idle()) {
            std::fprintf(stderr, "bench_search: the search box took no focus\n");
            return 1;
        }

        // ---- bursts
        // 12 characters each, found in a sample user's description (a people row).
        const QStringList queries{QStringLiteral("Loops about "), QStringLiteral("Bikes, fract"), QStringLiteral("Dancing in s"),
                                  QStringLiteral("Glitch art e"), QStringLiteral("Retro colour"), QStringLiteral("Street and c"),
                                  QStringLiteral("Music in tin"), QStringLiteral("Comedy, most")};
        for (int i = 0; i < bursts; ++i) {
            const QString query = queries[i % queries.size()];
            Burst r;
            // Alone: the same query pasted into the empty box, one change.
            if (!b.Clear()) ++failures;
            b.Fault(true);
            QGuiApplication::clipboard()->setText(query);
            int before = b.Applied;
            qint64 at = b.Clock.nsecsElapsed();
            QTest::keyClick(b.Window, Qt::Key_V, Qt::ControlModifier);
            r.AloneMs = b.WaitForRows(at, before);
            const QStringList alone = Rows(*b.Page);
            if (b.Page->SearchText() != query || r.AloneMs < 0) {
                std::fprintf(stderr, "bench_search: the pasted query did not search (\"%s\")\n", qPrintable(b.Page->SearchText()));
                return 1;
            }

            // Typed: a key every 40 ms.
            if (!b.Clear()) ++failures;
            b.Fault(true);
            const int from = world.LineCount();
            before = b.Applied;
            for (int k = 0; k < query.size(); ++k) {
                if (k) QTest::qWait(KeyGapMs);
                QTest::keyClick(b.Window, query[k].toLatin1());
                at = b.Clock.nsecsElapsed();
            }
            r.TypedMs = b.WaitForRows(at, before);
            QTest::qWait(2 * TypingDelayMs); // a late reply would show now
            r.Applied = b.Applied - before;
            r.LastQuerysRows = b.Page->SearchText() == query && Rows(*b.Page) == alone;
            r.Rows = int(alone.size());
            r.Requests = int(world.LinesFrom(from, QStringLiteral("GET /search/sectioned")).size());
            r.HeldMost = b.HeldMost();
            if (r.TypedMs < 0) ++failures;
            results << r;
        }
        b.Fault(false);

        // ---- memory: a key each, typed or erased, towards one word after another
        const QStringList words{QStringLiteral("ann"),   QStringLiteral("cats"),  QStringLiteral("sunset"),
                                QStringLiteral("bob"),   QStringLiteral("music"), QStringLiteral("dance"),
                                QStringLiteral("art"),   QStringLiteral("loop"),  QStringLiteral("retro"),
                                QStringLiteral("city"),  QStringLiteral("mia"),   QStringLiteral("fractal"),
                                QStringLiteral("glitch"), QStringLiteral("gus"),  QStringLiteral("nature")};
        if (!b.Clear()) ++failures;
        int target = 0;
        for (int n = 1; n <= searches; ++n) {
            const QString text = b.Page->SearchText();
            const QString &word = words[target % words.size()];
            if (word.startsWith(text) && text.size() < word.size()) {
                QTest::keyClick(b.Window, word[text.size()].toLatin1());
            } else {
                if (text == word) ++target;
                QTest::keyClick(b.Window, Qt::Key_Backspace);
                if (text.isEmpty()) QTest::keyClick(b.Window, words[target % words.size()][0].toLatin1());
            }
            if (!b.Idle()) ++failures;
            if (n % early == 0 || n == searches) {
                test::SettleDeletes();
                Checkpoint c{n, {}, {}, test::ResidentMiB()};
                c.Live = test::LiveObjects::Count({{QStringLiteral("SearchResultModel"), "zupo::SearchResultModel"},
                                                   {QStringLiteral("ZupoUserModel"), "zupo::ZupoUserModel"},
                                                   {QStringLiteral("ZupoTagModel"), "zupo::ZupoTagModel"}});
                c.Shown[QStringLiteral("SearchResultModel")] = int(b.Page->AutoCompleteRows().size());
                for (const SearchResultModel *row : b.Page->AutoCompleteRows()) {
                    if (row->User()) ++c.Shown[QStringLiteral("ZupoUserModel")];
                    if (row->Tag()) ++c.Shown[QStringLiteral("ZupoTagModel")];
                }
                checkpoints << c;
            }
        }
        platform::ui::DialogHost::SetTestResponder(nullptr);
    }

    std::printf("bursts: %d of 12 keystrokes %d ms apart, the typing search delayed %d ms\n", int(results.size()), KeyGapMs,
                TypingDelayMs);
    std::printf("  burst  requests  held open at most  replies applied  rows  last query's rows  typed ms  alone ms  ratio\n");
    QList<double> ratios;
    int heldOver = 0, appliedOff = 0;
    for (int i = 0; i < results.size(); ++i) {
        const Burst &r = results[i];
        const double ratio = r.AloneMs > 0 ? r.TypedMs / r.AloneMs : 0;
        ratios << ratio;
        heldOver += r.HeldMost > 2;
        appliedOff += r.Applied != 1 || !r.LastQuerysRows;
        std::printf("  %5d  %8d  %17d  %15d  %4d  %17s  %8.1f  %8.1f  %5.2f\n", i + 1, r.Requests, r.HeldMost, r.Applied,
                    r.Rows, r.LastQuerysRows ? "yes" : "no", r.TypedMs, r.AloneMs, ratio);
    }
    std::printf("  bursts holding more than 2 open: %d (target 0)\n", heldOver);
    std::printf("  bursts applying other than the last query's one reply: %d (target 0)\n", appliedOff);
    std::printf("  median ratio, last keystroke to its rows over the query alone: %.2f (target at most 1.25)\n",
                test::Median(ratios));

    std::printf("memory: %d typing searches, a key each\n", searches);
    std::printf("  search  results live/shown  users live/shown  tags live/shown  resident MiB\n");
    const auto excess = [](const Checkpoint &c, const QString &kind) { return c.Live.value(kind) - c.Shown.value(kind); };
    int grown = 0;
    for (const Checkpoint &c : checkpoints) {
        std::printf("  %6d  %8d/%-5d  %10d/%-5d  %9d/%-5d  %12.1f\n", c.At, c.Live.value(QStringLiteral("SearchResultModel")),
                    c.Shown.value(QStringLiteral("SearchResultModel")), c.Live.value(QStringLiteral("ZupoUserModel")),
                    c.Shown.value(QStringLiteral("ZupoUserModel")), c.Live.value(QStringLiteral("ZupoTagModel")),
                    c.Shown.value(QStringLiteral("ZupoTagModel")), c.Rss);
        for (const QString &kind : {QStringLiteral("SearchResultModel"), QStringLiteral("ZupoUserModel"), QStringLiteral("ZupoTagModel")})
            grown += excess(c, kind) > excess(checkpoints.first(), kind);
    }
    std::printf("  checkpoints with more live instances beyond what is shown than at search %d: %d (target 0)\n",
                checkpoints.isEmpty() ? 0 : checkpoints.first().At, grown);
    if (!checkpoints.isEmpty()) {
        const double first = checkpoints.first().Rss, last = checkpoints.last().Rss;
        std::printf("  resident memory: %.1f MiB at search %d, %.1f MiB at %d, growth %.1f%% (target under 5%%)\n", first,
                    checkpoints.first().At, last, checkpoints.last().At, first > 0 ? (last - first) / first * 100 : 0);
    }
    if (failures) std::printf("searches that did not finish: %d\n", failures);
    return failures ? 1 : 0;
}
