#pragma once
// One user's profile: a header (avatar, name, counts, bio, location, follow
// and block buttons, follow request, suggestions) above four tabs, the
// user's posts and likes as thumbnail grids and the followers and followings
// as user lists. The same control serves the Me page, the profile page and
// the activity page's pane. Split by concern: loading and tabs
// (ProfileControl.cpp), saved state (ProfileControlState.cpp), header layout
// (ProfileControlLayout.cpp), the grids (ProfileControlGrid.cpp) and the
// social actions (ProfileControlSocial.cpp).

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QPointer>
#include <memory>
#include <optional>

#include "account/Thickness.h"
#include "app/controls/NotifyControl.h"
#include "app/navigation/NavigationHelper.h"
#include "app/navigation/PageState.h"
#include "core/EventAggregator.h"
#include "core/Events.h"
#include "feed/ZupoListViewModel.h"
#include "feed/ZupoViewModel.h"
#include "people/HeaderCollapse.h"
#include "people/ZupoUserListControl.h"

class QModelIndex;

namespace platform::media {
class IMediaPlayer;
}

namespace zupo {

class ZupoUserModel;
class ZupoViewModel;
class UploadJob;

class ProfileControl : public NotifyControl,
                       public IEventHandler<UpdateFollowing>,
                       public IEventHandler<UserBlocked>,
                       public IEventHandler<UserUnblocked>,
                       public IEventHandler<LoggedIn>,
                       public IEventHandler<MuteSettingChanged>
{
    Q_OBJECT
    Q_PROPERTY(QObject *User READ UserObject NOTIFY UserChanged)
    Q_PROPERTY(bool IsCurrentUser READ IsCurrentUser NOTIFY UserChanged)
    Q_PROPERTY(int CurrentTab READ CurrentTabValue NOTIFY CurrentTabChanged)
    Q_PROPERTY(QObject *Posts READ PostsObject NOTIFY PostsChanged)
    Q_PROPERTY(QObject *Likes READ LikesObject NOTIFY LikesChanged)
    Q_PROPERTY(QObject *ActiveThumbnails READ ActiveThumbnailsObject NOTIFY ActiveThumbnailsChanged)
    Q_PROPERTY(QObject *ActiveZupo READ ActiveZupoObject NOTIFY ActiveZupoChanged)
    Q_PROPERTY(QObject *FollowersList READ FollowersListObject CONSTANT)
    Q_PROPERTY(QObject *FollowingList READ FollowingListObject CONSTANT)
    Q_PROPERTY(QObject *PreviewPlayer READ PreviewPlayerObject CONSTANT)
    Q_PROPERTY(QList<QObject *> SuggestedUsers READ SuggestedUsersObjects NOTIFY SuggestedUsersChanged)
    Q_PROPERTY(bool IsThumbnailsShowing READ IsThumbnailsShowing NOTIFY ThumbnailsOpacityChanged)
    Q_PROPERTY(bool IsSuggestedUsersShowing READ IsSuggestedUsersShowing NOTIFY IsSuggestedUsersShowingChanged)
    Q_PROPERTY(QString FollowersLabel READ FollowersLabel CONSTANT)
    Q_PROPERTY(QString FollowingLabel READ FollowingLabel CONSTANT)
    Q_PROPERTY(bool SmallFollowButtonVisibility READ SmallButtonVisibility NOTIFY ButtonVisibilityChanged)
    Q_PROPERTY(bool SmallBlockButtonVisibility READ SmallButtonVisibility NOTIFY ButtonVisibilityChanged)
    Q_PROPERTY(bool LargeFollowButtonVisibility READ LargeButtonVisibility NOTIFY ButtonVisibilityChanged)
    Q_PROPERTY(bool LargeBlockButtonVisibility READ LargeButtonVisibility NOTIFY ButtonVisibilityChanged)
    // The post menu's edit item (own posts that can be edited).
    Q_PROPERTY(bool IsEditMenuVisible READ IsEditMenuVisible NOTIFY SelectedThumbnailChanged)
    ZUPO_PROPERTY(bool, HasError)
    // A "Try again" of the error panel is running (the panel gives way to a ring).
    ZUPO_PROPERTY(bool, IsRetrying)
    ZUPO_PROPERTY(bool, IsMuted)
    ZUPO_PROPERTY(bool, ShowTutorialHints)
    ZUPO_PROPERTY(double, ThumbnailsOpacity)
    ZUPO_PROPERTY_INIT(int, FullTileSize, 192)
    ZUPO_PROPERTY(bool, IsFollowersGridShowing)
    ZUPO_PROPERTY(bool, IsFollowingGridShowing)
    ZUPO_PROPERTY(bool, IsProtectedAccountGridShowing)
    ZUPO_PROPERTY(bool, IsGeneralErrorGridVisible)
    ZUPO_PROPERTY(bool, IsConnectivityErrorGridVisible)
    ZUPO_PROPERTY(bool, AreNavTabsVisible)
    ZUPO_PROPERTY(bool, IsPostsChecked)
    ZUPO_PROPERTY(bool, IsLikesChecked)
    ZUPO_PROPERTY(bool, IsFollowersChecked)
    ZUPO_PROPERTY(bool, IsFollowingChecked)
    ZUPO_PROPERTY(zupo::Thickness, NavTabMargin)
    ZUPO_PROPERTY_INIT(zupo::Thickness, GridViewPadding, (zupo::Thickness{16, 0, 0, 0}))
    ZUPO_PROPERTY(double, BioMaxWidth)
    ZUPO_PROPERTY(bool, IsSuggestedUsersReadyToShow)
    ZUPO_PROPERTY(bool, IsNavToSelfEnabled)
    // The scroller the header collapse follows: the tab whose list drives it
    // (0 the grids, 2 the followers, 3 the followings), -1 while stopped; and
    // the bio height it was started with (the "offset" of the collapse).
    ZUPO_PROPERTY_INIT(int, CollapseSource, -1)
    ZUPO_PROPERTY(double, CollapseOffset)
    // Where the shown grid is to scroll (a restored or remembered offset),
    // -1 for nowhere; the view applies it and acknowledges with GridScrollApplied.
    ZUPO_PROPERTY_INIT(double, GridScrollTarget, -1)

public:
    enum ProfileTab { Posts = 0, Likes = 1, Followers = 2, Following = 3 };
    Q_ENUM(ProfileTab)

    explicit ProfileControl(QObject *parent = nullptr);
    ~ProfileControl() override;

    // ---- state (plain)
    ProfileTab CurrentTab = Posts;
    QString UserId;
    bool IsFinishedLoading = false;
    bool IsActive = false;
    bool IsScrolling = false;
    double CurrentWidth = 0;
    QString SecondaryBrush;
    // The host's back command (the pages hand their helper over).
    zupo::NavigationHelper *NavigationHelper = nullptr;

    ZupoUserModel *User() const { return _user; }
    QObject *UserObject() const;
    bool IsCurrentUser() const;
    int CurrentTabValue() const { return CurrentTab; }
    ZupoListViewModel *PostsList() const { return _posts; }
    ZupoListViewModel *LikesList() const { return _likes; }
    ZupoListViewModel *ActiveThumbnails() const { return _activeThumbnails; }
    QObject *PostsObject() const { return _posts; }
    QObject *LikesObject() const { return _likes; }
    QObject *ActiveThumbnailsObject() const { return _activeThumbnails; }
    ZupoUserListControl *FollowersList() const { return _followersList; }
    ZupoUserListControl *FollowingList() const { return _followingList; }
    QObject *FollowersListObject() const { return _followersList; }
    QObject *FollowingListObject() const { return _followingList; }
    ZupoViewModel *ActiveZupo() const { return _activeZupo; }
    QObject *ActiveZupoObject() const;
    platform::media::IMediaPlayer *PreviewPlayer() const { return _previewPlayer; }
    QObject *PreviewPlayerObject() const;
    bool IsThumbnailsShowing() const { return ThumbnailsOpacity() == 1.0; }
    QString FollowersLabel() const;
    QString FollowingLabel() const;
    const QList<ZupoUserModel *> &SuggestedUsers() const { return _suggestedUsers; }
    QList<QObject *> SuggestedUsersObjects() const;
    bool IsSuggestedUsersShowing() const;
    bool SmallButtonVisibility() const { return _windowWidth <= WidthBand; }
    bool LargeButtonVisibility() const { return _windowWidth > WidthBand; }
    ProfileThumbnailViewModel *SelectedThumbnail() const { return _selectedThumbnail; }
    bool IsEditMenuVisible() const;
    // The pending scroll offset of a restore.
    std::optional<double> PendingScrollOffset() const { return _verticalScrollOffset; }
    // The window width the control last saw.
    double WindowWidth() const { return _windowWidth; }

    // The narrow band ends here: at most this wide is narrow.
    static constexpr double WidthBand = 558;

    // ---- activation, loading and tabs (ProfileControl.cpp)
    QCoro::Task<> OnActivate(QString userId, bool showTutorialHints, const LoadStateEventArgs *loadStateEventArgs,
                             ZupoUserModel *userToLoad, bool resyncZupos);
    QCoro::Task<> FetchAndSetUser(QString userId);
    QCoro::Task<> OnStateChanged(ProfileTab newState);
    QCoro::Task<> OnBioStateChanged(ProfileTab newState, bool ignoreSubscribedEvent);
    QCoro::Task<> RefreshZupos(QString userId, QString postsFilter, bool hideRezupos, QString likesFilter);
    QCoro::Task<bool> RefreshPostsAsync(QString userId, QString postsFilter, bool hideRezupos);
    QCoro::Task<bool> RefreshLikesAsync(QString userId, QString likesFilter);
    QCoro::Task<bool> RefreshFollowersAsync();
    QCoro::Task<bool> RefreshFollowingAsync();
    QCoro::Task<bool> RefreshListAsync(ZupoListViewModel *list);
    // Loads the first page of a list made for the posts or likes grid; on
    // success the grid's list is replaced by it.
    QCoro::Task<bool> RefreshNewListAsync(ZupoListViewModel *list);
    QCoro::Task<bool> RefreshUsersAsync(ZupoUserListControl *list, ZupoUserListType type);
    void HandleError(bool isConnectivityError);
    void ShowEmptyGrid(ProfileTab tab);
    void UpdateTileSize(int count);
    void OnActivateBio();
    // Takes the user over (the control owns it); null clears it.
    void SetUser(ZupoUserModel *user);

    Q_INVOKABLE void Posts_Click();
    Q_INVOKABLE void Likes_Click();
    Q_INVOKABLE void Follower_Click();
    Q_INVOKABLE void Following_Click();
    // The error panel's "Try again": the user again when it did not come,
    // else the shown tab's list.
    Q_INVOKABLE void Retry_Click();
    QCoro::Task<> Retry();
    // The window's activation changed (the hover preview stops when it goes).
    Q_INVOKABLE void WindowLostFocus(bool deactivated);
    // The scroll adapter: the shown grid started and ended a scroll.
    Q_INVOKABLE void OnViewChanging();
    Q_INVOKABLE void OnViewChanged(double verticalOffset);
    Q_INVOKABLE void GridScrollApplied() { SetGridScrollTarget(-1); }

    void Handle(const UpdateFollowing &message) override;
    void Handle(const UserBlocked &message) override;
    void Handle(const UserUnblocked &message) override;
    void Handle(const LoggedIn &message) override;
    void Handle(const MuteSettingChanged &message) override;
    // The awaitable bodies of the handlers above.
    QCoro::Task<> HandleUpdateFollowing();
    QCoro::Task<> HandleUserBlocked(QString userId);
    QCoro::Task<> HandleUserUnblocked();

    // ---- saved state (ProfileControlState.cpp)
    void OnDeactivate(StateDictionary *pageState);
    void Clear();
    QCoro::Task<> ScrollToOffset();

    // ---- header layout (ProfileControlLayout.cpp)
    // The window's width changed (also at the end of activation and of a tab change).
    Q_INVOKABLE void Current_SizeChanged(double windowWidth);
    void HandleSizeChanged();
    // The header's height (the grid's first row starts below it) and the bio block's.
    Q_INVOKABLE void BioArea_OnSizeChanged(double bioAreaHeight, double descriptionHeight);
    void StartAnimations(int source, double offset);
    void StopAnimations();
    int GetScrollProperties() const;
    // The collapse of the header for a scroll position of the list it follows
    // and the bio height it was started with (the view passes CollapseOffset).
    Q_INVOKABLE zupo::HeaderCollapse Collapse(double scrollY, double offset) const
    {
        return HeaderCollapse::Compute(scrollY, offset);
    }

    // ---- the grids (ProfileControlGrid.cpp)
    // A tile's picture: shown on a prepared tile, released on a recycled one.
    Q_INVOKABLE void ThumbnailContainerChanging(QObject *image, QObject *item, bool recycling);
    Q_INVOKABLE void HoverPlay(QObject *item);
    Q_INVOKABLE void HoverPause(QObject *item);
    Q_INVOKABLE void Thumbnail_Tapped(QObject *item);
    // onPicture: the tap landed on the tile's picture or preview.
    Q_INVOKABLE void Thumbnail_RightTapped(QObject *item, bool onPicture, double windowX, double windowY);
    void ShowContextMenu(double windowX, double windowY);
    Q_INVOKABLE void Share_MenuItemClicked();
    Q_INVOKABLE void CopyLink_MenuItemClicked();
    Q_INVOKABLE void Unlike_MenuItemClicked();
    Q_INVOKABLE void Unzupo_MenuItemClicked();
    Q_INVOKABLE void Delete_MenuItemClicked();
    Q_INVOKABLE void Edit_MenuItemClicked();
    Q_INVOKABLE void UploadJob_OnTapped(QObject *item, double windowX, double windowY);
    Q_INVOKABLE void FilterByNewest_MenuItemClicked();
    Q_INVOKABLE void FilterByOldest_MenuItemClicked();
    Q_INVOKABLE void FilterByPopular_MenuItemClicked();
    QCoro::Task<> ShareSelected();
    QCoro::Task<> Unlike();
    QCoro::Task<> Unzupo();
    QCoro::Task<> DeleteSelected();
    QCoro::Task<> InsertZupo(QString postId);
    void MergeUploadJobs(IncrementalLoadingCollection<ProfileThumbnailViewModel> *items);
    QCoro::Task<> ApplySort(QString sort);
    QCoro::Task<> RemoveFilter();
    void SetActiveZupo(ZupoViewModel *value);
    void SetSelectedThumbnail(ProfileThumbnailViewModel *item);
    // The menu a right tap on this tile opens ("" for none).
    QString ContextMenuFor(const ProfileThumbnailViewModel *item) const;

    // ---- follow, block, suggestions, requests (ProfileControlSocial.cpp)
    void UpdateFollowAndBlockButtonDisplay();
    Q_INVOKABLE void DropdownMenu_Click(double windowX, double windowY);
    void ShowBioContextMenu(double windowX, double windowY);
    Q_INVOKABLE void ShareProfile_MenuItemClicked();
    Q_INVOKABLE void Block_MenuItemClicked();
    Q_INVOKABLE void UnblockUser_MenuItemClicked();
    Q_INVOKABLE void HideRezupos_MenuItemClicked();
    Q_INVOKABLE void SuggestedUser_Clicked(QObject *user);
    Q_INVOKABLE void SuggestedUser_FollowButton_Clicked(QObject *user);
    Q_INVOKABLE void AcceptFollow_Clicked();
    Q_INVOKABLE void RejectFollow_Clicked();
    Q_INVOKABLE void NavigateToProfile_Tapped();
    // A suggested user's avatar: shown on a (re)used row, released on a recycled one.
    Q_INVOKABLE void SuggestedUserContainerChanging(QObject *avatar, QObject *user, bool recycling);
    void ShowLoginDialog(int loginSuccessAction);
    QCoro::Task<> ShareProfile();
    QCoro::Task<> UnblockUser();
    QCoro::Task<> HideRezupos();
    QCoro::Task<> FetchSuggestedUsers();
    QCoro::Task<> AcceptFollow();
    QCoro::Task<> RejectFollow();
    bool IsSuggestedUsersQueued = false;

signals:
    void UserChanged();
    void CurrentTabChanged();
    void PostsChanged();
    void LikesChanged();
    void ActiveThumbnailsChanged();
    void ActiveZupoChanged();
    void SuggestedUsersChanged();
    void IsSuggestedUsersShowingChanged();
    void ButtonVisibilityChanged();
    void SelectedThumbnailChanged();
    // The view opens a menu of the control's resources at a point of the window:
    // "MeThumbnailMyZupoContextMenu", "MeThumbnailOtherZupoContextMenu",
    // "MeThumbnailLikeContextMenu", "OtherThumbnailContextMenu" (a post tile),
    // "UnblockedUserFlyout", "BlockedUserFlyout", "LoggedOutUserFlyout" (the header).
    void contextMenuRequested(const QString &menu, double x, double y);
    // The menu of an upload tile (retry, delete).
    void uploadMenuRequested(QObject *item, double x, double y);

private:
    quint64 _activations = 0; // each activation and deactivation (see OnActivate)
    struct TabLoad
    {
        QFuture<void> Future;
        std::shared_ptr<bool> Failed;
        bool Started() const { return Failed && !*Failed; }
        bool Finished() const { return Future.isFinished(); }
    };
    // Starts a tab's load, kept as a future every visit of the tab awaits; a
    // load that fails forgets itself, so the next visit loads again.
    TabLoad StartLoad(QCoro::Task<bool> load);
    TabLoad &LoadOf(ProfileTab tab);
    QCoro::Task<bool> AwaitLoad(ProfileTab tab);
    void SetCurrentTab(ProfileTab tab);
    void CollapsePanels();
    void StopActivePreview();
    void SetList(ZupoListViewModel *&field, ZupoListViewModel *value, void (ProfileControl::*changed)());
    void SetActiveThumbnails(ZupoListViewModel *list);
    void AttachHandlers();
    void DetachHandlers();
    bool IsProtected(const ZupoUserModel *user) const;
    QString SessionUserId() const;
    ZupoListViewModel *ListOfTab() const;
    void OnUploadJobsInserted(const QModelIndex &parent, int first, int last);
    void OnUploadJobsAboutToBeRemoved(const QModelIndex &parent, int first, int last);
    void OnUploadJobsReset();
    void RemoveUploadTile(const QString &jobId);
    // The saved records live in a holder of their own (the page's state
    // outlives the grids and possibly the control).
    QObject *NewSavedRecordsHolder();
    static QObject *FindSavedRecordsHolder(const StateDictionary &pageState);
    void RestoreList(ZupoListViewModel::ZupoListViewModelType type, const LoadStateEventArgs *args);
    QCoro::Task<> RestoreUsers(ZupoUserListControl *list, ZupoUserListType type, const LoadStateEventArgs *args,
                               const QString &prefix);

    ZupoUserModel *_user = nullptr;
    ZupoListViewModel *_posts = nullptr;
    ZupoListViewModel *_likes = nullptr;
    ZupoListViewModel *_activeThumbnails = nullptr;
    ZupoUserListControl *_followersList;
    ZupoUserListControl *_followingList;
    QPointer<ZupoViewModel> _activeZupo;
    QPointer<ProfileThumbnailViewModel> _selectedThumbnail;
    platform::media::IMediaPlayer *_previewPlayer = nullptr;
    QList<ZupoUserModel *> _suggestedUsers;
    TabLoad _fetchingPosts, _fetchingLikes, _fetchingFollowers, _fetchingFollowing;
    std::optional<double> _verticalScrollOffset;
    double _windowWidth = 0;
    double _descriptionHeight = 0;
    QList<QMetaObject::Connection> _queueConnections;
    QPointer<QObject> _restoredHolder;
    bool _followersViewShown = false;
    bool _followingViewShown = false;
};

} // namespace zupo
