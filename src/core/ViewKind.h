#pragma once
// The two top-level views of the app. Both windows live on the one GUI thread,
// so code that belongs to "the current view" is told which view it serves
// instead of guessing it from the thread.

namespace zupo {

enum class ViewKind {
    Main,  // the main window
    Share, // the window opened by a share-target activation
};

} // namespace zupo
