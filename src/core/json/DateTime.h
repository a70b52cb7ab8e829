#pragma once
// A date-time at tick precision (100 ns) that remembers how it was written:
// with "Z" (UTC), with an offset, or with no zone at all. The server sends six
// fractional digits and no zone, and stored records must read back exactly as
// they were written, which QDateTime (milliseconds) cannot do.

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QStringView>
#include <optional>

namespace zupo {

class DateTime
{
public:
    enum class Kind : quint8 { Unspecified, Utc, Offset };

    static constexpr qint64 TicksPerSecond = 10'000'000;
    static constexpr qint64 TicksPerDay = 86'400 * TicksPerSecond;

    DateTime() = default;
    DateTime(qint64 ticks, Kind kind, int offsetSeconds = 0)
        : _ticks(ticks), _kind(kind), _offsetSeconds(kind == Kind::Offset ? offsetSeconds : 0) {}

    // Ticks since 0001-01-01T00:00:00 of the clock the value is written in
    // (for Offset: the local wall clock, not UTC).
    qint64 Ticks() const { return _ticks; }
    Kind GetKind() const { return _kind; }
    int OffsetSeconds() const { return _offsetSeconds; }
    // Ticks of the same instant in UTC (Unspecified is taken as UTC).
    qint64 UtcTicks() const { return _ticks - qint64(_offsetSeconds) * TicksPerSecond; }

    // "yyyy-MM-ddTHH:mm:ss[.f…][Z|±hh:mm]"; no value for anything else.
    static std::optional<DateTime> Parse(QStringView text);
    // ISO 8601 with the fraction trimmed of trailing zeros and the kind's designator.
    QString ToString() const;

    // Milliseconds are the limit of QDateTime: finer ticks are dropped.
    QDateTime ToQDateTime() const;
    // An invalid QDateTime gives no value. LocalTime is written with no zone
    // (it is the wall clock as the user saw it); TimeZone as its offset.
    static std::optional<DateTime> FromQDateTime(const QDateTime &value);

    static DateTime FromTicks(qint64 ticks, Kind kind = Kind::Utc) { return DateTime(ticks, kind); }
    static DateTime UtcNow();

    friend bool operator==(const DateTime &a, const DateTime &b)
    {
        return a._ticks == b._ticks && a._kind == b._kind && a._offsetSeconds == b._offsetSeconds;
    }
    friend bool operator!=(const DateTime &a, const DateTime &b) { return !(a == b); }

private:
    qint64 _ticks = 0;
    Kind _kind = Kind::Unspecified;
    int _offsetSeconds = 0;
};

// Ticks of a calendar date at midnight; used by the tick conversions.
qint64 TicksOfDate(const QDate &date);

} // namespace zupo

Q_DECLARE_METATYPE(zupo::DateTime)
Q_DECLARE_METATYPE(std::optional<zupo::DateTime>)
