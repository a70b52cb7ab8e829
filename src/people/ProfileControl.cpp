// Activation, the tabs, the loading of the four lists, error display and the
// event-bus handlers of the profile control.
#include "people/ProfileControl.h"

#include <QCoroFuture>
#include <QPromise>

#include "account/LoggedInSuccessActionParam.h"
#include "app/application/App.h"
#include "app/navigation/PageStateExtensions.h"
#include "app/navigation/ViewContext.h"
#include "core/ResourceHelper.h"
#include "core/async/Async.h"
#include "core/json/Serialization.h"
#include "feed/ZupoListControl.h"
#include "feed/ZupoViewModel.h"
#include "models/BaseZupoResponseModel.h"
#include "models/ZupoUserModel.h"
#include "platform/media/MediaPlayer.h"
#include "settings/ApplicationSettings.h"
#include "upload/UploadJobsViewModel.h"
#include "web/WebDataProvider.h"

namespace zupo {

namespace {
// OnActivate reads the tab by its enumerator name, so a saved "Likes" opens the likes, while a
// missing or unknown name makes keyToValue report failure and opens Posts.
const QString kCurrentTab = QStringLiteral("ProfileControl.CurrentTab");
const QString kUser = QStringLiteral("ProfileControl.User");
const QString kPostsSort = QStringLiteral("ProfileControl.Posts.ActiveSort");
const QString kLikesSort = QStringLiteral("ProfileControl.Likes.ActiveSort");
const QString kRezuposHidden = QStringLiteral("ProfileControl.Posts.AreRezuposHidden");
} // namespace

// Both user lists are made once and stay for the control's life, which is why their properties can
// be CONSTANT. The posts and likes lists start as null and are swapped for a new object by each
// successful load.
ProfileControl::ProfileControl(QObject *parent)
    : NotifyControl(parent), _followersList(new ZupoUserListControl(this)), _followingList(new ZupoUserListControl(this))
{
    SecondaryBrush = QStringLiteral("#00BF8F");
    _previewPlayer = ZupoListControl::DefaultPlayerFactory()(this);
}

ProfileControl::~ProfileControl()
{
    // The bus holds this object as a subscriber, so it must let go before the object is gone. The
    // context may already be null here, in which case there is no bus to leave.
    if (auto bus = ViewContext::Current() ? ViewContext::Current()->Bus() : nullptr) bus->Unsubscribe(this);
    DetachHandlers();
}

QObject *ProfileControl::UserObject() const { return _user; }
QObject *ProfileControl::ActiveZupoObject() const { return _activeZupo.data(); }
QObject *ProfileControl::PreviewPlayerObject() const { return _previewPlayer; }

QString ProfileControl::SessionUserId() const { return ApplicationSettings::Current().UserId(); }

// Compares the id asked for, not the loaded user, so the answer is right even before the user
// arrives. The empty check keeps a signed-out session from matching a control whose UserId is
// still empty.
bool ProfileControl::IsCurrentUser() const
{
    const QString me = SessionUserId();
    return !me.isEmpty() && UserId == me;
}

// A private account is closed to everybody but its owner and its followers. Signed out, the owner
// test fails, so a private user who is not marked as followed counts as protected; a null user
// does not.
bool ProfileControl::IsProtected(const ZupoUserModel *user) const
{
    if (!user || !user->Private()) return false;
    const QString me = SessionUserId();
    const bool own = !me.isEmpty() && user->UserId() == me;
    return !own && !user->Following();
}

QString ProfileControl::FollowersLabel() const { return ResourceHelper::GetString(QStringLiteral("FollowersTitle")); }
QString ProfileControl::FollowingLabel() const { return ResourceHelper::GetString(QStringLiteral("FollowingTitle")); }

QList<QObject *> ProfileControl::SuggestedUsersObjects() const { return {_suggestedUsers.begin(), _suggestedUsers.end()}; }

bool ProfileControl::IsSuggestedUsersShowing() const
{
    return IsSuggestedUsersReadyToShow() && (CurrentTab == Posts || CurrentTab == Likes);
}

// Ownership passes to the control, so callers that keep their own record must hand over a copy.
// The same pointer returns early, as it would otherwise be deleted while in use. The old user goes
// through deleteLater after both signals, so bindings can move to the new one first.
void ProfileControl::SetUser(ZupoUserModel *user)
{
    if (_user == user) return;
    ZupoUserModel *old = _user;
    _user = user;
    if (user) {
        user->setParent(this);
        user->RefreshUserLoopAndLoopsText();
    }
    emit UserChanged();
    emit PropertyChanged(QStringLiteral("User"));
    if (old) old->deleteLater();
}

// Whether the suggestions show depends on the tab as well as on their own flag, so a tab change
// has to announce both properties.
void ProfileControl::SetCurrentTab(ProfileTab tab)
{
    if (CurrentTab == tab) return;
    CurrentTab = tab;
    emit CurrentTabChanged();
    emit IsSuggestedUsersShowingChanged();
}

// Serves _posts and _likes alike: the field comes by reference and its change signal as a member
// pointer. The new list is in place and announced before the old one is queued for deletion, so
// handlers of the signal never see a field that points to a dead list.
void ProfileControl::SetList(ZupoListViewModel *&field, ZupoListViewModel *value, void (ProfileControl::*changed)())
{
    if (field == value) return;
    ZupoListViewModel *old = field;
    field = value;
    if (value) value->setParent(this);
    // The grid shows the new list at once: it never binds to a list that is going.
    if (_activeThumbnails && _activeThumbnails == old) SetActiveThumbnails(value);
    emit(this->*changed)();
    if (old) old->deleteLater();
}

void ProfileControl::SetActiveThumbnails(ZupoListViewModel *list)
{
    if (_activeThumbnails == list) return;
    _activeThumbnails = list;
    emit ActiveThumbnailsChanged();
    emit PropertyChanged(QStringLiteral("ActiveThumbnails"));
}

ZupoListViewModel *ProfileControl::ListOfTab() const { return CurrentTab == Likes ? _likes : _posts; }

// Clears the user lists and the error and protected panels together, so a caller can then raise
// the one it wants without two lying over each other. The thumbnails are hidden apart from this,
// through their opacity.
void ProfileControl::CollapsePanels()
{
    SetIsFollowingGridShowing(false);
    SetIsFollowersGridShowing(false);
    SetIsConnectivityErrorGridVisible(false);
    SetIsGeneralErrorGridVisible(false);
    SetIsProtectedAccountGridShowing(false);
}

void ProfileControl::StopActivePreview()
{
    // Acts on a preview that is playing; one that is merely set stays as the active item.
    // WindowLostFocus is stricter and drops the active item in either case.
    if (_activeZupo && _activeZupo->IsPlaying()) {
        _activeZupo->SetIsPlaying(false);
        _activeZupo->SetLoopZupo(false);
        SetActiveZupo(nullptr);
    }
}

// ---- activation

void ProfileControl::AttachHandlers()
{
    // Dropping the old connections first keeps a second activation from handling one queue change
    // twice, for example adding two tiles for one upload.
    DetachHandlers();
    UploadJobsViewModel &queue = UploadJobsViewModel::Current();
    _queueConnections << connect(&queue, &QAbstractItemModel::rowsInserted, this, &ProfileControl::OnUploadJobsInserted);
    // This signal comes while the rows are still in the model, so the handler can still read which
    // jobs are leaving. After the removal their indexes would no longer lead to them.
    _queueConnections << connect(&queue, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                                 &ProfileControl::OnUploadJobsAboutToBeRemoved);
    _queueConnections << connect(&queue, &QAbstractItemModel::modelReset, this, &ProfileControl::OnUploadJobsReset);
}

void ProfileControl::DetachHandlers()
{
    for (const auto &c : _queueConnections) disconnect(c);
    _queueConnections.clear();
}

QCoro::Task<> ProfileControl::OnActivate(QString userId, bool showTutorialHints,
                                         const LoadStateEventArgs *loadStateEventArgs, ZupoUserModel *userToLoad,
                                         bool resyncZupos)
{
    // A second call while active does nothing, so whoever wants a fresh activation must reset
    // IsActive first, as Retry does.
    if (IsActive) co_return;
    IsActive = true;
    // Put away (and perhaps shown again) while this load waited: it stops, so
    // the control left has no stale list or finished load for the next showing.
    const quint64 activation = ++_activations;
    UserId = userId;
    if (auto bus = ViewContext::Current() ? ViewContext::Current()->Bus() : nullptr) {
        // Leaving before joining keeps the control subscribed once, however often it is shown.
        bus->Unsubscribe(this);
        bus->Subscribe(this);
    }
    AttachHandlers();
    // A control whose lists are already loaded needs just its subscriptions back; its user, tab
    // and lists stay as they were. HandleError clears the flag, so a failed load does not take
    // this way out.
    if (IsFinishedLoading) co_return;

    QPointer<ProfileControl> self(this);
    // Asked after the awaits below. If this call was number 3 and the control was put away
    // meanwhile, the counter stands at 4 and the call stops. The pointer is tested first because
    // the counter cannot be read from a deleted control.
    const auto left = [&] { return !self || _activations != activation; };
    // Must be cleared before the fetch: the checks further down take a set flag to mean that this
    // activation failed.
    SetHasError(false);
    CollapsePanels();
    SetShowTutorialHints(showTutorialHints);
    SetIsMuted(ApplicationSettings::Current().GetValue(QStringLiteral("IsMuted"), false));
    SecondaryBrush = QStringLiteral("#00BF8F");
    SetThumbnailsOpacity(0);

    const bool hasState = loadStateEventArgs && loadStateEventArgs->PageState;
    _restoredHolder = hasState ? FindSavedRecordsHolder(*loadStateEventArgs->PageState) : nullptr;
    if (hasState) {
        const QString tab = PageStateExtensions::LoadValueOrDefault<QString>(loadStateEventArgs, kCurrentTab);
        bool ok = false;
        const int value = QMetaEnum::fromType<ProfileTab>().keyToValue(tab.toLatin1().constData(), &ok);
        SetCurrentTab(ok ? ProfileTab(value) : Posts);
    }

    // The user.
    const bool heldUser = _user != nullptr;
    if (hasState && !userToLoad) {
        auto *saved = PageStateExtensions::LoadValueOrDefault<ZupoUserModel *>(loadStateEventArgs, kUser, nullptr);
        // The page state keeps its record for a later return, while SetUser takes ownership of
        // what it gets, hence the deep copy. Without a saved user the null clears the field and
        // the fetch below fills it.
        SetUser(saved ? Serialization::DeepCopy(saved).release() : nullptr);
        if (!_user) {
            co_await FetchAndSetUser(userId);
            if (left()) co_return;
        }
    } else {
        // A control that held no user (a new one) always loads its lists.
        if (!heldUser) resyncZupos = true;
        if (userToLoad) {
            // The caller's record stays the caller's; the control owns and later deletes its own
            // copy.
            SetUser(Serialization::DeepCopy(userToLoad).release());
        } else {
            co_await FetchAndSetUser(userId);
            if (left()) co_return;
        }
    }
    // A failed fetch has already raised its error panel. Going on would collapse it again in
    // OnStateChanged.
    if (HasError()) co_return;

    // The lists.
    if (hasState && !loadStateEventArgs->PageState->isEmpty() && !resyncZupos) {
        RestoreList(ZupoListViewModel::Posts, loadStateEventArgs);
        RestoreList(ZupoListViewModel::Likes, loadStateEventArgs);
        const QString prefixFollowers = QStringLiteral("ProfileControl.Followers");
        const QString prefixFollowing = QStringLiteral("ProfileControl.Following");
        co_await RestoreUsers(_followersList, ZupoUserListTypes::Followers, loadStateEventArgs, prefixFollowers);
        if (left()) co_return;
        co_await RestoreUsers(_followingList, ZupoUserListTypes::Following, loadStateEventArgs, prefixFollowing);
        if (left()) co_return;
        // The offset of the restored tab is kept as pending rather than applied here. A grid tab
        // without a restored list starts from the top.
        switch (CurrentTab) {
        case Posts: _verticalScrollOffset = _posts ? _posts->VerticalOffset : 0; break;
        case Likes: _verticalScrollOffset = _likes ? _likes->VerticalOffset : 0; break;
        case Followers: _verticalScrollOffset = _followersList->VerticalOffset(); break;
        case Following: _verticalScrollOffset = _followingList->VerticalOffset(); break;
        }
        IsFinishedLoading = true;
    } else if (_user && _user->AreZuposViewable()) {
        QString postsSort = QString::fromLatin1(ZupoListViewModel::SortByNewest);
        QString likesSort = postsSort;
        bool hidden = false;
        // Lists that are loaded anew, because of a resync or a state without a user, still keep
        // the saved sort orders and the hidden rezupos. Without a state they start with the newest
        // first and nothing hidden.
        if (hasState) {
            postsSort = PageStateExtensions::LoadValueOrDefault<QString>(loadStateEventArgs, kPostsSort, postsSort);
            likesSort = PageStateExtensions::LoadValueOrDefault<QString>(loadStateEventArgs, kLikesSort, likesSort);
            hidden = PageStateExtensions::LoadValueOrDefault<bool>(loadStateEventArgs, kRezuposHidden, false);
        }
        const QString id = _user->UserId();
        co_await RefreshZupos(id, postsSort, hidden, likesSort);
        if (left()) co_return;
        // RefreshZupos waits for the shown tab alone, so the other three loads may still be
        // running here. Their tabs wait for them through AwaitLoad.
        if (!HasError()) IsFinishedLoading = true;
    }

    OnActivateBio();
    if (HasError()) {
        // The shown tab's list failed: its tab stays checked above the error
        // panel, whose retry loads it again.
        if (_user) co_await OnBioStateChanged(CurrentTab, true);
        co_return;
    }
    if (IsProtected(_user)) SetIsProtectedAccountGridShowing(true);
    // With true this just marks the tab as checked. The content step is awaited separately below,
    // so that an activation overtaken in between can stop before it touches the panels.
    co_await OnBioStateChanged(CurrentTab, true);
    if (left()) co_return;
    co_await OnStateChanged(CurrentTab);
    if (left()) co_return;
    HandleSizeChanged();
}

void ProfileControl::OnActivateBio()
{
    // A protected profile shows its header without tabs, since none of its lists may be opened.
    // The suggestions run detached so that a slow answer does not hold back the tab.
    SetAreNavTabsVisible(_user && !IsProtected(_user));
    RunDetached(FetchSuggestedUsers(), "profile suggestions");
}

QCoro::Task<> ProfileControl::FetchAndSetUser(QString userId)
{
    QPointer<ProfileControl> self(this);
    const QString me = SessionUserId();
    const bool isMe = !me.isEmpty() && userId == me;
    ApiResult<BaseZupoResponseModel<ZupoUserModel>> result;
    if (isMe) {
        // The request is a named local so that it lives in the coroutine's frame for as long as
        // the reply is awaited.
        auto request = App::Api().GetUserMe();
        result = co_await request;
    } else {
        auto request = App::Api().GetUser(userId);
        result = co_await request;
    }
    if (!self) co_return;
    // A reply without a model or without data counts as a general error, like a refusal by the
    // server. The user held so far is left in place.
    if (result.HasError() || !result.Model || !result.Model->Data) {
        HandleError(result.HasConnectivityError());
        co_return;
    }
    ZupoUserModel *user = result.Model->Data;
    user->setParent(nullptr); // out of the reply's envelope
    if (isMe) {
        // The settings get a copy of their own because the control is about to own this object and
        // will delete it at the next SetUser. The message follows the store, so subscribers that
        // read the settings find the new user.
        ApplicationSettings::Current().SetUser(std::shared_ptr<ZupoUserModel>(Serialization::DeepCopy(user).release()));
        if (auto bus = ViewContext::Current() ? ViewContext::Current()->Bus() : nullptr) bus->Publish(UserUpdated{});
    }
    SetUser(user);
}

// ---- tabs

ProfileControl::TabLoad ProfileControl::StartLoad(QCoro::Task<bool> load)
{
    // Turns a task, which has one awaiter, into a future that several visits of a tab can wait
    // for. The outcome travels beside it in the shared flag, so copies of the TabLoad see the same
    // result.
    TabLoad started;
    started.Failed = std::make_shared<bool>(false);
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    started.Future = promise->future();
    // The lambda captures nothing and takes its data as parameters. Parameters are moved or copied
    // into the coroutine's frame, whereas captures would be gone with the lambda object once this
    // method returns.
    auto body = [](QCoro::Task<bool> load, std::shared_ptr<QPromise<void>> promise,
                   std::shared_ptr<bool> failed) -> QCoro::Task<> {
        bool ok = false;
        // An exception is turned into a plain failure. If it escaped, the promise would not be
        // finished here and the tabs waiting on it would be left hanging.
        try {
            ok = co_await load;
        } catch (...) {
            ok = false;
        }
        *failed = !ok;
        // Finished after the flag is written, because waiters read the flag as soon as the future
        // completes.
        promise->finish();
    };
    auto task = body(std::move(load), promise, started.Failed);
    RunDetached(std::move(task), "profile tab load");
    return started;
}

// Returns the field itself, not a copy, so that AwaitLoad can put a new load in its place.
ProfileControl::TabLoad &ProfileControl::LoadOf(ProfileTab tab)
{
    switch (tab) {
    case Likes: return _fetchingLikes;
    case Followers: return _fetchingFollowers;
    case Following: return _fetchingFollowing;
    case Posts: break;
    }
    return _fetchingPosts;
}

QCoro::Task<bool> ProfileControl::AwaitLoad(ProfileTab tab)
{
    QPointer<ProfileControl> self(this);
    TabLoad &load = LoadOf(tab);
    // False both for a load that was never begun and for one that failed. A tab whose load failed
    // therefore loads again on its next visit, while a running or successful load is joined
    // instead of repeated.
    if (!load.Started()) {
        const QString id = _user ? _user->UserId() : UserId;
        const QString recent = QString::fromLatin1(ZupoListViewModel::SortByNewest);
        switch (tab) {
        case Posts: load = StartLoad(RefreshPostsAsync(id, recent, false)); break;
        case Likes: load = StartLoad(RefreshLikesAsync(id, recent)); break;
        case Followers: load = StartLoad(RefreshFollowersAsync()); break;
        case Following: load = StartLoad(RefreshFollowingAsync()); break;
        }
    }
    // A copy, because the field may be given a newer load during the wait. The result returned
    // below then still belongs to the load that was awaited.
    const TabLoad current = LoadOf(tab);
    if (!current.Finished()) {
        QFuture<void> future = current.Future;
        co_await future;
        if (!self) co_return false;
    }
    co_return !*current.Failed;
}

QCoro::Task<> ProfileControl::OnStateChanged(ProfileTab newState)
{
    QPointer<ProfileControl> self(this);
    SetCurrentTab(newState);
    CollapsePanels();
    // The grid stays hidden until its list, size and scroll target are set, so the tiles of the
    // tab being left do not show through. The protected and failed exits leave it hidden and the
    // header animation stopped.
    SetThumbnailsOpacity(0);
    StopAnimations();
    StopActivePreview();

    ZupoUserModel *user = _user;
    if (IsProtected(user)) {
        SetIsProtectedAccountGridShowing(true);
        co_return;
    }

    if (newState == Posts || newState == Likes) {
        ZupoListViewModel *list = newState == Posts ? _posts : _likes;
        if (list) list->SetIsEmpty(false);
        // A list that already has tiles is shown at once without waiting for a load. A missing or
        // empty one goes through AwaitLoad, which joins the load in progress or starts one.
        if (list && list->Zupos()->Count() > 0) {
            UpdateTileSize(list->Zupos()->Count());
        } else {
            const bool ok = co_await AwaitLoad(newState);
            if (!self) co_return;
            // A failed load shows its error panel; another tab chosen meanwhile is shown instead.
            if (!ok || CurrentTab != newState) co_return;
            // The pointer has to be read again: a successful load replaces the list object and
            // queues the old one for deletion, so the one taken before the wait may be gone.
            list = newState == Posts ? _posts : _likes;
            const bool empty = !list || list->Zupos()->Count() == 0;
            if (newState == Posts) {
                if (_user && (_user->PostCount() == 0 || empty)) ShowEmptyGrid(Posts);
                else if (list) UpdateTileSize(list->Zupos()->Count());
            } else {
                if (_user && _user->LikeCount() == 0) ShowEmptyGrid(Likes);
                else if (list) UpdateTileSize(list->Zupos()->Count());
            }
        }
        // The order matters: the grid gets its list, then the offset remembered for that list, and
        // becomes visible last. IsThumbnailsShowing compares with exactly 1, so a partial opacity
        // would count as hidden.
        SetActiveThumbnails(list);
        SetGridScrollTarget(list ? list->VerticalOffset : 0);
        SetThumbnailsOpacity(1);
    } else {
        const bool followers = newState == Followers;
        ZupoUserListControl *users = followers ? _followersList : _followingList;
        if (followers) {
            SetIsFollowersGridShowing(true);
            _followersViewShown = true;
        } else {
            SetIsFollowingGridShowing(true);
            _followingViewShown = true;
        }
        // A message left from an earlier visit is withdrawn before the count is looked at; it
        // comes back below if the list is still empty after its load.
        users->SetIsEmpty(false);
        if (users->Users()->Count() == 0) {
            const bool ok = co_await AwaitLoad(newState);
            if (!self) co_return;
            if (!ok || CurrentTab != newState) co_return;
            if (users->Users()->Count() == 0) ShowEmptyGrid(newState);
        }
    }
    emit IsSuggestedUsersShowingChanged();
    HandleSizeChanged();
    // Restarted with the scroller of the new tab, since StopAnimations above ended the one that
    // followed the old tab.
    StartAnimations(GetScrollProperties(), _descriptionHeight);
}

QCoro::Task<> ProfileControl::OnBioStateChanged(ProfileTab newState, bool ignoreSubscribedEvent)
{
    // Kept for the way back. Signed out on Likes, a click on Followers opens the login dialog and
    // returns to Likes; the checked marks are not touched, so they still show Likes.
    const ProfileTab previous = CurrentTab;
    SetCurrentTab(newState);
    if (SessionUserId().isEmpty() && (newState == Followers || newState == Following)) {
        ShowLoginDialog(LoginSuccessActions::None);
        SetCurrentTab(previous);
        co_return;
    }
    SetIsPostsChecked(newState == Posts);
    SetIsLikesChecked(newState == Likes);
    SetIsFollowersChecked(newState == Followers);
    SetIsFollowingChecked(newState == Following);
    // With true the caller takes over the content step itself, as OnActivate does; the tab clicks
    // pass false and get both steps.
    if (!ignoreSubscribedEvent) co_await OnStateChanged(newState);
}

void ProfileControl::Posts_Click() { RunDetached(OnBioStateChanged(Posts, false), "profile tab"); }
void ProfileControl::Likes_Click() { RunDetached(OnBioStateChanged(Likes, false), "profile tab"); }
void ProfileControl::Follower_Click() { RunDetached(OnBioStateChanged(Followers, false), "profile tab"); }
void ProfileControl::Following_Click() { RunDetached(OnBioStateChanged(Following, false), "profile tab"); }
void ProfileControl::Retry_Click() { RunDetached(Retry(), "profile retry"); }

QCoro::Task<> ProfileControl::Retry()
{
    // The flag turns away a second click while the first retry is still waiting, which would
    // otherwise activate or load twice.
    if (!IsActive || IsRetrying()) co_return;
    QPointer<ProfileControl> self(this);
    SetIsRetrying(true);
    if (!_user) {
        // the user's fetch failed: activation starts over
        IsActive = false;
        // No state and no user are passed, so this fetches the user again and, as the control
        // holds none, loads all its lists anew.
        co_await OnActivate(UserId, ShowTutorialHints(), nullptr, nullptr, false);
        if (self) SetIsRetrying(false);
        co_return;
    }
    SetHasError(false);
    CollapsePanels();
    // Reaches AwaitLoad for a tab without content; the failed load there counts as not started, so
    // a new one begins. HasError was cleared above so that the check at the end speaks for this
    // attempt alone.
    co_await OnBioStateChanged(CurrentTab, false);
    if (!self) co_return;
    SetIsRetrying(false);
    // the lists are whole again: a page left now keeps them
    if (!HasError()) IsFinishedLoading = true;
}

// ---- loading

QCoro::Task<> ProfileControl::RefreshZupos(QString userId, QString postsFilter, bool hideRezupos, QString likesFilter)
{
    if (IsProtected(_user)) {
        SetIsProtectedAccountGridShowing(true);
        co_return;
    }
    // All four start now; only the shown tab's is awaited, the others are
    // awaited by their tab when it is chosen.
    _fetchingPosts = StartLoad(RefreshPostsAsync(userId, postsFilter, hideRezupos));
    _fetchingLikes = StartLoad(RefreshLikesAsync(userId, likesFilter));
    _fetchingFollowers = StartLoad(RefreshFollowersAsync());
    _fetchingFollowing = StartLoad(RefreshFollowingAsync());
    QPointer<ProfileControl> self(this);
    // The future finishes on failure as well, so the wait ends either way; callers learn of a
    // failed load from HasError. The copy keeps the wait on this load if a later refresh replaces
    // the field.
    const TabLoad current = LoadOf(CurrentTab);
    if (!current.Finished()) {
        QFuture<void> future = current.Future;
        co_await future;
        if (!self) co_return;
    }
}

QCoro::Task<bool> ProfileControl::RefreshPostsAsync(QString userId, QString postsFilter, bool hideRezupos)
{
    // Built aside and filled before it is shown, so the old grid stays usable during the load. The
    // control is its parent, so it goes with the control if that is deleted first.
    auto *list = new ZupoListViewModel(userId, ZupoListViewModel::Posts, this);
    list->SetActiveSort(postsFilter);
    list->SetAreRezuposHidden(hideRezupos);
    co_return co_await RefreshNewListAsync(list);
}

QCoro::Task<bool> ProfileControl::RefreshLikesAsync(QString userId, QString likesFilter)
{
    auto *list = new ZupoListViewModel(userId, ZupoListViewModel::Likes, this);
    list->SetActiveSort(likesFilter);
    co_return co_await RefreshNewListAsync(list);
}

QCoro::Task<bool> ProfileControl::RefreshNewListAsync(ZupoListViewModel *list)
{
    QPointer<ZupoListViewModel> guard(list);
    const bool ok = co_await RefreshListAsync(list);
    if (!guard) co_return false; // went with the control
    // A failed load leaves the list shown before in place.
    if (!ok) {
        list->deleteLater();
        co_return false;
    }
    // The list's own type decides which field it replaces, so posts and likes can finish in either
    // order without mixing.
    if (list->ListType == ZupoListViewModel::Posts) SetList(_posts, list, &ProfileControl::PostsChanged);
    else SetList(_likes, list, &ProfileControl::LikesChanged);
    co_return true;
}

QCoro::Task<bool> ProfileControl::RefreshFollowersAsync()
{
    co_return co_await RefreshUsersAsync(_followersList, ZupoUserListTypes::Followers);
}

QCoro::Task<bool> ProfileControl::RefreshFollowingAsync()
{
    co_return co_await RefreshUsersAsync(_followingList, ZupoUserListTypes::Following);
}

QCoro::Task<bool> ProfileControl::RefreshUsersAsync(ZupoUserListControl *list, ZupoUserListType type)
{
    // Anyone's followers and followings need a session; signed out the list stays empty.
    if (SessionUserId().isEmpty() || !_user) co_return true;
    QPointer<ProfileControl> self(this);
    // The list reports its outcome through these two flags, not through a return value, so those
    // of an earlier attempt must be cleared before it is activated.
    list->HasError = false;
    list->HasConnectivityError = false;
    const QString id = _user->UserId();
    const QColor brush = _user->ProfileBgBrush();
    co_await list->OnActivate(id, type, brush, {}, QString(), nullptr);
    if (!self) co_return false;
    // All four loads run side by side. If the followings fail while the posts are shown, the
    // failure is returned for their tab's next visit but no panel covers the posts.
    const bool shown = CurrentTab == (type == ZupoUserListTypes::Followers ? Followers : Following);
    if (list->HasError) {
        if (shown) HandleError(list->HasConnectivityError);
        co_return false;
    }
    if (shown) {
        SetIsConnectivityErrorGridVisible(false);
        SetIsGeneralErrorGridVisible(false);
    }
    co_return true;
}

QCoro::Task<bool> ProfileControl::RefreshListAsync(ZupoListViewModel *list)
{
    if (!list) co_return false;
    QPointer<ProfileControl> self(this);
    QPointer<ZupoListViewModel> guard(list);
    PagedItemsResult<ProfileThumbnailViewModel> result = co_await list->Zupos()->Refresh();
    if (!self || !guard) {
        // The page read belongs to this method until ResetItems hands it to the collection; on the
        // early exits nobody else would delete these items.
        qDeleteAll(result.ViewModels);
        co_return false;
    }
    // The panels are the shown tab's: another tab's load, started with it,
    // neither raises nor hides them.
    const bool shown = CurrentTab == (list->ListType == ZupoListViewModel::Likes ? Likes : Posts);
    if (result.HasError()) {
        qDeleteAll(result.ViewModels);
        if (shown) HandleError(result.ApiResult && result.ApiResult->HasConnectivityError());
        co_return false;
    }
    if (shown) {
        SetIsConnectivityErrorGridVisible(false);
        SetIsGeneralErrorGridVisible(false);
    }
    // Resetting comes before the merge, so that the upload tiles are added to the new page rather
    // than to the items being replaced.
    list->Zupos()->ResetItems(result.ViewModels, list->Zupos()->HasMoreItems());
    // Upload tiles belong to the posts grid only.
    if (IsCurrentUser() && list->ListType == ZupoListViewModel::Posts) MergeUploadJobs(list->Zupos());
    co_return true;
}

void ProfileControl::HandleError(bool isConnectivityError)
{
    // Clearing first means exactly one of the two error panels is up afterwards. Dropping
    // IsFinishedLoading makes the next activation load again instead of returning early.
    CollapsePanels();
    SetThumbnailsOpacity(0);
    if (isConnectivityError) SetIsConnectivityErrorGridVisible(true);
    else SetIsGeneralErrorGridVisible(true);
    SetHasError(true);
    IsFinishedLoading = false;
}

void ProfileControl::ShowEmptyGrid(ProfileTab tab)
{
    const bool own = _user && !SessionUserId().isEmpty() && _user->UserId() == SessionUserId();
    const QString name = _user ? _user->Username() : QString();
    switch (tab) {
    case Posts:
        if (_posts) _posts->SetEmptyState(own, _user && _user->Blocking(), name, ShowTutorialHints());
        break;
    case Likes:
        if (_likes) _likes->SetEmptyState(own, _user && _user->Blocking(), name, ShowTutorialHints());
        break;
    case Followers: _followersList->SetEmptyState(own, name); break;
    case Following: _followingList->SetEmptyState(own, name); break;
    }
}

// 40 tiles still get the size 192; from 41 on it is 185.
void ProfileControl::UpdateTileSize(int count) { SetFullTileSize(count > 40 ? 185 : 192); }

// ---- window and scroll

void ProfileControl::WindowLostFocus(bool deactivated)
{
    if (!IsActive || !deactivated || !_activeZupo) return;
    _activeZupo->SetIsPlaying(false);
    _activeZupo->SetLoopZupo(false);
    SetActiveZupo(nullptr);
}

void ProfileControl::OnViewChanging() { IsScrolling = true; }

void ProfileControl::OnViewChanged(double verticalOffset)
{
    // The offset is stored with the list, so leaving Posts at 900 and coming back makes
    // OnStateChanged set 900 as the scroll target. For the two user tabs nothing is stored here;
    // they are asked for their own offset.
    IsScrolling = false;
    if (CurrentTab == Posts && _posts) _posts->VerticalOffset = verticalOffset;
    else if (CurrentTab == Likes && _likes) _likes->VerticalOffset = verticalOffset;
}

// ---- event bus

void ProfileControl::Handle(const UpdateFollowing &) { RunDetached(HandleUpdateFollowing(), "profile following"); }

QCoro::Task<> ProfileControl::HandleUpdateFollowing()
{
    if (!_user) co_return;
    if (_user->Following() && !_suggestedUsers.isEmpty()) SetIsSuggestedUsersReadyToShow(true);
    emit IsSuggestedUsersShowingChanged();
    // Runs the whole tab again because following decides access: a private user now followed is no
    // longer protected and its lists can load, while one no longer followed gets the protected
    // panel.
    co_await OnBioStateChanged(CurrentTab, false);
}

void ProfileControl::Handle(const UserBlocked &message) { RunDetached(HandleUserBlocked(message.UserId), "profile blocked"); }

QCoro::Task<> ProfileControl::HandleUserBlocked(QString userId)
{
    // Only a block of the user shown concerns this profile.
    if (!_user || userId != _user->UserId()) co_return;
    QPointer<ProfileControl> self(this);
    // The user may be replaced while the unfollow is awaited. The guard keeps the counts and flags
    // from being written to a deleted record.
    QPointer<ZupoUserModel> user(_user);
    if (_user->Following()) {
        const QString id = _user->UserId();
        auto request = App::Api().UnfollowUser(id, false);
        const auto result = co_await request;
        if (!self || !user) co_return;
        // The counts go down only for an unfollow that happened.
        if (!result.HasError()) {
            user->SetFollowerCount(user->FollowerCount() - 1);
            if (auto stored = ApplicationSettings::Current().User())
                stored->SetFollowingCount(stored->FollowingCount() - 1);
        }
    }
    // These flags follow the block, not the reply to the unfollow. They are set before the tab is
    // run again, so a private user shows as protected from here on.
    user->SetBlocking(true);
    user->SetFollowing(false);
    UpdateFollowAndBlockButtonDisplay();
    co_await OnStateChanged(CurrentTab);
}

void ProfileControl::Handle(const UserUnblocked &) { RunDetached(HandleUserUnblocked(), "profile unblocked"); }

QCoro::Task<> ProfileControl::HandleUserUnblocked()
{
    if (!_user) co_return;
    QPointer<ProfileControl> self(this);
    _user->SetBlocking(false);
    _user->SetFollowRequested(false);
    UpdateFollowAndBlockButtonDisplay();
    const QString id = _user->UserId();
    const QString recent = QString::fromLatin1(ZupoListViewModel::SortByNewest);
    // Starts all four loads anew with the newest first and no rezupos hidden, then waits for the
    // shown one. Running the tab afterwards puts the new list into the grid and brings its opacity
    // back.
    co_await RefreshZupos(id, recent, false, recent);
    if (!self) co_return;
    co_await OnStateChanged(CurrentTab);
}

void ProfileControl::Handle(const LoggedIn &message)
{
    // A login may come without a pending action, and then nothing is to be resumed. If the dialog
    // was opened by a follow, the follow is carried out now on the user shown.
    if (!message.LoginSuccessAction || !_user) return;
    if (message.LoginSuccessAction->LoginSuccessAction() == LoginSuccessActions::Follow) _user->Follow();
}

void ProfileControl::Handle(const MuteSettingChanged &message) { SetIsMuted(message.IsMuted); }

} // namespace zupo
