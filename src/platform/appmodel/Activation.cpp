/*
 * Turns a command line into an ActivationArgs and back, so a second start can forward its own.
 * Parse lets the first argument choose the kind; what it does not recognise becomes a plain launch
 * with a warning.
 */
#include "platform/appmodel/Activation.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QUrl>

Q_LOGGING_CATEGORY(lcActivation, "zupo.activation")

namespace platform::appmodel {

namespace {
// A file as a desktop entry's %U hands it over: a file:// address, or the path
// of an existing file. Anything else is not a file.
QString SharedFile(const QString &arg)
{
    if (arg.startsWith(QLatin1String("file:"))) {
        const QUrl url(arg);
        return url.isLocalFile() ? QFileInfo(url.toLocalFile()).absoluteFilePath() : QString();
    }
    // A leading dash means an option, even if a file of that name exists.
    if (arg.isEmpty() || arg.startsWith(QLatin1Char('-')) || arg.contains(QLatin1String("://"))) return {};
    const QFileInfo fi(arg);
    return fi.isFile() ? fi.absoluteFilePath() : QString();
}
} // namespace

ActivationArgs CommandLine::Parse(const QStringList &args)
{
    ActivationArgs a;
    if (args.isEmpty()) return a;
    const QString first = args.first();
    if (first.startsWith(QLatin1String("zupo://"))) {
        a.Kind = ActivationKind::Protocol;
        a.Uri = first;
        return a;
    }
    if (first == QLatin1String("--args")) {
        a.Arguments = args.size() > 1 ? args.at(1) : QString();
        return a;
    }
    if (first == QLatin1String("--share")) {
        a.Kind = ActivationKind::ShareTarget;
        // Paths are made absolute but not checked for existence: from /home/u, "--share a.jpg"
        // gives /home/u/a.jpg.
        for (int i = 1; i < args.size(); ++i) a.Files << QFileInfo(args.at(i)).absoluteFilePath();
        return a;
    }
    if (!SharedFile(first).isEmpty()) {
        a.Kind = ActivationKind::ShareTarget;
        // Once the first argument is a file, later ones that are not files are skipped silently.
        for (const QString &arg : args) {
            const QString file = SharedFile(arg);
            if (!file.isEmpty()) a.Files << file;
        }
        return a;
    }
    qCWarning(lcActivation) << "ignoring unknown command line" << args;
    return a;
}

QStringList CommandLine::ToArguments(const ActivationArgs &a)
{
    switch (a.Kind) {
    case ActivationKind::Protocol: return {a.Uri};
    case ActivationKind::ShareTarget: return QStringList{QStringLiteral("--share")} + a.Files;
    case ActivationKind::Launch: break;
    }
    // An empty list is what Parse reads back as a launch without arguments.
    if (a.Arguments.isEmpty()) return {};
    return {QStringLiteral("--args"), a.Arguments};
}

} // namespace platform::appmodel
