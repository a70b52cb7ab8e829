#pragma once
// The feed's calls on the web client, as the feed's services expect them.

#include "feed/FeedServices.h"

namespace zupo {

class WebDataProvider;

namespace FeedWeb {
QCoro::Task<TimelineFetch> FetchTimeline(WebDataProvider *api, TimelineQuery query);
QCoro::Task<LoopReportResult> UpdateLoops(WebDataProvider *api, QList<LoopCount> loops);
// The cache keeps clips up to this size.
inline constexpr qint64 VideoSizeCap = 64LL * 1024 * 1024;
QCoro::Task<FeedServices::Download> DownloadVideo(WebDataProvider *api, QString url, qint64 cap = VideoSizeCap);
} // namespace FeedWeb

} // namespace zupo
