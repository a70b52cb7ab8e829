// The comments pane of the active post: its model, opening and closing,
// paging above, posting with mentions and tags, the two panes' boxes.
#include "feed/ZupoListControl.h"

#include <QQuickItem>

#include "core/async/Async.h"
#include "feed/CommentsViewModel.h"
#include "feed/QuickSnapListView.h"
#include "feed/ZupoActionHelper.h"
#include "models/CommentModel.h"
#include "models/EntityHelper.h"
#include "platform/media/MediaPlayer.h"
#include "upload/ZupoTextEditBox.h"
#include "web/WebDataProvider.h"

namespace zupo {

using platform::media::MediaElementState;

QObject *ZupoListControl::CommentsObject() const { return _comments.data(); }
QObject *ZupoListControl::NarrowCommentBoxObject() const { return _narrowCommentBox; }
QObject *ZupoListControl::WideCommentBoxObject() const { return _wideCommentBox; }

// Swaps in a new model and disposes of the old one. The control takes ownership through setParent,
// and null is allowed and just leaves the pane without a model. Listeners are told only once
// _comments holds the new value, and the old model is released after that, so what reads the
// property on the signal never gets the outgoing one.
void ZupoListControl::SetComments(zupo::CommentsViewModel *comments)
{
    // Without this check, setting the same model again would schedule the deletion of the one in
    // use.
    if (_comments == comments) return;
    zupo::CommentsViewModel *old = _comments;
    if (comments) comments->setParent(this);
    _comments = comments;
    emit CommentsViewModelChanged();
    emit PropertyChanged(QStringLiteral("CommentsViewModel"));
    // A load-more still under way keeps its model until it has put its page in.
    if (old && !old->IsBusy()) old->deleteLater();
    else if (old) connect(old, &zupo::CommentsViewModel::IsBusyChanged, old, &QObject::deleteLater);
}

void ZupoListControl::Comments_OnTapped()
{
    if (!FeedServices::Current().HasSession()) {
        ShowLoginDialog(LoginSuccessActions::Comments);
        return;
    }
    // Counted before the toggle so that a RefreshComments still waiting for its page sees that the
    // user moved the pane, and keeps the user's choice over its own open argument.
    ++_commentsPaneMoves;
    HandleCommentsTapped(std::nullopt);
}

// Loads the first page into a fresh model and installs it only once the page has arrived, so the
// previous comments stay up during the wait. An empty open toggles the pane, true or false sets
// it. A caller that began waiting earlier can pass paneMovesSince, the move count from that time,
// so that taps made before this call are noticed too.
QCoro::Task<> ZupoListControl::RefreshComments(std::optional<bool> open, std::optional<int> paneMovesSince)
{
    QPointer<ZupoViewModel> post = _activeZupo;
    if (!post || !post->Model() || post->PostId().isEmpty()) co_return;
    const int paneMoves = paneMovesSince.value_or(_commentsPaneMoves);
    auto *comments = new zupo::CommentsViewModel(post->PostId(), this);
    if (!FeedServices::Current().HasSession()) {
        delete comments;
        co_return;
    }
    QPointer<ZupoListControl> self(this);
    QPointer<zupo::CommentsViewModel> alive(comments);
    auto task = comments->GetPagedItems(0, CommentsFirstPageSize);
    PagedItemsResult<CommentModel> page = co_await std::move(task);
    // The list has moved on to another post: these comments are not its.
    if (!self || !alive || !post || post != _activeZupo) {
        // The page's models have not been handed to a list yet, so they have to be deleted here.
        qDeleteAll(page.ViewModels);
        if (self && alive) delete comments;
        co_return;
    }
    // A failed load still installs the new model: its list stays empty and carries the error text
    // in place of the earlier comments.
    if (page.HasError()) {
        comments->SetErrorText(FeedServices::Tr(QStringLiteral("failed_to_load_comments")));
    } else {
        comments->CommentsList()->ResetItems(page.ViewModels, false);
        comments->SetErrorText(QString());
    }
    SetComments(comments);
    // The pane the user opened (or closed) while the page loaded stays so,
    // with the comment being typed in it.
    if (_commentsPaneMoves != paneMoves) open = IsCommentsActivated();
    HandleCommentsTapped(open);
}

// Does nothing while the current pane's box has no edit item yet.
void ZupoListControl::FocusPaneCommentBox()
{
    if (QQuickItem *item = PaneCommentBox()->RichEditBox()) item->forceActiveFocus(Qt::OtherFocusReason);
}

// Opens, closes or, with no value, toggles the pane. It can also be called with the state the pane
// already has, as after a reload, and then still refreshes the flags and sizes that depend on the
// model. Closing discards the draft in both boxes.
void ZupoListControl::HandleCommentsTapped(std::optional<bool> open)
{
    if (!_activeZupo || !_comments) return;
    const bool opening = open.value_or(!IsCommentsActivated());
    const bool playing = PlayerState() == MediaElementState::Playing;
    if (opening) {
        SetIsCommentsActivated(true);
        // Opening turns looping on only if the player is in the Playing state at that moment.
        if (playing) {
            SetLoopingButtonState(_activeZupo, LoopIndicatorActiveState, true);
            _activeZupo->SetLoopZupo(true);
        }
        // A pane still being built takes the focus when its box comes (see the constructor).
        FocusPaneCommentBox();
    } else {
        SetIsCommentsActivated(false);
        _narrowCommentBox->Clear();
        _wideCommentBox->Clear();
        if (Source != ZupoListTypes::SingleZupo) _activeZupo->SetLoopZupo(false);
        if (playing) {
            SetLoopingButtonState(_activeZupo, LoopIndicatorHiddenState, true);
            _activeZupo->SetLoopZupo(false);
        }
    }
    SetHasComments(_comments->CommentsList()->Count() > 0);
    UpdateNarrowBio();
    emit PropertyChanged(QStringLiteral("NewUserHintsVisibile"));
    // Comes last because it reads the activated state set above to decide whether to scroll to the
    // newest end of the list.
    HandleCommentDisplaySize();
}

void ZupoListControl::LoadMore_Click() { RunDetached(LoadMore(), "earlier comments"); }

// Puts a further page above the comments shown. Inserting at index 0 from the last item backwards
// keeps the page's order: a page a, b, c over a list holding d goes in as c, then b, then a, and
// reads a, b, c, d. After the wait only the model is touched, not the control, which may be gone
// by then.
QCoro::Task<> ZupoListControl::LoadMore()
{
    QPointer<zupo::CommentsViewModel> comments = _comments;
    if (!_activeZupo || !comments || comments->IsBusy()) co_return;
    // Set before the wait: it turns away a second load, and it tells SetComments not to delete
    // this model yet.
    comments->SetIsBusy(true);
    auto task = comments->GetPagedItems(0, CommentsPageSize);
    PagedItemsResult<CommentModel> page = co_await std::move(task);
    if (!comments) {
        qDeleteAll(page.ViewModels);
        co_return;
    }
    // The page goes above what is shown, in the order the server sent it,
    // into the model that asked for it.
    for (auto it = page.ViewModels.crbegin(); it != page.ViewModels.crend(); ++it)
        comments->CommentsList()->InsertAt(0, *it);
    // Must follow the inserts, since a model replaced meanwhile is waiting for this change to be
    // deleted.
    comments->SetIsBusy(false);
}

// The wide box is current only when neither caption is visible; either caption selects the narrow
// one.
ZupoTextEditBox *ZupoListControl::CurrentCommentBox() const
{
    return !InlineCaptionVisibility() && !OverlayCaptionVisibility() ? _wideCommentBox : _narrowCommentBox;
}

// Sends the current box's text, then clears the boxes, raises the post's count and reloads the
// comments. A failure leaves the boxes untouched, so the text can be sent again.
QCoro::Task<> ZupoListControl::PostComment()
{
    QPointer<ZupoViewModel> post = _activeZupo;
    if (!post || !post->Model() || post->PostId().isEmpty()) co_return;
    ZupoTextEditBox *box = CurrentCommentBox();
    QString text = box->DocumentText();
    // Zero-width spaces never reach the server; the entities are found in the text as sent.
    static const QChar zeroWidthSpace(0x200B);
    QList<Entity *> entities;
    // Declared outside the block below so that it lasts through the awaited request that uses the
    // entities.
    QObject holder;
    if (!box->TappedAutoCompleteList().isEmpty()) {
        text.remove(zeroWidthSpace);
        // The entities' texts are stripped in the same way as the comment, otherwise they could
        // not be matched in it.
        for (Entity *e : box->TappedAutoCompleteList()) e->SetText(QString(e->Text()).remove(zeroWidthSpace));
        entities = ZupoTextEditBox::WireEntities(text, box->TappedAutoCompleteList(), &holder);
    }
    if (text.isEmpty()) co_return;
    WebDataProvider *api = FeedServices::Current().Api ? FeedServices::Current().Api() : nullptr;
    if (!api) co_return;
    QPointer<ZupoListControl> self(this);
    const QString postId = post->PostId();
    auto task = api->PostComment(postId, text, entities);
    auto result = co_await std::move(task);
    if (!self) co_return;
    if (result.HasError() || !result.Model) {
        if (_comments) _comments->SetErrorText(FeedServices::Tr(QStringLiteral("PostCommentError")));
        emit commentPosted(false);
        co_return;
    }
    const QString commentId = result.Model->Data ? result.Model->Data->CommentId() : QString();
    const QString userId = FeedServices::Current().SessionUserId();
    FeedServices::Current().Log([&] { return new CommentEvent(commentId, userId, QStringLiteral("timeline")); });
    if (_comments) _comments->SetErrorText(QString());
    _narrowCommentBox->Clear();
    _wideCommentBox->Clear();
    // The count goes to the post the comment was sent to, even if another has become active since.
    if (post) {
        ZupoActionHelper::AddToCount(post->Model(), PostStat::Comments, 1);
        post->NotifyCountChange();
    }
    auto reload = RefreshComments(true);
    co_await std::move(reload);
    // Reports success even if the reload failed, because the comment itself was accepted.
    if (self) emit commentPosted(true);
}

// Carries a draft across a layout change: isNarrow names the layout being entered, so the text
// comes from the other box.
void ZupoListControl::SyncTextEditBoxes(bool isNarrow)
{
    ZupoTextEditBox *source = isNarrow ? _wideCommentBox : _narrowCommentBox;
    ZupoTextEditBox *target = isNarrow ? _narrowCommentBox : _wideCommentBox;
    source->SetIsAutoCompleteListOpen(false);
    target->SetIsAutoCompleteListOpen(false);
    const QString text = source->DocumentText().isEmpty() ? source->Text() : source->DocumentText();
    const int caret = source->SelectionStart();
    target->SetAutoCompleteList(source->AutoCompleteList());
    target->SetTappedAutoCompleteList(source->TappedAutoCompleteList());
    target->SetText(text);
    target->RefreshTextColors(int(text.size()));
    // The caret is placed after the text it points into is set. Only the selection's start is
    // carried over: a selection from 3 to 7 becomes a caret at 3.
    target->SetSelection(caret, caret);
}

// Empties the current model but keeps the object, unlike SetComments, which replaces it.
void ZupoListControl::ClearCommentData()
{
    _narrowCommentBox->Clear();
    _wideCommentBox->Clear();
    if (_comments) _comments->Clear();
    SetIsCommentsActivated(false);
    SetHasComments(false);
    if (_activeZupo) _activeZupo->SetLoopZupo(false);
}

void ZupoListControl::Comments_UserTapped(QObject *comment)
{
    QString userId;
    if (auto *c = qobject_cast<CommentModel *>(comment); c && c->User()) userId = c->User()->UserId();
    // A comment without a user falls back to the active post's user id.
    if (userId.isEmpty() && _activeZupo) userId = _activeZupo->UserId();
    GoToProfile(userId, 0);
}

void ZupoListControl::AutoCompleteListView_OnItemClick(QObject *item)
{
    auto *entity = qobject_cast<Entity *>(item);
    if (!entity) return;
    if (entity->EntityType() == EntityTypes::mention) Mention_Click(entity);
    else if (entity->EntityType() == EntityTypes::tag) Tag_Click(entity);
}

void ZupoListControl::Mention_Click(Entity *item)
{
    if (!_activeZupo) return;
    RunDetached(CurrentCommentBox()->AutoCompleteClick(item, QLatin1Char('@')), "comment mention");
}

void ZupoListControl::Tag_Click(Entity *item)
{
    if (!_activeZupo) return;
    RunDetached(CurrentCommentBox()->AutoCompleteClick(item, QLatin1Char('#')), "comment tag");
}

QString ZupoListControl::CommentBodyHtml(QObject *comment) const
{
    auto *c = qobject_cast<CommentModel *>(comment);
    return c ? ZupoViewModel::LinkedHtml(c->RichBody(), SecondaryBrush(), 15) : QString();
}

namespace {
// Searches depth first and returns the first match, testing each child before its descendants. The
// starting item itself is not tested, and a null one gives null, so a container that does not
// exist needs no check by the caller.
QQuickItem *FindNamed(QQuickItem *item, const QString &name)
{
    if (!item) return nullptr;
    for (QQuickItem *child : item->childItems()) {
        if (child->objectName() == name) return child;
        if (QQuickItem *found = FindNamed(child, name)) return found;
    }
    return nullptr;
}
} // namespace

void ZupoListControl::CommentsListScrolled(bool narrow, double offset)
{
    (narrow ? _narrowCommentsOffset : _wideCommentsOffset) = offset;
}

void ZupoListControl::CommentsOffsetApplied(bool narrow)
{
    (narrow ? _narrowCommentsTarget : _wideCommentsTarget) = -1;
    emit CommentsOffsetTargetChanged();
}

// Works out the narrow pane's height, which is 0 in the wide state. With an inline caption it is
// what the window leaves under the post: 800 less 500 gives 300, while 800 less 900 gives 0, not a
// negative height.
void ZupoListControl::HandleCommentDisplaySize()
{
    if (!_activeZupo || !_comments) return;
    double height = 0;
    if (IsNarrowState() && InlineCaptionVisibility()) {
        height = std::max(0.0, WindowHeight() - ZupoWrapperSize());
    } else if (IsNarrowState() && OverlayCaptionVisibility()) {
        QQuickItem *container = nullptr;
        if (_quickListView)
            container = qobject_cast<QQuickItem *>(_quickListView->ContainerAt(_zupoList->IndexOf(_activeZupo.data())));
        if (QQuickItem *caption = FindNamed(container, QStringLiteral("OverlayCaption"))) height = caption->height();
    }
    SetNarrowCommentHeight(height);
    if (IsCommentsActivated() && (IsNarrowState() ? _comments->IsFirstNarrowOpen() : _comments->IsFirstWideOpen()))
        ScrollCommentsToBottom();
}

// Requests the scroll once per model for each layout, using separate narrow and wide flags. An
// empty list returns before its flag is used up, so the scroll is still due when comments arrive.
void ZupoListControl::ScrollCommentsToBottom()
{
    if (!_comments || _comments->CommentsList()->Count() == 0) return;
    if (IsNarrowState() && _comments->IsFirstNarrowOpen()) {
        emit scrollCommentsToBottomRequested(true);
        _comments->SetIsFirstNarrowOpen(false);
    } else if (!IsNarrowState() && _comments->IsFirstWideOpen()) {
        emit scrollCommentsToBottomRequested(false);
        _comments->SetIsFirstWideOpen(false);
    }
}

} // namespace zupo
