/*
 * Holds one post's comments and fetches further pages of them. Each fetch sends the current Anchor
 * and, when a page arrives, stores that page's anchor for the next call, so pages must be asked
 * for one after another.
 */
#include "feed/CommentsViewModel.h"

#include <QPointer>

#include "core/json/Serialization.h"
#include "feed/FeedServices.h"
#include "models/CommentMetaModel.h"
#include "web/WebDataProvider.h"

namespace zupo {

CommentsViewModel::CommentsViewModel(const QString &postId, QObject *parent)
    : NotifyObject(parent), _postId(postId), _commentsList(new IncrementalLoadingCollection<CommentModel>(nullptr, 20, this))
{
}

CommentsViewModel::CommentsViewModel(const QString &postId, const QList<CommentModel *> &comments, QObject *parent)
    : CommentsViewModel(postId, parent)
{
    QList<CommentModel *> copies;
    // Null entries are skipped, and the caller's own comments stay untouched because only deep
    // copies enter the list.
    for (const CommentModel *c : comments)
        if (c) copies << Serialization::DeepCopy(c).release();
    _commentsList->ResetItems(copies, false);
}

QString CommentsViewModel::TapToLoadMore() const { return FeedServices::Tr(QStringLiteral("tap_to_load_more")); }

QCoro::Task<PagedItemsResult<CommentModel>> CommentsViewModel::GetPagedItems(int page, int size)
{
    PagedItemsResult<CommentModel> out;
    WebDataProvider *api = FeedServices::Current().Api ? FeedServices::Current().Api() : nullptr;
    if (!api) {
        out.Failed = true;
        co_return out;
    }
    // The model may be destroyed while the request is pending, so after the await it is reached
    // only through this guarded pointer.
    QPointer<CommentsViewModel> self(this);
    const QString postId = _postId, anchor = Anchor;
    auto task = api->GetPostComments(postId, page, size, anchor, QString());
    auto result = co_await std::move(task);
    out.ApiResult = std::make_shared<ApiResult<BaseZupoResponseModel<CommentMetaModel>>>(result);
    // Leaving here keeps the old Anchor, so a later call asks from the same position.
    if (result.HasError() || !result.Model || !result.Model->Data) co_return out;
    const CommentMetaModel *data = result.Model->Data;
    // Both are needed: anchor "a" without a next page gives false.
    const bool more = !data->Anchor().isNull() && data->NextPage().has_value();
    if (self) {
        // Always the model that asked, even when the pane has moved on to another.
        self->Anchor = data->Anchor();
        self->SetHasMoreItems(more);
    }
    for (CommentModel *c : data->Records()) {
        if (!c) continue;
        c->setParent(nullptr);
        out.ViewModels << c;
    }
    out.AnchorStr = data->Anchor();
    out.HasMoreItems = more;
    co_return out;
}

} // namespace zupo
