/*
 * Replaces ranges counted in code points inside UTF-16 text, and reduces language preferences to
 * one tag. Replace first maps code points to UTF-16 indexes, then files the usable ranges by
 * start, and last copies the body while swapping them in. AcceptLanguage::For takes the first
 * preference through Tags and then matches it against KnownTags.
 */
#include "core/EntityText.h"

#include <QHash>
#include <QStringList>
#include <algorithm>

namespace zupo {

QString EntityText::Replace(const QString &body, const QList<EntityReplacement> &ranges)
{
    if (body.isNull()) return QString("");

    // Code point -> UTF-16 index, and the first range (in list order) per start.
    QList<qsizetype> starts;
    for (qsizetype i = 0; i < body.size();) {
        starts.append(i);
        i += (body.at(i).isHighSurrogate() && i + 1 < body.size() && body.at(i + 1).isLowSurrogate()) ? 2 : 1;
    }
    const qsizetype codePoints = starts.size();
    // An extra entry for the end of the text, so a range may end at codePoints. For "a", U+1F600,
    // "b" the table is 0, 1, 3, 4, and range 1..2 covers units 1 to 3.
    starts.append(body.size());
    struct Placed
    {
        const EntityReplacement *range;
        qsizetype end;
    };
    QHash<qsizetype, Placed> byStart;
    for (const EntityReplacement &r : ranges) {
        const qsizetype s = r.Start;
        qsizetype end = r.End;
        if (s < 0 || s >= codePoints || end < s) continue;
        // An empty range 2..2 becomes 2..3. This stays inside the table because s is below
        // codePoints, and it makes the copy loop below move forward.
        end = end == s ? s + 1 : std::min<qsizetype>(end, codePoints);
        if (!byStart.contains(starts[s])) byStart.insert(starts[s], Placed{&r, starts[end]});
    }

    QString out;
    out.reserve(body.size());
    for (qsizetype i = 0; i < body.size();) {
        const QChar c = body.at(i);
        const auto found = byStart.constFind(i);
        if (found == byStart.constEnd()) {
            const bool pair = c.isHighSurrogate() && i + 1 < body.size() && body.at(i + 1).isLowSurrogate();
            out += pair ? body.mid(i, 2) : QString(c);
            i += pair ? 2 : 1;
            continue;
        }
        out += found->range->Text;
        // Jumps past the replaced part, so a range starting inside it is not applied: with 0..5
        // and 3..7, only the first is, and copying resumes at 5.
        i = found->end;
    }
    return out;
}

QString EntityText::DisplayText(bool isTag, const QString &title, const QString &text)
{
    if (isTag) return QStringLiteral("#") + title;
    return title.isEmpty() ? text : title;
}

const QStringList &AcceptLanguage::KnownTags()
{
    static const QStringList tags = {
        QStringLiteral("af"),         QStringLiteral("ar"),         QStringLiteral("da"),
        QStringLiteral("de"),         QStringLiteral("en"),         QStringLiteral("en-GB"),
        QStringLiteral("es"),         QStringLiteral("fa"),         QStringLiteral("fi"),
        QStringLiteral("fil"),        QStringLiteral("fr"),         QStringLiteral("he"),
        QStringLiteral("hi"),         QStringLiteral("hu"),         QStringLiteral("id"),
        QStringLiteral("in"),         QStringLiteral("it"),         QStringLiteral("ja"),
        QStringLiteral("ko"),         QStringLiteral("ms"),         QStringLiteral("ms-Latn-MY"),
        QStringLiteral("msa"),        QStringLiteral("nb"),         QStringLiteral("nb-NO"),
        QStringLiteral("nl"),         QStringLiteral("no"),         QStringLiteral("pl"),
        QStringLiteral("pt"),         QStringLiteral("ru"),         QStringLiteral("sv"),
        QStringLiteral("sw"),         QStringLiteral("th"),         QStringLiteral("tl"),
        QStringLiteral("tr"),         QStringLiteral("zh-CN"),      QStringLiteral("zh-HK"),
        QStringLiteral("zh-Hans"),    QStringLiteral("zh-Hans-CN"), QStringLiteral("zh-Hant"),
        QStringLiteral("zh-Hant-HK"), QStringLiteral("zh-Hant-TW"), QStringLiteral("zh-TW"),
        QStringLiteral("zh-rCN"),     QStringLiteral("zh-rHK"),
    };
    return tags;
}

QStringList AcceptLanguage::Tags(const QStringList &languages)
{
    QStringList out;
    for (const QString &tag : languages) {
        // Cuts the encoding and modifier for the test only: "C.UTF-8" is seen as "C" and gives
        // "en".
        const QString bare = tag.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
        const bool none = bare.isEmpty() || bare.compare(QLatin1String("C"), Qt::CaseInsensitive) == 0
            || bare.compare(QLatin1String("POSIX"), Qt::CaseInsensitive) == 0;
        out << (none ? QStringLiteral("en") : tag);
    }
    return out;
}

QString AcceptLanguage::For(const QString &languages)
{
    // Tags returns one entry per input, so constFirst has a value even for an empty list, which
    // gives "en". "pt-BR;en" yields "pt-BR", which is not a known tag and is cut to "pt";
    // "zh-Hant-TW" is known and stays whole.
    const QString first = Tags({languages.section(QLatin1Char(';'), 0, 0)}).constFirst();
    if (KnownTags().contains(first)) return first;
    return first.section(QLatin1Char('-'), 0, 0);
}

} // namespace zupo
