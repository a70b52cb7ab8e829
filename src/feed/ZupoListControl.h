#pragma once
// The post feed: the one control every timeline uses. A hosting page sets the
// list type and its parameters and activates it; the control pages posts in
// through its loading collection, shows them as a snapping list of playing
// posts or as a grid of thumbnails, plays the active post in a seamless loop,
// counts loops and reports them, and saves and restores its state when the
// page is left and re-entered. Its QML view (Zupo.Feed/ZupoListControl.qml)
// binds to the properties here and calls the invokables.
//
// Split by concern: ZupoListControl.cpp (pages, errors, reloads),
// ZupoListControlState.cpp (activation and saved state),
// ZupoListControlPlayback.cpp (item life cycle, loops, reports),
// ZupoListControlInput.cpp (taps, keys, hover, grid previews),
// ZupoListControlLayout.cpp (modes and adaptive sizes),
// ZupoListControlActions.cpp (post actions and the sign-in replay).

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>

#include "app/navigation/NavigationHelper.h"
#include "app/controls/NotifyControl.h"
#include "app/controls/PullToRefreshControl.h"
#include "feed/CommentsViewModel.h"
#include "feed/FeedServices.h"
#include "feed/IncrementalLoadingCollection.h"
#include "feed/ListLayout.h"
#include "feed/ListViewSnapPointsControl.h"
#include "models/ZupoListType.h"
#include "feed/ZupoViewModel.h"
#include "account/LoggedInSuccessActionParam.h"
#include "core/EventAggregator.h"
#include "core/Events.h"

class QQuickItem;
class QQmlEngine;
class QWindow;

namespace platform::ui {
struct AcceleratorKeyEventArgs;
} // namespace platform::ui

namespace platform::media {
class IMediaPlayer;
enum class MediaElementState;
struct TimelineMarker;
} // namespace platform::media

namespace zupo {

class QuickSnapListView;

class ZupoTextEditBox;
class Entity;

class ZupoListControl : public NotifyControl, public IIncrementalSource<ZupoViewModel>, public IEventHandler<LoggedIn>,
                        public IEventHandler<LoginModalClosed>, public IEventHandler<ScrollToTop>,
                        public IEventHandler<MuteSettingChanged>, public IEventHandler<TitleBarChanged>,
                        public IEventHandler<CommentSettingsChange>, public IEventHandler<UserBlocked>,
                        public IEventHandler<ZupoBlocked>, public IPullToRefresh
{
    Q_OBJECT
    Q_PROPERTY(QObject *ZupoList READ ZupoListObject CONSTANT)
    Q_PROPERTY(QObject *ActiveZupo READ ActiveZupoObject NOTIFY ActiveZupoChanged)
    Q_PROPERTY(int ActiveIndex READ ActiveIndex NOTIFY ActiveZupoChanged)
    // None until the first post's picture is shown: the media back end loads with it.
    Q_PROPERTY(QObject *Player READ PlayerObject NOTIFY PlayerChanged)
    Q_PROPERTY(QObject *GridPlayer READ GridPlayerObject CONSTANT)
    // The pull-to-refresh of the list and of the grid (their ring, the one
    // refresh at a time).
    Q_PROPERTY(QObject *ListModePullToRefreshControl READ ListModePullObject CONSTANT)
    Q_PROPERTY(QObject *GridPull READ GridPullObject CONSTANT)
    Q_PROPERTY(int Source READ SourceValue NOTIFY SourceChanged)
    // The upload queue's progress shows above the home feed and the signed-in user's own lists.
    Q_PROPERTY(bool IsUploadProgressVisible READ IsUploadProgressVisible NOTIFY SourceChanged)
    Q_PROPERTY(QObject *UploadJobs READ UploadJobsObject CONSTANT)
    ZUPO_PROPERTY(bool, IsLoading)
    ZUPO_PROPERTY(bool, IsBusy)
    ZUPO_PROPERTY(bool, HasPopupError)
    ZUPO_PROPERTY(QString, PopupErrorMessage)
    ZUPO_PROPERTY(bool, ErrorRefreshingList)
    ZUPO_PROPERTY(bool, ShowLoadingIndicator)
    ZUPO_PROPERTY(bool, IsGridEnabled)
    ZUPO_PROPERTY(bool, IsFullScreenEnabled)
    ZUPO_PROPERTY(bool, IsMuted)
    ZUPO_PROPERTY(bool, IsCommentsActivated)
    // The comments pane (ZupoListControlComments.cpp).
    Q_PROPERTY(QObject *CommentsViewModel READ CommentsObject NOTIFY CommentsViewModelChanged)
    ZUPO_PROPERTY(bool, HasComments)
    Q_PROPERTY(double CommentsOpacity READ CommentsOpacity NOTIFY IsCommentsActivatedChanged)
    Q_PROPERTY(bool IsCommentsHitTestActive READ IsCommentsActivated NOTIFY IsCommentsActivatedChanged)
    Q_PROPERTY(QObject *NarrowCommentBox READ NarrowCommentBoxObject CONSTANT)
    Q_PROPERTY(QObject *WideCommentBox READ WideCommentBoxObject CONSTANT)
    ZUPO_PROPERTY(double, NarrowCommentHeight)
    // Where a restored comment list scrolls to once it shows its comments (-1: nowhere).
    Q_PROPERTY(double NarrowCommentsOffsetTarget READ NarrowCommentsOffsetTarget NOTIFY CommentsOffsetTargetChanged)
    Q_PROPERTY(double WideCommentsOffsetTarget READ WideCommentsOffsetTarget NOTIFY CommentsOffsetTargetChanged)
    ZUPO_PROPERTY(bool, ShowTimelineInjection)
    ZUPO_PROPERTY(QString, SecondaryBrush)
    ZUPO_PROPERTY(QString, PageTitle)
    ZUPO_PROPERTY(QString, PageSubTitle)
    ZUPO_PROPERTY(bool, NewUserHintsActive)
    ZUPO_PROPERTY(bool, Hint1Visibility)
    ZUPO_PROPERTY(bool, Hint2Visibility)
    ZUPO_PROPERTY(QString, LayoutState)
    ZUPO_PROPERTY(double, ZupoSize)
    ZUPO_PROPERTY(double, ZupoWrapperSize)
    // The caption section of the active post: "FadeIn" once a post is
    // active, "FadeOut" while the list moves on.
    ZUPO_PROPERTY_INIT(QString, CaptionSectionState, QStringLiteral("FadeOut"))
    ZUPO_PROPERTY(double, ZupoListOpacity)
    ZUPO_PROPERTY(double, GridItemWidth)
    ZUPO_PROPERTY(double, GridItemHeight)
    // The post's vertical alignment in its row: "Top" or "Center".
    ZUPO_PROPERTY_INIT(QString, ZupoVerticalAlignment, QStringLiteral("Top"))
    ZUPO_PROPERTY(bool, InlineCaptionVisibility)
    ZUPO_PROPERTY(bool, OverlayCaptionVisibility)
    ZUPO_PROPERTY(bool, IsPointerInMainList)
    Q_PROPERTY(bool AutoPlay READ AutoPlay WRITE SetAutoPlay NOTIFY AutoPlayChanged)
    Q_PROPERTY(bool IsListMode READ IsListMode WRITE SetIsListMode NOTIFY IsListModeChanged)
    Q_PROPERTY(bool IsConnectivityErrorGridVisible READ IsConnectivityErrorGridVisible WRITE SetIsConnectivityErrorGridVisible NOTIFY ErrorStateChanged)
    Q_PROPERTY(bool IsGeneralErrorGridVisible READ IsGeneralErrorGridVisible WRITE SetIsGeneralErrorGridVisible NOTIFY ErrorStateChanged)
    Q_PROPERTY(bool HasNoZuposErrorGridVisible READ HasNoZuposErrorGridVisible WRITE SetHasNoZuposErrorGridVisible NOTIFY ErrorStateChanged)
    Q_PROPERTY(bool HasError READ HasError NOTIFY ErrorStateChanged)
    Q_PROPERTY(double GridOpacity READ GridOpacity NOTIFY GridOpacityChanged)
    Q_PROPERTY(double WindowHeight READ WindowHeight NOTIFY WindowHeightChanged)
    Q_PROPERTY(double ControlWidth READ ControlWidth NOTIFY ControlWidthChanged)
    Q_PROPERTY(bool IsNarrowState READ IsNarrowState NOTIFY IsNarrowStateChanged)
    Q_PROPERTY(bool IsListModeAndNarrow READ IsListModeAndNarrow NOTIFY IsNarrowStateChanged)
    Q_PROPERTY(bool IsListModeAndWide READ IsListModeAndWide NOTIFY IsNarrowStateChanged)
    // The narrow layouts' bio of a user's lists (shown while no post's comments are open).
    Q_PROPERTY(bool IsNarrowBioVisibleAndActivated READ IsNarrowBioVisibleAndActivated NOTIFY NarrowBioChanged)
    Q_PROPERTY(double NarrowBioTitleWidth READ NarrowBioTitleWidth NOTIFY NarrowBioChanged)
    // The grid's width (the control's) and the least width of its panel.
    Q_PROPERTY(double ThumbnailGridWidth READ ControlWidth NOTIFY ControlWidthChanged)
    Q_PROPERTY(double GridMinPanelWidth READ GridMinPanelWidth NOTIFY GridMinPanelWidthChanged)
    Q_PROPERTY(double CommentsMaxHeight READ CommentsMaxHeight NOTIFY WindowHeightChanged)
    Q_PROPERTY(double HeaderHeight READ HeaderHeight WRITE SetHeaderHeight NOTIFY HeaderHeightChanged)
    Q_PROPERTY(bool HeaderVisible READ HeaderVisible WRITE SetHeaderVisible NOTIFY HeaderHeightChanged)
    // Titles (nested timelines): the grid's title, the visibility rules and
    // the title and subtitle as one styled text (escaped runs).
    Q_PROPERTY(QString GridTitle READ GridTitle NOTIFY TitlesChanged)
    Q_PROPERTY(bool IsPageTitleVisible READ IsPageTitleVisible NOTIFY TitlesChanged)
    Q_PROPERTY(bool IsPageTitleVisibleNarrow READ IsPageTitleVisibleNarrow NOTIFY TitlesChanged)
    Q_PROPERTY(bool IsPageTitleClickable READ IsPageTitleClickable NOTIFY TitlesChanged)
    Q_PROPERTY(bool IsGridTitleVisible READ IsGridTitleVisible NOTIFY TitlesChanged)
    Q_PROPERTY(QString FullPageTitle READ FullPageTitle NOTIFY TitlesChanged)
    Q_PROPERTY(QString FullUserPageTitle READ FullPageTitle NOTIFY TitlesChanged)
    // The new-user hints over the list, and the follow hint's text around the
    // follow glyph (two parts; one when the text has no single "{0}").
    Q_PROPERTY(bool NewUserHintsVisibile READ NewUserHintsVisibile NOTIFY NewUserHintsVisibileChanged)
    Q_PROPERTY(QStringList HintFollowTextNarrow READ CreateFollowHint CONSTANT)
    Q_PROPERTY(QStringList HintFollowTextWide READ CreateFollowHint CONSTANT)
    Q_PROPERTY(int NavigationStackDepth READ NavigationStackDepth NOTIFY NavigationStackChanged)
    // The timeline-injection card and its narrow, wide and grid variants.
    Q_PROPERTY(QObject *TimelineInjection READ TimelineInjectionObject NOTIFY TimelineInjectionChanged)
    Q_PROPERTY(bool ShowNarrowStateTimelineInjection READ ShowNarrowStateTimelineInjection NOTIFY TimelineInjectionChanged)
    Q_PROPERTY(bool ShowWideStateTimelineInjection READ ShowWideStateTimelineInjection NOTIFY TimelineInjectionChanged)
    Q_PROPERTY(bool IsInjectionSideBySide READ IsInjectionSideBySide NOTIFY TimelineInjectionChanged)
    Q_PROPERTY(QString TimelineInjectionTitle READ TimelineInjectionTitle NOTIFY TimelineInjectionChanged)
    // The active post's picture behind the list, enlarged, darkened and
    // blurred ("image://zupoblur/..."); empty while there is none.
    Q_PROPERTY(QString BlurredBackgroundSource READ BlurredBackgroundSource NOTIFY BlurredBackgroundChanged)
    // Where the grid is to scroll once it has laid out (a restored offset); -1 for nowhere.
    Q_PROPERTY(double GridScrollTarget READ GridScrollTarget NOTIFY GridScrollTargetChanged)
public:
    static constexpr int PageSize = 80;
    static constexpr int CommentMaxLength = 120;
    static constexpr int CommentsFirstPageSize = 20;
    static constexpr int CommentsPageSize = 10;
    static constexpr int FirstPictureWaitMs = 250;
    static inline const QString LoopIndicatorActiveState = QStringLiteral("FadeIn");
    static inline const QString LoopIndicatorHiddenState = QStringLiteral("FadeOut");

    explicit ZupoListControl(QObject *parent = nullptr);
    ~ZupoListControl() override;

    // ---- configuration (set by the hosting page before activation)
    ZupoListType Source = ZupoListTypes::None;
    int SourceValue() const { return Source; }
    void SetSource(ZupoListType s);
    QString ZupoId;
    QString SearchTag;
    QString SearchText;
    QString ChannelId;
    QString UserId;
    QString InitialAnchor;
    QString TimelinePath;
    QString Sort;
    bool AreRezuposHidden = false;
    bool KeepCommentsOpen = false;
    QPointer<zupo::NavigationHelper> NavigationHelper;
    bool ShowSignUpDialog = false;

    // ---- list state
    IncrementalLoadingCollection<ZupoViewModel> *ZupoList() const { return _zupoList; }
    QObject *ZupoListObject() const { return _zupoList; }
    ZupoViewModel *ActiveZupo() const { return _activeZupo; }
    QObject *ActiveZupoObject() const { return _activeZupo; }
    void SetActiveZupo(ZupoViewModel *post);
    int ActiveIndex() const { return _activeZupo ? _zupoList->IndexOf(_activeZupo.data()) : -1; }
    bool IsActive = false;
    bool IsFinishedLoading = false;
    QString LastAuthenticatedUser;
    QPointer<ZupoViewModel> TimelineInjection; // set through SetTimelineInjection
    // The user of a user timeline (a ZupoUserModel the control owns), when loaded.
    QObject *User() const { return _user; }
    void SetUser(QObject *user);

    // ---- errors
    bool IsConnectivityErrorGridVisible() const { return _connectivityErrorVisible; }
    void SetIsConnectivityErrorGridVisible(bool v);
    bool IsGeneralErrorGridVisible() const { return _generalErrorVisible; }
    void SetIsGeneralErrorGridVisible(bool v);
    bool HasNoZuposErrorGridVisible() const { return _noZuposVisible; }
    void SetHasNoZuposErrorGridVisible(bool v);
    bool HasError() const { return _hasError; }
    void SetHasError(bool v);
    double GridOpacity() const { return _hasError || IsLoading() ? 0.0 : 1.0; }
    void HandleError(bool isConnectivityError);
    void HandlePopUpError(bool isConnectivityError);
    // The retry of the overlays and the banner (replaced by each failed page).
    Q_INVOKABLE void ErrorRetry();
    Q_INVOKABLE void ErrorDismiss() { SetHasPopupError(false); }

    // ---- loading
    QCoro::Task<PagedItemsResult<ZupoViewModel>> GetPagedItems(int page, int count, QString anchor) override;
    QCoro::Task<PagedItemsResult<ZupoViewModel>> Refresh(QString initialAnchor, QString zupoToPlayId);
    QCoro::Task<> PullToRefresh() override;
    PullToRefreshControl *ListModePullToRefreshControl() const { return _listPull; }
    PullToRefreshControl *GridPull() const { return _gridPull; }
    QObject *ListModePullObject() const { return _listPull; }
    QObject *GridPullObject() const { return _gridPull; }
    // A post or tile came into view: near the end of the list the next page is asked for.
    Q_INVOKABLE void ItemShown(int index);
    QCoro::Task<> RefreshWithLoadingIndicator();
    Q_INVOKABLE void PullToRefreshRequested();
    QString GetKey(QObject *item);
    ZupoViewModel *GetItem(const QString &key) const;
    static QString KeyOf(const ZupoViewModel *post);
    bool IsUploadProgressVisible() const;
    QObject *UploadJobsObject() const;
    bool IsUserTimeline() const { return Source == ZupoListTypes::PostTimeline || Source == ZupoListTypes::LikeTimeline; }
    QString View() const;

    // ---- activation and saved state
    QCoro::Task<> OnActivate(const LoadStateEventArgs *loadStateEventArgs);
    void OnDeactivate(StateDictionary *pageState);
    void Clear();
    bool DoesTimelineNeedResync(const LoadStateEventArgs *loadStateEventArgs);
    bool DoesUserNeedResync() const;
    // Loads the user of a user timeline into User (the signed-in user for their own lists).
    QCoro::Task<> FetchAndSetUser();

    // ---- playback
    bool AutoPlay() const { return _autoPlay; }
    void SetAutoPlay(bool v);
    // The players are made on first use; Player() makes the list's one.
    platform::media::IMediaPlayer *Player() const;
    platform::media::IMediaPlayer *GridPlayer() const;
    // Closed while the list has made no player.
    platform::media::MediaElementState PlayerState() const;
    QObject *PlayerObject() const;
    QObject *GridPlayerObject() const;
    // The active post's picture has loaded or failed (the view tells).
    Q_INVOKABLE void ThumbnailSettled();
    // The players are made by a factory so tests hand in fakes.
    using PlayerFactory = std::function<platform::media::IMediaPlayer *(QObject *parent)>;
    static PlayerFactory &DefaultPlayerFactory();
    Q_INVOKABLE void PlayZupoAt(int index);
    QCoro::Task<> PlayZupo(int index);
    QCoro::Task<> PlayZupo(const QString &postId);
    QCoro::Task<> NextZupo();
    QCoro::Task<> PreviousZupo();
    Q_INVOKABLE void Next();
    Q_INVOKABLE void Previous();
    void ResetLastPlayedZupo();
    void DeactivateAllZupoListViewItems();
    void UpdateDisplayLoopCount(ZupoViewModel *post);
    QCoro::Task<> SendLoopCountUpdate();
    int MinLoopUploadSeconds() const { return _minLoopUploadSeconds; }
    QDateTime LastLoopCountSent() const { return _lastLoopCountSent; }
    ListViewSnapPointsControl *SnapPoints() const { return _snapPoints; }
    // Handlers of the snapping list's events and of the player.
    QCoro::Task<> OnItemInitializing(ListViewSnapPointsEventArgs e);
    QCoro::Task<> OnItemActivated(ListViewSnapPointsEventArgs e);
    // Before the launch's first player: the active post's picture drawn (bounded).
    QCoro::Task<> WaitForFirstPicture();
    // The active post's clip into the player, played or paused as the post is; false when it is no longer active.
    QCoro::Task<bool> PlayActivePost(QPointer<ZupoViewModel> post);
    QCoro::Task<> PlayFirstPost(QPointer<ZupoViewModel> post);
    void OnItemDeactivating(const ListViewSnapPointsEventArgs &e);
    void OnItemDeactivated(const ListViewSnapPointsEventArgs &e);
    void OnItemDeinitializing(const ListViewSnapPointsEventArgs &e);
    QCoro::Task<> OnMarkerReached(QString markerText);
    QCoro::Task<> OnMediaEnded();

    // ---- input
    Q_INVOKABLE void TogglePlayPause();
    // A tap on the active post's player. It plays or pauses the post once no
    // second tap follows: the two taps of a double tap (a like) leave the
    // playback as it was.
    Q_INVOKABLE void PlayerTapped(QObject *post);
    Q_INVOKABLE void DoubleTapped(double x, double y);
    Q_INVOKABLE void PressAndHold(bool isMouse);
    // Keys arrive on release; returns whether the key was handled. A text
    // field with the focus (a comment box) keeps the keys it types.
    Q_INVOKABLE bool KeyReleased(int key, bool textInputFocused = false, bool commentBoxFocused = false);
    // The window's accelerator keys, heard while the list is active.
    void Dispatcher_AcceleratorKeyActivated(platform::ui::AcceleratorKeyEventArgs *e);
    Q_INVOKABLE void PlayTapped();
    // The mouse over the named parts of a post ("ZupoWrapper",
    // "PreviousZupoButton", "NextZupoButton", "NextZupoButtonOverlay",
    // "OverlayCaptionContainer", "OverlayCaption", "AutoPlayButton"), as the
    // view reports it; the hover rule reads where the mouse is from here.
    Q_INVOKABLE void SetPointerRegion(QObject *post, const QString &region, bool inside);
    bool IsPointerIn(const ZupoViewModel *post, const QString &region) const;
    // Pointer handlers of an item (only a mouse counts).
    Q_INVOKABLE void GridPointerEntered(QObject *post, bool isMouse);
    Q_INVOKABLE void GridPointerExited(QObject *post, bool isMouse);
    Q_INVOKABLE void OverlayCaptionPointerEntered(QObject *post, bool isMouse);
    Q_INVOKABLE void OverlayCaptionPointerExited(QObject *post, bool isMouse);
    Q_INVOKABLE void MainListPointerEntered() { SetIsPointerInMainList(true); }
    Q_INVOKABLE void MainListPointerExited() { SetIsPointerInMainList(false); }
    // A wheel turn over the list; true when the list must not scroll (the
    // narrow comments pane is over it).
    Q_INVOKABLE bool PointerWheelChanged() const { return IsNarrowState() && IsCommentsActivated(); }
    // The hover rule: brings the looping indicator and the buttons over a post
    // in line with where the mouse is.
    void SetHoverStates(ZupoViewModel *post, bool forceLooping, bool useTransitions);
    void HideAllHoverStates(ZupoViewModel *post);
    // After a layout change: a looping active post shows its indicator.
    void SyncLoopButtonsAndHideInlineNextButton();
    void SetLoopingButtonState(ZupoViewModel *post, const QString &state, bool useTransitions);
    Q_INVOKABLE void HoverPlay(QObject *post);
    Q_INVOKABLE void HoverPause(QObject *post);
    Q_INVOKABLE void StopGridZupo();
    Q_INVOKABLE void WindowLostFocus() { StopGridZupo(); }
    // The last heart: where it stands and how it tilts (x, y, rotation), for the view.
    Q_INVOKABLE QVariantMap LastHeart() const { return _lastHeart; }
    std::optional<int> LastTapToLikeAngle() const { return _lastTapToLikeAngle; }

    // ---- modes and layout
    bool IsListMode() const { return _isListMode; }
    void SetIsListMode(bool v);
    Q_INVOKABLE void ShowGrid();
    Q_INVOKABLE void GridItemTapped(int index);
    QCoro::Task<> GridItemTappedAsync(int index);
    // The grid's list-mode button: plays the first tile that is at least half
    // in view. The view passes its visible index range, columns and row height.
    Q_INVOKABLE void GlyphTVTapped(int firstVisible, int lastVisible, int columns, double rowHeight);
    QCoro::Task<> FindGridZupoToPlay(int firstVisible, int lastVisible, int columns, double rowHeight);
    QCoro::Task<> ShowGridView(int index, bool push);
    QCoro::Task<> HideGridAndPlayZupo(int index);
    double WindowHeight() const { return _windowHeight; }
    void SetWindowHeight(double h);
    double ControlWidth() const { return _controlWidth; }
    void SetControlWidth(double w);
    bool IsNarrowState() const { return _isNarrowState; }
    bool IsListModeAndNarrow() const { return _isNarrowState && _isListMode; }
    bool IsListModeAndWide() const { return !_isNarrowState && _isListMode; }
    double CommentsMaxHeight() const { return ListLayout::CommentsMaxHeight(_windowHeight); }
    double HeaderHeight() const { return _headerHeight; }
    void SetHeaderHeight(double h);
    bool HeaderVisible() const { return _headerVisible; }
    void SetHeaderVisible(bool v);
    // The custom title bar's height while it is visible over the current view, else 0.
    static double TitleBarHeight();
    // Size changes of the control (its own size) and the window's bounds.
    Q_INVOKABLE void SizeChanged(double controlWidth, double controlHeight, double windowWidth, double windowHeight);
    void UpdateLayout(ListLayoutState state);
    void UpdateZupoSize();
    // The active post's previous and next buttons follow the post's size.
    void UpdateZupoButtonSizes();
    void UpdateNextZupoButtonSize(ZupoViewModel *post);
    void UpdatePreviousZupoButtonSize(ZupoViewModel *post);
    Q_INVOKABLE void GridSizeChanged(double gridWidth, double leftPadding);
    double GridMinPanelWidth() const { return _gridMinPanelWidth; }
    bool IsNarrowBioVisibleAndActivated() const;
    double NarrowBioTitleWidth() const { return ZupoSize() - 18; }
    void UpdateNarrowBio() { emit NarrowBioChanged(); }
    // The full-screen button: this list again on a timeline page of its own, in list mode.
    Q_INVOKABLE void FullScreenTapped();
    // A right tap on a grid tile's picture: the tile's menu at that point of the window.
    Q_INVOKABLE void GridItemRightTapped(QObject *post, double windowX, double windowY);
    // The grid's vertical offset, as the view reports it; none before it has scrolled.
    std::optional<double> GridScrollOffset() const { return _gridScrollOffset; }
    Q_INVOKABLE void GridScrolled(double offset) { _gridScrollOffset = offset; }
    // The offset the grid takes at the next activation (a channel back-stack entry).
    std::optional<double> GridInitialScrollOffset;
    double GridScrollTarget() const { return _gridScrollTarget; }
    // The view has scrolled the grid to the target.
    Q_INVOKABLE void GridScrollApplied();

    // ---- nested timelines, titles and hints (ZupoListControlNavigation.cpp)
    enum class ZupoListNavigationTypes { Grid = 0, ZupoList = 1, Channel = 2 };
    // One entry of the list's own back stack.
    struct ZupoListBackButtonArgs
    {
        ZupoListNavigationTypes Type = ZupoListNavigationTypes::Grid;
        int Index = 0;                             // the post of Grid and ZupoList entries
        NavigateToChannelTabEvent ChannelTabEvent; // the tab of a Channel entry
    };
    // Top last.
    QList<ZupoListBackButtonArgs> NavigationStack;
    int NavigationStackDepth() const { return int(NavigationStack.size()); }
    // The back command of an enclosing host, used when the stack is empty.
    QPointer<Command> ParentGoBackCommand;
    // Back first closes a popup page, then undoes the list's own moves, then
    // runs the host's command, then goes back as the page would.
    bool CanGoBack() const;
    QCoro::Task<> GoBack();
    // Pushes the current channel tab (before the timeline page switches tabs).
    void AddChannelToBackStack();
    void PushNavigation(ZupoListNavigationTypes type, int index);
    // The saved stack (top first) and its reading back.
    QVariantList SaveNavigationStack() const;
    void RestoreNavigationStack(const QVariantList &saved);
    QString GridTitle() const;
    bool IsPageTitleVisible() const;
    bool IsPageTitleVisibleNarrow() const;
    bool IsPageTitleClickable() const;
    bool IsGridTitleVisible() const { return IsPageTitleVisible() && !GridTitle().isEmpty(); }
    QString FullPageTitle() const { return CreateFullPageTitle(); }
    QString CreateFullPageTitle() const;
    QStringList CreateFollowHint() const;
    bool NewUserHintsVisibile() const;
    Q_INVOKABLE void Next_TutorialButton_Tapped();
    Q_INVOKABLE void Done_TutorialButton_Tapped();

    // ---- injection card and blurred background (ZupoListControlInjection.cpp)
    QObject *TimelineInjectionObject() const { return TimelineInjection; }
    // Replaces the card (the old one is freed); none removes it.
    void SetTimelineInjection(ZupoViewModel *card);
    bool ShowNarrowStateTimelineInjection() const { return ShowTimelineInjection() && _isNarrowState && _isListMode; }
    bool ShowWideStateTimelineInjection() const { return ShowTimelineInjection() && !_isNarrowState && _isListMode; }
    bool IsInjectionSideBySide() const { return _isSideBySide.value_or(false); }
    QString TimelineInjectionTitle() const;
    // The strip elements' state of one card container: the offset last applied.
    struct TimelineInjectionResizedState
    {
        double PreviousOffset = 0;
    };
    QHash<QString, TimelineInjectionResizedState> InjectionContainerCache;
    // The thumbnails' layout of a strip: square, tiling the width when there
    // is room for all at 120, else 120 and overlapping evenly to the end.
    struct MosaicLayout
    {
        bool Changed = false; // false: leave the strip as it is
        double Offset = 0;    // thumbnail i stands at i * Offset
        double RowHeight = 0; // 0: leave the row's height
    };
    static MosaicLayout CalculateMosaicSize(TimelineInjectionResizedState &state, int thumbnails, double width,
                                            double rowActualHeight);
    // The view: a strip of a card container changed its width; answers the
    // layout to apply ({} when nothing changes).
    Q_INVOKABLE QVariantMap MosaicStrip_OnSizeChanged(const QString &container, double width, double previousWidth,
                                                      double rowActualHeight);
    // A card container left the view (the first post holds the list's cards):
    // a container made again lays its strip out anew.
    Q_INVOKABLE void MosaicContainerReleased(const QString &container) { InjectionContainerCache.remove(container); }
    Q_INVOKABLE void GridTimelineInjection_OnSizeChanged(double width, double previousWidth);
    Q_INVOKABLE void DismissTimelineInjectionButton_Tapped();
    QCoro::Task<> DismissTimelineInjection();
    Q_INVOKABLE void MosaicPost_Watch_OnTapped();
    QString BlurredBackgroundSource() const { return _blurredSource; }
    // The blurred picture of a bitmap for a canvas of w x h: the square of
    // the larger side (cropped at the left of a tall canvas, centred in a
    // wide one), black at alpha 200 over it, a Gaussian of 60, drawn on a
    // copy scaled by `scale`.
    static QImage DrawBlurredBackground(const QImage &bitmap, double w, double h, double scale);
    QCoro::Task<> LoadVirtualBitmap();

    // ---- post actions (ZupoListControlActions.cpp). A post id picks the
    // first post of the list with that id (none found: nothing happens);
    // without one the action is on the active post.
    // Like or unlike at once, put back when the server refuses; with a
    // desired state that the post has already, nothing changes. True when
    // the post ends liked after a successful call.
    QCoro::Task<bool> LikeZupo(ZupoViewModel *target, std::optional<bool> desiredState = std::nullopt);
    QCoro::Task<bool> HandleLikeTapped(std::optional<QString> postId = std::nullopt);
    void HandleLikeCountTapped(std::optional<QString> postId = std::nullopt);
    // Re-posts, or undoes the viewer's own re-post.
    QCoro::Task<> Rezupo(ZupoViewModel *target);
    QCoro::Task<> HandleRezupoTapped(std::optional<QString> postId = std::nullopt);
    void HandleRezupoCountTapped(std::optional<QString> postId = std::nullopt);
    void HandleSimilarZuposTapped(std::optional<QString> postId = std::nullopt);
    // Follows the author (a private author gets a follow request).
    QCoro::Task<> HandleFollowButtonTapped(std::optional<QString> postId = std::nullopt);
    // Asks, then deletes the post and takes it out of the list.
    QCoro::Task<> DeleteZupo(ZupoViewModel *target);
    enum ReportType { ReportUser = 0, ReportPost = 1 };
    void ShowBlockDialog(int reportType);
    QCoro::Task<> ShareZupo(ZupoViewModel *target);
    QCoro::Task<> ShareProfile();
    void CopyLinkToClipboard(ZupoViewModel *target);
    void NavigateToEditCaption(ZupoViewModel *target);
    void GoToProfile(const QString &userId, int navigationState = 0, const QString &currentZupoId = QString());
    // Signed out: the sign-in modal, with the action to replay afterwards.
    void ShowLoginDialog(LoginSuccessAction action);
    QCoro::Task<bool> FinishLoginAction(std::shared_ptr<LoggedInSuccessActionParam> param);
    void Handle(const LoggedIn &message) override;
    void RefreshMeProfileTitle();
    // While a modal or a menu is open over a playing post, the post loops.
    void KeepLoopingWhileModalOpen();
    void EndModalLooping();

    // Taps of the post's buttons (the view passes the tapped button, whose
    // hover look is put back after the tap).
    Q_INVOKABLE void Likes_OnTapped(QObject *button = nullptr);
    Q_INVOKABLE void LikesCount_OnTapped();
    Q_INVOKABLE void Rezupos_OnTapped(QObject *button = nullptr);
    Q_INVOKABLE void RezuposCount_OnTapped();
    Q_INVOKABLE void Caption_FollowButton_Tapped();
    Q_INVOKABLE void SimilarZupos_OnTapped();
    Q_INVOKABLE void User_Clicked(QObject *post = nullptr);
    Q_INVOKABLE void RezupodBy_OnTapped();
    Q_INVOKABLE void PageTitle_OnTapped();
    Q_INVOKABLE void Comments_OnTapped();
    Q_INVOKABLE void ZupoToggleButton_PointerEntered(QObject *button);
    Q_INVOKABLE void ZupoToggleButton_PointerExited(QObject *button);

    // ---- comments (ZupoListControlComments.cpp)
    // The comments of the active post (none before they were loaded).
    zupo::CommentsViewModel *Comments() const { return _comments; }
    QObject *CommentsObject() const;
    void SetComments(zupo::CommentsViewModel *comments);
    double CommentsOpacity() const { return IsCommentsActivated() ? 1.0 : 0.0; }
    ZupoTextEditBox *NarrowCommentBox() const { return _narrowCommentBox; }
    ZupoTextEditBox *WideCommentBox() const { return _wideCommentBox; }
    QObject *NarrowCommentBoxObject() const;
    QObject *WideCommentBoxObject() const;
    // Loads the first page of the active post's comments into a new model,
    // then opens (true), closes (false) or toggles (none) the pane, unless the
    // user opened or closed it since `paneMovesSince` (a count of
    // CommentsPaneMoves; by default the count at the call): then the pane
    // stays as the user left it. A reply that comes after its post is no
    // longer the active one is dropped.
    QCoro::Task<> RefreshComments(std::optional<bool> open, std::optional<int> paneMovesSince = std::nullopt);
    // How often the user opened or closed the comments pane (buttons, Escape).
    int CommentsPaneMoves() const { return _commentsPaneMoves; }
    // Opens (true), closes (false) or toggles (none) the comments pane.
    void HandleCommentsTapped(std::optional<bool> open);
    // The comment box of the pane the layout shows (narrow or wide).
    ZupoTextEditBox *PaneCommentBox() const { return IsNarrowState() ? _narrowCommentBox : _wideCommentBox; }
    // Gives that box the focus, once its pane is built.
    void FocusPaneCommentBox();
    Q_INVOKABLE void CommentsCount_OnTapped() { Comments_OnTapped(); }
    Q_INVOKABLE void CommentCloseTapped()
    {
        ++_commentsPaneMoves;
        HandleCommentsTapped(false);
    }
    // The load-more button: the page before the oldest shown goes above it.
    Q_INVOKABLE void LoadMore_Click();
    QCoro::Task<> LoadMore();
    // Posts the comment of the pane on screen with its mentions and tags.
    QCoro::Task<> PostComment();
    // The layout became narrow (true) or wide: the comment being typed moves to the other pane.
    void SyncTextEditBoxes(bool isNarrow);
    // A page reusing its list for another one.
    void ClearCommentData();
    // The author of a comment (its avatar or name); none: the active post's author.
    Q_INVOKABLE void Comments_UserTapped(QObject *comment);
    Q_INVOKABLE void AutoCompleteListView_OnItemClick(QObject *item);
    void Mention_Click(Entity *item);
    void Tag_Click(Entity *item);
    // The comment as rich text with its user and tag links (opened through OpenLink).
    Q_INVOKABLE QString CommentBodyHtml(QObject *comment) const;
    void HandleCommentDisplaySize();
    // The panes report their lists' offsets; a restore sets targets the panes apply once.
    Q_INVOKABLE void CommentsListScrolled(bool narrow, double offset);
    Q_INVOKABLE void CommentsOffsetApplied(bool narrow);
    double NarrowCommentsOffsetTarget() const { return _narrowCommentsTarget; }
    double WideCommentsOffsetTarget() const { return _wideCommentsTarget; }
    // The box of the pane on screen (wide while neither caption of the narrow layouts shows).
    ZupoTextEditBox *CurrentCommentBox() const;

    // ---- context menus and the bus (ZupoListControlMenus.cpp). The view
    // holds the menus by key and shows the one asked for at a window point.
    bool IsMenuFlyoutOpen = false;
    QString OpenMenu() const { return _openMenu; }
    // The tile whose menu was opened last.
    ZupoViewModel *GridSelectedZupo() const { return _gridSelectedZupo; }
    void ShowGridContextMenu(double x, double y, bool isMine);
    void ShowSettingsContextMenu(double x, double y);
    void ShowContextMenu(double x, double y);
    // The "..." buttons of the wide and narrow layouts and the user drop-down, at window points.
    Q_INVOKABLE void ContextMenu_OnTapped(double windowX, double windowY);
    Q_INVOKABLE void ContextMenuNarrow_OnTapped(double windowX, double windowY);
    Q_INVOKABLE void DropdownMenuUser_Click(double windowX, double windowY);
    // The menu shown closed (after an item's action, if one was chosen).
    Q_INVOKABLE void MenuClosed();
    Q_INVOKABLE void Share_GridMenuItemClicked();
    Q_INVOKABLE void CopyLink_GridMenuItemClicked();
    Q_INVOKABLE void Delete_GridMenuItemClicked();
    Q_INVOKABLE void EditCaption_GridMenuItemClicked();
    Q_INVOKABLE void Like_GridMenuItemClicked();
    Q_INVOKABLE void Rezupo_GridMenuItemClicked();
    Q_INVOKABLE void BlockZupo_GridMenuItemClicked();
    Q_INVOKABLE void Share_MenuItemClicked();
    Q_INVOKABLE void CopyLink_MenuItemClicked();
    Q_INVOKABLE void Delete_MenuItemClicked();
    Q_INVOKABLE void RestrictComments_MenuItemClicked();
    Q_INVOKABLE void EditCaption_MenuItemClicked();
    Q_INVOKABLE void BlockZupo_MenuItemClicked();
    Q_INVOKABLE void UnblockZupo_MenuItemClicked();
    Q_INVOKABLE void Settings_OnClick();
    Q_INVOKABLE void ShareProfile_MenuItemClicked();
    Q_INVOKABLE void BlockUser_MenuItemClicked();
    Q_INVOKABLE void UnblockUser_MenuItemClicked();
    void Handle(const LoginModalClosed &message) override;
    void Handle(const ScrollToTop &message) override;
    void Handle(const MuteSettingChanged &message) override;
    void Handle(const TitleBarChanged &message) override;
    void Handle(const CommentSettingsChange &message) override;
    void Handle(const UserBlocked &message) override;
    void Handle(const ZupoBlocked &message) override;

    // ---- the view
    Q_INVOKABLE void AttachListView(QQuickItem *listView);
    Q_INVOKABLE void ContainerChanged(QQuickItem *container, bool recycling);
    Q_INVOKABLE void ListViewChanged(bool isIntermediate);
    Q_INVOKABLE void ListLoaded();
    // Tests hand in a list of their own.
    void SetSnapListView(ISnapListView *view);
    // The window the view is shown in (its keys drive the list while it is active).
    Q_INVOKABLE void SetWindow(QObject *window);
    // Opens a caption link: only "zupo://" targets and web addresses.
    Q_INVOKABLE void OpenLink(const QString &link);

signals:
    void PlayerChanged();
    void FirstPictureWaitOver();
    void ActiveZupoChanged();
    void SourceChanged();
    void AutoPlayChanged();
    void IsListModeChanged();
    void ErrorStateChanged();
    void GridOpacityChanged();
    void WindowHeightChanged();
    void ControlWidthChanged();
    void IsNarrowStateChanged();
    void HeaderHeightChanged();
    void GridScrollTargetChanged();
    void NarrowBioChanged();
    void GridMinPanelWidthChanged();
    void UserChanged();
    void TitlesChanged();
    void TimelineInjectionChanged();
    void BlurredBackgroundChanged();
    void NewUserHintsVisibileChanged();
    void NavigationStackChanged();
    // Asks the view to bring a post into view (list mode) or a tile (grid mode).
    void scrollToIndexRequested(int index, bool grid);
    // A heart to show at the last double tap.
    void heartRequested(double x, double y, int rotation);
    // The replay after a sign-in has finished (it runs unawaited).
    void loggedInReplayed();
    void CommentsViewModelChanged();
    void CommentsOffsetTargetChanged();
    // Asks the view to show the newest comment of the narrow or the wide pane.
    void scrollCommentsToBottomRequested(bool narrow);
    // Shows the menu of that key at a window point; editCaptionVisible: its edit-caption item.
    void showMenuRequested(const QString &key, double x, double y, bool editCaptionVisible);
    // A comment was posted, or failed to (the view and tests wait on it).
    void commentPosted(bool ok);

private:
    QCoro::Task<> RetryPage();
    void SubscribeWindowKeys();
    void UnsubscribeWindowKeys();
    ZupoViewModel *TargetOf(const std::optional<QString> &postId) const;
    // A heart over the post at that point, tilted unlike the last one.
    void ShowHeart(double x, double y);
    void WriteConsistency(ZupoViewModel *post, std::optional<ZupoToggleButtonState> like,
                          std::optional<ZupoToggleButtonState> rezupo, std::optional<bool> following) const;
    void NavigateTo(const char *pageType, const QString &parameter) const;
    // The likers or re-posters of a post (a ZupoUserListType source).
    void OpenUserList(const std::optional<QString> &postId, const QString &titleKey, int source);
    QCoro::Task<> ReplayLoggedIn(LoggedIn message);
    QPointer<ZupoViewModel> _gridSelectedZupo;
    QPointer<zupo::CommentsViewModel> _comments;
    ZupoTextEditBox *_narrowCommentBox = nullptr;
    ZupoTextEditBox *_wideCommentBox = nullptr;
    void ScrollCommentsToBottom();
    void ShowMenu(const QString &key, double x, double y, bool editCaptionVisible, bool endsLooping);
    void OpenBlockModal(ZupoViewModel *target, int reportType, bool endsLooping);
    QCoro::Task<> Unblock(QString userId, QPointer<ZupoViewModel> post);
    void MarkUserBlocking(const QString &userId, bool blocking);
    QCoro::Task<> RefreshFalse();
    double _narrowCommentsOffset = 0;
    double _wideCommentsOffset = 0;
    double _narrowCommentsTarget = -1;
    double _wideCommentsTarget = -1;
    QString _openMenu;
    bool _menuEndsLooping = false;
    QString Text(const QString &key) const;
    ZupoViewModel *ItemAtOrNull(int index) const { return _zupoList->ItemAt(index); }
    ZupoViewModel *ItemOfContainer(QObject *container) const;

    IncrementalLoadingCollection<ZupoViewModel> *_zupoList;
    ListViewSnapPointsControl *_snapPoints;
    PullToRefreshControl *_listPull;
    PullToRefreshControl *_gridPull;
    std::unique_ptr<QuickSnapListView> _quickListView;
    QPointer<ZupoViewModel> _activeZupo;
    QPointer<ZupoViewModel> _lastPlayedZupo;
    std::optional<int> _lastZupoIndex;
    // Counts the times the list was left or cleared: a load begun before
    // (its first page, its activation) ends there rather than filling a list
    // nobody sees, playing its first post and asking for its comments.
    int _leftCount = 0;
    mutable platform::media::IMediaPlayer *_player = nullptr;     // the one player of the list
    mutable platform::media::IMediaPlayer *_gridPlayer = nullptr; // the grid's hover preview
    bool _thumbnailSettled = false;
    QTimer *_pictureWait = nullptr; // bounds the wait for the first picture
    QPointer<ZupoViewModel> _gridActiveZupo;
    QPointer<ZupoViewModel> _pointerPost; // the post under the mouse, none without one
    QSet<QString> _pointerRegions;         // its parts the mouse is in
    QDateTime _lastLoopCountSent;
    int _minLoopUploadSeconds = 30;
    bool _autoPlay = false;
    bool _isListMode = true;
    bool _connectivityErrorVisible = false;
    bool _generalErrorVisible = false;
    bool _noZuposVisible = false;
    bool _hasError = false;
    bool _isInPullToRefresh = false;
    bool _isRefreshing = false;
    bool _reportInFlight = false;
    std::function<QCoro::Task<>()> _errorRetry;
    QString _persistedItemKey;
    QString _persistedPosition;
    std::optional<QString> _zupoToPlayAfterRestore;
    std::optional<int> _lastTapToLikeAngle;
    QVariantMap _lastHeart;
    int _commentsPaneMoves = 0;
    QTimer _singleTap; // a tap waits this long for a second one
    double _windowHeight = 0;
    double _controlWidth = 0;
    double _rootGridWidth = 0;
    double _headerHeight = 0;
    double _gridMinPanelWidth = 0;
    bool _headerVisible = false;
    std::optional<double> _gridScrollOffset;
    double _gridScrollTarget = -1;
    void ScrollGridTo(double offset);
    void HeaderChanged();
    double _boundsHeight = 0; // the window's height last acted on
    bool _isNarrowState = false;
    ListLayoutState _layoutState = ListLayoutState::None;
    WindowSizeTracker _sizeTracker;
    QPointer<QObject> _savedRecordsHolder;
    QPointer<QObject> _restoredRecordsHolder; // the holder of the records this list was restored from
    QPointer<QObject> _user;
    QPointer<QWindow> _window;
    QMetaObject::Connection _windowKeys;
    // Installs the list's back command on the host page's helper (activation).
    void InstallBackCommand();
    void UpdateBackButtonVisual() const;
    Command *_backCommand = nullptr;
    std::optional<bool> _isSideBySide;
    QImage _bitmap;          // the active post's picture, none when not loaded
    QString _blurredSource;
    double _canvasWidth = 0, _canvasHeight = 0;
    quint64 _backgroundDraws = 0; // the newest draw wins over one still blurring
    void RedrawBackground();
    void SetBlurredSource(const QString &source);
};

// The image provider of the lists' blurred backgrounds, added to an engine once.
void RegisterFeedImageProviders(QQmlEngine *engine);

} // namespace zupo
