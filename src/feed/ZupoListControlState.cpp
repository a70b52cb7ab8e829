// Activation, deactivation and saved state of the post list: the list writes
// its visible state into the page's state under "ZupoList." keys and reads it
// back without a web call, unless the saved list belongs to another signed-in
// state or pending changes require a reload.
#include "feed/ZupoListControl.h"

#include <QLoggingCategory>

#include "app/navigation/PageStateExtensions.h"
#include "app/navigation/ViewContext.h"
#include "core/json/Serialization.h"
#include "feed/CommentsViewModel.h"
#include "feed/ZupoMediaSource.h"
#include "models/BaseZupoResponseModel.h"
#include "models/ZupoUserModel.h"
#include "platform/media/MediaPlayer.h"
#include "web/WebDataProvider.h"

namespace zupo {

namespace {
// OnDeactivate writes under these keys and OnActivate reads under the same constants, so the
// string is the sole link between a save and its restore. A key changed on one side would make the
// restore fall back to its default without an error.
const QString kUser = QStringLiteral("ZupoList.User");
const QString kItems = QStringLiteral("ZupoList.Items");
const QString kActiveZupoId = QStringLiteral("ZupoList.ActiveZupoId");
const QString kCurrentPage = QStringLiteral("ZupoList.Items.CurrentPage");
const QString kAnchor = QStringLiteral("ZupoList.Items.Anchor");
const QString kIsListMode = QStringLiteral("ZupoList.IsListMode");
const QString kGridOffset = QStringLiteral("ZupoList.Grid.VerticalOffset");
const QString kIsGridEnabled = QStringLiteral("ZupoList.IsGridEnabled");
const QString kIsFullScreenEnabled = QStringLiteral("ZupoList.IsFullScreenEnabled");
const QString kNavigationStack = QStringLiteral("ZupoList.NavigationStack");
const QString kIsCommentsActivated = QStringLiteral("ZupoList.IsCommentsActivated");
const QString kCommentsPostId = QStringLiteral("ZupoList.CommentsViewModel.PostId");
const QString kCommentsList = QStringLiteral("ZupoList.CommentsViewModel.CommentsList");
const QString kCommentsHasMore = QStringLiteral("ZupoList.CommentsViewModel.HasMoreItems");
// Where the earlier comments go on from: without it "load earlier" asks for
// the newest page again and shows it twice.
const QString kCommentsAnchor = QStringLiteral("ZupoList.CommentsViewModel.Anchor");
const QString kCommentsFirstWide = QStringLiteral("ZupoList.CommentsViewModel.IsFirstWideOpen");
const QString kCommentsFirstNarrow = QStringLiteral("ZupoList.CommentsViewModel.IsFirstNarrowOpen");
const QString kNarrowCommentsOffset = QStringLiteral("ZupoList.NarrowCommentsListOffset");
const QString kWideCommentsOffset = QStringLiteral("ZupoList.WideCommentsListOffset");
const QString kSort = QStringLiteral("ZupoList.Sort");
const QString kAreRezuposHidden = QStringLiteral("ZupoList.AreRezuposHidden");
// The presence of this key carries meaning of its own: DoesTimelineNeedResync tells a state saved
// while signed out (key there, value null) from a state without a saved list (no key).
const QString kLastAuthenticatedUser = QStringLiteral("ZupoList.LastAuthenticatedUser");
// This key and the next carry no "ZupoList." prefix, so they share the page state's common name
// space.
const QString kTimelineInjection = QStringLiteral("TimelineInjection");
const QString kShowTimelineInjection = QStringLiteral("ShowTimelineInjection");
const QString kPersistedPosition = QStringLiteral("ZupoList._persistedPosition");
const QString kPersistedItemKey = QStringLiteral("ZupoList._persistedItemKey");
// The object that owns the record copies of one save.
const QString kSavedRecordsHolder = QStringLiteral("ZupoList.SavedRecords");

// Keeps a null string apart from an empty one in the saved state. The user comparison in
// DoesTimelineNeedResync depends on that difference.
QVariant TextOrNull(const QString &s) { return s.isNull() ? QVariant() : QVariant(s); }
// A missing text comes back as a null QString, the counterpart of what TextOrNull writes.
QString TextOf(const LoadStateEventArgs *args, const QString &key)
{
    return PageStateExtensions::LoadValueOrDefault<QString>(args, key, QString());
}
bool BoolOf(const LoadStateEventArgs *args, const QString &key)
{
    return PageStateExtensions::LoadValueOrDefault<bool>(args, key, false);
}
} // namespace

// Says whether the list must be fetched again because the signed-in user changed, and as a side
// effect sets LastAuthenticatedUser, which OnDeactivate saves. With a saved user, it compares that
// one with the session's: saved "42" and session "42" gives false, saved "42" and session "7"
// gives true. Without one, it takes over the session's user and asks for a reload if somebody is
// signed in.
bool ZupoListControl::DoesTimelineNeedResync(const LoadStateEventArgs *loadStateEventArgs)
{
    const QString sessionUser = FeedServices::Current().SessionUserId();
    // Tests for the key and not for its value, because a list saved while signed out holds the key
    // with a null value and must still be compared.
    if (loadStateEventArgs && loadStateEventArgs->PageState && loadStateEventArgs->PageState->contains(kLastAuthenticatedUser)) {
        LastAuthenticatedUser = TextOf(loadStateEventArgs, kLastAuthenticatedUser);
        // A list saved while signed in always differs after signing out.
        return LastAuthenticatedUser != sessionUser || LastAuthenticatedUser.isNull() != sessionUser.isNull();
    }
    // No saved user to compare with: a signed-in session reloads, while a signed-out one returns
    // false and leaves the choice to OnActivate's check for an empty state.
    if (!sessionUser.isNull()) {
        LastAuthenticatedUser = sessionUser;
        return true;
    }
    LastAuthenticatedUser = QString();
    return false;
}

// Asks the services whether changes wait for the user this list shows. A list with UserId "7" in
// session "42" asks about "7"; one with an empty UserId, or with "42", asks about "42". Signed out
// and without a UserId there is nobody to ask about, and the answer is false.
bool ZupoListControl::DoesUserNeedResync() const
{
    const QString sessionUser = FeedServices::Current().SessionUserId();
    const QString id = !UserId.isEmpty() && UserId != sessionUser ? UserId : sessionUser;
    const FeedServices &services = FeedServices::Current();
    return services.HasUserToProcess && !id.isNull() && services.HasUserToProcess(id);
}

// Brings the list to life in three stages: the window, bus and flag setup, then either a web load
// or a restore from the page state, then playback or scrolling. It suspends at each co_await, and
// the list may be deactivated, cleared or destroyed meanwhile, so the waits are followed by a
// check of left() before members are used again.
QCoro::Task<> ZupoListControl::OnActivate(const LoadStateEventArgs *loadStateEventArgs)
{
    // A second activation without an OnDeactivate between them does nothing. The flag is set
    // before the first suspension, so this also holds while an earlier activation is still waiting
    // for the web.
    if (IsActive) co_return;
    QPointer<ZupoListControl> self(this);
    FeedServices &services = FeedServices::Current();
    IsActive = true;
    // OnDeactivate and Clear both raise _leftCount. If it was 3 here and is 4 after a wait, this
    // activation is outdated, even if the list has been activated again since and IsActive is
    // true.
    const int leftCount = _leftCount;
    // The activation ends where the list is left before it is through.
    auto left = [&] { return !self || _leftCount != leftCount; };
    SetIsLoading(true);
    SetHasNoZuposErrorGridVisible(false);
    SetIsConnectivityErrorGridVisible(false);
    SetIsGeneralErrorGridVisible(false);
    SetErrorRefreshingList(false);
    SetIsMuted(services.GetBool(QStringLiteral("IsMuted"), false));
    SetAutoPlay(services.GetBool(QStringLiteral("AutoPlayZupos"), false));
    SubscribeWindowKeys();
    InstallBackCommand();
    UpdateZupoSize();
    // The records of the view's bus reach the list only while it is active.
    if (auto bus = ViewContext::Current()->Bus()) {
        // Dropped first so that this control is not registered twice on the bus.
        bus->Unsubscribe(this);
        bus->Subscribe(this);
    }

    // Called in a statement of its own because it also updates LastAuthenticatedUser. As the right
    // side of an || it could be skipped, and the next save would then record an outdated user.
    const bool timelineResync = DoesTimelineNeedResync(loadStateEventArgs);
    const bool resync = timelineResync || DoesUserNeedResync();
    // Null arguments, a null page state and an empty one all count as having nothing to restore.
    // Past this test the restore branch may use args->PageState without checking it.
    const bool noState = !loadStateEventArgs || !loadStateEventArgs->PageState || loadStateEventArgs->PageState->isEmpty();
    const bool reload = resync || noState;
    bool restored = false;
    bool restoredFromState = false; // the items came from the page state this time
    // Stays without a value on the reload path. On the restore path it always has one, which is
    // empty if no post was active at the save.
    std::optional<QString> postToPlay;

    if (reload) {
        // IsFinishedLoading survives OnDeactivate, so a control that still holds its loaded posts
        // does not fetch them again. Clear resets the flag.
        if (!IsFinishedLoading) {
            if (IsUserTimeline()) {
                co_await FetchAndSetUser();
                if (left()) co_return;
            }
            PagedItemsResult<ZupoViewModel> r;
            // Similar posts are asked for with neither an anchor nor a post id. The other lists
            // pass ZupoId, and begin at InitialAnchor if it holds more than white space.
            if (Source == ZupoListTypes::SimilarZupos) r = co_await Refresh(QString(), QString());
            else if (!InitialAnchor.trimmed().isEmpty()) r = co_await Refresh(InitialAnchor, ZupoId);
            else r = co_await Refresh(QString(), ZupoId);
            if (left()) co_return;
            // A failed load leaves the flag false, so the next activation tries the fetch again.
            IsFinishedLoading = !r.HasError();
            SetIsLoading(false);
        }
    } else {
        const LoadStateEventArgs *args = loadStateEventArgs;
        // The items are rebuilt from the state only if this control does not hold them already. A
        // control that kept its list skips the block but still gets the pending changes, the
        // active post and the comments pane below.
        if (!IsFinishedLoading) {
            QList<ZupoViewModel *> items;
            // A missing key yields an invalid QVariant, whose toList() is empty, so the loop needs
            // no check of its own.
            const QVariant saved = args->PageState->value(kItems);
            for (const QVariant &v : saved.toList()) {
                QObject *record = v.value<QObject *>();
                if (!record) continue;
                // The records belong to the holder of the save they came from.
                if (record->parent() && record->parent()->objectName() == kSavedRecordsHolder)
                    _restoredRecordsHolder = record->parent();
                // The state keeps its own copies: a restored list may be left and restored again.
                QObject *copy = services.CopyRecord ? services.CopyRecord(record) : nullptr;
                // A record that could not be copied is left out of the list instead of adding a
                // tile without a model. Without a CopyRecord service the restored list is
                // therefore empty.
                if (copy) items.append(new ZupoViewModel(copy, SecondaryBrush()));
            }
            // SetUser takes ownership of what it is given, so it gets a copy and the saved record
            // stays with its holder. Without a saved user the current one is kept.
            if (QObject *user = PageStateExtensions::LoadValueOrDefault<QObject *>(args, kUser, nullptr))
                SetUser(services.CopyRecord ? services.CopyRecord(user) : nullptr);
            // The page number and the anchor come back along with the items they belong to. The
            // number is stored as qint64 and has to be read as that type; without one, the list
            // counts as being on page 1.
            _zupoList->CurrentPage = static_cast<int>(PageStateExtensions::LoadValueOrDefault<qint64>(args, kCurrentPage, 1));
            _zupoList->Anchor = TextOf(args, kAnchor);
            SetIsListMode(BoolOf(args, kIsListMode));
            SetIsGridEnabled(BoolOf(args, kIsGridEnabled));
            Sort = TextOf(args, kSort);
            AreRezuposHidden = BoolOf(args, kAreRezuposHidden);
            SetIsFullScreenEnabled(BoolOf(args, kIsFullScreenEnabled));
            _persistedPosition = TextOf(args, kPersistedPosition);
            _persistedItemKey = TextOf(args, kPersistedItemKey);
            ResetLastPlayedZupo();
            _snapPoints->ResetContainers();
            _zupoList->ResetItems(items);
            // The ends of the list have no neighbour to step to. With a single post both calls hit
            // the same item and both its buttons are off. The check is needed because first() and
            // last() must not be called on an empty QList.
            if (!items.isEmpty()) {
                items.first()->SetIsPreviousButtonEnabled(false);
                items.last()->SetIsNextButtonEnabled(false);
                if (Source == ZupoListTypes::SingleZupo) items.first()->SetLoopZupo(true);
            }
            // The comments pane's model comes back with its comments (copies).
            {
                const QString commentsPostId = TextOf(args, kCommentsPostId);
                const QVariant savedComments = args->PageState->value(kCommentsList);
                // OnDeactivate writes a null value if there was no comments model, and a list,
                // possibly an empty one, if there was. An empty list therefore still restores the
                // model with its paging flags, while a null gives a fresh model.
                if (savedComments.isValid() && !savedComments.isNull()) {
                    QList<CommentModel *> comments;
                    for (const QVariant &v : savedComments.toList())
                        if (auto *c = qobject_cast<CommentModel *>(v.value<QObject *>())) comments << c;
                    auto *model = new zupo::CommentsViewModel(commentsPostId, comments, this);
                    model->SetHasMoreItems(BoolOf(args, kCommentsHasMore));
                    model->Anchor = TextOf(args, kCommentsAnchor);
                    model->SetIsFirstWideOpen(BoolOf(args, kCommentsFirstWide));
                    model->SetIsFirstNarrowOpen(BoolOf(args, kCommentsFirstNarrow));
                    SetComments(model);
                } else {
                    SetComments(new zupo::CommentsViewModel(commentsPostId, this));
                }
                // The comment lists go back to where they were scrolled (saved while the pane was open).
                _narrowCommentsTarget = args->PageState->contains(kNarrowCommentsOffset)
                                            ? PageStateExtensions::LoadValueOrDefault<double>(args, kNarrowCommentsOffset, 0.0)
                                            : -1;
                // -1 stands for "no saved offset" and differs from 0, which is a pane saved at its
                // top. The offsets are written only if the pane was open at the save.
                _wideCommentsTarget = args->PageState->contains(kWideCommentsOffset)
                                          ? PageStateExtensions::LoadValueOrDefault<double>(args, kWideCommentsOffset, 0.0)
                                          : -1;
                emit CommentsOffsetTargetChanged();
            }
            // Relies on SetIsGridEnabled above having already restored the grid flag. The type
            // check passes over a missing or null stack, so RestoreNavigationStack gets a real
            // list.
            if (IsGridEnabled()) {
                const QVariant stack = args->PageState->value(kNavigationStack);
                if (stack.metaType() == QMetaType::fromType<QVariantList>()) RestoreNavigationStack(stack.toList());
            }
            SetShowTimelineInjection(BoolOf(args, kShowTimelineInjection));
            if (ShowTimelineInjection()) {
                if (QObject *card = PageStateExtensions::LoadValueOrDefault<QObject *>(args, kTimelineInjection, nullptr)) {
                    // The copy is made first so that a failed one leaves the injection as it is,
                    // and no view model is built around a null record.
                    if (QObject *copy = services.CopyRecord ? services.CopyRecord(card) : nullptr) {
                        SetTimelineInjection(new ZupoViewModel(copy, SecondaryBrush(), this));
                    }
                }
            }
            // Set even if the saved list was empty: an empty list is a valid restored state and is
            // not fetched on the next activation.
            IsFinishedLoading = true;
            restoredFromState = true;
        }
        // Pending changes of the user's own recent actions onto the restored posts.
        if (services.ProcessZupoList) services.ProcessZupoList(_zupoList->Items());
        // Read on each restore, also if the control kept its items, because OnDeactivate has
        // cleared the active post and this key is what names it.
        postToPlay = TextOf(args, kActiveZupoId);
        SetIsCommentsActivated(BoolOf(args, kIsCommentsActivated));
        // True for both kinds of restore, while restoredFromState is true only if the items were
        // rebuilt. List mode below needs the first, the grid offset needs the second.
        restored = true;
    }

    if (_isListMode) {
        // Tracking is off while the code itself scrolls and starts a post, and goes on again once
        // playback has been started.
        _snapPoints->DisableScrollViewChangeTracking();
        if (restored && !_persistedPosition.isEmpty()) {
            // May find nothing if the saved post is not in the list. Then no scroll is requested,
            // and the post to play is looked up by its id instead.
            ZupoViewModel *first = GetItem(_persistedItemKey);
            if (first) emit scrollToIndexRequested(_zupoList->IndexOf(first), false);
            if (postToPlay && !postToPlay->isEmpty()) {
                _lastZupoIndex.reset();
                // The post at the saved position, not an earlier copy of it (a re-post of the same post).
                if (first && first->PostId() == *postToPlay) co_await PlayZupo(_zupoList->IndexOf(first));
                else co_await PlayZupo(*postToPlay);
            } else if (_zupoList->Count() > 0 && !_activeZupo) {
                // The saved position came without an active post, so playback starts at the top,
                // unless a post has become active already.
                co_await PlayZupo(0);
            }
        } else if (_lastPlayedZupo) {
            _lastZupoIndex.reset();
            // Looks for the same object first, which picks the right entry if a post occurs twice.
            // If the items were rebuilt the object is gone from the list, the index is -1, and the
            // post id is used.
            const int index = _zupoList->IndexOf(_lastPlayedZupo.data());
            if (index >= 0) co_await PlayZupo(index);
            else co_await PlayZupo(_lastPlayedZupo->PostId());
        } else if (_zupoList->Count() > 0 && !_activeZupo) {
            co_await PlayZupo(0);
        }
        // PlayZupo may have suspended, and the control may have been destroyed or left since. The
        // member access below would then touch a dead object or disturb a later activation.
        if (left()) co_return;
        _snapPoints->EnableScrollViewChangeTracking();
    } else {
        _snapPoints->DisableScrollViewChangeTracking();
        // A grid that kept its items is not scrolled to the saved offset; that is for tiles built
        // anew in this activation.
        if (restoredFromState) {
            // A grid restored from the page state goes back to its saved offset
            // (the view scrolls once the tiles are laid out).
            const qint64 offset = PageStateExtensions::LoadValueOrDefault<qint64>(loadStateEventArgs, kGridOffset, 0);
            ScrollGridTo(static_cast<qint32>(offset));
        } else if (GridInitialScrollOffset) {
            // A one-time request: it is reset after use, so a later activation does not jump back
            // to it.
            ScrollGridTo(*GridInitialScrollOffset);
            GridInitialScrollOffset.reset();
        }
    }

    // The restore may have changed list mode and full-screen mode since the first call, so the
    // size is worked out once more.
    UpdateZupoSize();
    // A missing setting counts as a new user. The hints appear on the logged-out and home lists
    // alone, starting with the first hint.
    const bool isNewUser = services.GetBool(QStringLiteral("IsNewUser"), true);
    if (isNewUser && (Source == ZupoListTypes::LoggedOut || Source == ZupoListTypes::HomeTimeline)) {
        SetNewUserHintsActive(true);
        SetHint1Visibility(true);
        SetHint2Visibility(false);
    }
    if (ShowSignUpDialog && services.ShowSignupDialog) services.ShowSignupDialog();
    SetIsLoading(false);
}

// Stops playback, writes the visible state into pageState, then drops the active post. The order
// matters: the active post supplies the saved id and position, so it is cleared after the save.
// With a null pageState nothing is saved, but the list is still shut down. The items stay, which
// lets the next OnActivate reuse them.
void ZupoListControl::OnDeactivate(StateDictionary *pageState)
{
    if (!IsActive) return;
    // Ends an activation that is still suspended: its left() check sees the new count and returns.
    ++_leftCount;
    FeedServices &services = FeedServices::Current();
    if (auto bus = ViewContext::Current()->Bus()) bus->Unsubscribe(this);
    // Read back by SetAutoPlay at the next activation.
    services.SetBool(QStringLiteral("AutoPlayZupos"), _autoPlay);
    if (_activeZupo) {
        _activeZupo->SetIsPlaying(false);
        _activeZupo->SetLoopZupo(false);
        _activeZupo->MediaSource()->CleanUp(Player());
    }
    _lastZupoIndex.reset();

    if (pageState) {
        // The saved records outlive this list's items (and this control, when
        // the page is dropped from the cache): they belong to a holder of
        // their own, replaced at the next save.
        if (_savedRecordsHolder) _savedRecordsHolder->deleteLater();
        // The save this list was restored from is replaced in the page's state
        // now: its holder (left by an earlier control of the page) goes too.
        if (_restoredRecordsHolder && _restoredRecordsHolder != _savedRecordsHolder)
            _restoredRecordsHolder->deleteLater();
        _restoredRecordsHolder = nullptr;
        // Parented to the application and not to this control, because the page state still points
        // to the records after the control is gone.
        _savedRecordsHolder = new QObject(QCoreApplication::instance());
        _savedRecordsHolder->setObjectName(kSavedRecordsHolder);
        // Copies a record into the holder, which then owns it. Returns null if there is no copier
        // or the copy failed, so the callers that build lists test the result.
        auto copy = [&](const QObject *record) -> QObject * {
            QObject *c = services.CopyRecord ? services.CopyRecord(record) : nullptr;
            if (c) c->setParent(_savedRecordsHolder);
            return c;
        };
        QVariantList items;
        for (ZupoViewModel *vm : _zupoList->Items())
            if (QObject *c = copy(vm->Model())) items.append(QVariant::fromValue(c));
        StateDictionary &s = *pageState;
        s.insert(kUser, _user ? QVariant::fromValue(copy(_user)) : QVariant());
        s.insert(kItems, items);
        s.insert(kActiveZupoId, _activeZupo ? TextOrNull(_activeZupo->PostId()) : QVariant());
        s.insert(kCurrentPage, QVariant::fromValue<qint64>(_zupoList->CurrentPage));
        s.insert(kAnchor, TextOrNull(_zupoList->Anchor));
        s.insert(kIsListMode, _isListMode);
        // A grid without a recorded offset is saved as 0, its top.
        s.insert(kGridOffset, QVariant::fromValue<qint64>(_gridScrollOffset ? static_cast<qint64>(*_gridScrollOffset) : 0));
        s.insert(kIsGridEnabled, IsGridEnabled());
        s.insert(kIsFullScreenEnabled, IsFullScreenEnabled());
        s.insert(kNavigationStack, SaveNavigationStack());
        s.insert(kIsCommentsActivated, IsCommentsActivated());
        if (_comments) {
            QVariantList comments;
            for (CommentModel *c : _comments->CommentsList()->Items()) {
                // The copy starts out owned by a smart pointer. It gets the holder as its parent
                // before release() gives up that ownership, so it has an owner throughout.
                auto copyOfComment = Serialization::DeepCopy(c);
                copyOfComment->setParent(_savedRecordsHolder);
                comments.append(QVariant::fromValue<QObject *>(copyOfComment.release()));
            }
            s.insert(kCommentsPostId, _comments->PostId());
            s.insert(kCommentsList, comments);
            s.insert(kCommentsHasMore, _comments->HasMoreItems());
            s.insert(kCommentsAnchor, TextOrNull(_comments->Anchor));
            s.insert(kCommentsFirstWide, _comments->IsFirstWideOpen());
            s.insert(kCommentsFirstNarrow, _comments->IsFirstNarrowOpen());
            if (IsCommentsActivated()) {
                s.insert(kNarrowCommentsOffset, _narrowCommentsOffset);
                s.insert(kWideCommentsOffset, _wideCommentsOffset);
            }
        } else {
            // Nulls overwrite what an earlier save left under these keys. Otherwise the restore
            // would bring back the comments of a model that no longer exists.
            s.insert(kCommentsPostId, QVariant());
            s.insert(kCommentsList, QVariant());
            s.insert(kCommentsHasMore, QVariant());
            s.insert(kCommentsAnchor, QVariant());
            s.insert(kCommentsFirstWide, QVariant());
            s.insert(kCommentsFirstNarrow, QVariant());
        }
        s.insert(kSort, TextOrNull(Sort));
        s.insert(kAreRezuposHidden, AreRezuposHidden);
        // Written even if it is null, since DoesTimelineNeedResync goes by the key's presence.
        // Saved signed out, the key holds null; a later session of "42" then differs and reloads.
        s.insert(kLastAuthenticatedUser, TextOrNull(LastAuthenticatedUser));
        s.insert(kTimelineInjection, TimelineInjection ? QVariant::fromValue(copy(TimelineInjection->Model())) : QVariant());
        s.insert(kShowTimelineInjection, ShowTimelineInjection());
        // The position: the first visible post's key (the active post in list mode).
        ZupoViewModel *first = _activeZupo;
        // Without an active post, the first visible one marks the position. With neither, for
        // instance in an empty list, both position keys are left unwritten.
        if (!first && _snapPoints->ListView()) first = ItemAtOrNull(_snapPoints->ListView()->FirstVisibleIndex());
        if (first) {
            _persistedPosition = GetKey(first) + QStringLiteral(",0");
            s.insert(kPersistedPosition, _persistedPosition);
            s.insert(kPersistedItemKey, _persistedItemKey);
        }
    }
    DeactivateAllZupoListViewItems();
    // Has to follow the save, which reads the post's id and key through _activeZupo.
    SetActiveZupo(nullptr);
    SetHasError(false);
    StopGridZupo();
    UnsubscribeWindowKeys();
    // The background goes with the activation.
    _bitmap = QImage();
    RedrawBackground();
    // From here on OnActivate runs again in place of returning at its first line.
    IsActive = false;
}

// Takes ownership of user and releases the previous one; null just clears it. Passing the current
// user again must return early, as it would otherwise be scheduled for deletion while still in
// use. deleteLater keeps the old object valid until control is back in the event loop, so
// listeners to the signals may still hold it.
void ZupoListControl::SetUser(QObject *user)
{
    if (_user == user) return;
    if (_user) _user->deleteLater();
    _user = user;
    if (user) user->setParent(this);
    emit UserChanged();
    emit PropertyChanged(QStringLiteral("User"));
}

// Loads the profile the list belongs to, through GetUser for another user and GetUserMe for the
// session's own or an empty UserId. OnActivate awaits it before fetching the posts. Without an API
// it ends quietly, and on failure it reports through HandleError.
QCoro::Task<> ZupoListControl::FetchAndSetUser()
{
    FeedServices &services = FeedServices::Current();
    WebDataProvider *api = services.Api ? services.Api() : nullptr;
    if (!api) co_return;
    QPointer<ZupoListControl> self(this);
    const QString me = services.SessionUserId();
    ApiResult<BaseZupoResponseModel<ZupoUserModel>> result;
    if (!UserId.isEmpty() && UserId != me) result = co_await api->GetUser(UserId);
    else result = co_await api->GetUserMe();
    // The control may have been destroyed during the request, so this comes before any use of
    // HandleError or SetUser.
    if (!self) co_return;
    if (result.HasError() || !result.Model || !result.Model->Data) {
        HandleError(result.HasConnectivityError()); // the user stays as it was
        co_return;
    }
    // Detached from the reply first, then handed to SetUser, which makes the control its parent.
    // Left with its old parent, it could be deleted along with the reply at the end of this
    // method.
    ZupoUserModel *user = result.Model->Data;
    user->setParent(nullptr); // out of the reply's envelope
    SetUser(user);
}

// Returns the control to an unconfigured list: source, ids, titles, navigation, items and saved
// position all go. IsActive is left as it is, so an active list still has to pass through
// OnDeactivate before it can be activated again.
void ZupoListControl::Clear()
{
    // A suspended activation must not go on to fill or play the list that is being emptied here.
    ++_leftCount;
    _persistedPosition = QString();
    _persistedItemKey = QString();
    _gridScrollOffset.reset();
    GridInitialScrollOffset.reset();
    SetSource(ZupoListTypes::None);
    ZupoId = ChannelId = UserId = SearchText = SearchTag = QString();
    SetPageTitle(QString());
    SetPageSubTitle(QString());
    NavigationStack.clear();
    emit NavigationStackChanged();
    DeactivateAllZupoListViewItems();
    // The player is released while _activeZupo still leads to the media source. After
    // SetActiveZupo(nullptr) there would be no way to reach it.
    if (_activeZupo) _activeZupo->MediaSource()->CleanUp(Player());
    _zupoList->ClearAndStop();
    StopGridZupo();
    _snapPoints->ResetContainers();
    SetActiveZupo(nullptr);
    ResetLastPlayedZupo();
    SetHasError(false);
    // Lets the next activation load or restore again instead of taking the emptied list for a
    // finished one.
    IsFinishedLoading = false;
    SetTimelineInjection(nullptr);
    InjectionContainerCache.clear();
    _isSideBySide.reset();
    SetShowTimelineInjection(false);
}

} // namespace zupo
