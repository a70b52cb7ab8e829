/*
 * Text helpers for both directions of a request: they encode path parts, read HTTP dates, compare
 * clocks and split name=value texts. ParseHttpDate tells the three date forms apart and leaves the
 * parts to the small parsers in the unnamed namespace, which answer 0, false or nothing for text
 * they don't accept. Of the two splitters, SplitPairsStrict throws on a malformed piece and leaves
 * the text encoded, while DecodeForm decodes and tolerates.
 */
#include "web/RequestText.h"

#include <QStringList>
#include <QTimeZone>
#include <QUrl>

namespace zupo::RequestText {

QString PathSegment(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// Encodes each segment on its own so that the slashes between them survive: "a b/c" becomes
// "a%20b/c". One bad segment refuses the whole path.
std::optional<QString> TimelinePath(const QString &path)
{
    if (path.isEmpty()) return std::nullopt;
    QStringList out;
    for (const QString &segment : path.split(QLatin1Char('/'))) {
        // An empty segment comes from a leading, trailing or doubled slash; "." and ".." could
        // make the path resolve to another resource.
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            return std::nullopt;
        out << PathSegment(segment);
    }
    return out.join(QLatin1Char('/'));
}

namespace {

// Months count from 1, which leaves 0 free for an unknown name. Case matters: "nov" is not found.
int MonthNumber(QStringView name)
{
    static const char *const months[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    for (int i = 0; i < 12; ++i)
        if (name == QLatin1String(months[i])) return i + 1;
    return 0;
}

bool IsDayName(QStringView name, bool longForm)
{
    static const char *const shortDays[] = { "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun" };
    static const char *const longDays[] = { "Monday", "Tuesday", "Wednesday", "Thursday",
                                            "Friday", "Saturday", "Sunday" };
    for (int i = 0; i < 7; ++i)
        if (name == QLatin1String(longForm ? longDays[i] : shortDays[i])) return true;
    return false;
}

std::optional<QTime> ParseClock(QStringView text)
{
    // Fixing the length and both colons first makes the slices at 0, 3 and 6 valid.
    if (text.size() != 8 || text[2] != u':' || text[5] != u':') return std::nullopt;
    bool okH, okM, okS;
    const int h = text.mid(0, 2).toInt(&okH), m = text.mid(3, 2).toInt(&okM), s = text.mid(6, 2).toInt(&okS);
    if (!okH || !okM || !okS) return std::nullopt;
    // 60 is a leap second; the clock check does not care about one second.
    const QTime t(h, m, std::min(s, 59));
    if (!t.isValid()) return std::nullopt;
    return t;
}

std::optional<QDateTime> Make(int year, int month, int day, QTime time)
{
    const QDate date(year, month, day);
    // QDate accepts any numbers but is invalid for a day such as 31 February, which ends here as
    // no date.
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

// Checked before toInt, so signs and wrong lengths are refused: with a count of 2, "06" passes
// while "6" and "+6" do not.
bool AllDigits(QStringView s, int count)
{
    if (s.size() != count) return false;
    for (QChar c : s)
        if (!c.isDigit()) return false;
    return true;
}

} // namespace

std::optional<QDateTime> ParseHttpDate(const QString &input)
{
    const QString text = input.trimmed();
    // Skipping empty parts lets the padded day of asctime ("Nov  6") count as one piece. The forms
    // then differ by their number of pieces: 6, 4 or 5. The day name must be a known one but is
    // not compared with the date.
    const QStringList p = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // IMF-fixdate: Sun, 06 Nov 1994 08:49:37 GMT
    if (p.size() == 6 && p[0].endsWith(QLatin1Char(',')) && IsDayName(QStringView(p[0]).chopped(1), false)
        && (p[5] == QLatin1String("GMT") || p[5] == QLatin1String("UTC")) && AllDigits(p[1], 2) && AllDigits(p[3], 4)) {
        const int month = MonthNumber(p[2]);
        const auto time = ParseClock(p[4]);
        if (!month || !time) return std::nullopt;
        return Make(p[3].toInt(), month, p[1].toInt(), *time);
    }
    // RFC 850: Sunday, 06-Nov-94 08:49:37 GMT
    if (p.size() == 4 && p[0].endsWith(QLatin1Char(',')) && IsDayName(QStringView(p[0]).chopped(1), true)
        && p[3] == QLatin1String("GMT")) {
        const QStringList d = p[1].split(QLatin1Char('-'));
        if (d.size() != 3 || !AllDigits(d[0], 2) || !AllDigits(d[2], 2)) return std::nullopt;
        const int month = MonthNumber(d[1]);
        const auto time = ParseClock(p[2]);
        if (!month || !time) return std::nullopt;
        // Two-digit years: RFC 7231 says a year more than 50 years ahead is in the past century.
        int year = 2000 + d[2].toInt();
        // If the current year is 2030 the bound is 2080: "94" gives 2094 and becomes 1994, while
        // "80" stays 2080.
        if (year > QDate::currentDate().year() + 50) year -= 100;
        return Make(year, month, d[0].toInt(), *time);
    }
    // asctime: Sun Nov  6 08:49:37 1994
    if (p.size() == 5 && IsDayName(p[0], false) && AllDigits(p[4], 4) && (AllDigits(p[2], 1) || AllDigits(p[2], 2))) {
        const int month = MonthNumber(p[1]);
        const auto time = ParseClock(p[3]);
        if (!month || !time) return std::nullopt;
        return Make(p[4].toInt(), month, p[2].toInt(), *time);
    }
    return std::nullopt;
}

bool ClockDiffers(const QDateTime &serverUtc, const QDateTime &nowUtc)
{
    const qint64 ms = std::abs(nowUtc.toMSecsSinceEpoch() - serverUtc.toMSecsSinceEpoch());
    // The bound is inclusive and applies in both directions: 1,800,000 ms counts as different,
    // 1,799,999 ms does not.
    return ms >= qint64(30) * 60 * 1000;
}

QList<QPair<QString, QString>> SplitPairsStrict(const QString &text)
{
    QList<QPair<QString, QString>> pairs;
    for (const QString &piece : text.split(QLatin1Char('&'))) {
        const QStringList nv = piece.split(QLatin1Char('='));
        // An empty text also fails here, as it splits into one empty piece; "a=" passes with an
        // empty value.
        if (nv.size() < 2) throw MalformedReply("token reply piece without '='");
        for (const auto &p : pairs)
            if (p.first == nv[0]) throw MalformedReply("token reply repeats a name");
        pairs.append({ nv[0], nv[1] });
    }
    return pairs;
}

QList<QPair<QString, QString>> DecodeForm(const QString &text)
{
    QList<QPair<QString, QString>> pairs;
    const auto decode = [](QString s) {
        // Must come before the percent-decoding, or an encoded plus would turn into a space:
        // "a%2Bb+c" gives "a+b c".
        s.replace(QLatin1Char('+'), QLatin1Char(' '));
        return QUrl::fromPercentEncoding(s.toUtf8());
    };
    for (const QString &piece : text.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        // Cuts at the first "=" only, so "a=b=c" keeps the value "b=c". A piece without "="
        // becomes a name with a null value.
        const int eq = piece.indexOf(QLatin1Char('='));
        const QString name = decode(eq < 0 ? piece : piece.left(eq));
        const QString value = eq < 0 ? QString() : decode(piece.mid(eq + 1));
        // The first of several equal names wins, compared after decoding.
        if (!Find(pairs, name)) pairs.append({ name, value });
    }
    return pairs;
}

// No result means the name is absent; a name with an empty value still gives a result.
std::optional<QString> Find(const QList<QPair<QString, QString>> &pairs, const QString &name)
{
    for (const auto &p : pairs)
        if (p.first == name) return p.second;
    return std::nullopt;
}

} // namespace zupo::RequestText
