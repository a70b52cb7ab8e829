/*
 * Drives the pull-to-refresh cycle without touching the view: it signals the offsets to scroll to
 * and is told the ones reached. An offset below 1 starts a cycle: the ring replaces the pull
 * visual, the target reloads, the pull area is scrolled away, and only then does the idle state
 * return.
 */
#include "app/controls/PullToRefreshControl.h"

#include "core/async/Async.h"
#include "app/application/NeighbourServices.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QPointer>
#include <cmath>

Q_LOGGING_CATEGORY(lcPull, "zupo.pulltorefresh")

namespace zupo {

QSizeF PullToRefreshLayout::MeasurePanel(std::optional<QSizeF> borderAvailable, std::optional<QSizeF> pullDesired,
                                         std::optional<QSizeF> contentDesired, QSizeF rootFrameSize)
{
    if (!borderAvailable || !pullDesired || !contentDesired)
        return QSizeF(rootFrameSize.width(), rootFrameSize.height() + 100);
    // A viewport 800 high and a pull area 100 high give a panel 900 high.
    return QSizeF(contentDesired->width(), borderAvailable->height() + pullDesired->height());
}

QList<PullToRefreshLayout::Rect> PullToRefreshLayout::ArrangePanel(QSizeF pullDesired, QSizeF borderFinal)
{
    return {Rect{0, 0, pullDesired.width(), pullDesired.height()},
            Rect{0, pullDesired.height(), borderFinal.width(), borderFinal.height()}};
}

PullToRefreshControl::PullToRefreshControl(QObject *parent) : NotifyControl(parent) {}

void PullToRefreshControl::OnApplyTemplate(double rootFrameWidth)
{
    SetPullingGridWidth(rootFrameWidth);
    emit changeViewRequested(PullAreaHeight, false);
}

void PullToRefreshControl::OnSizeChanged(double controlWidth, double rootFrameWidth)
{
    SetPullingGridWidth(StretchWholeWindow() ? rootFrameWidth : controlWidth);
}

void PullToRefreshControl::OnViewChanged(double verticalOffset)
{
    if (IgnorePullToRefresh()) return;
    RunDetached(RefreshCheck(verticalOffset), "pull to refresh");
}

QCoro::Task<> PullToRefreshControl::RefreshCheck(double verticalOffset)
{
    // Only from idle (the pull visual shows), and only with a target to refresh.
    if (!(verticalOffset < 1.0) || !IsPullDownVisualVisible() || _refreshing || !RefreshControl) co_return;
    QPointer<PullToRefreshControl> self(this);
    // Set before the scroll to 0 is requested, because the view reports that offset back through
    // OnViewChanged and it would otherwise start a second refresh.
    _refreshing = true;
    SetIsSnapMandatory(false);
    emit changeViewRequested(0, true);
    SetIsPullDownVisualVisible(false);
    SetIsProgressRingActive(true);

    bool ok = true;
    // The ring shows for at least its minimum, counted from here; each pause
    // ends early when the control goes, so no refresh outlives it.
    QElapsedTimer ringShown;
    ringShown.start();
    try {
        co_await RefreshControl->PullToRefresh();
    } catch (const std::exception &e) {
        // A failed refresh still ends: the ring must not spin on.
        ok = false;
        qCWarning(lcPull) << "refresh failed:" << e.what();
    }
    // The control may be destroyed while the target reloads, so no member is used before this
    // check.
    if (!self) co_return;
    // With a minimum of 1000 ms, a reload of 300 ms waits 700 more, while one of 1200 ms goes
    // straight on.
    if (const qint64 left = _minimumRing.count() - ringShown.elapsed(); left > 0) {
        DelayFor minimum(this, int(left));
        co_await minimum;
        if (!self) co_return;
    }
    SetIsSnapMandatory(true);
    ScrollAway(true);
    DelayFor settle(this, int(_settle.count()));
    co_await settle;
    if (!self) co_return;
    SetIsPullDownVisualVisible(true);
    SetIsProgressRingActive(false);
    // Cleared only after the scroll away has settled, so offsets reported on the way start
    // nothing. It precedes the signal, so handlers see IsRefreshing() as false.
    _refreshing = false;
    emit RefreshFinished(ok);
}

} // namespace zupo
