// The feed's web calls on the shared web client: one timeline page per list
// type, the loop report and the video download.
#include "feed/FeedWeb.h"

#include <QBuffer>
#include <QLoggingCategory>

#include "feed/FeedServices.h"
#include "models/BaseZupoResponseModel.h"
#include "models/ZupoModel.h"
#include "models/ZupoTimelineMetaData.h"
#include "models/LoopCountsModel.h"
#include "models/LoopResponseModel.h"
#include "web/WebDataProvider.h"

namespace zupo {

Q_LOGGING_CATEGORY(lcFeedWeb, "zupo.feed.web")

namespace {

using TimelineResult = ApiResult<BaseZupoResponseModel<ZupoTimelineMetaData>>;

// Turns a typed reply into the plain page the feed works with. The error flags and address are
// filled in for failed calls too, while records, anchor and next page need a successful reply with
// data.
TimelineFetch ToFetch(TimelineResult result)
{
    TimelineFetch f;
    f.HasError = result.HasError();
    f.HasConnectivityError = result.HasConnectivityError();
    if (result.HttpResponse) f.RequestUrl = FeedServices::WithoutSessionKey(result.HttpResponse->RequestUri.toString());
    if (!f.HasError && result.Model && result.Model->Data) {
        ZupoTimelineMetaData *page = result.Model->Data;
        f.AnchorStr = page->AnchorStr();
        f.NextPage = page->NextPage();
        // The records leave the reply: the list's view models own them from here.
        QList<ZupoModel *> records = page->Records();
        // The list is copied out first, then emptied in the reply, so the reply no longer refers
        // to records that now belong to the caller.
        page->SetRecords({});
        for (ZupoModel *r : records) {
            if (!r) continue;
            // A QObject parent deletes its children, so a record still attached could vanish
            // together with its parent.
            r->setParent(nullptr);
            f.Records.append(r);
        }
    }
    // Moved last, because everything above still reads from result. The shared pointer converts to
    // the untyped one in TimelineFetch yet still destroys the full typed result.
    f.Result = std::make_shared<TimelineResult>(std::move(result));
    return f;
}

} // namespace

QCoro::Task<TimelineFetch> FeedWeb::FetchTimeline(WebDataProvider *api, TimelineQuery q)
{
    // A default TimelineFetch has HasError set, so a missing client looks like a failed call, with
    // Result left null.
    if (!api) co_return TimelineFetch{};
    // The source decides which query fields count: the post, home and like timelines continue from
    // Anchor without a page number, TimelinePath sends both Page and Anchor, and the other lists
    // go by Page. Fields a source does not use are ignored.
    switch (q.Source) {
    case ZupoListTypes::PostTimeline:
        co_return ToFetch(co_await api->GetTimelineUser(q.UserId, q.Anchor, q.Count, q.Sort, q.HideRezupos));
    case ZupoListTypes::HomeTimeline: co_return ToFetch(co_await api->GetTimeline(q.Count, q.Anchor));
    case ZupoListTypes::PopularNow: co_return ToFetch(co_await api->GetPopularNow(q.Page, q.Count));
    case ZupoListTypes::TrendingPeople: co_return ToFetch(co_await api->GetOnTheRise(q.Page, q.Count));
    case ZupoListTypes::Tag: co_return ToFetch(co_await api->GetTimelineByTag(q.SearchTag, q.Page, q.Count));
    case ZupoListTypes::ChannelFeatured: co_return ToFetch(co_await api->GetChannelFeatured(q.ChannelId, q.Page, q.Count));
    case ZupoListTypes::SimilarZupos: co_return ToFetch(co_await api->GetSimilarPosts(q.ZupoId, q.Page, q.Count));
    case ZupoListTypes::Search:
    case ZupoListTypes::SearchFeatured:
        co_return ToFetch(co_await api->GetSearchTimeline(q.SearchText, q.Page, q.Count, WebDataProvider::TimelineSort::top));
    case ZupoListTypes::SearchRecent:
        co_return ToFetch(co_await api->GetSearchTimeline(q.SearchText, q.Page, q.Count, WebDataProvider::TimelineSort::recent));
    case ZupoListTypes::TimelinePath:
        co_return ToFetch(co_await api->GetTimelineByPath(q.TimelinePath, q.Page, q.Count, q.Anchor));
    case ZupoListTypes::LoggedOut: co_return ToFetch(co_await api->GetLoggedOutTimeLine(q.GeographicCode, q.Page, q.Count));
    case ZupoListTypes::LikeTimeline: co_return ToFetch(co_await api->GetUserLikes(q.UserId, q.Anchor, q.Count, q.Sort));
    // Asks for a single post, whatever Page and Count say.
    case ZupoListTypes::SingleZupo: co_return ToFetch(co_await api->GetPost(q.ZupoId, 1));
    // An unlisted source makes no request and returns the same failed default as a missing client.
    default: co_return TimelineFetch{};
    }
}

QCoro::Task<LoopReportResult> FeedWeb::UpdateLoops(WebDataProvider *api, QList<LoopCount> loops)
{
    if (!api) co_return LoopReportResult{};
    // Parent of the models built below. It lives in the coroutine's frame, so the models last
    // through the await and are deleted on every way out.
    QObject owner;
    QList<LoopCountsModel *> models;
    for (const LoopCount &l : loops) {
        auto *m = new LoopCountsModel(&owner);
        m->SetPostId(l.PostId);
        m->Setts(l.Ts);
        m->Setcount(l.Count);
        models.append(m);
    }
    auto result = co_await api->UpdateLoops(models);
    LoopReportResult r;
    r.Ok = !result.HasError();
    // NextAfter stays unset after a failed call or a reply without data, so Ok can be true with no
    // interval given.
    if (r.Ok && result.Model && result.Model->Data) r.NextAfter = result.Model->Data->nextAfter();
    co_return r;
}

QCoro::Task<FeedServices::Download> FeedWeb::DownloadVideo(WebDataProvider *api, QString url, qint64 cap)
{
    FeedServices::Download d;
    if (!api || url.isEmpty()) co_return d;
    // The body is a stream that stops at the cap: a runaway video never fills
    // the memory or the cache.
    auto result = co_await api->GetZupoAuthStream(url, std::nullopt, cap);
    if (result.HttpResponse) d.StatusCode = result.HttpResponse->StatusCode;
    // Taken before the error check, so a failed download can still be described in a client event.
    // The address is stripped of its session key right after, before either return hands it out.
    d.Outcome = DownloadOutcome::From(result);
    d.Outcome.Url = FeedServices::WithoutSessionKey(d.Outcome.Url);
    if (result.HasError() || !result.Model) co_return d;
    d.Stream = result.Model;
    // Set only once Stream is in place, so a caller that sees Ok has a body to read; the download
    // may still fail while it is being read.
    d.Ok = true;
    co_return d;
}

} // namespace zupo
