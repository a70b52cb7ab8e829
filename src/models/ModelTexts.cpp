/*
 * Forwards text and formatting requests to the settings' string table and the extension helpers;
 * only Format does its own work.
 */
#include "models/ModelTexts.h"

#include "core/Extensions.h"
#include "models/WebSettings.h"

namespace zupo {

QString ModelTexts::Get(const QString &key) { return WebSettings::Current()->GetString(key); }

QString ModelTexts::ShortCount(qint64 count) { return StringFormatExtensions::ToZupoCount(count); }

QString ModelTexts::RelativeTime(const DateTime &time) { return Extensions::ToZupoTime(time); }

QString ModelTexts::Format(const QString &format, const QString &argument)
{
    // Works on a copy; "{0} of {0}" with "5" gives "5 of 5".
    QString text = format;
    return text.replace(QLatin1String("{0}"), argument);
}

} // namespace zupo
