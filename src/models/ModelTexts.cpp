#include "models/ModelTexts.h"

#include "web/WebSettings.h"

#include <QLocale>

namespace zupo {

QString ModelTexts::Get(const QString &key) { return WebSettings::Current()->GetString(key); }

QString ModelTexts::ShortCount(qint64 count) { return QLocale().toString(count); }

QString ModelTexts::RelativeTime(const DateTime &time)
{
    const qint64 seconds = (DateTime::UtcNow().UtcTicks() - time.UtcTicks()) / DateTime::TicksPerSecond;
    if (seconds < 60) return QStringLiteral("%1s").arg(std::max<qint64>(seconds, 0));
    if (seconds < 3600) return QStringLiteral("%1m").arg(seconds / 60);
    if (seconds < 86400) return QStringLiteral("%1h").arg(seconds / 3600);
    return QStringLiteral("%1d").arg(seconds / 86400);
}

QString ModelTexts::Format(const QString &format, const QString &argument)
{
    QString text = format;
    return text.replace(QLatin1String("{0}"), argument);
}

} // namespace zupo
