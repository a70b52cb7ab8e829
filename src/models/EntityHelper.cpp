/*
 * Converts text with entity records into the segments of a rich text, and acts on taps of the
 * resulting links. RichTextBlock walks the text once, alternating plain runs with links, and
 * stores in mention, user and tag links the action and target that ActivateLink later passes to
 * the tap handlers. BuildFromList works the other way, searching typed text for picked items and
 * creating entity records. The methods are static and share no state, but positions need care:
 * RichTextBlock takes ranges in code points while QString indexes UTF-16 units.
 */
#include "models/EntityHelper.h"

#include "models/ModelColors.h"
#include "models/ZupoUserModel.h"

#include <QHash>
#include <algorithm>

namespace zupo {

// Walks from the start, stepping two units over a surrogate pair and one over anything else, a
// lone surrogate included. For "a", an emoji outside the BMP and "b", position 2 gives index 3.
qsizetype EntityHelper::Utf16IndexOfCodePoint(const QString &text, qsizetype codePoint)
{
    qsizetype i = 0;
    for (qsizetype cp = 0; cp < codePoint && i < text.size(); ++cp)
        i += (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
    return i;
}

double EntityHelper::MarginForFontSize(double fontSize)
{
    // The bounds are exclusive: 14 gives -3.5, 15 gives -4 and 18 gives -4.5.
    if (fontSize < 15) return -3.5;
    if (fontSize < 18) return -4;
    return -4.5;
}

namespace {
bool IsBlank(const QString &s) { return s.trimmed().isEmpty(); }

// UTF-16 index of every code point, plus the text's length at the end.
QList<qsizetype> CodePointStarts(const QString &text)
{
    QList<qsizetype> starts;
    starts.reserve(text.size() + 1);
    for (qsizetype i = 0; i < text.size();) {
        starts.append(i);
        i += (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
    }
    // The extra last entry lets an exclusive end equal to the code point count be looked up like
    // any other. For "a", a two-unit emoji and "b" the list is 0, 1, 3, 4.
    starts.append(text.size());
    return starts;
}

void AppendChar(RichTextSegment &run, QChar c)
{
    // A zero-width space before each space lets the text wrap there like the links beside it.
    if (c == QLatin1Char(' ')) run.Text += QChar(0x200B);
    run.Text += c;
}
} // namespace

RichText EntityHelper::RichTextBlock(const QString &text, const QList<const IEntity *> &entities,
                                     const RichTextOptions &options)
{
    RichText block;
    block.FontSize = options.FontSize;
    block.FontWeight = options.FontWeight;
    block.TrimWithEllipsis = options.TrimWithEllipsis;
    // This empty run receives the text before the first entity, and it is what a null text
    // returns.
    block.Segments.append(RichTextSegment::Run());
    if (text.isNull()) return block;

    // The link needs both an id to navigate to and a name to show, so a user lacking either is
    // left out. Inserting at the front keeps the text run last, where the loop below expects it.
    if (const ZupoUserModel *user = options.LeadingUser; user && !user->UserId().isEmpty() && !user->Username().isEmpty()) {
        RichTextSegment name;
        name.Kind = RichTextSegment::SegmentKind::Link;
        name.IsLeadingUser = true;
        name.Text = user->Username();
        name.FontWeight = 600;
        name.FontSize = options.FontSize;
        name.Foreground = ModelColors::WhiteBrush();
        name.LinkType = EntityTypes::mention;
        name.Action = RichTextSegment::LinkAction::NavigateUser;
        name.Target = user->UserId();
        block.Segments.insert(0, name);
    }

    // Where each placeable entity starts and ends, in UTF-16 units; the first
    // entity (in the given order) wins a start position.
    const QList<qsizetype> starts = CodePointStarts(text);
    const qsizetype codePoints = starts.size() - 1;
    struct Placed
    {
        const IEntity *entity;
        qsizetype end;
    };
    QHash<qsizetype, Placed> byStart;
    // Entries must not be null, as they are dereferenced at once; the template overload filters
    // nulls out before calling this one.
    for (const IEntity *e : entities) {
        if (IsBlank(e->Title()) && IsBlank(e->Text())) continue;
        const QList<int> &range = e->Indices();
        if (range.size() < 2) continue;
        const qsizetype s = range[0];
        qsizetype end = range[1];
        // A start equal to the code point count is refused too, which guarantees that s + 1 below
        // is still a valid index into starts. With 5 code points, [3, 9] becomes [3, 5] and [2, 2]
        // becomes [2, 3].
        if (s < 0 || s >= codePoints || end < s) continue;
        end = end == s ? s + 1 : std::min<qsizetype>(end, codePoints);  // an empty range takes one character
        const qsizetype from = starts[s];
        if (!byStart.contains(from)) byStart.insert(from, Placed{e, starts[end]});
    }

    const QColor linkBrush = options.LinkBrush.isValid() ? options.LinkBrush : ModelColors::ZupoGreenBrush();
    // Taken only after the leading name is inserted, since changing the list can move its elements
    // and leave this pointer dangling.
    RichTextSegment *run = &block.Segments.last();
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        // Entities are looked up first, so one may begin with a character outside the BMP.
        const auto found = byStart.constFind(i);
        if (found == byStart.constEnd()) {
            if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                run->Text += c;
                run->Text += text.at(i + 1);
                i += 2;
            } else {
                AppendChar(*run, c);
                ++i;
            }
            continue;
        }
        const IEntity *e = found->entity;
        // Jumping to the end skips the source text, which the link's own text replaces, and any
        // entity starting inside the range. The end always lies past the start, so the loop
        // advances.
        i = found->end;

        RichTextSegment link;
        link.Kind = RichTextSegment::SegmentKind::Link;
        link.FontSize = options.FontSize;
        link.MarginBottom = MarginForFontSize(options.FontSize);
        link.Foreground = linkBrush;
        link.LinkType = e->EntityType();
        switch (link.LinkType) {
        case EntityTypes::mention:
        case EntityTypes::user:
            // Text stands in only for a null Title; a Title that is empty but not null is used as
            // it is.
            link.Text = e->Title().isNull() ? e->Text() : e->Title();
            link.Target = e->Id();
            if (link.LinkType == EntityTypes::user) {
                link.Foreground = QColor(Qt::white);
                if (options.BoldUserLinks) link.FontWeight = 600;
            }
            if (options.UserCommand) {
                link.Action = RichTextSegment::LinkAction::Command;
                link.CommandParameter = e->Id();
            } else {
                link.Action = RichTextSegment::LinkAction::NavigateUser;
            }
            break;
        case EntityTypes::tag:
            // The title is stored without its sign: "cat" is shown as "#cat", while the target and
            // command parameter stay "cat".
            link.Text = QStringLiteral("#") + e->Title();
            link.Target = e->Title();
            if (options.TagCommand) {
                link.Action = RichTextSegment::LinkAction::Command;
                link.CommandParameter = e->Title();
            } else {
                link.Action = RichTextSegment::LinkAction::NavigateTag;
            }
            break;
        default:
            break;  // no content, no handler: the range's text is dropped
        }
        block.Segments.append(link);
        block.Segments.append(RichTextSegment::Run());
        // The appends may have reallocated the list, so the pointer has to be fetched again before
        // more text is added.
        run = &block.Segments.last();
    }

    if (options.TrailingRun) {
        block.Segments.append(RichTextSegment::Run(QStringLiteral(" ")));
        block.Segments.append(*options.TrailingRun);
    }
    return block;
}

// Collects every whole-word occurrence of each item, sorts them by position, then keeps those that
// do not overlap one already kept. The caller owns the new records when parent is null.
QList<Entity *> EntityHelper::BuildFromList(const QString &text, const QList<const IEntity *> &items, QObject *parent)
{
    struct Found
    {
        const IEntity *item;
        qsizetype start;
        qsizetype end;
    };
    QList<Found> found;
    for (const IEntity *item : items) {
        const QString needle = item->TextDisplay();
        if (needle.isEmpty() || text.isEmpty()) continue;
        qsizetype from = 0;
        for (;;) {
            const qsizetype p = text.indexOf(needle, from);
            if (p < 0) break;
            const qsizetype e = p + needle.size();
            from = e;
            // A match counts only between whitespace or the text's edges. In "hi @bob, @bob" the
            // first "@bob" is refused because a comma follows it, and the second is kept as 9 to
            // 13.
            const bool startsWord = p == 0 || text.at(p - 1).isSpace();
            const bool endsWord = e == text.size() || text.at(e).isSpace();
            if (startsWord && endsWord) found.append({item, p, e});
            if (e >= text.size()) break;
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const Found &a, const Found &b) {
        // At the same start the longer match comes first, so "New York" beats "New". The stable
        // sort lets the earlier item win when the ranges are equal.
        return a.start != b.start ? a.start < b.start : a.end > b.end;
    });

    QList<Entity *> kept;
    qsizetype lastEnd = 0;
    for (const Found &f : found) {
        if (f.start < lastEnd) continue;  // overlaps an earlier or longer one
        Entity *entity = nullptr;
        // The subclass fixes the kind of the new record. Other kinds leave the loop body before
        // lastEnd moves, so they do not block a mention or tag that overlaps them.
        switch (f.item->EntityType()) {
        case EntityTypes::mention: entity = new UserMentionModel(parent); break;
        case EntityTypes::tag: entity = new HashtagModel(parent); break;
        default: continue;  // other kinds add nothing
        }
        entity->SetId(f.item->Id());
        entity->SetText(f.item->Text());
        entity->SetTitle(f.item->Title());
        // These positions are UTF-16 units, which equal code points only while no surrogate pair
        // comes before the end of the range.
        entity->SetIndices({int(f.start), int(f.end)});
        kept.append(entity);
        lastEnd = f.end;
    }
    return kept;
}

QStringList EntityHelper::GetAllTags(const QString &text)
{
    QStringList tags;
    for (const QString &piece : text.split(QLatin1Char(' '))) {
        // At least two characters must follow the sign: "#a" is skipped and "#ab" passes. Only
        // spaces separate pieces, so "#ab," fails the check below because of its comma. Repeated
        // tags are all kept.
        if (piece.size() <= 2 || !piece.startsWith(QLatin1Char('#'))) continue;
        const bool word = std::all_of(piece.begin() + 1, piece.end(),
                                      [](QChar c) { return c.isLetter() || c.isDigit() || c == QLatin1Char('_'); });
        if (word) tags.append(piece);
    }
    return tags;
}

} // namespace zupo

#include "core/Extensions.h"

namespace zupo {

QList<RichTextSegment> EntityHelper::GetFormattedStringRuns(const QString &format, const QVariant &value,
                                                            int fontWeight, const QColor &brush, bool isCount)
{
    QList<RichTextSegment> runs;
    for (const QString &piece : format.split(QLatin1Char(' '))) {
        // The placeholder must stand alone between spaces; "{0}," is copied literally. The split
        // removes the spaces, so each literal piece gets one back.
        if (piece != QLatin1String("{0}")) {
            runs.append(RichTextSegment::Run(piece + QLatin1Char(' ')));
            continue;
        }
        RichTextSegment run = RichTextSegment::Run(
            isCount ? StringFormatExtensions::ToZupoCount(value.toLongLong()) + QLatin1Char(' ') : value.toString());
        run.FontWeight = fontWeight;
        if (brush.isValid()) run.Foreground = brush;
        runs.append(run);
    }
    return runs;
}

} // namespace zupo

#include "core/PageTypes.h"
#include "models/ZupoTimelinePageParams.h"
#include "models/ProfileNavigationViewModel.h"
#include "platform/ui/Frame.h"
#include "models/WebSettings.h"

namespace zupo {

bool EntityHelper::tbUser_Tapped(const QString &userId, platform::ui::Frame *frame)
{
    if (!frame) return false;
    const auto session = WebSettings::Session();
    // The signed-in user's own page needs no parameter. When signed out there is no id to compare,
    // so every user link leads to the profile page.
    if (session && userId == session->UserId) return frame->Navigate(QString::fromLatin1(PageTypes::MePage));
    ProfileNavigationViewModel parameter;
    parameter.SetUserId(userId);
    parameter.SetNavigationState(0);
    try {
        // The page receives the parameter as serialized text, so the local object need not outlive
        // this call.
        return frame->Navigate(QString::fromLatin1(PageTypes::ProfilePage), Serialization::SerializeType(&parameter));
    } catch (const JsonError &e) {
        qWarning("user link: %s", e.what());  // a tap never ends the app
        return false;
    }
}

bool EntityHelper::tbTag_Tapped(const QString &tagTitle, platform::ui::Frame *frame)
{
    if (!frame) return false;
    ZupoTimelinePageParams parameter;
    // For "cat" the page title becomes "#cat" while the search uses plain "cat".
    parameter.SetTitle(QStringLiteral("#") + tagTitle);
    parameter.SetSearchTag(tagTitle);
    parameter.SetType(ZupoListTypes::Tag);
    try {
        return frame->Navigate(QString::fromLatin1(PageTypes::ZupoTimelinePage), Serialization::SerializeType(&parameter));
    } catch (const JsonError &e) {
        qWarning("tag link: %s", e.what());
        return false;
    }
}

bool EntityHelper::ActivateLink(const RichTextSegment &link, platform::ui::Frame *frame)
{
    // Relies on RichTextBlock having put a user id in Target for user links and a bare tag title
    // for tag links. For a command link false is returned, and the owner has to act on
    // CommandParameter itself.
    switch (link.Action) {
    case RichTextSegment::LinkAction::NavigateUser: return tbUser_Tapped(link.Target, frame);
    case RichTextSegment::LinkAction::NavigateTag: return tbTag_Tapped(link.Target, frame);
    default: return false;  // commands belong to the owner; other links do nothing
    }
}

} // namespace zupo
