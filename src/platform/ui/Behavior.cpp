#include "platform/ui/Behavior.h"
// The behaviour and trigger bases are header-only; this file gives moc their header.
