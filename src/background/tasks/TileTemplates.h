#pragma once
// The tile, badge and toast templates and their builders, shared by the
// background host's live tiles and the app's tile and toast helpers, so a
// tile looks the same whoever last updated it. Arguments are XML-escaped and
// numbers written in the invariant culture (Extensions::LoadXml).

#include <QDomDocument>
#include <QString>

namespace zupo::background {

class TileTemplates
{
public:
    static const QString ImageOnly;   // {0} image, {1} display name
    static const QString Profile;     // {0} image, {1} caption, {2} display name
    static const QString Channel;     // as Profile, the wide image inline
    static const QString SearchStyle; // {0} icon, {1} text, {2} display name
    static const QString Activity;    // {0} icon, {1} text
    static const QString Badge;       // {0} count
    static const QString Toast;       // {0} title, {1} message, {2} launch JSON

    static const QString BellIcon;   // "ms-appx:///Assets/bell.png"
    static const QString SearchIcon; // "ms-appx:///Assets/search.png"

    // The builders; the display name is the "ApplicationName" setting.
    static QDomDocument CreateImageOnlyNotification(const QString &imageUrl, const QString &displayName);
    static QDomDocument CreateProfileNotification(const QString &caption, const QString &imageUrl,
                                                  const QString &displayName);
    static QDomDocument CreateChannelNotification(const QString &imageUrl, const QString &caption,
                                                  const QString &displayName);
    static QDomDocument CreateSearchStyleNotification(const QString &text, const QString &displayName);
    static QDomDocument CreateActivityNotification(const QString &body);
    static QDomDocument CreateBadge(int count);
    static QDomDocument CreateToast(const QString &title, const QString &message, const QString &launchJson);

    // The text without the characters XML 1.0 cannot hold (controls other
    // than tab and line ends, lone surrogates, U+FFFE and U+FFFF); every
    // builder above fills its template with it.
    static QString XmlText(const QString &text);
};

// The localized "You have {0} new notifications" text for a language
// (as AcceptLanguage gives it); English for any language not in the table.
class NotificationCountText
{
public:
    static QString For(const QString &language);
};

} // namespace zupo::background
