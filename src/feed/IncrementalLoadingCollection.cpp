/*
 * Holds the row list of a paged list model and tells bound views about each change to it. The
 * paging template decides when to fetch and hands the fetched objects to Append, while objects
 * leave through RemoveFront or RemoveObjectAt. Rows change only between Qt's begin and end calls,
 * and CountChanged follows once they are settled.
 */
#include "feed/IncrementalLoadingCollection.h"

#include <QLoggingCategory>

#include <algorithm>

#include "core/async/Async.h"

namespace zupo {

Q_LOGGING_CATEGORY(lcPaging, "zupo.feed.paging")

int IncrementalLoadingCollectionBase::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : _items.size();
}

QVariant IncrementalLoadingCollectionBase::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= _items.size()) return {};
    if (role == ItemRole) return QVariant::fromValue(_items.at(index.row()));
    return {};
}

QHash<int, QByteArray> IncrementalLoadingCollectionBase::roleNames() const
{
    return {{ItemRole, "item"}};
}

QObject *IncrementalLoadingCollectionBase::At(int index) const
{
    return index >= 0 && index < _items.size() ? _items.at(index) : nullptr;
}

void IncrementalLoadingCollectionBase::SetHasMoreItems(bool v)
{
    // ResetItems lowers this flag and then sets it anew, so a view sees a fresh change even when
    // more items were expected before and after.
    if (_hasMoreItems == v) return;
    _hasMoreItems = v;
    emit HasMoreItemsChanged();
}

void IncrementalLoadingCollectionBase::SetLoadingMore(bool v)
{
    if (_loadingMore == v) return;
    _loadingMore = v;
    emit IsLoadingMoreChanged();
}

void IncrementalLoadingCollectionBase::Append(const QList<QObject *> &items)
{
    if (items.isEmpty()) return;
    // Qt counts the last row in: three items added to five rows announce rows 5 to 7.
    beginInsertRows({}, _items.size(), _items.size() + items.size() - 1);
    for (QObject *o : items) {
        o->setParent(this);
        _items.append(o);
    }
    endInsertRows();
    emit CountChanged();
}

// count must not exceed the number of rows, since it is announced to the views unclamped.
void IncrementalLoadingCollectionBase::RemoveFront(int count)
{
    if (count <= 0) return;
    beginRemoveRows({}, 0, count - 1);
    // The pointers are copied out first because _items drops them before they are deleted.
    const QList<QObject *> gone = _items.mid(0, count);
    _items.remove(0, count);
    endRemoveRows();
    for (QObject *o : gone) o->deleteLater();
    emit CountChanged();
}

void IncrementalLoadingCollectionBase::InsertObject(int index, QObject *item)
{
    if (!item) return;
    // With four items, index 9 becomes 4 (an append) and -2 becomes 0.
    index = std::clamp(index, 0, int(_items.size()));
    beginInsertRows({}, index, index);
    item->setParent(this);
    _items.insert(index, item);
    endInsertRows();
    emit CountChanged();
}

void IncrementalLoadingCollectionBase::RemoveObjectAt(int index)
{
    if (index < 0 || index >= _items.size()) return;
    beginRemoveRows({}, index, index);
    QObject *gone = _items.takeAt(index);
    endRemoveRows();
    gone->deleteLater();
    emit CountChanged();
}

void IncrementalLoadingCollectionBase::RemoveAll() { RemoveFront(_items.size()); }

void RunDetachedLoad(QCoro::Task<int> task) { RunDetached(std::move(task), "load more items"); }

} // namespace zupo
