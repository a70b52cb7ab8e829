#pragma once
// The snapping list's view of a QML ListView: containers are the delegate
// items, the data item of a container is its "item" role, visible indexes
// come from indexAt at the top and bottom edges.

#include <QPointer>
#include <QQuickItem>

#include "feed/ListViewSnapPointsControl.h"

namespace zupo {

class IncrementalLoadingCollectionBase;

class QuickSnapListView : public ISnapListView
{
public:
    QuickSnapListView(QQuickItem *listView, IncrementalLoadingCollectionBase *items);

    int Count() const override;
    QObject *ContainerAt(int index) const override;
    QObject *ItemAt(int index) const override;
    QObject *ContentOf(QObject *container) const override;
    int FirstVisibleIndex() const override;
    int LastVisibleIndex() const override;
    double VerticalOffset() const override;
    double HorizontalOffset() const override;

    void PositionAtIndex(int index);
    QQuickItem *Item() const { return _listView; }

private:
    int IndexAt(double y) const;
    QPointer<QQuickItem> _listView;
    QPointer<IncrementalLoadingCollectionBase> _items;
};

} // namespace zupo
