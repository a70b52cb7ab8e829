#pragma once
// Hands the shell the services of the background subsystem: the notification
// poller (and the tile helper), the launcher's count sent again at start, and
// a click on one of the app's toasts opened as a launch with its target.

namespace zupo {

void InitializeBackground();

} // namespace zupo
