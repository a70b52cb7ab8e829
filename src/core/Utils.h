#pragma once
// Colour parsing and a first-match search.

#include <QColor>
#include <QDateTime>
#include <QString>

namespace zupo {

class Utils
{
public:
    // "#RRGGBB", "0xRRGGBB", "AARRGGBB" (with or without the prefixes, which
    // are removed wherever they stand); anything unreadable gives transparent
    // black.
    static QColor ColorFromHex(const QString &text);

    // Position of the first item that satisfies pred, -1 when none does; stops
    // at the first match.
    template <typename Sequence, typename Predicate>
    static int FirstIndex(const Sequence &items, Predicate pred)
    {
        int index = 0;
        for (const auto &item : items) {
            if (pred(item))
                return index;
            ++index;
        }
        return -1;
    }
};

class TimeStampHelper
{
public:
    // 1970-01-01T00:00:00Z.
    static const QDateTime &UnixEpoch();
    // Seconds from the epoch to now (UTC), with the fraction.
    static double GetSecondsSinceUnixEpoch(const QDateTime &now = QDateTime::currentDateTimeUtc());
};

} // namespace zupo
