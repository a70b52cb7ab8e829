#pragma once
// Connects the feed's outside calls (FeedServices) to the app's components
// and registers the feed's pages. The app calls it once before its window.

namespace zupo {

void InitializeFeed();

// Loop builds asked for and not yet finished (waiting for their turn or running).
int LoopBuildsInFlight();

} // namespace zupo
