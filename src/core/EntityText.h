#pragma once
// Texts with linked ranges: an activity body whose entity ranges are replaced
// by the entities' display texts. One algorithm for the app's activity items
// and the background host's copies of them.

#include <QList>
#include <QString>

namespace zupo {

struct EntityReplacement
{
    qsizetype Start = 0; // in code points (a surrogate pair counts once)
    qsizetype End = 0;   // exclusive; an empty range replaces one character
    QString Text;
};

class EntityText
{
public:
    // body with each range replaced by its text; the first range in list
    // order wins for a start; ranges that cannot be placed are left out.
    // A null body gives an empty text.
    static QString Replace(const QString &body, const QList<EntityReplacement> &ranges);
    // The display text of an entity: "#" and the title for a tag, else the
    // title, or the text when the title is empty.
    static QString DisplayText(bool isTag, const QString &title, const QString &text);
};

// The Accept-Language value (and the language of built-in texts): the first
// of the preferred languages, kept whole when it is one of the 44 tags the
// service knows, else its part before the first "-".
class AcceptLanguage
{
public:
    static const QStringList &KnownTags();
    // languages: a list separated by ";", as the resource context gives it.
    static QString For(const QString &languages);
    // The user's languages as language tags. The "C" and "POSIX" locales
    // (also what no locale settings at all give) name no language: they mean
    // no preference and go out as English, "en"; every real tag stays as it is.
    static QStringList Tags(const QStringList &languages);
};

} // namespace zupo
