/*
 * Picks a current container from the scroll offset and the visible indices, and reports its life
 * cycle as signals. Two containers are remembered: the activating one follows the scrolling, the
 * activated one moves only when scrolling settles or ActivateItem is called. In both paths the old
 * container is let go before the new one is announced at each stage.
 */
#include "feed/ListViewSnapPointsControl.h"

#include <cmath>

namespace zupo {

ListViewSnapPointsControl::ListViewSnapPointsControl(QObject *parent) : QObject(parent)
{
    // Queued connections copy signal arguments, which needs the type known to Qt's meta-object
    // system.
    qRegisterMetaType<ListViewSnapPointsEventArgs>();
}

void ListViewSnapPointsControl::OnActivating(QObject *container, QObject *item)
{
    // An item given by the caller wins; otherwise the list is asked, and without a list the item
    // is null.
    emit Activating({container, item ? item : (_listView ? _listView->ContentOf(container) : nullptr)});
}

void ListViewSnapPointsControl::OnActivate(QObject *container, QObject *item)
{
    emit Activated({container, item ? item : (_listView ? _listView->ContentOf(container) : nullptr)});
}

void ListViewSnapPointsControl::OnDeactivating(QObject *container)
{
    emit Deactivating({container, _listView ? _listView->ContentOf(container) : nullptr});
}

void ListViewSnapPointsControl::OnDeactivate(QObject *container)
{
    emit Deactivated({container, _listView ? _listView->ContentOf(container) : nullptr});
}

void ListViewSnapPointsControl::OnContainerContentChanging(QObject *container, QObject *item,
                                                           bool inRecycleQueue)
{
    if (!container) return;
    if (inRecycleQueue) emit Deinitializing({container, item});
    else emit Initializing({container, item});
}

void ListViewSnapPointsControl::OnListLoaded()
{
    // A repeated load activates nothing while the activated container lives. If it was destroyed,
    // the QPointer reads null and the last index is activated again.
    if (_disableScrollViewChangeTracking || _lastItemActivated) return;
    ActivateItem(_lastInViewIndex);
}

void ListViewSnapPointsControl::OnViewChanged(bool isIntermediate)
{
    if (_disableScrollViewChangeTracking || !_listView) return;
    // Rounding hides sub-pixel movement: 100.2 and 100.4 both count as 100, so no direction is
    // read from them.
    const double offset = std::round(SnapMode == ListViewSnapMode::Vertical ? _listView->VerticalOffset()
                                                                           : _listView->HorizontalOffset());
    const int first = _listView->FirstVisibleIndex();
    const int last = _listView->LastVisibleIndex();
    // An unchanged offset keeps the index, so a final event at the same offset settles on the item
    // the last movement chose.
    int index = _lastInViewIndex;
    if (offset < _lastScrollOffset) index = first;      // scrolling back
    else if (offset > _lastScrollOffset) index = last;  // scrolling on
    _lastInViewIndex = index;

    QObject *container = _listView->ContainerAt(index);
    // The offset is not stored on this exit, so the next event still measures its direction from
    // the last handled one.
    if (!container) return;
    if (container != _lastItemActivating) {
        if (_lastItemActivating) OnDeactivating(_lastItemActivating);
        OnActivating(container, nullptr);
        _lastItemActivating = container;
    }
    if (!isIntermediate) {
        if (_lastItemActivated && _lastItemActivated != container) OnDeactivate(_lastItemActivated);
        // Sent each time scrolling settles, even on the container already active, so handlers must
        // accept repeats.
        OnActivate(container, nullptr);
        _lastItemActivated = container;
    }
    _lastScrollOffset = offset;
}

// Runs both stages at once and ignores the tracking switch, so an item can be activated while
// tracking is off. An index without a realized container changes nothing.
void ListViewSnapPointsControl::ActivateItem(int index)
{
    if (!_listView) return;
    QObject *container = _listView->ContainerAt(index);
    if (!container) return;
    QObject *item = _listView->Count() > 0 ? _listView->ItemAt(index) : nullptr;
    if (_lastItemActivating && _lastItemActivating != container) OnDeactivating(_lastItemActivating);
    OnActivating(container, item);
    _lastItemActivating = container;
    if (_lastItemActivated && _lastItemActivated != container) OnDeactivate(_lastItemActivated);
    OnActivate(container, item);
    _lastItemActivated = container;
    // Offset and index are saved so that the next OnViewChanged judges direction from this item.
    _lastScrollOffset = std::round(SnapMode == ListViewSnapMode::Vertical ? _listView->VerticalOffset()
                                                                         : _listView->HorizontalOffset());
    _lastInViewIndex = index;
}

// Only sends the two signals; the remembered containers, index and offset stay as they are.
void ListViewSnapPointsControl::DeActivateItem(int index)
{
    if (!_listView) return;
    QObject *container = _listView->ContainerAt(index);
    if (!container) return;
    OnDeactivating(container);
    OnDeactivate(container);
}

// Sends no deactivation signals. Afterwards OnListLoaded can activate again, starting from index
// 0.
void ListViewSnapPointsControl::ResetContainers()
{
    _lastItemActivating = nullptr;
    _lastItemActivated = nullptr;
    _lastInViewIndex = 0;
    _lastScrollOffset = 0;
}

} // namespace zupo
