#pragma once
// Connects the feed's outside calls (FeedServices) to the app's components
// and registers the feed's pages. The app calls it once before its window.

namespace zupo {

void InitializeFeed();

} // namespace zupo
