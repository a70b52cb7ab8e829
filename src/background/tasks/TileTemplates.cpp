/*
 * Builds the XML documents for live tiles, the badge and toasts from fixed templates with numbered
 * placeholders. A builder puts its arguments in the order of its template's placeholders and hands
 * both to Filled, which cleans the texts and has Extensions::LoadXml turn them into a
 * QDomDocument. Nothing is kept between calls, so the builders can run in any order. Apart from
 * them, NotificationCountText picks a translated pattern whose {0} the caller still has to fill
 * with the count.
 */
#include "background/tasks/TileTemplates.h"

#include "core/Extensions.h"

#include <QHash>

namespace zupo::background {

// clang-format off
const QString TileTemplates::ImageOnly = QStringLiteral(
    "<tile version=\"3\"><visual branding = \"nameAndLogo\" ><binding template = \"TileSmall\" displayName=\"{1}\"><image src=\"{0}\" placement=\"background\" hint-removeMargin=\"true\"/></binding ><binding template = \"TileMedium\" displayName=\"{1}\"><image src=\"{0}\" placement=\"background\" hint-removeMargin=\"true\"/></binding ><binding template = \"TileWide\" displayName=\"{1}\"><image src=\"{0}\" placement=\"background\" hint-removeMargin=\"true\"/></binding></visual ></tile >");
// The caption {1} shows on the medium and wide tiles only; the small one has just the picture. {2}
// is repeated in each of the three bindings.
const QString TileTemplates::Profile = QStringLiteral(
    "<tile version=\"3\"><visual branding = \"nameAndLogo\" ><binding template = \"TileSmall\" displayName=\"{2}\"><image src=\"{0}\" placement=\"background\" hint-removeMargin=\"true\"/></binding ><binding template = \"TileMedium\" displayName=\"{2}\"><text hint-wrap=\"false\" hint-style=\"caption\" hint-align=\"left\" >{1}</text><image src=\"{0}\" placement=\"background\" hint-removeMargin=\"true\"/></binding ><binding template = \"TileWide\" displayName=\"{2}\"><text hint-wrap=\"false\" hint-style=\"caption\" hint-align=\"left\" >{1}</text><image src=\"{0}\" placement=\"background\" hint-removeMargin=\"true\"/></binding></visual ></tile >");
// Differs from Profile in one attribute: the wide picture is placed inline, not in the background.
// A layout change meant for both has to be made twice.
const QString TileTemplates::Channel = QStringLiteral(
    "<tile version=\"3\"><visual branding = \"nameAndLogo\" ><binding template = \"TileSmall\" displayName=\"{2}\"><image src=\"{0}\" placement=\"background\" hint-removeMargin=\"true\"/></binding ><binding template = \"TileMedium\" displayName=\"{2}\"><text hint-wrap=\"false\" hint-style=\"caption\" hint-align=\"left\" >{1}</text><image src=\"{0}\" placement=\"background\" hint-removeMargin=\"true\"/></binding ><binding template = \"TileWide\" displayName=\"{2}\"><text hint-wrap=\"false\" hint-style=\"caption\" hint-align=\"left\" >{1}</text><image src=\"{0}\" placement=\"inline\" hint-removeMargin=\"true\"/></binding></visual ></tile >");
// Has no TileSmall binding. In the wide tile an empty subgroup of weight 92 stands beside the
// icon's 8, which keeps the icon in a narrow column.
const QString TileTemplates::SearchStyle = QStringLiteral(
    "<tile version=\"3\"><visual branding = \"nameAndLogo\" ><binding template = \"TileMedium\" displayName=\"{2}\"><image src = \"{0}\" placement=\"inline\" hint-align=\"left\" hint-removeMargin=\"true\" /><text hint-wrap=\"false\" hint-style = \"body\" >{1}</text></binding ><binding template = \"TileWide\" displayName=\"{2}\"><group><subgroup hint-weight=\"8\" ><image src=\"{0}\" hint-removeMargin=\"true\"/></subgroup><subgroup hint-weight=\"92\"/></group><text hint-wrap=\"false\" hint-style=\"body\" hint-align=\"left\" >{1}</text></binding></visual ></tile >");
// Carries no displayName, so two arguments fill it. The text may wrap, to at most 2 lines on the
// medium tile and 3 on the wide one.
const QString TileTemplates::Activity = QStringLiteral(
    "<tile version=\"3\"><visual branding = \"nameAndLogo\" ><binding template = \"TileMedium\" ><group><subgroup hint-weight=\"15\" ><image src=\"{0}\" hint-removeMargin=\"true\"/></subgroup><subgroup hint-weight=\"85\"/></group><text hint-wrap=\"true\" hint-style=\"body\" hint-maxLines=\"2\" hint-align=\"left\" >{1}</text></binding ><binding template = \"TileWide\" ><group><subgroup hint-weight=\"8\" ><image src=\"{0}\" hint-removeMargin=\"true\"/></subgroup><subgroup hint-textStacking=\"center\"><text hint-wrap=\"true\" hint-style=\"body\" hint-maxLines=\"3\" hint-align=\"left\" >{1}</text></subgroup></group></binding></visual ></tile >");
const QString TileTemplates::Badge = QStringLiteral("<badge version=\"3\" value=\"{0}\"/>");
// The launch JSON stands inside a quoted attribute, so its double quotes must be escaped, or the
// attribute would end at the first of them.
const QString TileTemplates::Toast = QStringLiteral(
    "<toast launch=\"{2}\"><visual ><binding template=\"ToastText02\"><text id=\"1\" >{0}</text><text id=\"2\" >{1}</text></binding></visual></toast>");
// clang-format on
const QString TileTemplates::BellIcon = QStringLiteral("ms-appx:///Assets/bell.png");
const QString TileTemplates::SearchIcon = QStringLiteral("ms-appx:///Assets/search.png");

namespace {
// Takes the arguments by value, so cleaning them in place leaves the caller's list alone. Only
// strings are cleaned; the badge's int keeps its type.
QDomDocument Filled(const QString &format, QVariantList arguments)
{
    // a server's text may hold characters no XML document can carry; they
    // are dropped so the rest of the text still shows
    for (QVariant &argument : arguments)
        if (argument.typeId() == QMetaType::QString) argument = TileTemplates::XmlText(argument.toString());
    QDomDocument doc;
    // Cleaning has to come before this step: escaping cannot rescue a character such as U+0001,
    // which XML 1.0 forbids even as a character reference.
    Extensions::LoadXml(doc, format, arguments);
    return doc;
}
} // namespace

// Works on UTF-16 units and only drops, without escaping: "&" and "<" pass through for LoadXml to
// handle. For example "a", U+0001, "b" gives "ab".
QString TileTemplates::XmlText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // Pairs are tested first because each half alone falls in the gap U+D800..U+DFFF that the
        // range test rejects. U+1F600 (D83D DE00) is kept whole here, while a D83D at the end of
        // the text goes on to that test and is dropped.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            out += text.at(i);
            out += text.at(++i);
            continue;
        }
        // XML 1.0: tab, line feed, carriage return, U+0020..U+D7FF, U+E000..U+FFFD
        // and the planes above (surrogate pairs, kept above)
        const bool allowed = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD);
        if (allowed) out += text.at(i);
    }
    return out;
}

QDomDocument TileTemplates::CreateImageOnlyNotification(const QString &imageUrl, const QString &displayName)
{
    return Filled(ImageOnly, {imageUrl, displayName});
}

// The caption comes first here, but the image does in CreateChannelNotification; both are
// QStrings, so the compiler does not notice a swap.
QDomDocument TileTemplates::CreateProfileNotification(const QString &caption, const QString &imageUrl,
                                                      const QString &displayName)
{
    return Filled(Profile, {imageUrl, caption, displayName});
}

QDomDocument TileTemplates::CreateChannelNotification(const QString &imageUrl, const QString &caption,
                                                      const QString &displayName)
{
    return Filled(Channel, {imageUrl, caption, displayName});
}

QDomDocument TileTemplates::CreateSearchStyleNotification(const QString &text, const QString &displayName)
{
    return Filled(SearchStyle, {SearchIcon, text, displayName});
}

QDomDocument TileTemplates::CreateActivityNotification(const QString &body) { return Filled(Activity, {BellIcon, body}); }

// The count is not range-checked: 0 gives value="0".
QDomDocument TileTemplates::CreateBadge(int count) { return Filled(Badge, {count}); }

QDomDocument TileTemplates::CreateToast(const QString &title, const QString &message, const QString &launchJson)
{
    return Filled(Toast, {title, message, launchJson});
}

// Keys match exactly, so "pt-BR" would get the English text; AcceptLanguage::For cuts it to "pt",
// which is found. {0} is returned unfilled, and its place in the sentence varies by language.
QString NotificationCountText::For(const QString &language)
{
    static const QHash<QString, QString> texts = {
        {QStringLiteral("id"), QStringLiteral("Anda memiliki {0} notifikasi baru")},
        {QStringLiteral("zh-Hans"), QStringLiteral("你有 {0} 个新通知")},
        {QStringLiteral("es"), QStringLiteral("Tienes {0} notificaciones nuevas")},
        {QStringLiteral("ko"), QStringLiteral("{0}개의 읽지 않은 메시지가 있습니다.")},
        {QStringLiteral("tr"), QStringLiteral("{0} yeni bildirimin var")},
        {QStringLiteral("it"), QStringLiteral("Hai {0} nuove notifiche")},
        {QStringLiteral("fr"), QStringLiteral("Vous avez {0} nouvelles notifications ")},
        {QStringLiteral("sv"), QStringLiteral("Du har {0} nya notiser")},
        {QStringLiteral("ru"), QStringLiteral("Новых уведомлений: {0}")},
        {QStringLiteral("da"), QStringLiteral("Du har {0} nye meddelelser")},
        {QStringLiteral("nb"), QStringLiteral("Du har {0} nye varsler")},
        {QStringLiteral("ar"), QStringLiteral("لديك {0} تنبيهات جديدة")},
        {QStringLiteral("fi"), QStringLiteral("Sinulla on {0} uutta ilmoitusta")},
        {QStringLiteral("de"), QStringLiteral("Du hast {0} neue Mitteilungen")},
        {QStringLiteral("nl"), QStringLiteral("Je hebt {0} nieuwe meldingen")},
        {QStringLiteral("pt"), QStringLiteral("Você tem {0} novas notificações")},
        {QStringLiteral("fil"), QStringLiteral("Mayroon kang {0} bagong mga abiso")},
        {QStringLiteral("ja"), QStringLiteral("{0}件の新しい通知があります")},
        {QStringLiteral("hi"), QStringLiteral("आपकी {0} नई सूचनाएं हैं")},
    };
    return texts.value(language, QStringLiteral("You have {0} new notifications"));
}

} // namespace zupo::background
