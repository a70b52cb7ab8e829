#pragma once
// Localized texts and count formats the records' computed members use.

#include "core/json/DateTime.h"

#include <QString>

namespace zupo {

class ModelTexts
{
public:
    // The string table's text for key.
    static QString Get(const QString &key);
    // A count in its short display form (9,999 / 10k / 1.2m).
    static QString ShortCount(qint64 count);
    // A time relative to now ("5m", "2h" ...).
    static QString RelativeTime(const DateTime &time);
    // format with "{0}" replaced by argument.
    static QString Format(const QString &format, const QString &argument);
};

} // namespace zupo
