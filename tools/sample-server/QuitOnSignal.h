#pragma once
// SIGTERM and SIGINT end the server's event loop, so it ends as after a
// quit: its listeners close and the scratch folder of a run without --data
// is removed. A test stops the server with SIGTERM, and each stop with a
// kill left such a folder behind in /tmp.

class QObject;

namespace zupo::sample {

// Installs the handlers; the signal's byte goes through a socket pair to a
// notifier owned by `parent`, which quits the application on its thread.
// False when the socket pair could not be made.
bool QuitOnTerminationSignals(QObject *parent);

} // namespace zupo::sample
