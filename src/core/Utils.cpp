/*
 * Parses hexadecimal colour text and measures time from the Unix epoch. ColorFromHex strips the
 * prefixes, then reads the rest in pairs through HexByte.
 */
#include "core/Utils.h"

#include <cctype>
#include <optional>

namespace zupo {

namespace {
// One byte from two hexadecimal digits; blanks around them are allowed.
std::optional<int> HexByte(const QString &text, qsizetype at)
{
    if (at + 2 > text.size())
        return std::nullopt;
    // After trimming, a pair may be a single digit: a blank followed by 5 reads as 5.
    const QString pair = text.mid(at, 2).trimmed();
    if (pair.isEmpty())
        return std::nullopt;
    for (QChar c : pair) {
        // isxdigit is defined only for unsigned char values and EOF, so wider characters are
        // turned away first.
        if (c.unicode() > 0x7f || !std::isxdigit(c.unicode()))
            return std::nullopt;
    }
    return pair.toInt(nullptr, 16);
}
} // namespace

QColor Utils::ColorFromHex(const QString &text)
{
    const QColor transparentBlack(0, 0, 0, 0);
    if (text.isNull())
        return transparentBlack;
    QString hex = text;
    hex.remove(QLatin1Char('#'));
    hex.remove(QLatin1String("0x"));
    int alpha = 255;
    qsizetype start = 0;
    // With eight digits the first pair is alpha: 80FF0000 gives alpha 128 and pure red, the colour
    // starting at index 2.
    if (hex.size() == 8) {
        const auto a = HexByte(hex, 0);
        if (!a)
            return transparentBlack;
        alpha = *a;
        start = 2;
    }
    const auto r = HexByte(hex, start), g = HexByte(hex, start + 2), b = HexByte(hex, start + 4);
    if (!r || !g || !b)
        return transparentBlack;
    return QColor(*r, *g, *b, alpha);
}

const QDateTime &TimeStampHelper::UnixEpoch()
{
    static const QDateTime epoch(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC);
    return epoch;
}

double TimeStampHelper::GetSecondsSinceUnixEpoch(const QDateTime &now)
{
    // 1500 ms gives 1.5; a time before the epoch gives a negative result.
    return UnixEpoch().msecsTo(now) / 1000.0;
}

} // namespace zupo
