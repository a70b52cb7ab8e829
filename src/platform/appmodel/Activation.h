#pragma once
// How the app was started, from its command line:
//   (nothing)            launch
//   zupo://...           protocol activation with that link
//   --args TEXT          launch with that argument text (tiles and toasts use it)
//   --share FILE...      share-target activation with those files
//   FILE...              the same, as a desktop entry's %U gives them: paths of
//                        existing files or file:// addresses

#include <QString>
#include <QStringList>

namespace platform::appmodel {

enum class ActivationKind { Launch = 0, Protocol = 4, ShareTarget = 10 };

enum class ApplicationExecutionState { NotRunning = 0, Running = 1, Suspended = 2, Terminated = 3, ClosedByUser = 4 };

struct ActivationArgs
{
    ActivationKind Kind = ActivationKind::Launch;
    QString Arguments;   // launch argument text
    QString Uri;         // protocol activation
    QStringList Files;   // share target, absolute paths
    ApplicationExecutionState PreviousExecutionState = ApplicationExecutionState::NotRunning;
};

class CommandLine
{
public:
    // args without the program name. Unknown options are ignored (a plain launch).
    static ActivationArgs Parse(const QStringList &args);
    // A command line that Parse reads back as a (files as absolute paths):
    // what a second start forwards, since the running one has another folder.
    static QStringList ToArguments(const ActivationArgs &a);
};

} // namespace platform::appmodel
