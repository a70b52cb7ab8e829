#pragma once
// Tests that look at video pictures in the window: the offscreen platform's
// software scene graph draws no video frames, so such a test runs itself
// again under a virtual X server (xvfb-run, a project dependency) with the
// ordinary scene graph.

#include "support/SanitizerOptions.h"
#include "support/TempAppData.h"

#include <QByteArray>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace zupo::test {

// Execs the test again under xvfb-run when it was started offscreen; returns only when
// it already runs on a display (or cannot be moved to one, which the caller reports).
inline void RunOnDisplay(int argc, char *argv[])
{
    if (qgetenv("QT_QPA_PLATFORM") != "offscreen" || qEnvironmentVariableIsSet("ZUPO_ON_DISPLAY")) return;
    std::vector<char *> args;
    static char xvfb[] = "xvfb-run", a[] = "-a", s[] = "-s", screen[] = "-screen 0 1280x1024x24", env[] = "env",
                unset[] = "-u", backend[] = "QT_QUICK_BACKEND", platform[] = "QT_QPA_PLATFORM=xcb",
                mark[] = "ZUPO_ON_DISPLAY=1";
    for (char *p : {xvfb, a, s, screen, env, unset, backend, platform, mark}) args.push_back(p);
    for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    if (const QByteArray asan = qgetenv("ASAN_OPTIONS"); !asan.isEmpty()) qputenv("ASAN_OPTIONS", AsanOptionsOnDisplay(asan));
    execvp(args[0], args.data());
    std::perror("xvfb-run"); // not installed: the test runs offscreen and its picture checks fail
}

} // namespace zupo::test

// A test including this header runs on a display.
#undef ZUPO_TEST_BEFORE_MAIN
#define ZUPO_TEST_BEFORE_MAIN(argc, argv) zupo::test::RunOnDisplay(argc, argv);
