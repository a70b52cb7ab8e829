#pragma once
// The activity page: the signed-in user's activity in pages of 40, pending
// follow requests on top, headers above new and older activity, and beside
// the list (wide windows) the target of the row tapped: a post or timeline,
// a profile, or the users of a grouped activity. Narrow windows open the
// target as a page. The list and the pane are kept across Back and restart.

#include <QCoro/QCoroTask>
#include "app/application/NeighbourServices.h"
#include "app/navigation/BasePage.h"
#include "core/EventAggregator.h"
#include "core/Events.h"
#include "feed/IncrementalLoadingCollection.h"
#include "people/InteractionModelVM.h"

#include <QPointer>

namespace zupo {

class Command;
class ProfileControl;
class ZupoListControl;
class ZupoUserListControl;

// The rows, with each row's template name as a role of its own, so that a
// view can choose the row's delegate by it.
class NotificationCollection : public IncrementalLoadingCollection<InteractionModelVM>
{
public:
    enum { TemplateRole = ItemRole + 1 };
    using IncrementalLoadingCollection<InteractionModelVM>::IncrementalLoadingCollection;
    QHash<int, QByteArray> roleNames() const override
    {
        auto names = IncrementalLoadingCollection<InteractionModelVM>::roleNames();
        names.insert(TemplateRole, "template");
        return names;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == TemplateRole) {
            const InteractionModelVM *row = ItemAt(index.row());
            return row ? row->NotificationTemplate() : QString();
        }
        return IncrementalLoadingCollection<InteractionModelVM>::data(index, role);
    }
};

class NotificationsPage : public BasePage,
                          public IIncrementalSource<InteractionModelVM>,
                          public IPullToRefresh,
                          public IEventHandler<FollowRequestResponse>,
                          public IEventHandler<SigningOut>,
                          public IEventHandler<ScrollToTop>,
                          public IEventHandler<NotificationCountUpdated>
{
    Q_OBJECT
    ZUPO_PROPERTY(bool, IsBusy)
    ZUPO_PROPERTY(bool, IsEmpty)
    ZUPO_PROPERTY(bool, HasPopupError)
    ZUPO_PROPERTY(QString, PopupErrorMessage)
    ZUPO_PROPERTY(bool, IsLoadingProfile)
    ZUPO_PROPERTY(double, NotificationsListWidth)
    // The list's selected row (the view follows it); -1 for none.
    ZUPO_PROPERTY_INIT(int, SelectedNotificationIndex, -1)
    // Where the list is to scroll (a restored offset), -1 for nowhere.
    ZUPO_PROPERTY_INIT(double, ScrollTarget, -1)
    // The page root's opacity: 0 while the layout changes between wide and narrow.
    ZUPO_PROPERTY_INIT(double, RootOpacity, 1)
    Q_PROPERTY(QString SecondaryBrush READ SecondaryBrush CONSTANT)
    Q_PROPERTY(QObject *Notifications READ NotificationsObject CONSTANT)
    Q_PROPERTY(bool IsLoading READ IsLoading NOTIFY LoadingOrErrorChanged)
    Q_PROPERTY(bool HasGeneralError READ HasGeneralError NOTIFY LoadingOrErrorChanged)
    Q_PROPERTY(bool HasConnectivityError READ HasConnectivityError NOTIFY LoadingOrErrorChanged)
    Q_PROPERTY(bool HasError READ HasError NOTIFY LoadingOrErrorChanged)
    Q_PROPERTY(bool ShowHeader READ ShowHeader NOTIFY LoadingOrErrorChanged)
    Q_PROPERTY(QObject *ActiveNotification READ ActiveNotificationObject NOTIFY ActiveNotificationChanged)
    Q_PROPERTY(QString ProfileUserId READ ProfileUserId NOTIFY PaneChanged)
    Q_PROPERTY(bool ShowZupoList READ ShowZupoList NOTIFY PaneChanged)
    Q_PROPERTY(bool ShowUserList READ ShowUserList NOTIFY PaneChanged)
    Q_PROPERTY(bool ShowActivityPlaceholder READ ShowActivityPlaceholder NOTIFY PaneChanged)
    Q_PROPERTY(QString LayoutState READ LayoutState NOTIFY LayoutStateChanged)
    Q_PROPERTY(double ActivityColumnWidth READ ActivityColumnWidth NOTIFY LayoutStateChanged)
    Q_PROPERTY(QObject *ZupoList READ ZupoListObject CONSTANT)
    Q_PROPERTY(QObject *UserList READ UserListObject CONSTANT)
    Q_PROPERTY(QObject *Profile READ ProfileObject CONSTANT)
    Q_PROPERTY(QObject *ShowProfileCommand READ ShowProfileCommandObject CONSTANT)
    Q_PROPERTY(QObject *ShowTagTimelineCommand READ ShowTagTimelineCommandObject CONSTANT)
public:
    static constexpr const char *TypeName = "Zupo.Views.NotificationsPage";
    static constexpr int PageSize = 40;
    // At this width the layout turns wide; the fade rule uses the same width.
    static constexpr double WideWidth = 965;

    explicit NotificationsPage(QObject *parent = nullptr);
    ~NotificationsPage() override;

    // ---- list
    IncrementalLoadingCollection<InteractionModelVM> *Notifications() const { return _notifications; }
    QObject *NotificationsObject() const { return _notifications; }
    const QString &SecondaryBrush() const { return _secondaryBrush; }
    bool IsLoading() const { return _isLoading; }
    void SetIsLoading(bool v);
    bool HasGeneralError() const { return _hasGeneralError; }
    void SetHasGeneralError(bool v);
    bool HasConnectivityError() const { return _hasConnectivityError; }
    void SetHasConnectivityError(bool v);
    bool HasError() const { return _hasGeneralError || _hasConnectivityError; }
    bool ShowHeader() const { return !_isLoading && !HasError(); }
    bool IsFinishedLoading = false;
    bool IsActive = false;
    bool OldActivityHeaderInserted() const { return _oldActivityHeaderInserted; }

    QCoro::Task<PagedItemsResult<InteractionModelVM>> GetPagedItems(int page, int count, QString anchor) override;
    QList<InteractionModelVM *> AggItems(QList<InteractionModelVM *> requests, const QList<InteractionModelVM *> &rows);
    QCoro::Task<PagedItemsResult<InteractionModelVM>> Refresh();
    QCoro::Task<> PullToRefresh() override;
    Q_INVOKABLE void PullToRefreshRequested();
    void HandlePopUpError(bool isConnectivityError);
    void HandleError(bool isConnectivityError);
    QCoro::Task<> RetryFromPopup();
    Q_INVOKABLE void ErrorRetry();
    Q_INVOKABLE void ErrorDismiss() { SetHasPopupError(false); }
    // The view reports its scroll offset; a restore or ScrollToTop sets ScrollTarget.
    Q_INVOKABLE void ListScrolled(double offset) { _verticalOffset = offset; }
    Q_INVOKABLE void ScrollApplied() { SetScrollTarget(-1); }
    double VerticalOffset() const { return _verticalOffset; }

    void Handle(const FollowRequestResponse &e) override;
    void Handle(const SigningOut &e) override;
    void Handle(const ScrollToTop &e) override;
    void Handle(const NotificationCountUpdated &e) override;

    // ---- pane
    InteractionModelVM *ActiveNotification() const { return _activeNotification; }
    QObject *ActiveNotificationObject() const { return _activeNotification; }
    const QString &ProfileUserId() const { return _profileUserId; }
    bool ShowZupoList() const { return _showZupoList; }
    bool ShowUserList() const { return _showUserList; }
    bool ShowActivityPlaceholder() const { return !_showZupoList && _profileUserId.isEmpty() && !_showUserList; }
    bool IsTagTimeline = false;
    ZupoListControl *ZupoList() const { return _zupoList; }
    QObject *ZupoListObject() const;
    ZupoUserListControl *UserList() const { return _userList; }
    QObject *UserListObject() const;
    ProfileControl *Profile() const { return _profile; }
    QObject *ProfileObject() const;
    Command *ShowProfileCommand() const { return _showProfileCommand; }
    QObject *ShowProfileCommandObject() const;
    Command *ShowTagTimelineCommand() const { return _showTagTimelineCommand; }
    QObject *ShowTagTimelineCommandObject() const;

    QCoro::Task<> HandleNotification(InteractionModelVM *notification, bool force);
    QCoro::Task<> ShowProfile(QString profileId);
    QCoro::Task<> ShowTagTimeline(QString tag);
    QCoro::Task<> ActivateSingleZupo(QString entityId, bool showComments);
    QCoro::Task<> ActivateProfileControl();
    void ResetRightPane(bool force);
    // A row was tapped (the view passes the row's view model).
    Q_INVOKABLE void NotificationListElement_OnTapped(QObject *row);

    // ---- layout: the view reports its state name ("WideState", "NarrowState") and size
    const QString &LayoutState() const { return _layoutState; }
    bool IsNarrow() const { return _layoutState == QLatin1String("NarrowState"); }
    double ActivityColumnWidth() const { return IsNarrow() ? 0 : -1; }
    Q_INVOKABLE void LayoutStateChangedTo(const QString &state);
    Q_INVOKABLE void PageSizeChanged(double width, double height);
    Q_INVOKABLE void PageLoaded();
    Q_INVOKABLE void PageUnloaded() { SetRootOpacity(0); }
    void UpdateLayoutState();

    QCoro::Task<> LoadStateAsync(LoadStateEventArgs e);
    void SaveStateForTest(SaveStateEventArgs &e) { SaveState(this, e); }

signals:
    void LoadingOrErrorChanged();
    void ActiveNotificationChanged();
    void PaneChanged();
    void LayoutStateChanged();
    // The page root fades in over 200 ms (the view runs the animation).
    void FadeIn();

protected:
    void LoadState(QObject *sender, LoadStateEventArgs &e) override;
    void SaveState(QObject *sender, SaveStateEventArgs &e) override;

private:
    void ApplyHeaderRules(QList<InteractionModelVM *> &rows, int page);
    void SetActiveNotification(InteractionModelVM *n);
    void SetProfileUserId(const QString &id);
    void SetShowZupoList(bool v);
    void SetShowUserList(bool v);
    void FadeInIfHidden();
    QString HeaderTextOf(const char *key) const;

    NotificationCollection *_notifications;
    QString _secondaryBrush;
    bool _isLoading = false;
    bool _hasGeneralError = false;
    bool _hasConnectivityError = false;
    bool _oldActivityHeaderInserted = false;
    bool _inPullToRefresh = false;
    double _verticalOffset = 0;
    std::function<QCoro::Task<>()> _retry;

    QPointer<InteractionModelVM> _activeNotification;
    QString _profileUserId;
    bool _showZupoList = false;
    bool _showUserList = false;
    ZupoListControl *_zupoList;
    ZupoUserListControl *_userList;
    ProfileControl *_profile;
    Command *_showProfileCommand;
    Command *_showTagTimelineCommand;
    QString _layoutState;
    double _lastWidth = 0;
    double _lastHeight = 0;
    QObject *_savedHolder = nullptr;
};

} // namespace zupo
