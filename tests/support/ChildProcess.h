#pragma once

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>

namespace zupo::test {

// A child started by a test (the app, the sample server) gets `signal` when
// the test process dies, so a crashed or timed-out test leaves no server
// behind; a child that cleans up on SIGTERM is given that.
inline void EndWithThisProcess(QProcess &process, int signal = SIGKILL)
{
    process.setChildProcessModifier([signal] { ::prctl(PR_SET_PDEATHSIG, signal); });
}

} // namespace zupo::test
