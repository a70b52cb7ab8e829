#pragma once
// Size arithmetic of the post list: the three layout states, the post and
// wrapper sizes, the previous/next button sizes, the grid tiles and the shape
// trigger. Kept free of widgets so it is checked without a window.

#include <QMarginsF>
#include <QString>
#include <optional>

namespace zupo {

// The post list's layout states; None stands for "no state chosen yet".
enum class ListLayoutState { None, Landscape, Square, PortraitCrop };

QString ListLayoutStateName(ListLayoutState state);
ListLayoutState ListLayoutStateFromName(const QString &name);

struct ZupoSizes
{
    double ZupoSize = 0;
    double ZupoWrapperSize = 0;
};

namespace ListLayout {

inline constexpr double MinWideCaptionHeight = 290.0;
inline constexpr double MinInlineCaptionHeight = 290.0;
inline constexpr double NavBarWidth = 49.0;
inline constexpr double MinSideCaptionWidth = 250.0;
inline constexpr double DefaultLoggedOutHeaderHeight = 56.0;
inline constexpr double DefaultItemWidth = 292.0;
// Below this wrapper side the previous/next buttons use their small form.
inline constexpr double SmallButtonWrapperSize = 320.0;

// Post and visible-area sizes for a state. width is the control's width, or the
// root grid's actual width when the control's is 0.
ZupoSizes ComputeZupoSize(ListLayoutState state, double controlWidth, double rootGridWidth,
                          double windowHeight);

// Height left for the list once the visible header and title bar are taken off.
// A visible header that reports height 0 (not laid out yet) counts as the default.
double AvailableHeight(double windowHeight, bool headerVisible, double headerHeight,
                       bool titleBarVisible, double titleBarHeight);

// Unlimited (infinity) when the window is 290 or less high.
double CommentsMaxHeight(double windowHeight);

// Non-finite widths are stored as 0.
double SanitizeWidth(double width);

// Previous/next button form: the small form below or at 320, the large above.
struct ButtonForm
{
    bool UseMinimumHeight = true;
    QMarginsF ContentMargin;
};
ButtonForm NextZupoButtonForm(double wrapperSize);
ButtonForm PreviousZupoButtonForm(double wrapperSize);

// Narrow comments pane height in PortraitCrop (the space under the post).
double PortraitCommentHeight(double windowHeight, double wrapperSize);

// Grid tiles for a grid of the given actual width and left padding.
struct GridTileSize
{
    bool HasTiles = false; // false: only MinPanelWidth applies
    double ItemWidth = 0;
    double ItemHeight = 0;
    double MinPanelWidth = 0;
};
GridTileSize ComputeGridTileSize(double gridWidth, double leftPadding);

// The caption trigger: active while min <= width - height < max (either bound
// may be absent; with neither it is never active; NaN never matches).
bool CaptionTriggerActive(std::optional<double> minAvailable, std::optional<double> maxAvailable,
                          double width, double height);

// The ranges our layout gives the three triggers, one state active at a time:
// Landscape when a side caption of MinSideCaptionWidth fits beside a square
// post, PortraitCrop when the control is clearly taller than wide, Square between.
inline constexpr double LandscapeMinAvailable = MinSideCaptionWidth;
inline constexpr double PortraitMaxAvailable = -150.0;
ListLayoutState StateForSize(double width, double height);

} // namespace ListLayout

// Tracks the window bounds last acted on: changes of 1.0 or less are ignored.
class WindowSizeTracker
{
public:
    struct Change
    {
        bool HeightChanged = false;
        bool WidthChanged = false;
        bool Any() const { return HeightChanged || WidthChanged; }
    };
    Change Update(double width, double height);

private:
    double _oldHeight = 0;
    double _oldWidth = 0;
};

} // namespace zupo
