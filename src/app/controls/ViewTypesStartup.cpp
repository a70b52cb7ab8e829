// The QML types every view may import, registered as the application object
// is made. Linked into each program that shows views (zupo_views), not kept
// in a library, where nothing would call it and the linker would drop it.
#include <QCoreApplication>

#include "app/controls/RoundImages.h"

namespace {

void RegisterViewTypes() { zupo::RoundImages::Register(); }

} // namespace

Q_COREAPP_STARTUP_FUNCTION(RegisterViewTypes)
