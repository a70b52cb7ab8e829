/*
 * Converts between date-time text, 100 ns ticks and QDateTime. Parse and FromQDateTime split a
 * value into a calendar date and a time of day and add them up as ticks since year one; ToString
 * and ToQDateTime divide the ticks back into the same two parts. The ticks are those of the
 * written wall clock throughout, and the offset is only carried beside them.
 */
#include "core/json/DateTime.h"

namespace zupo {

namespace {
constexpr qint64 kJulianDayOfYearOne = 1721426; // QDate(1, 1, 1).toJulianDay()

// Reads exactly count decimal digits at the given place. It checks the length first and leaves out
// untouched on failure, so callers must not use out after a false.
bool Digits(QStringView s, qsizetype at, int count, int &out)
{
    if (at + count > s.size()) return false;
    int v = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = s[at + i];
        if (c < u'0' || c > u'9') return false;
        v = v * 10 + (c.unicode() - u'0');
    }
    out = v;
    return true;
}

// Fills the buffer from the right, so 7 with width 2 gives 07. The value must not be negative,
// digits beyond width are lost, and width may be at most the 12 characters of buf.
void AppendPadded(QString &out, int value, int width)
{
    char buf[12];
    for (int i = width - 1; i >= 0; --i) {
        buf[i] = char('0' + value % 10);
        value /= 10;
    }
    out.append(QLatin1StringView(buf, width));
}
} // namespace

qint64 TicksOfDate(const QDate &date)
{
    return (date.toJulianDay() - kJulianDayOfYearOne) * DateTime::TicksPerDay;
}

std::optional<DateTime> DateTime::Parse(QStringView s)
{
    int y, mo, d, h, mi, sec;
    // The order matters: the length test comes before the first s[...] access, and 19 characters
    // cover every fixed position up to the seconds.
    if (!Digits(s, 0, 4, y) || s.size() < 19 || s[4] != u'-' || !Digits(s, 5, 2, mo) || s[7] != u'-'
        || !Digits(s, 8, 2, d) || s[10] != u'T' || !Digits(s, 11, 2, h) || s[13] != u':'
        || !Digits(s, 14, 2, mi) || s[16] != u':' || !Digits(s, 17, 2, sec))
        return std::nullopt;
    const QDate date(y, mo, d);
    if (!date.isValid() || y < 1 || h > 23 || mi > 59 || sec > 59) return std::nullopt;
    qsizetype i = 19;
    qint64 fraction = 0;
    if (i < s.size() && s[i] == u'.') {
        ++i;
        int n = 0;
        while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') {
            // ticks hold seven digits; finer digits are dropped
            if (n < 7) fraction = fraction * 10 + (s[i].unicode() - u'0');
            ++n;
            ++i;
        }
        if (n == 0) return std::nullopt;
        // Scales a short fraction to seven digits: .5 is read as 5 and multiplied by ten six
        // times, giving 5000000 ticks, half a second.
        for (int k = n; k < 7; ++k) fraction *= 10;
    }
    Kind kind = Kind::Unspecified;
    int offset = 0;
    if (i < s.size()) {
        if (s[i] == u'Z' && i + 1 == s.size()) {
            // Z must be the last character; anything after it is refused, as it is after an
            // offset.
            kind = Kind::Utc;
        } else if ((s[i] == u'+' || s[i] == u'-') && i + 6 == s.size() && s[i + 3] == u':') {
            int oh, om;
            if (!Digits(s, i + 1, 2, oh) || !Digits(s, i + 4, 2, om) || oh > 14 || om > 59) return std::nullopt;
            // +05:30 gives 5 * 3600 + 30 * 60 = 19800 seconds, and -05:30 gives -19800.
            offset = (oh * 3600 + om * 60) * (s[i] == u'-' ? -1 : 1);
            kind = Kind::Offset;
        } else {
            return std::nullopt;
        }
    }
    const qint64 ticks = TicksOfDate(date) + (qint64(h) * 3600 + mi * 60 + sec) * TicksPerSecond + fraction;
    return DateTime(ticks, kind, offset);
}

QString DateTime::ToString() const
{
    const qint64 days = _ticks / TicksPerDay;
    qint64 rest = _ticks % TicksPerDay;
    const QDate date = QDate::fromJulianDay(days + kJulianDayOfYearOne);
    QString out;
    out.reserve(33);
    AppendPadded(out, date.year(), 4);
    out += u'-';
    AppendPadded(out, date.month(), 2);
    out += u'-';
    AppendPadded(out, date.day(), 2);
    out += u'T';
    const qint64 secs = rest / TicksPerSecond;
    int fraction = int(rest % TicksPerSecond);
    AppendPadded(out, int(secs / 3600), 2);
    out += u':';
    AppendPadded(out, int(secs / 60 % 60), 2);
    out += u':';
    AppendPadded(out, int(secs % 60), 2);
    if (fraction) {
        // Drops trailing zeros but keeps the leading ones through the width: 1200 ticks become 12
        // with width 5, written as .00012.
        int width = 7;
        while (fraction % 10 == 0) {
            fraction /= 10;
            --width;
        }
        out += u'.';
        AppendPadded(out, fraction, width);
    }
    if (_kind == Kind::Utc) {
        out += u'Z';
    } else if (_kind == Kind::Offset) {
        const int abs = qAbs(_offsetSeconds);
        // The sign comes from the whole offset, not from the hours, so -1800 seconds is written
        // -00:30.
        out += _offsetSeconds < 0 ? u'-' : u'+';
        AppendPadded(out, abs / 3600, 2);
        out += u':';
        AppendPadded(out, abs / 60 % 60, 2);
    }
    return out;
}

QDateTime DateTime::ToQDateTime() const
{
    const QDate date = QDate::fromJulianDay(_ticks / TicksPerDay + kJulianDayOfYearOne);
    const QTime time = QTime::fromMSecsSinceStartOfDay(int(_ticks % TicksPerDay / 10'000));
    switch (_kind) {
    case Kind::Utc: return QDateTime(date, time, Qt::UTC);
    case Kind::Offset: return QDateTime(date, time, Qt::OffsetFromUTC, _offsetSeconds);
    case Kind::Unspecified: break;
    }
    return QDateTime(date, time, Qt::LocalTime);
}

std::optional<DateTime> DateTime::FromQDateTime(const QDateTime &value)
{
    if (!value.isValid()) return std::nullopt;
    // date() and time() give the wall clock in the value's own zone, which is what the ticks stand
    // for; one millisecond is 10000 ticks.
    const qint64 ticks = TicksOfDate(value.date()) + qint64(value.time().msecsSinceStartOfDay()) * 10'000;
    switch (value.timeSpec()) {
    case Qt::UTC: return DateTime(ticks, Kind::Utc);
    case Qt::OffsetFromUTC:
    case Qt::TimeZone: return DateTime(ticks, Kind::Offset, value.offsetFromUtc());
    case Qt::LocalTime: break;
    }
    return DateTime(ticks, Kind::Unspecified);
}

DateTime DateTime::UtcNow()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return DateTime(TicksOfDate(now.date()) + qint64(now.time().msecsSinceStartOfDay()) * 10'000, Kind::Utc);
}

} // namespace zupo
