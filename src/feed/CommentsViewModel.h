#pragma once
// The comments of one post, as the comments pane shows them: the loaded
// comments in display order (oldest at the top) and the paging position. A
// new model asks for the newest page; each further page is the one before
// the last page received, and goes above what is shown.

#include <QString>

#include <QCoroTask>

#include "core/NotifyObject.h"
#include "feed/IncrementalLoadingCollection.h"
#include "models/CommentModel.h"

namespace zupo {

class CommentsViewModel : public NotifyObject
{
    Q_OBJECT
    Q_PROPERTY(QString PostId READ PostId CONSTANT)
    Q_PROPERTY(QObject *CommentsList READ CommentsListObject CONSTANT)
    ZUPO_PROPERTY(bool, HasMoreItems)
    ZUPO_PROPERTY(bool, IsBusy)
    ZUPO_PROPERTY(QString, ErrorText)
    ZUPO_PROPERTY_INIT(bool, IsFirstNarrowOpen, true)
    ZUPO_PROPERTY_INIT(bool, IsFirstWideOpen, true)
    Q_PROPERTY(QString TapToLoadMore READ TapToLoadMore CONSTANT)
public:
    explicit CommentsViewModel(const QString &postId, QObject *parent = nullptr);
    // Restored state: copies of the comments.
    CommentsViewModel(const QString &postId, const QList<CommentModel *> &comments, QObject *parent = nullptr);

    const QString &PostId() const { return _postId; }
    IncrementalLoadingCollection<CommentModel> *CommentsList() const { return _commentsList; }
    QObject *CommentsListObject() const { return _commentsList; }
    QString TapToLoadMore() const;
    // The anchor of the last page received; null asks for the first page.
    QString Anchor;

    // One page from Anchor. The comments of the result belong to the caller.
    QCoro::Task<PagedItemsResult<CommentModel>> GetPagedItems(int page, int size);
    void Clear() { _commentsList->ClearAndStop(); }

private:
    QString _postId;
    IncrementalLoadingCollection<CommentModel> *_commentsList;
};

} // namespace zupo
