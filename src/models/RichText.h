#pragma once
// Rich text as segments: runs of plain text and links. Views lay the
// segments out (or show ToStyledText in a Text item) without parsing HTML;
// every text from outside is escaped there.

#include "models/ModelEnums.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QVariantList>

namespace zupo {

struct RichTextSegment
{
    enum class SegmentKind { Run, Link };
    // What activating a link does.
    enum class LinkAction {
        None,          // a link without content or handler (url, post ... entities)
        NavigateUser,  // the user's profile (or the signed-in user's own page)
        NavigateTag,   // the tag's timeline
        Command,       // the owner's command runs with CommandParameter; the tap goes no further
    };

    SegmentKind Kind = SegmentKind::Run;
    QString Text;          // run text, or the link's content
    double FontSize = 0;   // 0: the block's
    int FontWeight = 0;    // 0: the block's (CSS weights: 300 light, 400 normal, 600 semi-bold)
    QColor Foreground;     // invalid: the block's
    double MarginBottom = 0;
    // links
    zupo::EntityType LinkType = EntityTypes::Unknown;
    bool IsLeadingUser = false;  // the author's name in front of a comment
    LinkAction Action = LinkAction::None;
    QString Target;              // user id (users, mentions) or tag title (tags)
    QString CommandParameter;    // what the command receives (Action == Command)

    static RichTextSegment Run(QString text = {})
    {
        RichTextSegment s;
        s.Text = std::move(text);
        return s;
    }
    bool IsLink() const { return Kind == SegmentKind::Link; }
    QVariantMap ToVariantMap(int index) const;
};

struct RichText
{
    double FontSize = 15;
    int FontWeight = 400;
    bool TrimWithEllipsis = false;
    bool IsTextSelectionEnabled = false;
    QList<RichTextSegment> Segments;

    // The text as the reader sees it (zero-width spaces removed).
    QString PlainText() const;
    // For a Text item with StyledText: runs escaped, links as <a href="INDEX">
    // so that onLinkActivated gives the segment's index.
    QString ToStyledText() const;
    // One map per segment, for QML delegates.
    QVariantList ToVariantList() const;
};

} // namespace zupo
