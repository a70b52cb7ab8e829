/*
 * Turns window and control measurements into the layout state, sizes and margins of the post list.
 * The functions in ListLayout depend only on their arguments and the header's constants: the shape
 * gives a state, the state gives post and wrapper sizes, and the wrapper size in turn decides the
 * button forms and the comment height. WindowSizeTracker alone keeps data between calls.
 */
#include "feed/ListLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zupo {

QString ListLayoutStateName(ListLayoutState state)
{
    switch (state) {
    case ListLayoutState::Landscape: return QStringLiteral("Landscape");
    case ListLayoutState::Square: return QStringLiteral("Square");
    case ListLayoutState::PortraitCrop: return QStringLiteral("PortraitCrop");
    case ListLayoutState::None: break;
    }
    return QString();
}

// Matching is case-sensitive, and any name but these three gives None.
ListLayoutState ListLayoutStateFromName(const QString &name)
{
    if (name == QLatin1String("Landscape")) return ListLayoutState::Landscape;
    if (name == QLatin1String("Square")) return ListLayoutState::Square;
    if (name == QLatin1String("PortraitCrop")) return ListLayoutState::PortraitCrop;
    return ListLayoutState::None;
}

namespace ListLayout {

ZupoSizes ComputeZupoSize(ListLayoutState state, double controlWidth, double rootGridWidth,
                          double windowHeight)
{
    const double w = controlWidth == 0 ? rootGridWidth : controlWidth;
    ZupoSizes s;
    switch (state) {
    case ListLayoutState::PortraitCrop:
        s.ZupoSize = w;
        // At least 290 of the height stays free for the caption: width 400 in a height of 600
        // gives a 400 post in a 310 wrapper, while at height 800 the wrapper is the full 400.
        s.ZupoWrapperSize = std::min(s.ZupoSize, windowHeight - MinInlineCaptionHeight);
        break;
    case ListLayoutState::Square:
        // The post takes the longer side and the wrapper keeps the window height: 700 by 600 gives
        // a 700 post in a 600 wrapper.
        s.ZupoSize = std::max(windowHeight, w);
        s.ZupoWrapperSize = windowHeight;
        break;
    default:
        s.ZupoSize = windowHeight;
        s.ZupoWrapperSize = s.ZupoSize;
        break;
    }
    return s;
}

// A height of 800 with a header not yet measured and a title bar of 32 leaves 800 - 56 - 32 = 712.
double AvailableHeight(double windowHeight, bool headerVisible, double headerHeight,
                       bool titleBarVisible, double titleBarHeight)
{
    double header = 0;
    if (headerVisible) header = headerHeight == 0 ? DefaultLoggedOutHeaderHeight : headerHeight;
    const double titleBar = titleBarVisible ? titleBarHeight : 0;
    return windowHeight - header - titleBar;
}

double CommentsMaxHeight(double windowHeight)
{
    // At 290 or less the subtraction would give zero or a negative maximum, hence no limit there.
    return windowHeight > MinWideCaptionHeight ? windowHeight - MinWideCaptionHeight
                                               : std::numeric_limits<double>::infinity();
}

// The 0 fits ComputeZupoSize, which takes a control width of 0 as a cue to use the root grid's
// width.
double SanitizeWidth(double width) { return std::isfinite(width) ? width : 0.0; }

ButtonForm NextZupoButtonForm(double wrapperSize)
{
    if (wrapperSize <= SmallButtonWrapperSize) return {true, QMarginsF(0, 0, 0, 15)};
    return {false, QMarginsF(0, 0, 0, 45)};
}

// Mirrors NextZupoButtonForm: same threshold and amounts, but the margin is on top instead of at
// the bottom.
ButtonForm PreviousZupoButtonForm(double wrapperSize)
{
    if (wrapperSize <= SmallButtonWrapperSize) return {true, QMarginsF(0, 15, 0, 0)};
    return {false, QMarginsF(0, 45, 0, 0)};
}

double PortraitCommentHeight(double windowHeight, double wrapperSize)
{
    return std::max(0.0, windowHeight - wrapperSize);
}

GridTileSize ComputeGridTileSize(double gridWidth, double leftPadding)
{
    GridTileSize g;
    const double available = gridWidth - leftPadding;
    const double minWidth = 350 - leftPadding;
    // Leaving here also keeps a zero tile width out of the division below.
    if (available <= 0) {
        g.MinPanelWidth = minWidth;
        return g;
    }
    g.HasTiles = true;
    // Less than room for two default tiles: one tile fills the row.
    g.ItemWidth = available < 2 * DefaultItemWidth ? available : DefaultItemWidth;
    g.ItemHeight = g.ItemWidth + 124; // the text under the thumbnail
    // Whole tiles only: width 1000 with padding 20 leaves 980, which holds three tiles of 292, so
    // the panel is 876. With 580 left, one tile of 580 fills the row.
    g.MinPanelWidth = std::max(std::floor(available / g.ItemWidth) * g.ItemWidth, minWidth);
    return g;
}

bool CaptionTriggerActive(std::optional<double> minAvailable, std::optional<double> maxAvailable,
                          double width, double height)
{
    const double available = width - height;
    // The lower bound counts in and the upper does not, so ranges that share a bound never both
    // match.
    if (minAvailable && maxAvailable) return *minAvailable <= available && available < *maxAvailable;
    if (maxAvailable) return available < *maxAvailable;
    if (minAvailable) return available >= *minAvailable;
    return false;
}

// 900 by 600 differs by 300 and is Landscape, 700 by 600 by 100 and is Square, 400 by 600 by -200
// and is PortraitCrop. A difference of exactly -150 is still Square. The ranges cover every
// number, so None is left for NaN.
ListLayoutState StateForSize(double width, double height)
{
    if (CaptionTriggerActive(LandscapeMinAvailable, std::nullopt, width, height))
        return ListLayoutState::Landscape;
    if (CaptionTriggerActive(PortraitMaxAvailable, LandscapeMinAvailable, width, height))
        return ListLayoutState::Square;
    if (CaptionTriggerActive(std::nullopt, PortraitMaxAvailable, width, height))
        return ListLayoutState::PortraitCrop;
    return ListLayoutState::None;
}

} // namespace ListLayout

WindowSizeTracker::Change WindowSizeTracker::Update(double width, double height)
{
    Change c;
    c.HeightChanged = std::abs(_oldHeight - height) > 1.0;
    c.WidthChanged = std::abs(_oldWidth - width) > 1.0;
    // The stored size stays put on small changes, so slow drift adds up: from 600, a move to 600.8
    // is ignored, but 601.6 is then 1.6 away and reported.
    if (!c.Any()) return c;
    _oldHeight = height;
    _oldWidth = width;
    return c;
}

} // namespace zupo
