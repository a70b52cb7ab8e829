#pragma once
// The executable's start: one instance per user, the activation its command
// line asks for, the window of each view, suspension and resumption.

namespace zupo {

class AppHost
{
public:
    // Runs the app; returns the exit code.
    static int Run(int argc, char *argv[]);
};

} // namespace zupo
