#pragma once
// Crash reports for a process that is going down. Install() sets a
// std::terminate handler and handlers for the fatal signals (SIGSEGV, SIGBUS,
// SIGFPE, SIGILL, SIGABRT); each writes one report file into the folder
// before the process ends the way it would have without us.
//
// A terminate report is made by the caller's reporter (normal code may still
// run there). A signal report is made inside the handler, with only
// async-signal-safe calls: no allocation, no locks, no Qt. Its text has the
// form every report has:
//   <header><type>\n<message>\n<stack><page part>\nProblemHash:<sha1 of the text before it>
// where the header and the page part are texts the app hands over ahead of
// time (SetPagePart on every navigation).

#include <QByteArray>
#include <QString>
#include <functional>

namespace platform::system {

class CrashHandler
{
public:
    // Writes the report of an exception that reached std::terminate; the
    // process aborts after it returns.
    using TerminateReporter = std::function<void(const QString &type, const QString &message, const QString &stack)>;

    // Idempotent: a later call replaces the folder, header and reporter.
    static void Install(const QString &folder, const QByteArray &header, TerminateReporter onTerminate);
    static bool IsInstalled();

    // The text that follows the stack in a signal report (UTF-8, cut at 1 KiB).
    static void SetPagePart(const QByteArray &pagePart);

    // The calling thread's stack, one frame a line, innermost first, without
    // the frames of this function and the `skip` frames above it.
    static QString StackTrace(int skip = 0);

    // The demangled name of a type_info's name() (as it is when not mangled).
    static QString TypeName(const char *mangled);

    // The name of a crash report file made now: "crash-<UTC ms>-<pid>-<n>.txt".
    static QString NewReportName();
};

} // namespace platform::system
