// List and grid modes, and the sizes of the list: the layout state chosen by
// the control's shape, the post and wrapper sizes, the grid tiles, and the
// hookup of the QML list view.
#include "feed/ZupoListControl.h"

#include <QQmlEngine>

#include "core/async/Async.h"
#include "app/navigation/NavigationExtensions.h"
#include "app/navigation/ViewContext.h"
#include "core/PageTypes.h"
#include "core/json/Serialization.h"
#include "models/ZupoTimelinePageParams.h"
#include "platform/ui/Frame.h"
#include "feed/QuickSnapListView.h"
#include "feed/ZupoMediaSource.h"
#include "platform/media/MediaPlayer.h"

namespace zupo {

// Opacity and the two list mode signals change only when the mode does. The bio update and
// IsNarrowStateChanged run on every call, so setting the same mode again still refreshes what
// combines list mode with the narrow state.
void ZupoListControl::SetIsListMode(bool v)
{
    if (_isListMode != v) {
        _isListMode = v;
        SetZupoListOpacity(v ? 1.0 : 0.0);
        emit IsListModeChanged();
        emit PropertyChanged(QStringLiteral("IsListMode"));
    }
    if (IsUserTimeline()) UpdateNarrowBio();
    emit IsNarrowStateChanged(); // IsListModeAndNarrow / IsListModeAndWide
}

bool ZupoListControl::IsNarrowBioVisibleAndActivated() const
{
    // The comments state counts only while a post is active; without one the bio stays visible
    // even if the comments flag is set.
    return _isNarrowState && IsUserTimeline() && _isListMode && (!_activeZupo || !IsCommentsActivated());
}

void ZupoListControl::FullScreenTapped()
{
    ZupoTimelinePageParams p;
    p.SetPostId(_activeZupo ? _activeZupo->PostId() : QString(""));
    p.SetType(Source);
    p.SetIsGridMode(false);
    switch (Source) {
    case ZupoListTypes::Channel:
    case ZupoListTypes::ChannelFeatured:
    case ZupoListTypes::ChannelRecent:
        p.SetChannelId(ChannelId);
        p.SetTitle(PageTitle());
        p.SetHideExploreHeader(true);
        break;
    case ZupoListTypes::SingleZupo: p.SetHideExploreHeader(true); break;
    case ZupoListTypes::TimelinePath: p.SetTimelinePath(TimelinePath); break;
    case ZupoListTypes::Tag: p.SetSearchTag(SearchTag); break;
    // Returning here drops the half-filled parameters, so these lists never reach the navigation
    // below.
    default: return; // other lists have no page of their own
    }
    ViewContext *view = ViewContext::Current();
    if (platform::ui::Frame *frame = view ? view->RootFrame() : nullptr)
        NavigationExtensions::NavigateWithObject(frame, QString::fromLatin1(PageTypes::ZupoTimelinePage),
                                                 Serialization::SerializeType(&p));
}

void ZupoListControl::GridItemRightTapped(QObject *post, double windowX, double windowY)
{
    auto *vm = qobject_cast<ZupoViewModel *>(post);
    if (!vm) return;
    // ShowGridContextMenu gets only a position and the ownership flag, so the chosen post has to
    // be stored here before the menu opens.
    _gridSelectedZupo = vm;
    const QString me = FeedServices::Current().SessionUserId();
    // Qt treats a null and an empty QString as equal. Without the null test, a missing session id
    // would match a post whose user id is empty and mark it as the user's own.
    const bool isMine = !me.isNull() && vm->UserId() == me;
    ShowGridContextMenu(windowX, windowY, isMine);
}

void ZupoListControl::ShowGrid()
{
    // ActiveIndex is read before ShowGridView starts, because that method clears the active post.
    RunDetached(ShowGridView(ActiveIndex(), true), "show grid");
}

void ZupoListControl::GridItemTapped(int index)
{
    SetAutoPlay(true);
    RunDetached(GridItemTappedAsync(index), "grid item");
}

QCoro::Task<> ZupoListControl::GridItemTappedAsync(int index)
{
    // The control can be destroyed while the post starts. The QPointer turns null then, and the
    // test after the await keeps the members from being touched.
    QPointer<ZupoListControl> self(this);
    co_await HideGridAndPlayZupo(index);
    // Back returns to the grid at the tapped tile.
    if (self && NavigationHelper) PushNavigation(ZupoListNavigationTypes::Grid, index);
}

// Nothing is awaited here, so the switch runs in one go. Snap tracking stays off when it ends;
// HideGridAndPlayZupo turns it on again once the list is back. With push false the grid shows
// without a new navigation entry.
QCoro::Task<> ZupoListControl::ShowGridView(int index, bool push)
{
    // Neither the grid's pull nor the snap tracking reacts to the switch.
    _gridPull->SetIgnorePullToRefresh(true);
    _snapPoints->DisableScrollViewChangeTracking();
    if (_controlWidth == 0 && _rootGridWidth > 0) {
        // The list never had its width: the grid takes the control's.
        SetControlWidth(_rootGridWidth);
        UpdateZupoSize();
    }
    if (_activeZupo) {
        _activeZupo->SetIsPlaying(false);
        // The media source is reached through the active post, so the player is released before
        // SetActiveZupo clears it.
        _activeZupo->MediaSource()->CleanUp(Player());
        SetActiveZupo(nullptr);
    }
    _lastZupoIndex.reset();
    _lastPlayedZupo = nullptr;
    SetIsListMode(false);
    // An index outside the list, such as -1 or any index into an empty list, only skips the
    // scroll; the grid is shown all the same.
    if (index >= 0 && index < _zupoList->Count()) emit scrollToIndexRequested(index, true);
    DeactivateAllZupoListViewItems();
    // Back returns to the list at the post that was active.
    if (NavigationHelper && push) PushNavigation(ZupoListNavigationTypes::ZupoList, index);
    _gridPull->SetIgnorePullToRefresh(false);
    co_return;
}

// The way from grid to list, shared by a tapped tile and FindGridZupoToPlay. Pull to refresh and
// snap tracking stay off until PlayZupo has finished, so the scrolling it may cause is not taken
// for the user's.
QCoro::Task<> ZupoListControl::HideGridAndPlayZupo(int index)
{
    _snapPoints->DisableScrollViewChangeTracking();
    _listPull->SetIgnorePullToRefresh(true);
    StopGridZupo();
    // StopGridZupo clears only the playing flag of the previewed post. The loop flag is cleared
    // here as well, so the post enters the list in a neutral state.
    if (ZupoViewModel *post = ItemAtOrNull(index)) {
        post->SetIsPlaying(false);
        post->SetLoopZupo(false);
    }
    SetIsListMode(true);
    SetActiveZupo(nullptr);
    _snapPoints->ResetContainers();
    QPointer<ZupoListControl> self(this);
    co_await PlayZupo(index);
    if (!self) co_return;
    _listPull->SetIgnorePullToRefresh(false);
    _snapPoints->EnableScrollViewChangeTracking();
}

void ZupoListControl::SetWindowHeight(double h)
{
    const double titleBar = TitleBarHeight();
    // A title bar height of 0 stands for a hidden or absent bar, so the one number also supplies
    // the visibility flag. The stored _windowHeight is the height left over, not h itself.
    const double available = ListLayout::AvailableHeight(h, _headerVisible, _headerHeight, titleBar > 0, titleBar);
    if (_windowHeight != available) {
        _windowHeight = available;
        emit PropertyChanged(QStringLiteral("WindowHeight"));
    }
    emit WindowHeightChanged(); // CommentsMaxHeight follows every assignment
}

double ZupoListControl::TitleBarHeight()
{
    // The bar is the shell's; its state is read through its properties.
    const ViewContext *view = ViewContext::Current();
    const QObject *bar = view ? view->TitleBar() : nullptr;
    // A property the bar lacks reads as an invalid QVariant, which converts to false here and to 0
    // below.
    if (!bar || !bar->property("IsVisible").toBool()) return 0;
    return bar->property("ActualHeight").toDouble();
}

void ZupoListControl::SetControlWidth(double w)
{
    // The sanitized width is compared, so two raw values that sanitize to the same width raise no
    // second signal.
    const double width = ListLayout::SanitizeWidth(w);
    if (_controlWidth == width) return;
    _controlWidth = width;
    emit ControlWidthChanged();
    emit PropertyChanged(QStringLiteral("ControlWidth"));
}

void ZupoListControl::SetHeaderHeight(double h)
{
    if (_headerHeight == h) return;
    _headerHeight = h;
    emit HeaderHeightChanged();
    HeaderChanged();
}

void ZupoListControl::SetHeaderVisible(bool v)
{
    if (_headerVisible == v) return;
    _headerVisible = v;
    emit HeaderHeightChanged();
    HeaderChanged();
}

// The header takes its height off the window's: the post sizes follow.
void ZupoListControl::HeaderChanged()
{
    // _boundsHeight keeps the full window height. Passing _windowHeight instead would take the
    // header off twice. Before the first size arrives there is nothing to recompute.
    if (_boundsHeight <= 0) return;
    SetWindowHeight(_boundsHeight);
    UpdateZupoSize();
}

void ZupoListControl::SizeChanged(double controlWidth, double controlHeight, double windowWidth, double windowHeight)
{
    // Stored first because UpdateLayout below leads to UpdateZupoSize, which reads it.
    _rootGridWidth = controlWidth;
    // The comparison is with the size last drawn, so small steps add up: from 800, a width of
    // 800.6 is skipped, but 801.2 differs by 1.2 and redraws.
    if (std::abs(_canvasWidth - controlWidth) > 1.0 || std::abs(_canvasHeight - controlHeight) > 1.0) {
        _canvasWidth = controlWidth;
        _canvasHeight = controlHeight;
        RedrawBackground();
    }
    const ListLayoutState state = ListLayout::StateForSize(controlWidth, controlHeight);
    if (state != _layoutState) UpdateLayout(state);
    const WindowSizeTracker::Change change = _sizeTracker.Update(windowWidth, windowHeight);
    if (!change.Any()) return;
    if (change.HeightChanged) {
        _boundsHeight = windowHeight;
        SetWindowHeight(windowHeight);
        if (IsCommentsActivated()) HandleCommentDisplaySize();
    }
    // The width has to be set before UpdateZupoSize, which computes the post from it.
    if (change.WidthChanged) SetControlWidth(controlWidth);
    UpdateZupoSize();
    // The narrow pane takes the room the post leaves at its new size.
    HandleCommentDisplaySize();
}

// Applies everything that hangs on the layout state. Landscape is the only wide state; all others
// count as narrow. A None state leaves the previous layout in place.
void ZupoListControl::UpdateLayout(ListLayoutState state)
{
    if (state == ListLayoutState::None) return;
    _layoutState = state;
    SetLayoutState(ListLayoutStateName(state));
    const bool narrow = state != ListLayoutState::Landscape;
    SetInlineCaptionVisibility(state == ListLayoutState::PortraitCrop);
    SetOverlayCaptionVisibility(state == ListLayoutState::Square);
    SetZupoVerticalAlignment(narrow ? QStringLiteral("Center") : QStringLiteral("Top"));
    if (_isNarrowState != narrow) {
        _isNarrowState = narrow;
        emit IsNarrowStateChanged();
        emit PropertyChanged(QStringLiteral("IsNarrowState"));
        UpdateNarrowBio(); // UpdateNarrowState
        // The comment being typed moves to the pane of the new layout, which opens.
        if (_activeZupo && IsCommentsActivated()) {
            SyncTextEditBoxes(narrow);
            HandleCommentsTapped(true);
        }
    }
    // The post is sized before the comments pane, which depends on the room the post leaves.
    UpdateZupoSize();
    HandleCommentDisplaySize();
    SyncLoopButtonsAndHideInlineNextButton();
}

void ZupoListControl::UpdateZupoSize()
{
    const ZupoSizes s = ListLayout::ComputeZupoSize(_layoutState, _controlWidth, _rootGridWidth, _windowHeight);
    SetZupoSize(s.ZupoSize);
    SetZupoWrapperSize(s.ZupoWrapperSize);
    // The buttons take their form from the wrapper size, so they are updated after it is set.
    UpdateZupoButtonSizes();
}

void ZupoListControl::UpdateZupoButtonSizes()
{
    if (!_activeZupo) return;
    if (_activeZupo->IsPreviousButtonEnabled()) UpdatePreviousZupoButtonSize(_activeZupo);
    if (_activeZupo->IsNextButtonEnabled()) UpdateNextZupoButtonSize(_activeZupo);
}

// The margin is written only when the form changes.
void ZupoListControl::UpdateNextZupoButtonSize(ZupoViewModel *post)
{
    const ListLayout::ButtonForm form = ListLayout::NextZupoButtonForm(ZupoWrapperSize());
    // The flag on the post records the form last applied to it. Each post carries its own, so one
    // that becomes active after a resize still gets its new margin.
    if (form.UseMinimumHeight == post->NextButtonSmall()) return;
    post->SetNextButtonSmall(form.UseMinimumHeight);
    post->SetNextButtonContentMargin(form.ContentMargin.bottom());
}

void ZupoListControl::UpdatePreviousZupoButtonSize(ZupoViewModel *post)
{
    const ListLayout::ButtonForm form = ListLayout::PreviousZupoButtonForm(ZupoWrapperSize());
    if (form.UseMinimumHeight == post->PreviousButtonSmall()) return;
    post->SetPreviousButtonSmall(form.UseMinimumHeight);
    post->SetPreviousButtonContentMargin(form.ContentMargin.top());
}

void ZupoListControl::GridSizeChanged(double gridWidth, double leftPadding)
{
    const ListLayout::GridTileSize g = ListLayout::ComputeGridTileSize(gridWidth, leftPadding);
    if (_gridMinPanelWidth != g.MinPanelWidth) {
        _gridMinPanelWidth = g.MinPanelWidth;
        emit GridMinPanelWidthChanged();
    }
    // The minimum panel width is published even without tiles; the item sizes then keep their last
    // values.
    if (!g.HasTiles) return;
    SetGridItemWidth(g.ItemWidth);
    SetGridItemHeight(g.ItemHeight);
}

void ZupoListControl::ScrollGridTo(double offset)
{
    // A target of 0 or more is a pending request and -1 means none. Clamping keeps a negative
    // offset from reading as none: ScrollGridTo(-30) requests 0, and GridScrollApplied then
    // records offset 0 and resets the target to -1.
    _gridScrollTarget = std::max(0.0, offset);
    emit GridScrollTargetChanged();
}

void ZupoListControl::GridScrollApplied()
{
    // A report with no request pending must not overwrite the recorded offset, which
    // FindGridZupoToPlay uses to pick the first tile in view.
    if (_gridScrollTarget < 0) return;
    _gridScrollOffset = _gridScrollTarget;
    _gridScrollTarget = -1;
    emit GridScrollTargetChanged();
}

// ---- the QML list

void ZupoListControl::AttachListView(QQuickItem *listView)
{
    // The control owns this wrapper; _snapPoints gets a plain pointer to it.
    _quickListView = std::make_unique<QuickSnapListView>(listView, _zupoList);
    _snapPoints->SetListView(_quickListView.get());
    RegisterFeedImageProviders(qmlEngine(listView));
}

// Replaces the QML wrapper with a view the control does not own, so whoever passes it must keep it
// alive while _snapPoints uses it.
void ZupoListControl::SetSnapListView(ISnapListView *view)
{
    _quickListView.reset();
    _snapPoints->SetListView(view);
}

void ZupoListControl::ContainerChanged(QQuickItem *container, bool recycling)
{
    // Containers may report before a view is set; without one their content cannot be looked up.
    if (!_snapPoints->ListView()) return;
    _snapPoints->OnContainerContentChanging(container, _snapPoints->ListView()->ContentOf(container), recycling);
}

void ZupoListControl::ListViewChanged(bool isIntermediate) { _snapPoints->OnViewChanged(isIntermediate); }

void ZupoListControl::ListLoaded() { _snapPoints->OnListLoaded(); }

} // namespace zupo
