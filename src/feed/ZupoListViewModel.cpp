/*
 * Loads a user's posts or likes page by page and turns each post into a grid tile. The model hands
 * itself to its collection as the source, and GetPagedItems is the method that serves a page. The
 * anchor of each reply is passed back as the starting point of the next page, and a blank one ends
 * the list. Sort and re-post filter are read when a request starts, so changing them affects later
 * pages and does not reload those already shown.
 */
#include "feed/ZupoListViewModel.h"

#include "app/application/App.h"
#include "core/Extensions.h"
#include "core/ResourceHelper.h"
#include "feed/ZupoViewModel.h"
#include "models/BaseZupoResponseModel.h"
#include "models/ZupoTimelineMetaData.h"
#include "web/WebDataProvider.h"

namespace zupo {

ZupoListViewModel::ZupoListViewModel(const QString &userId, ZupoListViewModelType listType, QObject *parent)
    : NotifyObject(parent), ListType(listType), UserId(userId),
      _zupos(new IncrementalLoadingCollection<ProfileThumbnailViewModel>(this, PageSize, this))
{
    // The grid stays transparent until the first page is asked for; GetPagedItems sets the opacity
    // to 1.
    SetOpacity(0);
    SetIsSortByNewestChecked(true);
    ActiveSort = QString::fromLatin1(SortByNewest);
}

ZupoListViewModel::ZupoListViewModel(const QString &userId, ZupoListViewModelType listType, const QString &anchor,
                                     QObject *parent)
    : ZupoListViewModel(userId, listType, parent)
{
    // Set before a page is requested, so the saved anchor is in place for the first one.
    _zupos->Anchor = anchor;
}

void ZupoListViewModel::SetActiveSort(const QString &sort)
{
    if (sort.isEmpty()) return;
    ActiveSort = sort;
    SetupSortFlags();
}

// Derives the three menu checks from ActiveSort, so at most one is on: "top" checks popular alone,
// and an unknown sort checks none.
void ZupoListViewModel::SetupSortFlags()
{
    SetIsSortByNewestChecked(ActiveSort == QLatin1String(SortByNewest));
    SetIsSortByOldestChecked(ActiveSort == QLatin1String(SortByOldest));
    SetIsSortByPopularChecked(ActiveSort == QLatin1String(SortByPopular));
}

// Picks the text by owner first, then by list type. Blocking matters only for another user's
// posts: their likes show the same text either way. The buttons are hidden at the start because an
// earlier call may have left one visible.
void ZupoListViewModel::SetEmptyState(bool isOwner, bool isBlocking, const QString &username, bool showTutorialHints)
{
    SetIsExploreButtonVisible(false);
    SetIsUploadZupoArrowButtonVisible(false);
    SetIsEmpty(true);
    auto text = [](const char *key) { return ResourceHelper::GetString(QString::fromLatin1(key)); };
    if (isOwner && ListType == Posts) {
        SetIsUploadZupoArrowButtonVisible(showTutorialHints);
        SetEmptyText(text("ProfileNoPostsYou"));
    } else if (isOwner) {
        SetIsExploreButtonVisible(true);
        SetEmptyText(text("ProfileNoLikesYou") + QStringLiteral("\n  ") + text("CheckOutSomeNewZupos"));
    } else if (ListType == Posts && isBlocking) {
        SetEmptyText(text("NoPostsFound"));
    } else if (ListType == Posts) {
        SetEmptyText(Extensions::FormatInvariant(text("ProfileNoPostsUsername"), {username}));
    } else {
        SetEmptyText(Extensions::FormatInvariant(text("ProfileNoLikesUsername"), {username}));
    }
    // Raised here explicitly as well, so listeners read the state again even if the list was
    // already marked empty.
    emit IsEmptyChanged();
    emit PropertyChanged(QStringLiteral("IsEmpty"));
}

QCoro::Task<PagedItemsResult<ProfileThumbnailViewModel>> ZupoListViewModel::GetPagedItems(int page, int count,
                                                                                           QString anchor)
{
    SetIsBusy(true);
    SetOpacity(1);
    PagedItemsResult<ProfileThumbnailViewModel> result;
    // Page 1 may have a blank anchor, meaning the start of the list. On page 2 a blank anchor
    // would fetch the start again and show it twice.
    if (page > 1 && anchor.trimmed().isEmpty()) {
        // The list has ended: nothing more to ask for.
        SetIsBusy(false);
        result.Failed = false;
        result.HasMoreItems = false;
        co_return result;
    }
    QPointer<ZupoListViewModel> self(this);
    const QString userId = UserId;
    const QString sort = ActiveSort;
    ApiResult<BaseZupoResponseModel<ZupoTimelineMetaData>> reply;
    if (ListType == Posts) {
        auto request = App::Api().GetTimelineUser(userId, anchor, count, sort, AreRezuposHidden());
        reply = co_await request;
    } else {
        auto request = App::Api().GetUserLikes(userId, anchor, count, sort);
        reply = co_await request;
    }
    // The model may have been destroyed while waiting, so no member is touched before this check.
    if (!self) co_return result;
    const ZupoTimelineMetaData *data = reply.Model ? reply.Model->Data : nullptr;
    if (reply.HasError() || !data) {
        HasError = true;
        SetIsBusy(false);
        result.ApiResult = std::make_shared<decltype(reply)>(std::move(reply));
        // The failed page's own anchor goes back, so the same page can be requested again.
        result.AnchorStr = anchor;
        result.Failed = true;
        co_return result;
    }
    // Both signs are needed: an anchor without a next page, or a next page with a blank anchor,
    // ends the list.
    const bool hasMore = !data->AnchorStr().trimmed().isEmpty() && data->NextPage().has_value();
    SetIsBusy(false);
    for (ZupoModel *record : data->Records()) {
        if (!record) continue;
        const RecordType type = record->RecordType();
        // Other record types are skipped, so a page can yield fewer tiles than count, or none, and
        // still have more to follow.
        if (type != RecordTypes::Post) continue;
        record->setParent(nullptr); // out of the reply's envelope
        // This is the anchor the page was requested with, not the one for the next page.
        record->SetApiAnchor(anchor);
        result.ViewModels.append(new ProfileThumbnailViewModel(new ZupoViewModel(record, QString())));
    }
    result.AnchorStr = data->AnchorStr();
    result.HasMoreItems = hasMore;
    // Moved last, because data points into the reply and is read up to here.
    result.ApiResult = std::make_shared<decltype(reply)>(std::move(reply));
    co_return result;
}

} // namespace zupo
