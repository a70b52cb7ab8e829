#pragma once
// A property views can read and bind to but the JSON layer never maps: it
// has no WRITE in the meta-object, so it is neither read from replies nor
// written to stored records. C++ sets it through SetName.

#include "core/NotifyObject.h"

#define ZUPO_UNSERIALIZED_PROPERTY(T, Name)                                              \
    Q_PROPERTY(T Name READ Name NOTIFY Name##Changed)                                    \
    ZUPO_PROPERTY_ACCESSORS(T, Name)                                                     \
    T _##Name{};
