/*
 * Turns the segments into three forms: plain text, markup for a Text item, and maps for QML
 * delegates. The last two carry a segment's index, which leads from an activated link back to its
 * entry in Segments; an index is valid only while that list keeps its order.
 */
#include "models/RichText.h"

#include <QVariantMap>

namespace zupo {

QVariantMap RichTextSegment::ToVariantMap(int index) const
{
    QVariantMap m;
    m.insert(QStringLiteral("index"), index);
    m.insert(QStringLiteral("isLink"), IsLink());
    m.insert(QStringLiteral("text"), Text);
    m.insert(QStringLiteral("fontSize"), FontSize);
    m.insert(QStringLiteral("fontWeight"), FontWeight);
    m.insert(QStringLiteral("foreground"), Foreground.isValid() ? Foreground.name(QColor::HexArgb) : QString());
    m.insert(QStringLiteral("marginBottom"), MarginBottom);
    m.insert(QStringLiteral("linkType"), int(LinkType));
    m.insert(QStringLiteral("isLeadingUser"), IsLeadingUser);
    m.insert(QStringLiteral("action"), int(Action));
    m.insert(QStringLiteral("target"), Target);
    m.insert(QStringLiteral("commandParameter"), CommandParameter);
    return m;
}

QString RichText::PlainText() const
{
    QString text;
    for (const auto &s : Segments) text += s.Text;
    return text.remove(QChar(0x200B));
}

QString RichText::ToStyledText() const
{
    QString html;
    for (int i = 0; i < Segments.size(); ++i) {
        const RichTextSegment &s = Segments[i];
        // Escaping must come before the tags are added, or the tags themselves would show as text.
        // "a < b" becomes "a &lt; b".
        QString piece = s.Text.toHtmlEscaped();
        if (s.FontWeight >= 600) piece = QStringLiteral("<b>") + piece + QStringLiteral("</b>");
        if (s.Foreground.isValid())
            piece = QStringLiteral("<font color=\"%1\">%2</font>").arg(s.Foreground.name(), piece);
        // A link whose Action is None stays unclickable text, but still uses up its index: a link
        // after two runs gets href "2".
        if (s.IsLink() && s.Action != RichTextSegment::LinkAction::None)
            piece = QStringLiteral("<a href=\"%1\">%2</a>").arg(i).arg(piece);
        html += piece;
    }
    return html;
}

QVariantList RichText::ToVariantList() const
{
    QVariantList list;
    for (int i = 0; i < Segments.size(); ++i) list.append(Segments[i].ToVariantMap(i));
    return list;
}

} // namespace zupo
