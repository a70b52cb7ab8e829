#pragma once
// Registers the people pages and the records their parameters and saved
// state carry. The app calls it once before its window.

namespace zupo {

void InitializePeople();

} // namespace zupo
