#pragma once
// The first timeline page of a launch, asked for as soon as the launch knows
// its page, while the window and the page are still being built. The list that
// then asks for the same page takes that request (or waits for its reply)
// instead of sending another. GUI thread.

#include <optional>

#include <QCoroTask>

#include "feed/FeedServices.h"
#include "models/ZupoListType.h"

namespace zupo::TimelinePrefetch {

// Sends query through the feed's services now; one at a time (a later start
// drops an earlier one nobody took).
void Start(const TimelineQuery &query);
// The started fetch when it is for exactly query; each is taken once.
std::optional<QCoro::Task<TimelineFetch>> Take(const TimelineQuery &query);
// The first page of the signed-out home list.
TimelineQuery LoggedOutHome();
// Drops a fetch nobody took (its records with it).
void Drop();

} // namespace zupo::TimelinePrefetch
