#pragma once
// The snapping list: turns scrolling of the feed's list into a life cycle of
// its items (initialized when a container is prepared, activating while it
// scrolls into view, activated when scrolling settles on it, deactivating and
// deactivated when another item takes its place, deinitialized when its
// container is recycled). It knows nothing of posts: it reports containers
// and their data items. The list itself sits behind ISnapListView so the
// logic runs without a window.

#include <QObject>
#include <QPointer>

namespace zupo {

enum class ListViewSnapMode { Horizontal = 0, Vertical = 1 };

enum class ListViewEvent {
    Initializing = 0,
    Deinitializing = 1,
    Activating = 2,
    Activated = 3,
    Deactivating = 4,
    Deactivated = 5,
};

struct ListViewSnapPointsEventArgs
{
    QObject *ItemContainer = nullptr; // the delegate that shows the item
    QObject *Item = nullptr;          // the data item
};

// What the control needs of the list it wraps.
class ISnapListView
{
public:
    virtual ~ISnapListView() = default;
    virtual int Count() const = 0;
    virtual QObject *ContainerAt(int index) const = 0; // null when not realized
    virtual QObject *ItemAt(int index) const = 0;
    virtual QObject *ContentOf(QObject *container) const = 0; // a container's data item
    virtual int FirstVisibleIndex() const = 0;
    virtual int LastVisibleIndex() const = 0;
    virtual double VerticalOffset() const = 0;
    virtual double HorizontalOffset() const = 0;
};

class ListViewSnapPointsControl : public QObject
{
    Q_OBJECT
public:
    explicit ListViewSnapPointsControl(QObject *parent = nullptr);

    ListViewSnapMode SnapMode = ListViewSnapMode::Vertical;

    // The list whose content this control tracks (not owned).
    void SetListView(ISnapListView *listView) { _listView = listView; }
    ISnapListView *ListView() const { return _listView; }

    void ActivateItem(int index);
    void DeActivateItem(int index);
    void EnableScrollViewChangeTracking() { _disableScrollViewChangeTracking = false; }
    void DisableScrollViewChangeTracking() { _disableScrollViewChangeTracking = true; }
    bool IsTrackingEnabled() const { return !_disableScrollViewChangeTracking; }

    // Inputs from the list.
    void OnContainerContentChanging(QObject *container, QObject *item, bool inRecycleQueue);
    void OnListLoaded();
    void OnViewChanged(bool isIntermediate);

    // Forget the remembered containers (the list's containers were all replaced).
    void ResetContainers();

signals:
    void Initializing(const zupo::ListViewSnapPointsEventArgs &e);
    void Deinitializing(const zupo::ListViewSnapPointsEventArgs &e);
    void Activating(const zupo::ListViewSnapPointsEventArgs &e);
    void Activated(const zupo::ListViewSnapPointsEventArgs &e);
    void Deactivating(const zupo::ListViewSnapPointsEventArgs &e);
    void Deactivated(const zupo::ListViewSnapPointsEventArgs &e);

private:
    void OnActivating(QObject *container, QObject *item);
    void OnActivate(QObject *container, QObject *item);
    void OnDeactivating(QObject *container);
    void OnDeactivate(QObject *container);

    ISnapListView *_listView = nullptr;
    double _lastScrollOffset = 0;
    QPointer<QObject> _lastItemActivating;
    QPointer<QObject> _lastItemActivated;
    int _lastInViewIndex = 0;
    bool _disableScrollViewChangeTracking = false;
};

} // namespace zupo

Q_DECLARE_METATYPE(zupo::ListViewSnapPointsEventArgs)
