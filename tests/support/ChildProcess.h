#pragma once

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>

namespace zupo::test {

// A child started by a test (the app, the sample server) is killed when the
// test process dies, so a crashed or timed-out test leaves no server behind.
inline void EndWithThisProcess(QProcess &process)
{
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

} // namespace zupo::test
