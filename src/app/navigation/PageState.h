#pragma once
// State dictionaries of frames and pages: text keys, values of the few kinds
// the session-state file can write back with their types (bool, 32- and
// 64-bit integers, double, text, text lists, nested dictionaries and lists,
// records of the type table as QObject pointers, null).

#include <QVariantMap>
#include <memory>

namespace zupo {

using StateDictionary = QVariantMap;
// A frame's state dictionary is shared by the session store and the pages'
// navigation helpers, which change it in place.
using StateDictionaryPtr = std::shared_ptr<StateDictionary>;

} // namespace zupo
