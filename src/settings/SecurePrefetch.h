#pragma once
// Vault entries of the settings store read ahead, off the GUI thread.
#include <QStringList>

namespace zupo {

class ApplicationSettingsBase;

// Starts reading these vault entries of `settings` (through the application's
// vault) on threads of their own. The first Get of each then takes that read,
// waiting only for what is left of it; a write before it drops the read unused.
void PrefetchSecureObjects(ApplicationSettingsBase &settings, const QStringList &keys);

// The entries a launch reads first: the stored session and its user. The
// launch starts them first thing, so the Secret Service's round trip (or a
// failed bus autolaunch) overlaps building the window instead of preceding it.
void PrefetchSignedInUser();

} // namespace zupo
