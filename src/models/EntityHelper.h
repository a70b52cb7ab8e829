#pragma once
// Turns a caption or comment and its entities into rich text (runs and
// links), builds the entities of a text the user typed, and collects tags.

#include "models/Entity.h"
#include "models/RichText.h"

#include <QList>
#include <QVariant>
#include <optional>

namespace platform::ui {
class Frame;
}

namespace zupo {

class ZupoUserModel;

class EntityHelper
{
public:
    struct RichTextOptions
    {
        double FontSize = 15;
        QColor LinkBrush;              // mention and tag links; invalid: "ZupoGreenBrush"
        bool BoldUserLinks = false;    // user links semi-bold
        int FontWeight = 400;
        const ZupoUserModel *LeadingUser = nullptr;  // author put in front of the text
        std::optional<RichTextSegment> TrailingRun;  // appended after a space (a relative time)
        bool UserCommand = false;      // user and mention links run the owner's command
        bool TrimWithEllipsis = false;
        bool TagCommand = false;       // tag links run the owner's command
    };

    // Entity ranges count code points. Ranges that cannot be placed (fewer
    // than two numbers, start past the end, end before start) are rendered as
    // plain text; an end past the text stops at the text's end; an entity
    // that starts inside an earlier one is left out.
    static RichText RichTextBlock(const QString &text, const QList<const IEntity *> &entities,
                                  const RichTextOptions &options);
    template <typename E>
    static RichText RichTextBlock(const QString &text, const QList<E *> &entities, const RichTextOptions &options)
    {
        QList<const IEntity *> list;
        list.reserve(entities.size());
        for (E *e : entities)
            if (e) list.append(e);
        return RichTextBlock(text, list, options);
    }

    // The mention and tag entities found in text for the items the user
    // picked, as new records (owned by parent). Ranges count UTF-16 units.
    static QList<Entity *> BuildFromList(const QString &text, const QList<const IEntity *> &items,
                                         QObject *parent = nullptr);
    template <typename E>
    static QList<Entity *> BuildFromList(const QString &text, const QList<E *> &items, QObject *parent = nullptr)
    {
        QList<const IEntity *> list;
        for (E *e : items)
            if (e) list.append(e);
        return BuildFromList(text, list, parent);
    }

    // The tag words of text, each with its "#", in order.
    static QStringList GetAllTags(const QString &text);

    // One run per space-separated piece of format; "{0}" becomes value
    // (a 64-bit count formatted short when isCount) with the weight and brush.
    static QList<RichTextSegment> GetFormattedStringRuns(const QString &format, const QVariant &value, int fontWeight,
                                                         const QColor &brush, bool isCount);

    // What a tapped link does when no command stands in for it: a user link
    // opens the signed-in user's own page or the user's profile, a tag link
    // the tag's timeline, on frame. Returns whether it navigated.
    static bool ActivateLink(const RichTextSegment &link, platform::ui::Frame *frame);
    // The same as the two tap handlers of a link button.
    static bool tbUser_Tapped(const QString &userId, platform::ui::Frame *frame);
    static bool tbTag_Tapped(const QString &tagTitle, platform::ui::Frame *frame);

    // The bottom margin of a link button at that font size.
    static double MarginForFontSize(double fontSize);

    // Where a position in code points lies in text (UTF-16 index); the
    // text's length for positions past its end.
    static qsizetype Utf16IndexOfCodePoint(const QString &text, qsizetype codePoint);
};

} // namespace zupo
