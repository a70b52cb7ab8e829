// The activity page's detail pane (routing, reset, wide and narrow layouts)
// and the page's saved state.
#include "people/NotificationsPage.h"

#include "app/application/App.h"
#include "app/application/LaunchParameters.h"
#include "app/navigation/NavigationExtensions.h"
#include "app/navigation/PageStateExtensions.h"
#include "core/PageTypes.h"
#include "core/async/Async.h"
#include "core/json/Serialization.h"
#include "feed/ZupoListControl.h"
#include "models/ZupoTimelinePageParams.h"
#include "feed/ZupoViewModel.h"
#include "models/ProfileNavigationViewModel.h"
#include "people/ProfileControl.h"
#include "people/UserListNavModel.h"
#include "people/ZupoUserListControl.h"
#include "platform/ui/Frame.h"
#include "settings/ApplicationSettings.h"
#include "web/DataConsistencyProvider.h"

#include <QCoreApplication>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcActivityPane, "zupo.people.activity")

namespace zupo {

namespace {
// SaveState writes these keys and LoadStateAsync reads them back, so both must use the same
// constant. The VerticalOffset, CurrentPage and SelectedNotificationIndex entries are stored as
// qint64 and have to be read as that type too.
const QString kNotifications = QStringLiteral("Notifications");
const QString kActiveNotificationId = QStringLiteral("ActiveNotificationId");
const QString kVerticalOffset = QStringLiteral("VerticalOffset");
const QString kOldActivityHeaderInserted = QStringLiteral("OldActivityHeaderInserted");
const QString kProfileUserId = QStringLiteral("ProfileUserId");
const QString kCurrentPage = QStringLiteral("Notifications.CurrentPage");
const QString kAnchor = QStringLiteral("Notifications.Anchor");
const QString kIsTagTimeline = QStringLiteral("IsTagTimeline");
const QString kSelectedIndex = QStringLiteral("SelectedNotificationIndex");

// A null string is stored as an invalid QVariant, while an empty but non-null string stays a
// string.
QVariant TextOrNull(const QString &s) { return s.isNull() ? QVariant() : QVariant(s); }

// Turns a link's parameter text into a T. Empty text and text that fails to parse both give
// nullptr, so a bad link costs a log line instead of an exception inside HandleNotification; each
// caller there decides what a missing parameter means.
template <typename T>
std::unique_ptr<T> Read(const QString &data)
{
    if (data.isEmpty()) return nullptr;
    try {
        return Serialization::DeserializeType<T>(data);
    } catch (const std::exception &e) {
        qCWarning(lcActivityPane) << "link parameter not read:" << e.what();
    }
    return nullptr;
}
} // namespace

// The field is a QPointer, so it turns null by itself when the row is deleted, and no signal is
// sent then. The new value is stored before the signals go out, so that listeners read it.
void NotificationsPage::SetActiveNotification(InteractionModelVM *n)
{
    if (_activeNotification == n) return;
    _activeNotification = n;
    emit ActiveNotificationChanged();
    emit PropertyChanged(QStringLiteral("ActiveNotification"));
}

// PaneChanged is also the notifier of ShowActivityPlaceholder, which is computed from this id and
// the two Show flags. Each of the three setters must therefore emit it, or the placeholder would
// go stale. Null and empty ids compare equal, so clearing an already empty id emits nothing.
void NotificationsPage::SetProfileUserId(const QString &id)
{
    if (_profileUserId == id) return;
    _profileUserId = id;
    emit PaneChanged();
    emit PropertyChanged(QStringLiteral("ProfileUserId"));
}

void NotificationsPage::SetShowZupoList(bool v)
{
    if (_showZupoList == v) return;
    _showZupoList = v;
    emit PaneChanged();
    emit PropertyChanged(QStringLiteral("ShowZupoList"));
}

void NotificationsPage::SetShowUserList(bool v)
{
    if (_showUserList == v) return;
    _showUserList = v;
    emit PaneChanged();
    emit PropertyChanged(QStringLiteral("ShowUserList"));
}

// Shows a row's target. In a layout that is not narrow, a link to a known page type fills the pane
// through one of three controls: post list, profile or user list. Everything else goes to
// launch.Navigate() at the end. A layout state not yet reported counts as not narrow. With force
// the row is shown again although it is already the active one, which LoadStateAsync needs for a
// page that was kept.
QCoro::Task<> NotificationsPage::HandleNotification(InteractionModelVM *notification, bool force)
{
    if (!notification || notification->IsHeader() || (notification == _activeNotification && !force)) co_return;
    QPointer<NotificationsPage> self(this);
    QPointer<InteractionModelVM> row(notification);
    LaunchParameters launch(notification->Model()->Link());
    const QString type = launch.Type();
    const bool known = type == QLatin1String(PageTypes::ZupoTimelinePage) || type == QLatin1String(PageTypes::ProfilePage)
                       || type == QLatin1String(PageTypes::MePage) || type == QLatin1String(PageTypes::ZupoUserListPage);
    // Only zupo:// links name a target at all; anything else navigates nowhere.
    if (!IsNarrow() && known && notification->Model()->Link() != QLatin1String("zupo://popular-now")) {
        // The reset has to come first: it clears the active row and the pane flags, which are then
        // set anew for this row.
        ResetRightPane(false);
        _zupoList->KeepCommentsOpen = false;
        SetActiveNotification(notification);
        if (type == QLatin1String(PageTypes::ZupoTimelinePage)) {
            auto params = Read<ZupoTimelinePageParams>(launch.Data());
            // Without readable parameters no timeline can be chosen. The row stays active, but the
            // pane stays as the reset left it, showing the placeholder.
            if (!params) co_return;
            if (params->Type() == ZupoListTypes::SingleZupo) {
                co_await ActivateSingleZupo(params->PostId(), params->ShowComments());
            } else {
                _zupoList->SetSource(params->Type());
                _zupoList->ChannelId = params->ChannelId();
                _zupoList->TimelinePath = params->TimelinePath();
                _zupoList->SearchTag = params->SearchTag();
                SetShowZupoList(true);
                co_await _zupoList->OnActivate(nullptr);
            }
        } else if (type == QLatin1String(PageTypes::ProfilePage) || type == QLatin1String(PageTypes::MePage)) {
            auto params = Read<ProfileNavigationViewModel>(launch.Data());
            // A link without readable parameters falls back to the signed-in user. The id must be
            // set before ActivateProfileControl, which reads it from the field.
            SetProfileUserId(params ? params->UserId() : ApplicationSettings::Current().UserId());
            co_await ActivateProfileControl();
        } else {
            auto params = Read<UserListNavModel>(launch.Data());
            _userList->ClearAndReset();
            _userList->ActivityId = params ? params->ActivityId() : QString();
            SetShowUserList(true);
            // the pane shows the activity's users whatever list the link names
            auto activation = _userList->OnActivate(QString(), ZupoUserListTypes::Notification, QColor(_secondaryBrush),
                                                    {}, QString(), nullptr);
            co_await activation;
        }
        co_return;
    }
    // The active row is not changed on this path, so tapping the same row again navigates again
    // instead of stopping at the check at the top.
    launch.Navigate();
}

void NotificationsPage::NotificationListElement_OnTapped(QObject *row)
{
    auto *vm = qobject_cast<InteractionModelVM *>(row);
    if (!vm) return;
    if (vm->Type() == InteractionTypes::FollowRequest)
        vm->Model()->SetLink(QStringLiteral("zupo://user/") + vm->Model()->UserId());
    // SaveState stores this index, and a restored page finds its active row by it.
    SetSelectedNotificationIndex(_notifications->IndexOf(vm));
    RunDetached(HandleNotification(vm, false), "activity row");
}

// Shows a user without a row being tapped. The reset leaves no active row, so SaveState and
// LoadStateAsync recognise this pane by _profileUserId alone. The id is taken by value, so it
// outlives the caller's string while the coroutine is suspended.
QCoro::Task<> NotificationsPage::ShowProfile(QString profileId)
{
    if (profileId.isEmpty() || profileId == _profileUserId) co_return;
    if (IsNarrow()) {
        platform::ui::Frame *root = App::RootFrame();
        if (!root) co_return;
        // The signed-in user has a page of their own, which is opened without a parameter; any
        // other user goes to the profile page with the id.
        if (profileId == ApplicationSettings::Current().UserId()) {
            root->Navigate(QString::fromLatin1(PageTypes::MePage));
        } else {
            ProfileNavigationViewModel parameter;
            parameter.SetUserId(profileId);
            NavigationExtensions::NavigateWithObject(root, QString::fromLatin1(PageTypes::ProfilePage), &parameter);
        }
        co_return;
    }
    ResetRightPane(false);
    SetProfileUserId(profileId);
    co_await ActivateProfileControl();
}

QCoro::Task<> NotificationsPage::ShowTagTimeline(QString tag)
{
    if (tag.isEmpty()) co_return;
    if (IsNarrow()) {
        platform::ui::Frame *root = App::RootFrame();
        if (!root) co_return;
        ZupoTimelinePageParams parameter;
        parameter.SetType(ZupoListTypes::Tag);
        parameter.SetIsGridMode(false);
        parameter.SetSearchTag(tag);
        NavigationExtensions::NavigateWithObject(root, QString::fromLatin1(PageTypes::ZupoTimelinePage), &parameter);
        co_return;
    }
    ResetRightPane(false);
    _zupoList->SetSource(ZupoListTypes::Tag);
    _zupoList->SearchTag = tag;
    SetShowZupoList(true);
    // Set only after ResetRightPane, which clears it. With no active row, this flag is what tells
    // SaveState and LoadStateAsync that the pane holds a tag timeline.
    IsTagTimeline = true;
    co_await _zupoList->OnActivate(nullptr);
}

// The source, post id and comment setting are in place before OnActivate starts, since it is
// handed none of them.
QCoro::Task<> NotificationsPage::ActivateSingleZupo(QString entityId, bool showComments)
{
    SetShowZupoList(true);
    _zupoList->SetSource(ZupoListTypes::SingleZupo);
    _zupoList->ZupoId = entityId;
    _zupoList->SetIsCommentsActivated(showComments);
    co_await _zupoList->OnActivate(nullptr);
}

// Loads the user in _profileUserId, which the caller must have set, always starting on the Posts
// tab.
QCoro::Task<> NotificationsPage::ActivateProfileControl()
{
    _profile->CurrentTab = ProfileControl::Posts;
    // CurrentTab is assigned directly as a field, so its change signal has to be sent by hand.
    emit _profile->CurrentTabChanged();
    SetIsLoadingProfile(true);
    QPointer<NotificationsPage> self(this);
    co_await _profile->OnActivate(_profileUserId, false, nullptr, nullptr, false);
    // The page may have been destroyed while the profile was loading, so no member may be touched
    // before self is checked.
    if (self) SetIsLoadingProfile(false);
}

// Empties the pane, so that the next target starts from nothing and the placeholder shows
// meanwhile. Controls that are not active are left alone unless force is set. The list's selected
// index and scroll offset are not touched.
void NotificationsPage::ResetRightPane(bool force)
{
    SetProfileUserId(QString());
    SetShowZupoList(false);
    SetShowUserList(false);
    IsTagTimeline = false;
    if (force || _zupoList->IsActive) {
        _zupoList->Clear();
        _zupoList->OnDeactivate(nullptr);
    }
    // Stops playback of the post belonging to the row being left. It has to run before the active
    // row is cleared at the end, because the post is reached through that row.
    if (_activeNotification && _activeNotification->ZupoViewModel()) {
        _activeNotification->ZupoViewModel()->SetIsPlaying(false);
        _activeNotification->ZupoViewModel()->SetLoopZupo(false);
    }
    if (force || _profile->IsActive) {
        _profile->Clear();
        _profile->OnDeactivate(nullptr);
    }
    if (force || _userList->IsActive) {
        _userList->OnDeactivate();
        _userList->ClearAndReset();
    }
    SetActiveNotification(nullptr);
}

// ---- layout

void NotificationsPage::UpdateLayoutState()
{
    // Empty until the view has reported its first state; before that there is no layout to act on.
    if (_layoutState.isEmpty()) return;
    // The narrow layout gives the pane's column a width of 0, so its content is dropped. Widening
    // the window again therefore starts with the placeholder, not with the earlier target.
    if (IsNarrow()) ResetRightPane(false);
}

// The second half of the fade begun in PageSizeChanged: the new layout is applied while the root
// is still hidden, and only then does it fade in.
void NotificationsPage::LayoutStateChangedTo(const QString &state)
{
    if (_layoutState == state) return;
    _layoutState = state;
    emit LayoutStateChanged();
    emit PropertyChanged(QStringLiteral("LayoutState"));
    UpdateLayoutState();
    FadeInIfHidden();
}

void NotificationsPage::FadeInIfHidden()
{
    if (RootOpacity() > 0) return;
    SetRootOpacity(1);
    emit FadeIn();
}

void NotificationsPage::PageSizeChanged(double width, double height)
{
    const double oldWidth = _lastWidth, oldHeight = _lastHeight;
    _lastWidth = width;
    _lastHeight = height;
    // The first report has no earlier size to compare with, so it only records one.
    if (oldWidth < 1 || oldHeight < 1) return;
    // The state switches at the same width, so the next state change fades
    // the page in again; when the view changed its state before it reported
    // the size, that change has been and the fade starts at once.
    if ((oldWidth >= WideWidth && width < WideWidth) || (oldWidth < WideWidth && width >= WideWidth)) {
        SetRootOpacity(0);
        const QString state = width >= WideWidth ? QStringLiteral("WideState") : QStringLiteral("NarrowState");
        if (_layoutState == state) FadeInIfHidden();
    }
}

void NotificationsPage::PageLoaded() { FadeInIfHidden(); }

// ---- saved state

void NotificationsPage::SaveState(QObject *, SaveStateEventArgs &e)
{
    // A page whose first load failed or is still running saves nothing, so no half-filled list can
    // be restored.
    if (IsFinishedLoading) {
        // The saved records outlive the rows (and the page): they belong to a
        // holder of their own, replaced at the next save.
        if (_savedHolder) _savedHolder->deleteLater();
        _savedHolder = new QObject(QCoreApplication::instance());
        QVariantList models;
        for (InteractionModelVM *vm : _notifications->Items()) {
            // Copies keep later changes to the live rows out of the saved state. The holder
            // becomes the parent before release() gives up the pointer, so each copy has an owner
            // throughout.
            auto copy = Serialization::DeepCopy(vm->Model());
            copy->setParent(_savedHolder);
            models.append(QVariant::fromValue<QObject *>(copy.release()));
        }
        StateDictionary &s = e.PageState;
        s.insert(kNotifications, models);
        s.insert(kActiveNotificationId,
                 _activeNotification ? TextOrNull(_activeNotification->Model()->ActivityId()) : QVariant());
        // The fraction is dropped: an offset of 1234.7 is saved as 1234.
        s.insert(kVerticalOffset, QVariant::fromValue<qint64>(qint64(_verticalOffset)));
        s.insert(kOldActivityHeaderInserted, _oldActivityHeaderInserted);
        s.insert(kProfileUserId, TextOrNull(_profileUserId));
        s.insert(kCurrentPage, QVariant::fromValue<qint64>(_notifications->CurrentPage));
        s.insert(kAnchor, TextOrNull(_notifications->Anchor));
        s.insert(kIsTagTimeline, IsTagTimeline);
        // Only the control that fills the pane gets the dictionary to add its own state. The order
        // matters: an active row with a post or a tag timeline is checked before the profile.
        if ((_activeNotification && _activeNotification->HasPost()) || IsTagTimeline) {
            _zupoList->OnDeactivate(&s);
        } else if ((_activeNotification && _activeNotification->IsProfile()) || !_profileUserId.isEmpty()) {
            // a control still loading has nothing to keep
            _profile->OnDeactivate(_profile->IsFinishedLoading ? &s : nullptr);
            _profile->Clear();
        } else if (_activeNotification && _activeNotification->Type() == InteractionTypes::Count) {
            _userList->OnDeactivate();
        }
        s.insert(kSelectedIndex, QVariant::fromValue<qint64>(SelectedNotificationIndex()));
    }
    IsActive = false;
}

void NotificationsPage::LoadState(QObject *sender, LoadStateEventArgs &e)
{
    BasePage::LoadState(sender, e);
    // The coroutine takes its own copy of e, because this function returns at the first suspension
    // while the restore goes on.
    RunDetached(LoadStateAsync(e), "activity page");
}

// Brings the page up in one of three ways: a page that was kept only shows its pane again, a new
// page with saved state rebuilds rows and pane from it, and otherwise the first page is loaded
// through Refresh.
QCoro::Task<> NotificationsPage::LoadStateAsync(LoadStateEventArgs e)
{
    IsActive = true;
    SetIsLoadingProfile(true);
    UpdateLayoutState();
    _profile->SetIsNavToSelfEnabled(true);
    QPointer<NotificationsPage> self(this);
    if (IsFinishedLoading) {
        // the page and its rows were kept: show the pane again
        if (_activeNotification) {
            // Force is needed because this row is still the active one and would otherwise be
            // skipped.
            co_await HandleNotification(_activeNotification, true);
        } else if (_profileUserId.isEmpty() && IsTagTimeline) {
            SetShowZupoList(true);
            co_await _zupoList->OnActivate(&e);
        } else if (!_profileUserId.isEmpty()) {
            const bool resync = App::DataConsistency().ResyncZupos();
            co_await _profile->OnActivate(_profileUserId, false, &e, nullptr, resync);
        }
        if (self) SetIsLoadingProfile(false);
        co_return;
    }
    if (e.PageState && !e.PageState->isEmpty()) {
        SetIsBusy(true);
        SetIsLoading(true);
        QList<InteractionModelVM *> rows;
        const QVariantList models = PageStateExtensions::LoadValueOrDefault<QVariantList>(e, kNotifications);
        for (const QVariant &v : models) {
            const auto *m = qobject_cast<InteractionModel *>(v.value<QObject *>());
            if (!m) continue;
            // The rows get copies of their own, since the saved records belong to the holder that
            // the next save deletes.
            rows.append(new InteractionModelVM(Serialization::DeepCopy(m).release(), _secondaryBrush,
                                               _showProfileCommand, _showTagTimelineCommand));
        }
        _notifications->ResetItems(rows);
        // The page number and anchor go with the rows, so that loading more continues from where
        // the saved list ended.
        _notifications->CurrentPage = int(PageStateExtensions::LoadValueOrDefault<qint64>(e, kCurrentPage, 0));
        _notifications->Anchor = PageStateExtensions::LoadValueOrDefault<QString>(e, kAnchor);
        _oldActivityHeaderInserted = PageStateExtensions::LoadValueOrDefault<bool>(e, kOldActivityHeaderInserted, false);
        const QString profileId = PageStateExtensions::LoadValueOrDefault<QString>(e, kProfileUserId);
        const QString activeId = PageStateExtensions::LoadValueOrDefault<QString>(e, kActiveNotificationId);
        IsTagTimeline = PageStateExtensions::LoadValueOrDefault<bool>(e, kIsTagTimeline, false);
        // No active row was saved, so the pane was empty or had been opened by ShowProfile or
        // ShowTagTimeline.
        if (activeId.isEmpty()) {
            if (!profileId.isEmpty()) {
                SetProfileUserId(profileId);
                co_await _profile->OnActivate(_profileUserId, false, &e, nullptr, false);
                if (!self) co_return;
            } else if (IsTagTimeline) {
                SetShowZupoList(true);
                co_await _zupoList->OnActivate(&e);
                if (!self) co_return;
            }
        } else {
            // The saved id only tells that a row was active; the row itself is found by its index.
            // A missing or out-of-range index leaves the pane empty.
            const qint64 index = PageStateExtensions::LoadValueOrDefault<qint64>(e, kSelectedIndex, -1);
            if (index >= 0 && index < _notifications->Count()) {
                SetSelectedNotificationIndex(int(index));
                co_await HandleNotification(_notifications->ItemAt(int(index)), false);
                if (!self) co_return;
            }
        }
        // Set once the rows are in the list, since an offset means nothing in an empty one.
        SetScrollTarget(double(PageStateExtensions::LoadValueOrDefault<qint64>(e, kVerticalOffset, 0)));
        co_await _profile->ScrollToOffset();
        if (!self) co_return;
        // The restored rows are as good as loaded ones: leaving again saves
        // them, or a second Back would reload and lose the pane.
        IsFinishedLoading = true;
        SetIsBusy(false);
        SetIsLoading(false);
        SetIsLoadingProfile(false);
        co_return;
    }
    // first load
    SetIsBusy(true);
    SetIsLoading(true);
    PagedItemsResult<InteractionModelVM> result = co_await Refresh();
    if (!self) co_return;
    // After a failed load this stays false, so SaveState writes nothing and the page is not taken
    // for a kept one later.
    IsFinishedLoading = result.ApiResult && !result.HasError();
    SetIsBusy(false);
    SetIsLoading(false);
    SetIsLoadingProfile(false);
}

} // namespace zupo
