#pragma once
// The executable's start: one instance per user, the activation its command
// line asks for, the window of each view, suspension and resumption.

#include <QStringList>

#include <memory>

namespace zupo {

class AppHost
{
public:
    // Runs the app; returns the exit code.
    static int Run(int argc, char *argv[]);

    // Run's steps for a process that starts the app itself: PrepareProcess
    // before the QGuiApplication exists (and before any thread starts),
    // ConfigureApplication (names, style) right after it.
    static void PrepareProcess();
    static void ConfigureApplication();

    // Starts the app inside a running QGuiApplication (names and style set as
    // Run sets them) with the command-line arguments `args`: what Run does
    // before its event loop. The app lives until this object is destroyed.
    explicit AppHost(const QStringList &args);
    ~AppHost();
    AppHost(const AppHost &) = delete;
    AppHost &operator=(const AppHost &) = delete;

    // True when another instance took the arguments and this one did not start.
    bool Forwarded() const;

private:
    struct State;
    std::unique_ptr<State> _state;
};

} // namespace zupo
