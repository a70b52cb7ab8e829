/*
 * Answers the snapping control's questions about a QML ListView by reading its properties and
 * calling its methods by name, and takes the data items from the collection beside it. Both
 * objects are held as guarded pointers, so once either is destroyed the queries that need it give
 * 0, -1 or null. Visible indexes go through IndexAt, which works in content coordinates.
 */
#include "feed/QuickSnapListView.h"

#include "feed/IncrementalLoadingCollection.h"

namespace zupo {

QuickSnapListView::QuickSnapListView(QQuickItem *listView, IncrementalLoadingCollectionBase *items)
    : _listView(listView), _items(items)
{
}

int QuickSnapListView::Count() const { return _items ? _items->rowCount() : 0; }

QObject *QuickSnapListView::ContainerAt(int index) const
{
    if (!_listView || index < 0) return nullptr;
    QQuickItem *item = nullptr;
    // ListView gives null for an index whose delegate does not exist at the moment, so null is a
    // normal answer for rows far from the view.
    QMetaObject::invokeMethod(_listView, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, index));
    return item;
}

QObject *QuickSnapListView::ItemAt(int index) const { return _items ? _items->At(index) : nullptr; }

QObject *QuickSnapListView::ContentOf(QObject *container) const
{
    if (!container) return nullptr;
    const QVariant index = container->property("index");
    return index.isValid() ? ItemAt(index.toInt()) : nullptr;
}

int QuickSnapListView::IndexAt(double y) const
{
    if (!_listView) return -1;
    int index = -1;
    // One pixel inside the left edge, so the probe falls on a delegate and not on its border.
    const double x = _listView->property("contentX").toDouble() + 1;
    QMetaObject::invokeMethod(_listView, "indexAt", Q_RETURN_ARG(int, index), Q_ARG(qreal, x), Q_ARG(qreal, y));
    return index;
}

int QuickSnapListView::FirstVisibleIndex() const
{
    return _listView ? IndexAt(_listView->property("contentY").toDouble() + 1) : -1;
}

int QuickSnapListView::LastVisibleIndex() const
{
    if (!_listView) return -1;
    // With contentY 1000 and height 600 the probe is at 1599. Below the last delegate indexAt
    // gives -1, and the top index stands in.
    const int last = IndexAt(_listView->property("contentY").toDouble() + _listView->height() - 1);
    return last >= 0 ? last : FirstVisibleIndex();
}

double QuickSnapListView::VerticalOffset() const
{
    // ListView may move originY as it lays out delegates, so contentY alone is not the distance
    // from the top.
    return _listView ? _listView->property("contentY").toDouble() - _listView->property("originY").toDouble() : 0;
}

double QuickSnapListView::HorizontalOffset() const
{
    return _listView ? _listView->property("contentX").toDouble() : 0;
}

void QuickSnapListView::PositionAtIndex(int index)
{
    if (!_listView) return;
    // ListView.Beginning == 1
    QMetaObject::invokeMethod(_listView, "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, 1));
}

} // namespace zupo
