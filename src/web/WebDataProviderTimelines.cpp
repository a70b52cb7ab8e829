// Timelines, channels and search: GET on the API host, parameters in the
// query string in the order the server documents them.

#include "web/EndpointSupport.h"
#include "web/EndpointRecords.h"
#include "web/WebDataProvider.h"

namespace zupo {

using namespace endpoint;

namespace {
// Every endpoint method here turns its arguments into an API path and a parameter collection and
// passes both to Get, whose result goes back unchanged. Values placed in the path go through Seg
// first, except in GetTimelineByPath, which takes a whole path and has it checked instead. Lists
// are paged either by page number and size, through PageAndSize, or by an anchor the caller hands
// back. Nothing is remembered between calls, so the caller keeps track of its place in a list. The
// order of the Add calls is the order of the query, so moving one changes the address sent.
ParameterCollection PageAndSize(int page, int count)
{
    ParameterCollection p;
    p.Add(QStringLiteral("page"), page);
    p.Add(QStringLiteral("size"), count);
    return p;
}
} // namespace

// Any value other than recent is sent as "top", so a sort added to the enum needs its own case
// here.
QString WebDataProvider::SortText(TimelineSort sort)
{
    return sort == TimelineSort::recent ? QStringLiteral("recent") : QStringLiteral("top");
}

// Any mode other than search is sent as "typing"; a new mode would silently go out under that
// name.
QString WebDataProvider::SearchModeText(SearchMode mode)
{
    return mode == SearchMode::search ? QStringLiteral("search") : QStringLiteral("typing");
}

QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoTimelineMetaData>>> WebDataProvider::GetTimeline(int count,
                                                                                                  QString anchor)
{
    ParameterCollection p;
    p.Add(QStringLiteral("size"), count);
    // Without an anchor the query holds the size alone, which asks for the start of the timeline;
    // a later call passes the anchor to go on from there.
    p.AddIfHasValue(QStringLiteral("anchor"), anchor);
    co_return co_await Get<BaseZupoResponseModel<ZupoTimelineMetaData>>(Api("/timelines/graph"), p,
                                                                        WebPlatform::Zupo);
}

QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoTimelineMetaData>>>
WebDataProvider::GetLoggedOutTimeLine(QString geographicCode, int page, int count)
{
    // The code sits in the middle of the path: "US" gives /timelines/lists/US/posts. Seg keeps it
    // one segment, so it cannot alter the part that follows.
    const QString path = Api(QStringLiteral("/timelines/lists/%1/posts").arg(Seg(geographicCode)));
    co_return co_await Get<BaseZupoResponseModel<ZupoTimelineMetaData>>(path, PageAndSize(page, count),
                                                                        WebPlatform::Zupo);
}

QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoTimelineMetaData>>> WebDataProvider::GetTimelineByTag(QString tag,
                                                                                                       int page,
                                                                                                       int count)
{
    // The tag is the last piece of the path, so an unescaped slash or question mark in it would
    // change which address is asked.
    co_return co_await Get<BaseZupoResponseModel<ZupoTimelineMetaData>>(
        Api(QStringLiteral("/timelines/tags/") + Seg(tag)), PageAndSize(page, count), WebPlatform::Zupo);
}

QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoTimelineMetaData>>> WebDataProvider::GetPopularNow(int page,
                                                                                                    int count)
{
    co_return co_await Get<BaseZupoResponseModel<ZupoTimelineMetaData>>(Api("/timelines/popular"),
                                                                        PageAndSize(page, count), WebPlatform::Zupo);
}

// This address sits beside those of GetTimelineUser, which appends an id to /timelines/users/; the
// id text "trending" would lead to this same list.
QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoTimelineMetaData>>> WebDataProvider::GetOnTheRise(int page,
                                                                                                   int count)
{
    co_return co_await Get<BaseZupoResponseModel<ZupoTimelineMetaData>>(Api("/timelines/users/trending"),
                                                                        PageAndSize(page, count), WebPlatform::Zupo);
}

QCoro::Task<ApiResult<BaseZupoResponseModel<ChannelMetaData>>> WebDataProvider::GetChannelList(bool all)
{
    ParameterCollection p;
    // When all is false the parameter is left out altogether; a 0 is never sent.
    if (all) p.Add(QStringLiteral("all"), 1);
    co_return co_await Get<BaseZupoResponseModel<ChannelMetaData>>(Api("/channels/featured"), p, WebPlatform::Zupo);
}

QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoTimelineMetaData>>>
WebDataProvider::GetChannelFeatured(QString channel, int page, int count)
{
    // Differs from GetChannelRecent in the last segment alone: popular here, recent there.
    const QString path = Api(QStringLiteral("/timelines/channels/%1/popular").arg(Seg(channel)));
    co_return co_await Get<BaseZupoResponseModel<ZupoTimelineMetaData>>(path, PageAndSize(page, count),
                                                                        WebPlatform::Zupo);
}

QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoTimelineMetaData>>>
WebDataProvider::GetChannelRecent(QString channel, int page, int count)
{
    const QString path = Api(QStringLiteral("/timelines/channels/%1/recent").arg(Seg(channel)));
    co_return co_await Get<BaseZupoResponseModel<ZupoTimelineMetaData>>(path, PageAndSize(page, count),
                                                                        WebPlatform::Zupo);
}

// Paged by anchor, not by page number: the caller passes the anchor for the next stretch and
// leaves it without a value for the first one.
QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoTimelineMetaData>>>
WebDataProvider::GetUserLikes(QString userId, QString anchor, int count, QString filter)
{
    ParameterCollection p;
    // The filter travels under the name "sort". Without a value it is omitted, and the server's
    // own order applies.
    p.AddIfHasValue(QStringLiteral("sort"), filter);
    p.AddIfHasValue(QStringLiteral("anchor"), anchor);
    p.Add(QStringLiteral("size"), count);
    const QString path = Api(QStringLiteral("/timelines/users/%1/likes").arg(Seg(userId)));
    co_return co_await Get<BaseZupoResponseModel<ZupoTimelineMetaData>>(path, p, WebPlatform::Zupo);
}

QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoTimelineMetaData>>>
WebDataProvider::GetTimelineUser(QString userId, QString anchor, int count, QString filter, bool hideRezupos)
{
    ParameterCollection p;
    p.AddIfHasValue(QStringLiteral("sort"), filter);
    p.AddIfHasValue(QStringLiteral("anchor"), anchor);
    p.Add(QStringLiteral("size"), count);
    // The flag is turned round, because the server asks whether to include reposts: hideRezupos
    // true sends 0, false sends 1. Unlike the filter and the anchor, it is sent in either case.
    p.Add(QStringLiteral("reposts"), hideRezupos ? 0 : 1);
    co_return co_await Get<BaseZupoResponseModel<ZupoTimelineMetaData>>(
        Api(QStringLiteral("/timelines/users/") + Seg(userId)), p, WebPlatform::Zupo);
}

// The caller chooses the page but not the size. The reply is read into the same model as the
// lists, so code that shows a timeline can take a single post too.
QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoTimelineMetaData>>> WebDataProvider::GetPost(QString postId, int page)
{
    // One post's page always holds 20 records, whatever the list's size.
    co_return co_await Get<BaseZupoResponseModel<ZupoTimelineMetaData>>(
        Api(QStringLiteral("/timelines/posts/") + Seg(postId)), PageAndSize(page, 20), WebPlatform::Zupo);
}

QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoTimelineMetaData>>>
WebDataProvider::GetSimilarPosts(QString postId, int page, int count)
{
    // The post id names the post to compare with, while page and count apply to the list of
    // similar ones.
    co_return co_await Get<BaseZupoResponseModel<ZupoTimelineMetaData>>(
        Api(QStringLiteral("/timelines/similar/post/") + Seg(postId)), PageAndSize(page, count), WebPlatform::Zupo);
}

// Opens a timeline whose address is not known in advance. It is the one method here that sends
// page, size and anchor together, the anchor only when it has a value.
QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoTimelineMetaData>>>
WebDataProvider::GetTimelineByPath(QString path, int page, int count, QString anchor)
{
    // The path comes from a server reply or a deep link: each segment is
    // escaped, and one that would leave /timelines is refused unsent.
    const std::optional<QString> checked = RequestText::TimelinePath(path);
    // A refusal comes back as an ordinary failed result, not as an exception, so callers need no
    // extra handling. HttpResponse stays unset because no request was made.
    if (!checked) {
        ApiResult<BaseZupoResponseModel<ZupoTimelineMetaData>> refused;
        refused.Error = std::make_shared<Exception>(QStringLiteral("timeline path refused"));
        co_return refused;
    }
    ParameterCollection p = PageAndSize(page, count);
    p.AddIfHasValue(QStringLiteral("anchor"), anchor);
    // The checked text must be used, not the original path. It is already escaped, and passing it
    // through Seg as well would escape the slashes between segments and the percent signs a second
    // time.
    co_return co_await Get<BaseZupoResponseModel<ZupoTimelineMetaData>>(Api(QStringLiteral("/timelines/") + *checked),
                                                                        p, WebPlatform::Zupo);
}

QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoTimelineMetaData>>>
WebDataProvider::GetSearchTimeline(QString query, std::optional<int> page, std::optional<int> count,
                                   TimelineSort sort)
{
    ParameterCollection p;
    // The search text is a query parameter here, so it does not go through Seg, which is for
    // pieces of the path.
    p.Add(QStringLiteral("q"), query);
    p.Add(QStringLiteral("sort"), SortText(sort));
    // An absent page or size is left out of the query, so the server's defaults apply. A value of
    // 0 is still a value and is not the same as leaving it out.
    p.AddIfHasValue(QStringLiteral("page"), page);
    p.AddIfHasValue(QStringLiteral("size"), count);
    co_return co_await Get<BaseZupoResponseModel<ZupoTimelineMetaData>>(Api("/search/posts"), p, WebPlatform::Zupo);
}

// The token is handed on to the transport, where Begin refuses a request already cancelled and
// polls the flag while one is running. A cancelled search comes back as a result whose error is
// OperationCanceledException.
QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoUnifiedSearchMetaModel>>>
WebDataProvider::UnifiedSearch(QString query, CancellationToken cancellation, std::optional<int> page,
                               std::optional<int> size, SearchMode searchMode, TimelineSort sort)
{
    ParameterCollection p;
    p.Add(QStringLiteral("q"), query);
    // Mode and sort are sent on every call, while page and size go out only when the caller gives
    // them.
    p.Add(QStringLiteral("mode"), SearchModeText(searchMode));
    p.Add(QStringLiteral("sort"), SortText(sort));
    p.AddIfHasValue(QStringLiteral("page"), page);
    p.AddIfHasValue(QStringLiteral("size"), size);
    co_return co_await Get<BaseZupoResponseModel<ZupoUnifiedSearchMetaModel>>(Api("/search/sectioned"), p,
                                                                              WebPlatform::Zupo, cancellation);
}

QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoUsersMetaModel>>>
WebDataProvider::UserSearch(QString query, CancellationToken cancellation, std::optional<int> page,
                            std::optional<int> size, QString searchType)
{
    // Only a null query is refused, and by a throw that surfaces when the task is awaited, not by
    // a failed result as in GetTimelineByPath. An empty string that is not null passes this check.
    if (query.isNull()) throw NotSupportedException(QStringLiteral("a search needs a query"));
    ParameterCollection p;
    p.AddIfHasValue(QStringLiteral("st"), searchType);
    p.AddIfHasValue(QStringLiteral("page"), page);
    p.AddIfHasValue(QStringLiteral("size"), size);
    // Unlike in UnifiedSearch, the query is part of the path, so it has to be escaped; the
    // parameters hold only the optional settings.
    co_return co_await Get<BaseZupoResponseModel<ZupoUsersMetaModel>>(Api(QStringLiteral("/users/search/") + Seg(query)),
                                                                      p, WebPlatform::Zupo, cancellation);
}

// Takes no page or size, so one call yields whatever the server returns for the text. Cancellation
// works as in the other searches.
QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoTagMetaModel>>> WebDataProvider::TagSearch(QString query,
                                                                                            CancellationToken cancellation)
{
    // Typed text: escaped like every other path piece.
    co_return co_await Get<BaseZupoResponseModel<ZupoTagMetaModel>>(Api(QStringLiteral("/tags/search/") + Seg(query)),
                                                                    ParameterCollection(), WebPlatform::Zupo,
                                                                    cancellation);
}

} // namespace zupo
