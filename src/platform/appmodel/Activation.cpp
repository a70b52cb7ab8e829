#include "platform/appmodel/Activation.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcActivation, "zupo.activation")

namespace platform::appmodel {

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
        for (int i = 1; i < args.size(); ++i) a.Files << QFileInfo(args.at(i)).absoluteFilePath();
        return a;
    }
    qCWarning(lcActivation) << "ignoring unknown command line" << args;
    return a;
}

} // namespace platform::appmodel
