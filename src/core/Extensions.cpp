/*
 * Turns times, numbers and text into the strings the app shows or sends. Display texts go through
 * the current QLocale; template arguments and percent-encoding avoid it, so they come out the same
 * whatever the user's locale. The DateTime overloads reduce their value to UTC and hand it to the
 * QDateTime ones. LoadXml escapes its arguments, lets FormatInvariant place them and then parses
 * the result, and the relative times fill their resource texts through FormatInvariant too.
 * RegisterBackgroundTimedTask stands apart: it finds or creates a background task by name.
 */
#include "core/Extensions.h"

#include <QLocale>

#include <cmath>

#include "core/ResourceHelper.h"

namespace zupo {

namespace {

// A time "taken as UTC": a value without a zone (the server's dates, read as
// local clock fields) keeps its clock fields and is read as UTC.
QDateTime AsUtc(const QDateTime &time)
{
    if (time.timeSpec() == Qt::LocalTime)
        return QDateTime(time.date(), time.time(), Qt::UTC);
    // Values that carry an offset or zone are converted: 14:00 at +02:00 becomes 12:00 UTC.
    return time.toUTC();
}

QString FormatOne(const QString &key, qint64 value)
{
    return Extensions::FormatInvariant(ResourceHelper::GetString(key), {QString::number(value)});
}

// Rounds to one decimal place, ties to even (12.25 -> 12.2).
double RoundOneDecimal(double value)
{
    // nearbyint follows the current floating-point rounding mode; ties go to even because that is
    // the default mode.
    return std::nearbyint(value * 10.0) / 10.0;
}

// The shortest text of value in the current locale, without digit groups
// (1000k, not 1,000k).
QString DefaultNumberText(double value)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', QLocale::FloatingPointShortest);
}

QString ArgumentText(const QVariant &argument)
{
    // Numbers take the invariant texts, so a filled template does not vary with the locale; other
    // types use QVariant's own conversion.
    switch (argument.metaType().id()) {
    case QMetaType::LongLong:
        return Extensions::ToStringInvariantCulture(argument.toLongLong());
    case QMetaType::Int:
        return Extensions::ToStringInvariantCulture(argument.toInt());
    case QMetaType::Double:
        return Extensions::ToStringInvariantCulture(argument.toDouble());
    default:
        return argument.toString();
    }
}

} // namespace

QString Extensions::ToZupoTime(const DateTime &time, const QDateTime &now)
{
    // Unspecified counts as UTC, as everywhere in this helper.
    const QDateTime utc = DateTime::FromTicks(time.UtcTicks(), DateTime::Kind::Utc).ToQDateTime();
    return ToZupoTime(utc, now);
}

QString Extensions::ToZupoTime(const QDateTime &time, const QDateTime &now)
{
    const QDateTime utc = AsUtc(time);
    const qint64 spanMs = utc.msecsTo(AsUtc(now));
    const double totalSeconds = spanMs / 1000.0;
    const double totalHours = totalSeconds / 3600.0;
    const double totalDays = totalSeconds / 86400.0;
    // The span's own components: minutes 0-59, hours 0-23, days.
    const qint64 wholeSeconds = spanMs / 1000;
    // Each part is what the larger units leave over: 90,061 seconds give 1 minute, 1 hour and 1
    // day.
    const qint64 minutes = (wholeSeconds / 60) % 60;
    const qint64 hours = (wholeSeconds / 3600) % 24;
    const qint64 days = wholeSeconds / 86400;

    // A time in the future gives a negative span and lands here too. The 120-second limit also
    // means the minutes below start at 2, so no singular text is needed.
    if (totalSeconds < 120)
        return ResourceHelper::GetString(QStringLiteral("just_now"));
    if (totalHours < 1)
        return FormatOne(QStringLiteral("time_mins_verbose_ago_other"), minutes);
    if (totalDays < 1) {
        // 1 h 59 min still truncates to 1 and takes the singular text; the plural starts at 2
        // hours. The days below work the same way.
        if (std::trunc(totalHours) <= 1)
            return ResourceHelper::GetString(QStringLiteral("time_hours_verbose_ago_one"));
        return FormatOne(QStringLiteral("time_hours_verbose_ago_other"), hours);
    }
    if (totalDays < 7) {
        if (std::trunc(totalDays) <= 1)
            return ResourceHelper::GetString(QStringLiteral("time_days_verbose_ago_one"));
        return FormatOne(QStringLiteral("time_days_verbose_ago_other"), days);
    }
    // The date is converted to local time just for display; the choice of branch above rests on
    // the UTC span.
    return QLocale().toString(utc.toLocalTime(), QStringLiteral("MMM dd"));
}

QString Extensions::ToCommaSeperated(qint64 value)
{
    QLocale locale;
    // Clears the omit flag in case the default locale has it set, so 9999 keeps its separator.
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(value);
}

QString Extensions::ToStringInvariantCulture(qint32 value) { return QString::number(value); }
QString Extensions::ToStringInvariantCulture(qint64 value) { return QString::number(value); }
QString Extensions::ToStringInvariantCulture(double value)
{
    // The request parameters use this text too (ParameterCollection::FormatDouble).
    if (std::isnan(value)) return QStringLiteral("NaN");
    // Handled by hand because QString::number would write "inf" and "nan".
    if (std::isinf(value)) return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // QString::number is locale-independent; %g switches to the exponent form
    // at the same points as the invariant general format.
    QString text = QString::number(value, 'g', 15);
    // 1e20 comes out of QString::number as "1e+20" and leaves here as "1E+20".
    return text.replace(QLatin1Char('e'), QLatin1Char('E'));
}

QString Extensions::ToXmlFormattedString(const QString &text)
{
    QString out = text;
    // Must come first: run later, it would escape the ampersands of the entities added below,
    // turning "<" into "&amp;lt;".
    out.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    out.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    out.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    out.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    out.replace(QLatin1Char('\''), QLatin1String("&apos;"));
    return out;
}

// Copies the format in a single pass. Argument texts are appended without being scanned, so braces
// inside them stay literal. With the argument "a", "{0}" gives "a" and "{{0}}" gives "{0}".
QString Extensions::FormatInvariant(const QString &format, const QStringList &arguments)
{
    QString out;
    out.reserve(format.size());
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('}')) {
            if (i + 1 < format.size() && format.at(i + 1) == QLatin1Char('}')) {
                out += c;
                ++i;
                continue;
            }
            throw FormatError("unmatched '}' in format text");
        }
        if (c != QLatin1Char('{')) {
            out += c;
            continue;
        }
        if (i + 1 < format.size() && format.at(i + 1) == QLatin1Char('{')) {
            out += c;
            ++i;
            continue;
        }
        const qsizetype close = format.indexOf(QLatin1Char('}'), i + 1);
        if (close < 0)
            throw FormatError("unmatched '{' in format text");
        bool ok = false;
        const QStringView digits = QStringView(format).mid(i + 1, close - i - 1);
        const int index = digits.toInt(&ok);
        // The digit check on the first character is needed because toInt accepts a sign, so "{+1}"
        // would otherwise pass. Empty items and ones with a format suffix, such as "{0:N}", fail
        // as well.
        if (!ok || index < 0 || digits.isEmpty() || !digits.front().isDigit())
            throw FormatError("a format item must be {n}");
        if (index >= arguments.size())
            throw FormatError("the format text names an argument that was not given");
        out += arguments.at(index);
        // Jumps to the closing brace; the loop's own step then moves past it.
        i = close;
    }
    return out;
}

void Extensions::LoadXml(QDomDocument &document, const QString &format, const QVariantList &arguments)
{
    QStringList texts;
    texts.reserve(arguments.size());
    for (const QVariant &argument : arguments) {
        if (!argument.isValid() || argument.isNull())
            throw std::invalid_argument("a template argument is null");
        // The arguments are escaped but the template is not, so its markup stays markup while an
        // argument like "<b>" shows up as text.
        texts.append(ToXmlFormattedString(ArgumentText(argument)));
    }
    const QString xml = FormatInvariant(format, texts);
    // Parsed into a separate document, so a failed parse leaves the caller's document as it was.
    QDomDocument filled;
    QString message;
    int line = 0, column = 0;
    if (!filled.setContent(xml, &message, &line, &column))
        throw XmlError(QStringLiteral("template is not XML (%1 at %2:%3)").arg(message).arg(line).arg(column).toStdString());
    document = filled;
}

namespace {
void AppendPercent(QString &out, const QByteArray &utf8)
{
    static const char hex[] = "0123456789ABCDEF";
    for (const char c : utf8) {
        // Plain char may be signed; without the cast a byte such as 0xC3 could be negative and
        // index outside hex. With it, 0xC3 gives "%C3".
        const auto b = static_cast<unsigned char>(c);
        out += QLatin1Char('%');
        out += QLatin1Char(hex[b >> 4]);
        out += QLatin1Char(hex[b & 0xF]);
    }
}

bool IsUnreserved(QChar c)
{
    const char16_t u = c.unicode();
    // The ranges are spelled out in ASCII because QChar's letter tests would also accept letters
    // like "é", which must be encoded.
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == '_'
        || u == '.' || u == '~';
}
} // namespace

QString Extensions::UrlEncodeUnreserved(const QString &value)
{
    QString out;
    out.reserve(value.size() * 3);
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (IsUnreserved(c)) {
            out += c;
        } else if (c.isHighSurrogate() && i + 1 < value.size() && value.at(i + 1).isLowSurrogate()) {
            // The two halves are encoded as one code point, since neither has a UTF-8 form alone:
            // U+1F600 becomes %F0%9F%98%80. The extra step of i then skips the low half.
            const char32_t ucs4 = QChar::surrogateToUcs4(c, value.at(i + 1));
            AppendPercent(out, QString::fromUcs4(&ucs4, 1).toUtf8());
            ++i;
        } else if (c.isSurrogate()) {
            // A lone half of a pair has no UTF-8 form: send the replacement character.
            AppendPercent(out, QByteArrayLiteral("\xEF\xBF\xBD"));
        } else {
            AppendPercent(out, QString(c).toUtf8());
        }
    }
    return out;
}

QString Extensions::ToDataString(const QList<QPair<QString, QString>> &parameters)
{
    QStringList pairs;
    pairs.reserve(parameters.size());
    // Order and repeated names are kept as given. Encoding both sides keeps "&" and "=" inside a
    // value from splitting pairs: ("q", "a&b") becomes q=a%26b.
    for (const auto &[name, value] : parameters)
        pairs.append(UrlEncodeUnreserved(name) + QLatin1Char('=') + UrlEncodeUnreserved(value));
    return pairs.join(QLatin1Char('&'));
}

QCoro::Task<std::optional<platform::background::BackgroundTaskRegistration>> Extensions::RegisterBackgroundTimedTask(
    const QString &name, std::optional<platform::background::SystemConditionType> condition)
{
    using namespace platform::background;
    // Access is requested before the registry is touched, so a denial registers nothing.
    if (BackgroundTaskRegistry::RequestAccess() == BackgroundAccessStatus::Denied)
        co_return std::nullopt;
    BackgroundTaskRegistry &registry = BackgroundTaskRegistry::Current();
    // Searching by name first keeps repeated calls from adding duplicates. An existing
    // registration is returned as it is; the condition passed in is not applied to it.
    for (const BackgroundTaskRegistration &existing : registry.AllTasks()) {
        if (existing.Name == name) {
            BackgroundTaskRegistration found = existing;
            co_return found;
        }
    }
    BackgroundTaskRegistration created = registry.Register(name, name, 15, false, condition);
    co_return created;
}

QString StringFormatExtensions::ToZupoCount(qint64 count)
{
    // The unit is chosen from the unrounded count, which is why 999,999 becomes "1000k" and not
    // "1m". 12,345 gives 12.345, rounded to "12.3k". Negative counts take this first branch
    // whatever their size.
    if (count < 10000)
        return Extensions::ToCommaSeperated(count);
    if (count < 1000000)
        return DefaultNumberText(RoundOneDecimal(count / 1000.0)) + QLatin1Char('k');
    return DefaultNumberText(RoundOneDecimal(count / 1000000.0)) + QLatin1Char('m');
}

QString StringFormatExtensions::ToZupoMsgTime(const DateTime &time, const QDateTime &now)
{
    return ToZupoMsgTime(DateTime::FromTicks(time.UtcTicks(), DateTime::Kind::Utc).ToQDateTime(), now);
}

QString StringFormatExtensions::ToZupoMsgTime(const QDateTime &time, const QDateTime &now)
{
    const QDateTime utc = AsUtc(time);
    const QDate today = AsUtc(now).date();
    const QLocale locale;
    const QDateTime local = utc.toLocalTime();
    const QString clock = locale.toString(local.time(), QStringLiteral("h:mm AP"));
    if (utc.date() == today)
        return QStringLiteral("Today %1").arg(clock);
    if (utc.date() == today.addDays(-1))
        return QStringLiteral("Yesterday %1").arg(clock);
    // Dates before yesterday end up here, and so do dates after today.
    return locale.toString(local, QLocale::ShortFormat);
}

} // namespace zupo
