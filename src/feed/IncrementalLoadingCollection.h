#pragma once
// The paged list behind every scrolling list: a list model that QML views bind
// to. When the view nears its end it calls LoadMoreItemsAsync; the collection
// asks its owner (the page source) for the next page and appends the items.
// The owner decides what a page is; the collection keeps the page number, the
// anchor and the more-items flag.
//
// Items are QObjects owned by the collection: a removed item is deleted later
// (deleteLater), so a view or handler still holding it this turn stays safe.

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>
#include <stdexcept>

#include <QCoroTask>

#include "web/Exception.h"

namespace zupo {

template <typename T>
class ApiResult;

// A fetch the page source gave up.
class CancellationException : public Exception
{
public:
    CancellationException() : Exception(QStringLiteral("The operation was cancelled.")) {}
    explicit CancellationException(const QString &message) : Exception(message) {}
    QString TypeName() const override { return QStringLiteral("CancellationException"); }
    ZUPO_EXCEPTION_CLONE(CancellationException)
};

template <typename T>
struct PagedItemsResult
{
    std::shared_ptr<zupo::ApiResult<void>> ApiResult; // carries the failure of a failed page
    QList<T *> ViewModels;                       // may be empty
    bool IsCancelled = false;
    std::optional<qint64> Anchor;
    QString AnchorStr;                           // the anchor for the next page
    std::optional<qint64> BackAnchor;
    std::optional<bool> HasMoreItems;            // unset: decided by whether the page had items
    // Set by sources that know the outcome without a web result (a page
    // served without a request, a cancelled page); otherwise ApiResult decides.
    std::optional<bool> Failed;

    // Whether the page failed (without an outcome or a result: failed).
    bool HasError() const;
};

// Marks a cancelled page's result as failed (its parsed error becomes a
// CancellationException). Defined beside the web result type.
void MarkPageCancelled(std::shared_ptr<ApiResult<void>> &result);
bool PageResultHasError(const ApiResult<void> *result);

template <typename T>
bool PagedItemsResult<T>::HasError() const
{
    return Failed.has_value() ? *Failed : PageResultHasError(this->ApiResult.get());
}

template <typename T>
class IIncrementalSource
{
public:
    virtual ~IIncrementalSource() = default;
    virtual QCoro::Task<PagedItemsResult<T>> GetPagedItems(int page, int count, QString anchor) = 0;
};

// The list model part, shared by every item type (QML sees this class).
class IncrementalLoadingCollectionBase : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(bool HasMoreItems READ HasMoreItems NOTIFY HasMoreItemsChanged)
    Q_PROPERTY(int Count READ rowCount NOTIFY CountChanged)
    Q_PROPERTY(bool IsLoadingMore READ IsLoadingMore NOTIFY IsLoadingMoreChanged)
public:
    enum Roles { ItemRole = Qt::UserRole + 1 };

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool HasMoreItems() const { return _hasMoreItems; }
    bool IsLoadingMore() const { return _loadingMore; }
    int CurrentPage = 0;
    QString Anchor;

    // The view's entry; the hint is ignored (the page size is fixed).
    Q_INVOKABLE virtual void LoadMoreItemsAsync(int count = 0) = 0;
    Q_INVOKABLE QObject *At(int index) const;
    int IndexOf(const QObject *item) const { return _items.indexOf(const_cast<QObject *>(item)); }
    const QList<QObject *> &Objects() const { return _items; }
    void ResetHasMoreItems() { SetHasMoreItems(true); }

signals:
    void HasMoreItemsChanged();
    void CountChanged();
    void IsLoadingMoreChanged();
    // One page was appended (count items); 0 when nothing came.
    void PageLoaded(int count);

protected:
    explicit IncrementalLoadingCollectionBase(QObject *parent) : QAbstractListModel(parent) {}
    void SetHasMoreItems(bool v);
    void SetLoadingMore(bool v);
    void Append(const QList<QObject *> &items);
    void RemoveFront(int count);
    void RemoveAll();
    void InsertObject(int index, QObject *item);
    void RemoveObjectAt(int index);

    bool _hasMoreItems = false;
    bool _loadingMore = false;
    QList<QObject *> _items;
};

template <typename T>
class IncrementalLoadingCollection : public IncrementalLoadingCollectionBase
{
public:
    // source: the owner, held weakly (it must be a QObject); the collection never keeps it alive.
    IncrementalLoadingCollection(IIncrementalSource<T> *source, int itemsPerPage, QObject *parent = nullptr)
        : IncrementalLoadingCollectionBase(parent), _sourceObject(dynamic_cast<QObject *>(source)),
          _source(source), _itemsPerPage(itemsPerPage)
    {
    }

    int ItemsPerPage() const { return _itemsPerPage; }
    int Count() const { return _items.size(); }
    T *operator[](int i) const { return static_cast<T *>(_items.at(i)); }
    T *ItemAt(int i) const { return i >= 0 && i < _items.size() ? static_cast<T *>(_items.at(i)) : nullptr; }
    int IndexOf(const T *item) const { return IncrementalLoadingCollectionBase::IndexOf(item); }
    QList<T *> Items() const
    {
        QList<T *> out;
        out.reserve(_items.size());
        for (QObject *o : _items) out.append(static_cast<T *>(o));
        return out;
    }

    void LoadMoreItemsAsync(int count = 0) override;

    // Fetches the next page and appends it; returns how many items came.
    // While one load is in flight a second call appends nothing and returns 0.
    QCoro::Task<int> LoadMoreItemsTask(int count = 0);
    // One page at CurrentPage/Anchor, items untouched.
    QCoro::Task<PagedItemsResult<T>> LoadMoreItemsAPI();
    QCoro::Task<PagedItemsResult<T>> Refresh()
    {
        CurrentPage = 1;
        Anchor = QString();
        SetHasMoreItems(false);
        return LoadMoreItemsAPI();
    }
    QCoro::Task<PagedItemsResult<T>> RefreshWithAnchor(const QString &anchor)
    {
        Anchor = anchor;
        SetHasMoreItems(false);
        return LoadMoreItemsAPI();
    }
    // New items arrive before the old ones leave: the list never passes
    // through an empty state and no model reset is raised.
    // hasMore: whether paging goes on after them (unset: when there are items).
    void ResetItems(const QList<T *> &items, std::optional<bool> hasMore = std::nullopt)
    {
        SetHasMoreItems(false);
        const int old = _items.size();
        QList<QObject *> objects;
        for (T *t : items) objects.append(t);
        Append(objects);
        RemoveFront(old);
        SetHasMoreItems(hasMore.value_or(!items.isEmpty()));
    }
    // One item in at index (clamped to the ends); the collection owns it.
    void InsertAt(int index, T *item) { InsertObject(index, item); }
    // The item at index leaves (deleted later); an index out of range does nothing.
    void RemoveAt(int index) { RemoveObjectAt(index); }
    void ClearAndStop()
    {
        SetHasMoreItems(false);
        RemoveAll();
        CurrentPage = 1;
        Anchor = QString();
    }

private:
    QPointer<QObject> _sourceObject;
    IIncrementalSource<T> *_source;
    int _itemsPerPage;
};

// Starts an awaited-by-nobody task, logging what it throws.
// Starts a load nobody awaits (its failure is logged).
void RunDetachedLoad(QCoro::Task<int> task);

template <typename T>
void IncrementalLoadingCollection<T>::LoadMoreItemsAsync(int count)
{
    RunDetachedLoad(LoadMoreItemsTask(count));
}

template <typename T>
QCoro::Task<int> IncrementalLoadingCollection<T>::LoadMoreItemsTask(int)
{
    if (!_sourceObject || !_hasMoreItems) {
        SetHasMoreItems(false);
        co_return 0;
    }
    if (_loadingMore) co_return 0;
    QPointer<IncrementalLoadingCollectionBase> alive(this);
    SetLoadingMore(true);
    if (CurrentPage == 1) CurrentPage = 2;
    PagedItemsResult<T> result = co_await LoadMoreItemsAPI();
    if (!alive) co_return 0;
    SetLoadingMore(false);
    int appended = 0;
    if (!result.ViewModels.isEmpty()) {
        CurrentPage += 1;
        appended = result.ViewModels.size();
        QList<QObject *> objects;
        for (T *t : result.ViewModels) objects.append(t);
        Append(objects);
    }
    emit PageLoaded(appended);
    co_return appended;
}

template <typename T>
QCoro::Task<PagedItemsResult<T>> IncrementalLoadingCollection<T>::LoadMoreItemsAPI()
{
    QPointer<IncrementalLoadingCollectionBase> alive(this);
    PagedItemsResult<T> result;
    if (!_sourceObject) {
        co_return result;
    }
    result = co_await _source->GetPagedItems(CurrentPage, _itemsPerPage, Anchor);
    if (!alive) {
        qDeleteAll(result.ViewModels);
        result.ViewModels.clear();
        co_return result;
    }
    if (result.IsCancelled) {
        MarkPageCancelled(result.ApiResult);
        result.Failed = true;
    } else {
        SetHasMoreItems(result.HasMoreItems.has_value() ? *result.HasMoreItems : !result.ViewModels.isEmpty());
        Anchor = result.AnchorStr;
    }
    co_return result;
}

} // namespace zupo
