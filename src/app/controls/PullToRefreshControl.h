#pragma once
// Pull-to-refresh around scrolling content: a 100-pixel pull area sits above
// the content and is kept scrolled away; scrolling all the way up shows a
// progress ring and asks the refresh target to reload, for at least a
// second, then scrolls the pull area away again. The view (a Flickable)
// reports its offset and carries out the view changes this object asks for.

#include "app/controls/NotifyControl.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSizeF>
#include <chrono>

namespace zupo {

// A view that reloads its content from the start when pulled down.
class IPullToRefresh
{
public:
    virtual ~IPullToRefresh() = default;
    virtual QCoro::Task<> PullToRefresh() = 0;
};

// The geometry of the border and panel around the pull area and the content.
struct PullToRefreshLayout
{
    struct Rect
    {
        double X, Y, Width, Height;
        bool operator==(const Rect &) const = default;
    };
    // The panel's desired size: the content's width, the viewport's height
    // plus the pull area's. Without a measured pull area or content, the root
    // frame's size and 100 more in height.
    static QSizeF MeasurePanel(std::optional<QSizeF> borderAvailable, std::optional<QSizeF> pullDesired,
                               std::optional<QSizeF> contentDesired, QSizeF rootFrameSize);
    // Pull area at the top in its own size; content below it, as large as the viewport.
    static QList<Rect> ArrangePanel(QSizeF pullDesired, QSizeF borderFinal);
    // One vertical snap point (the pull area's height); none horizontally.
    static QList<float> VerticalSnapPoints(QSizeF pullDesired) { return {float(pullDesired.height())}; }
    static QList<float> HorizontalSnapPoints() { return {}; }
};

class PullToRefreshControl : public NotifyControl
{
    Q_OBJECT
    ZUPO_PROPERTY_INIT(bool, IsPullDownVisualVisible, true)
    ZUPO_PROPERTY(bool, IsProgressRingActive)
    ZUPO_PROPERTY_INIT(bool, IsSnapMandatory, true)
    ZUPO_PROPERTY_INIT(bool, StretchWholeWindow, true)
    ZUPO_PROPERTY(bool, IgnorePullToRefresh)
    ZUPO_PROPERTY(double, PullingGridWidth)
public:
    static constexpr double PullAreaHeight = 100;

    explicit PullToRefreshControl(QObject *parent = nullptr);

    IPullToRefresh *RefreshControl = nullptr;

    // The view is ready: hide the pull area.
    Q_INVOKABLE void OnApplyTemplate(double rootFrameWidth);
    Q_INVOKABLE void OnSizeChanged(double controlWidth, double rootFrameWidth);
    Q_INVOKABLE void OnLoadedOrPanelResized() { emit changeViewRequested(PullAreaHeight, false); }
    // The view's offset changed (the user scrolled, or a change it was asked for).
    Q_INVOKABLE void OnViewChanged(double verticalOffset);
    Q_INVOKABLE void ScrollAway(bool animate) { emit changeViewRequested(PullAreaHeight, animate); }

    QCoro::Task<> RefreshCheck(double verticalOffset);
    bool IsRefreshing() const { return _refreshing; }

    // The ring shows at least this long; the pull visual returns this long
    // after the scroll away (tests shorten them).
    void SetTimings(std::chrono::milliseconds minimumRing, std::chrono::milliseconds settle)
    {
        _minimumRing = minimumRing;
        _settle = settle;
    }

signals:
    // The view changes its vertical offset, with or without animation.
    void changeViewRequested(double verticalOffset, bool animate);
    void RefreshFinished(bool succeeded);

private:
    std::chrono::milliseconds _minimumRing{1000};
    std::chrono::milliseconds _settle{300};
    bool _refreshing = false;
};

} // namespace zupo
