#include "core/ThemeResources.h"

#include <QColor>

namespace zupo {

const ResourceDictionary &ThemeResources::Application()
{
    static const ResourceDictionary dictionary = [] {
        ResourceDictionary d;
        // The brand colours are the same in both themes; only the dark theme's
        // background is defined, since the app never switches to light.
        const QVariantMap shared{
            {QStringLiteral("ZupoGreenBrush"), QColor(0x00, 0xBF, 0x8F)},
            // the explore header's two fixed tabs
            {QStringLiteral("PopularNowBrush"), QColor(0xFF, 0x6F, 0x3C)},
            {QStringLiteral("OnTheRiseBrush"), QColor(0x3C, 0x9C, 0xFF)},
            {QStringLiteral("WhiteBrush"), QColor(Qt::white)},
            {QStringLiteral("ZupoGrayMediumSoftBrush"), QColor(0x8C, 0x8C, 0x8C)},
            // the caption editor: entity runs, and its counter near and under the limit
            {QStringLiteral("ZupoGreenColor"), QColor(0x00, 0xBF, 0x8F)},
            {QStringLiteral("ZupoWarningBrush"), QColor(0xE0, 0x55, 0x55)},
            {QStringLiteral("ZupoLightGrayHardBrush"), QColor(0x88, 0x88, 0x88)},
            // the activity glyphs
            {QStringLiteral("ZupoYellowBrush"), QColor(0xF2, 0xC8, 0x0F)},
            {QStringLiteral("ZupoPurpleBrush"), QColor(0x94, 0x5E, 0xCF)},
            {QStringLiteral("ZupoGreenElectricBrush"), QColor(0x1D, 0xE9, 0xB6)},
            {QStringLiteral("ApplicationPageBackgroundThemeBrush"), QColor(0x10, 0x10, 0x10)},
            {QStringLiteral("ExtraSmallFontSize"), 12.0},
            {QStringLiteral("SmallFontSize"), 14.0},
            {QStringLiteral("TextStyleMediumFontSize"), 15.0},
        };
        QVariantMap dark = shared;
        dark.insert(QStringLiteral("ZupoBackgroundBrush"), QColor(0x1E, 0x1E, 0x1E));
        d.ThemeDictionaries.insert(QStringLiteral("Light"), shared);
        d.ThemeDictionaries.insert(QStringLiteral("Dark"), dark);
        return d;
    }();
    return dictionary;
}

const QVariantMap &ThemeResources::ControlPalette()
{
    static const QVariantMap palette = [] {
        const QVariantMap dark = Application().ThemeDictionaries.value(QStringLiteral("Dark"));
        const auto colour = [&dark](const char *key) { return dark.value(QLatin1String(key)).value<QColor>(); };
        const QColor text = colour("WhiteBrush");
        const QColor accent = colour("ZupoGreenBrush");
        const QColor disabled = colour("ZupoGrayMediumSoftBrush");
        const QColor page = colour("ApplicationPageBackgroundThemeBrush");
        const QColor surface = colour("ZupoBackgroundBrush");
        // The shades between page and text that the style draws frames,
        // pressed states and tab backgrounds with, all dark.
        const QColor raised = surface.lighter(130), higher = surface.lighter(160), edge = surface.lighter(220);
        return QVariantMap{
            {QStringLiteral("window"), page},
            {QStringLiteral("windowText"), text},
            {QStringLiteral("base"), surface},
            {QStringLiteral("alternateBase"), raised},
            {QStringLiteral("text"), text},
            {QStringLiteral("button"), raised},
            {QStringLiteral("buttonText"), text},
            {QStringLiteral("brightText"), text},
            {QStringLiteral("highlight"), accent},
            {QStringLiteral("highlightedText"), text},
            {QStringLiteral("link"), accent},
            {QStringLiteral("linkVisited"), accent},
            // a touch lighter than the disabled grey: 4.5:1 on the text boxes' grey too
            {QStringLiteral("placeholderText"), disabled.lighter(115)},
            {QStringLiteral("toolTipBase"), higher},
            {QStringLiteral("toolTipText"), text},
            {QStringLiteral("light"), raised},
            {QStringLiteral("midlight"), higher},
            {QStringLiteral("mid"), edge},
            {QStringLiteral("dark"), surface},
            {QStringLiteral("shadow"), QColor(Qt::black)},
            {QStringLiteral("disabled.text"), disabled},
            {QStringLiteral("disabled.windowText"), disabled},
            {QStringLiteral("disabled.buttonText"), disabled},
            {QStringLiteral("disabled.brightText"), disabled},
        };
    }();
    return palette;
}

} // namespace zupo
