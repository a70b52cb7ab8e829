#pragma once
// The paged source behind a profile's post and like grids: the sort of the
// grid's sort menu, the re-post filter, the busy and error flags, the texts
// and buttons of an empty grid, and the grid's scroll offset. Its tiles are
// ProfileThumbnailViewModels (a post, or an upload job the profile adds).

#include "core/NotifyObject.h"
#include "feed/IncrementalLoadingCollection.h"
#include "people/ProfileThumbnailViewModel.h"

namespace zupo {

class ZupoListViewModel : public NotifyObject, public IIncrementalSource<ProfileThumbnailViewModel>
{
    Q_OBJECT
    Q_PROPERTY(QObject *Zupos READ ZuposObject CONSTANT)
    Q_PROPERTY(int ListType READ ListTypeValue CONSTANT)
    ZUPO_PROPERTY(bool, IsSortByNewestChecked)
    ZUPO_PROPERTY(bool, IsSortByOldestChecked)
    ZUPO_PROPERTY(bool, IsSortByPopularChecked)
    ZUPO_PROPERTY(bool, AreRezuposHidden)
    ZUPO_PROPERTY(bool, IsBusy)
    ZUPO_PROPERTY(double, Opacity)
    ZUPO_PROPERTY(bool, IsEmpty)
    ZUPO_PROPERTY(QString, EmptyText)
    ZUPO_PROPERTY(bool, IsExploreButtonVisible)
    ZUPO_PROPERTY(bool, IsUploadZupoArrowButtonVisible)
public:
    enum ZupoListViewModelType { Likes = 0, Posts = 1 };
    Q_ENUM(ZupoListViewModelType)

    static constexpr const char *SortByNewest = "recent";
    static constexpr const char *SortByPopular = "top";
    static constexpr const char *SortByOldest = "oldest";
    static constexpr int PageSize = 80;

    ZupoListViewModel(const QString &userId, ZupoListViewModelType listType, QObject *parent = nullptr);
    // Paging resumes from a saved anchor.
    ZupoListViewModel(const QString &userId, ZupoListViewModelType listType, const QString &anchor,
                      QObject *parent = nullptr);

    ZupoListViewModelType ListType = Posts;
    QString UserId;
    QString ActiveSort;
    // Set when a page failed; never cleared by the model.
    bool HasError = false;
    double VerticalOffset = 0;

    IncrementalLoadingCollection<ProfileThumbnailViewModel> *Zupos() const { return _zupos; }
    QObject *ZuposObject() const { return _zupos; }
    int ListTypeValue() const { return ListType; }

    // Ignored for an empty sort.
    void SetActiveSort(const QString &sort);
    void SetupSortFlags();
    void SetEmptyState(bool isOwner, bool isBlocking, const QString &username, bool showTutorialHints);
    void SetNotEmpty() { SetIsEmpty(false); }

    QCoro::Task<PagedItemsResult<ProfileThumbnailViewModel>> GetPagedItems(int page, int count, QString anchor) override;

private:
    IncrementalLoadingCollection<ProfileThumbnailViewModel> *_zupos;
};

} // namespace zupo
