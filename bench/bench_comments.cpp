// The comments pane on a post of 1,000 comments (the sample server's
// --many-comments), against a reference in the same run:
//  (a) the first page (20) into the pane's model, against the whole thread
//      read in one request into records: time and heap growth (mallinfo2),
//      targets at most 0.3 and 0.1;
//  (b) paging to the end ten at a time above what is shown: the 90th
//      load-more against the 2nd, target at most 1.5.
// --quick runs (a) once and (b) over a shorter thread.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <cstdio>
#include <malloc.h>

#include <QCoroNetworkReply>
#include <QCoroTask>

#include "feed/CommentsViewModel.h"
#include "feed/FeedServices.h"
#include "feed/ZupoListControl.h"
#include "models/CommentMetaModel.h"
#include "support/Await.h"
#include "support/FakeWebSettings.h"
#include "support/SampleServerProcess.h"
#include "support/TempAppData.h"
#include "web/EndpointHosts.h"
#include "web/WebDataProvider.h"

using namespace zupo;

namespace {

size_t HeapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

struct Measure
{
    double Ms = 0;
    double Heap = 0;
};

// The post with the most comments (the newest one, given 1,000 more).
QString BusiestPost(const QString &base)
{
    QNetworkAccessManager net;
    QNetworkReply *reply = net.get(QNetworkRequest(QUrl(base + "/timelines/popular?size=100")));
    QCoro::waitFor(qCoro(reply).waitForFinished());
    const QJsonArray records = QJsonDocument::fromJson(reply->readAll())["data"]["records"].toArray();
    reply->deleteLater();
    QString best;
    qint64 most = -1;
    for (const QJsonValue &r : records) {
        const qint64 n = r["comments"]["count"].toInteger();
        if (n > most) {
            most = n;
            best = r["postId"].toVariant().toString();
        }
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const bool quick = app.arguments().contains(QStringLiteral("--quick"));
    zupo::test::TempAppData data;
    const int comments = quick ? 200 : 1000;
    zupo::test::SampleServerProcess server({QStringLiteral("--many-comments"), QString::number(comments)});
    if (!server.Start()) {
        std::fprintf(stderr, "sample server: %s\n", qPrintable(server.ErrorString()));
        return 1;
    }
    const QString base = server.BaseUrl();
    EndpointHosts::Set(EndpointHosts{base, base, base + "/kwazo", base + "/graph", base + "/live"});
    zupo::test::FakeWebSettings::Install({QUrl(base)});
    WebDataProvider api;
    FeedServices::Current().Api = [&api] { return &api; };
    const QString postId = BusiestPost(base);
    if (postId.isEmpty()) {
        std::fprintf(stderr, "no post found\n");
        return 1;
    }

    // (a) the first page against the whole thread
    auto firstPage = [&]() -> Measure {
        const size_t before = HeapInUse();
        QElapsedTimer t;
        t.start();
        auto *model = new CommentsViewModel(postId);
        PagedItemsResult<CommentModel> page = zupo::test::Await(model->GetPagedItems(0, ZupoListControl::CommentsFirstPageSize));
        model->CommentsList()->ResetItems(page.ViewModels, false);
        Measure m{double(t.nsecsElapsed()) / 1e6, double(HeapInUse()) - double(before)};
        delete model;
        return m;
    };
    auto wholeThread = [&]() -> Measure {
        const size_t before = HeapInUse();
        QElapsedTimer t;
        t.start();
        auto result = zupo::test::Await(api.GetPostComments(postId, 1, 5000, QString(), QString()));
        Measure m{double(t.nsecsElapsed()) / 1e6, double(HeapInUse()) - double(before)};
        const qsizetype n = result.Model && result.Model->Data ? result.Model->Data->Records().size() : 0;
        if (n < comments) std::fprintf(stderr, "reference read %lld comments\n", static_cast<long long>(n));
        return m;
    };
    firstPage(); // warm the connection and the decoder's tables
    wholeThread();
    const int runs = quick ? 1 : 5;
    Measure a{}, ref{};
    for (int i = 0; i < runs; ++i) {
        const Measure x = firstPage();
        const Measure y = wholeThread();
        a.Ms += x.Ms;
        a.Heap += x.Heap;
        ref.Ms += y.Ms;
        ref.Heap += y.Heap;
    }
    const double timeRatio = a.Ms / ref.Ms;
    const double heapRatio = ref.Heap > 0 ? std::max(0.0, a.Heap) / ref.Heap : 0;
    std::printf("first page: %.2f ms, %.0f bytes; whole thread: %.2f ms, %.0f bytes\n", a.Ms / runs, a.Heap / runs,
                ref.Ms / runs, ref.Heap / runs);
    std::printf("time ratio %.3f (target <= 0.3), heap ratio %.3f (target <= 0.1)\n", timeRatio, heapRatio);

    // (b) paging to the end above what is shown
    auto *model = new CommentsViewModel(postId);
    PagedItemsResult<CommentModel> first = zupo::test::Await(model->GetPagedItems(0, ZupoListControl::CommentsFirstPageSize));
    model->CommentsList()->ResetItems(first.ViewModels, false);
    QList<double> costs;
    while (model->HasMoreItems()) {
        QElapsedTimer t;
        t.start();
        PagedItemsResult<CommentModel> page = zupo::test::Await(model->GetPagedItems(0, ZupoListControl::CommentsPageSize));
        for (auto it = page.ViewModels.crbegin(); it != page.ViewModels.crend(); ++it) model->CommentsList()->InsertAt(0, *it);
        costs << double(t.nsecsElapsed()) / 1e6;
    }
    const int late = quick ? int(costs.size()) - 1 : 89;
    int status = 0;
    if (costs.size() > late && late > 1) {
        // each cost is the median of its neighbourhood, so one slow reply does not decide
        auto around = [&costs](int i) {
            QList<double> w;
            for (int k = std::max(0, i - 2); k <= std::min(int(costs.size()) - 1, i + 2); ++k) w << costs[k];
            std::sort(w.begin(), w.end());
            return w[w.size() / 2];
        };
        const double second = around(1), later = around(late);
        std::printf("load-more %d: %.3f ms, load-more 2: %.3f ms, ratio %.3f (target <= 1.5); %lld comments shown\n",
                    late + 1, later, second, later / second, static_cast<long long>(model->CommentsList()->Count()));
    } else {
        std::printf("only %lld load-mores\n", static_cast<long long>(costs.size()));
        status = 1;
    }
    delete model;
    EndpointHosts::Set(std::nullopt);
    return status;
}
