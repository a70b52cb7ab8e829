/*
 * Runs a command's action and turns any std::exception from it into a logged warning.
 */
#include "core/RelayCommand.h"

Q_LOGGING_CATEGORY(lcZupoCommands, "zupo.commands")

namespace zupo {

void Command::Execute(const QVariant &parameter)
{
    try {
        Run(parameter);
    } catch (const std::bad_cast &) {
        // bad_cast derives from std::exception, so its handler must come first.
        qCWarning(lcZupoCommands) << "command parameter of the wrong type:" << parameter.metaType().name();
    } catch (const std::exception &e) {
        qCWarning(lcZupoCommands) << "command failed:" << e.what();
    }
}

} // namespace zupo
