// The activity list: paging, follow requests, headers, refresh, errors and
// the event bus. The pane and the saved state are in NotificationsPagePane.cpp.
#include "people/NotificationsPage.h"

#include "app/application/App.h"
#include "app/navigation/ViewContext.h"
#include "core/RelayCommand.h"
#include "core/ResourceHelper.h"
#include "core/async/Async.h"
#include "core/async/DispatcherEx.h"
#include "feed/ZupoListControl.h"
#include "people/ProfileControl.h"
#include "people/ZupoUserListControl.h"
#include "models/InteractionMetaModel.h"
#include "web/WebDataProvider.h"

#include <QSet>

namespace zupo {

namespace {
// Matches the type text that InteractionModelVM::Header writes, so it identifies header records in
// a reply as well.
const char *HeaderType = "Header";
// The records of a reply page, out of their envelope.
QList<InteractionModel *> TakeRecords(const ApiResult<BaseZupoResponseModel<InteractionMetaModel>> &r)
{
    // A reply without a model or data gives an empty list, so callers can loop over the result
    // without checking.
    QList<InteractionModel *> out;
    if (!r.Model || !r.Model->Data) return out;
    for (InteractionModel *m : r.Model->Data->Records())
        if (m) {
            // Cutting the parent link keeps the record alive when the reply's objects are
            // destroyed. From here the caller must delete it or give it to a row.
            m->setParent(nullptr);
            out.append(m);
        }
    return out;
}
} // namespace

NotificationsPage::NotificationsPage(QObject *parent)
    : BasePage(parent), _notifications(new NotificationCollection(this, PageSize, this)),
      _secondaryBrush(QStringLiteral("#00BF8F")), _zupoList(new ZupoListControl(this)),
      _userList(new ZupoUserListControl(this)), _profile(new ProfileControl(this))
{
    // The frame keeps the page, with its rows and pane, for going back to it.
    SetCacheMode(platform::ui::NavigationCacheMode::Enabled);
    _zupoList->NavigationHelper = NavigationHelper();
    _zupoList->SetIsFullScreenEnabled(true);
    _zupoList->SetIsGridEnabled(false);
    _zupoList->SetIsListMode(true);
    QPointer<NotificationsPage> self(this);
    // Both commands are children of the page and are handed to the activity rows, which hold them
    // through QPointer. They start a coroutine and return at once, so a tap does not wait for the
    // profile or the tag timeline to open.
    _showProfileCommand = new RelayCommand<QString>(
        [self](QString id) {
            if (self) RunDetached(self->ShowProfile(id), "activity profile link");
        },
        {}, this);
    _showTagTimelineCommand = new RelayCommand<QString>(
        [self](QString tag) {
            if (self) RunDetached(self->ShowTagTimeline(tag), "activity tag link");
        },
        {}, this);
    // A view without a bus is accepted, and the page then receives no events.
    if (auto bus = ViewContext::Current()->Bus()) bus->Subscribe(this);
}

NotificationsPage::~NotificationsPage()
{
    // The bus was given a plain pointer to the page, so it has to drop it before the page is gone.
    if (auto bus = ViewContext::Current()->Bus()) bus->Unsubscribe(this);
}

QObject *NotificationsPage::ZupoListObject() const { return _zupoList; }
QObject *NotificationsPage::UserListObject() const { return _userList; }
QObject *NotificationsPage::ProfileObject() const { return _profile; }
QObject *NotificationsPage::ShowProfileCommandObject() const { return _showProfileCommand; }
QObject *NotificationsPage::ShowTagTimelineCommandObject() const { return _showTagTimelineCommand; }

// Setting the same value again emits nothing, which spares the bindings a needless re-read. The
// two error setters below follow the same rule and also announce a pane change.
void NotificationsPage::SetIsLoading(bool v)
{
    if (_isLoading == v) return;
    _isLoading = v;
    emit LoadingOrErrorChanged();
    emit PropertyChanged(QStringLiteral("IsLoading"));
}

void NotificationsPage::SetHasGeneralError(bool v)
{
    if (_hasGeneralError == v) return;
    _hasGeneralError = v;
    emit LoadingOrErrorChanged();
    emit PaneChanged();
    emit PropertyChanged(QStringLiteral("HasGeneralError"));
}

void NotificationsPage::SetHasConnectivityError(bool v)
{
    if (_hasConnectivityError == v) return;
    _hasConnectivityError = v;
    emit LoadingOrErrorChanged();
    emit PaneChanged();
    emit PropertyChanged(QStringLiteral("HasConnectivityError"));
}

QString NotificationsPage::HeaderTextOf(const char *key) const { return ResourceHelper::GetString(QString::fromLatin1(key)); }

// Loads one page and returns its rows without a parent, so whoever receives the result owns them.
// Page 1 also asks for the pending follow requests, which go on top. Kinds that are not known are
// dropped, then the headers are inserted, then both lists are joined.
QCoro::Task<PagedItemsResult<InteractionModelVM>> NotificationsPage::GetPagedItems(int page, int count, QString anchor)
{
    QPointer<NotificationsPage> self(this);
    WebDataProvider &api = App::Api();
    auto reply = co_await api.GetNotifications(page, count, anchor, false);
    // The page may have been destroyed during the wait, so this check must come before any member
    // is touched. It is repeated after the second wait.
    if (!self) co_return {};
    QList<InteractionModelVM *> requests;
    QList<InteractionModelVM *> rows;
    QString nextAnchor = anchor;
    std::optional<bool> hasMore;
    if (page == 1) {
        auto pending = co_await api.GetFollowingApprovalsPending();
        if (!self) co_return {};
        // a failure here leaves page 1 without requests
        if (!pending.HasError())
            for (InteractionModel *m : TakeRecords(pending)) requests.append(new InteractionModelVM(m, _secondaryBrush));
    }
    PagedItemsResult<InteractionModelVM> result;
    if (reply.HasError()) {
        // The request rows have no parent and will not be returned, so they are freed here, along
        // with the records they own.
        qDeleteAll(requests);
        const bool connectivity = reply.HasConnectivityError();
        // With rows already listed, the error goes into a popup that leaves them visible and can
        // be retried. With an empty list, it is shown as the state of the whole page.
        if (_notifications->Count() > 0) {
            _retry = [self]() -> QCoro::Task<> {
                if (self) co_await self->RetryFromPopup();
            };
            HandlePopUpError(connectivity);
        } else {
            HandleError(connectivity);
        }
        result.ApiResult = std::make_shared<decltype(reply)>(std::move(reply));
        // Handing back the anchor that was asked for keeps the paging position where it was.
        result.AnchorStr = anchor;
        co_return result;
    }
    for (InteractionModel *m : TakeRecords(reply)) {
        if (m->InteractionType() == InteractionTypes::Unknown) {
            // TakeRecords left this record without an owner, so skipping it means deleting it.
            delete m;
            continue;
        }
        rows.append(new InteractionModelVM(m, _secondaryBrush, _showProfileCommand, _showTagTimelineCommand));
    }
    const InteractionMetaModel *data = reply.Model->Data;
    nextAnchor = data->Anchor();
    // Paging goes on only with both an anchor and a next page number. A null anchor ends it even
    // if the reply names a next page.
    hasMore = !nextAnchor.isNull() && data->NextPage().has_value();
    // Headers are placed before the requests are joined on, so "new activity" lands below the
    // follow requests instead of above them.
    if (!rows.isEmpty()) ApplyHeaderRules(rows, page);
    rows = AggItems(requests, rows);
    // Counted after joining, so a page 1 holding nothing but follow requests is not empty. Later
    // pages always clear the flag.
    SetIsEmpty(page == 1 && rows.isEmpty());
    result.ApiResult = std::make_shared<decltype(reply)>(std::move(reply));
    result.ViewModels = rows;
    result.IsCancelled = false;
    result.AnchorStr = nextAnchor;
    result.HasMoreItems = hasMore;
    co_return result;
}

void NotificationsPage::ApplyHeaderRules(QList<InteractionModelVM *> &rows, int page)
{
    // Page 2 first drops what is already listed (it repeats the end of page
    // 1), so a header the rules below insert is not then taken for a
    // repeated one and dropped with it.
    if (page == 2 && _notifications->Count() > 0) {
        QSet<QString> listed;
        for (InteractionModelVM *vm : _notifications->Items()) listed.insert(vm->Model()->ActivityId());
        // Going from the back keeps the remaining indexes valid while rows are taken out.
        for (int i = rows.size() - 1; i >= 0; --i)
            if (listed.contains(rows[i]->Model()->ActivityId())) delete rows.takeAt(i);
        // A header leading what is left of page 2 is dropped too, because it would appear in the
        // middle of the list.
        if (!rows.isEmpty() && rows.first()->Model()->Type() == QLatin1String(HeaderType)) delete rows.takeFirst();
        if (rows.isEmpty()) return;
    }
    // The flag lasts across pages, so the "older" header appears once per list, before the first
    // row that is not new. If page 1 holds only new rows, nothing is inserted yet, and the header
    // may still come with page 2 or later.
    if (!_oldActivityHeaderInserted) {
        for (int i = 0; i < rows.size(); ++i)
            if (!rows[i]->Model()->IsNew()) {
                rows.insert(i, InteractionModelVM::Header(HeaderTextOf("older_activity"), _secondaryBrush));
                _oldActivityHeaderInserted = true;
                break;
            }
    }
    // Two new rows followed by two old ones become: new header, two rows, older header, two rows.
    // The loop has to stop right after inserting, since the insertion invalidates the iterators it
    // runs on.
    if (page == 1)
        for (InteractionModelVM *vm : rows)
            if (vm->Model()->IsNew()) {
                rows.insert(0, InteractionModelVM::Header(HeaderTextOf("new_activity"), _secondaryBrush));
                break;
            }
}

QList<InteractionModelVM *> NotificationsPage::AggItems(QList<InteractionModelVM *> requests,
                                                        const QList<InteractionModelVM *> &rows)
{
    // The header is added only when there are requests, so later pages, which have none, come back
    // unchanged.
    if (!requests.isEmpty())
        requests.insert(0, InteractionModelVM::Header(HeaderTextOf("FollowRequestsHeader"), _secondaryBrush));
    requests.append(rows);
    return requests;
}

QCoro::Task<PagedItemsResult<InteractionModelVM>> NotificationsPage::Refresh()
{
    // The errors are cleared before the load, not after it, so that one raised while loading stays
    // visible.
    SetHasGeneralError(false);
    SetHasConnectivityError(false);
    SetHasPopupError(false);
    // Page 1 is about to be built again and needs its "older" header back. The former value is
    // kept because a failed refresh leaves the old rows, with their header, in the list.
    const bool oldFlag = _oldActivityHeaderInserted;
    _oldActivityHeaderInserted = false;
    QPointer<NotificationsPage> self(this);
    PagedItemsResult<InteractionModelVM> result = co_await _notifications->Refresh();
    if (!self) {
        // No list has taken these rows over, so they are freed here when the page is gone.
        qDeleteAll(result.ViewModels);
        co_return PagedItemsResult<InteractionModelVM>{};
    }
    // A result that brought rows is applied even if it also reports an error.
    if (!result.HasError() || !result.ViewModels.isEmpty()) {
        ResetRightPane(false);
        // paging goes on only where the reply said there is more
        _notifications->ResetItems(result.ViewModels,
                                   result.HasMoreItems.value_or(!result.ViewModels.isEmpty()));
    } else {
        _oldActivityHeaderInserted = oldFlag;
    }
    // The copy leaves out the rows, because the list has already received them and the caller must
    // not take them for its own.
    PagedItemsResult<InteractionModelVM> out;
    out.ApiResult = result.ApiResult;
    out.Failed = result.Failed;
    out.IsCancelled = result.IsCancelled;
    out.AnchorStr = result.AnchorStr;
    out.HasMoreItems = result.HasMoreItems;
    co_return out;
}

QCoro::Task<> NotificationsPage::PullToRefresh()
{
    // Raised only while the refresh runs. RetryFromPopup reads it to choose between refreshing
    // again and asking for the failed page again.
    _inPullToRefresh = true;
    QPointer<NotificationsPage> self(this);
    co_await Refresh();
    if (self) _inPullToRefresh = false;
}

void NotificationsPage::PullToRefreshRequested() { RunDetached(PullToRefresh(), "activity pull to refresh"); }

void NotificationsPage::HandlePopUpError(bool isConnectivityError)
{
    SetPopupErrorMessage(ResourceHelper::GetString(isConnectivityError ? QStringLiteral("NoResponseFromServerError")
                                                                       : QStringLiteral("CouldntLoadActivities")));
    SetHasPopupError(true);
}

void NotificationsPage::HandleError(bool isConnectivityError)
{
    if (isConnectivityError) SetHasConnectivityError(true);
    else SetHasGeneralError(true);
}

QCoro::Task<> NotificationsPage::RetryFromPopup()
{
    QPointer<NotificationsPage> self(this);
    // The popup is hidden before the new attempt, so that another failure can show it again.
    SetHasPopupError(false);
    if (_inPullToRefresh) {
        SetIsBusy(true);
        co_await PullToRefresh();
        if (self) SetIsBusy(false);
        co_return;
    }
    // a failed page left the page number and anchor as they were: the same page again
    _notifications->ResetHasMoreItems();
    co_await _notifications->LoadMoreItemsTask();
}

void NotificationsPage::ErrorRetry()
{
    if (!_retry) return;
    // A copy is run because a page that fails again stores a new function in _retry, which would
    // replace the one being executed.
    auto retry = _retry;
    RunDetached(retry(), "activity retry");
}

// Removes the row of a follow request that has been answered. With a header and requests A and B,
// answering A leaves the header and B. Answering B then removes the header as well, and the list
// may become empty.
void NotificationsPage::Handle(const FollowRequestResponse &e)
{
    const auto rows = _notifications->Items();
    for (int i = 0; i < rows.size(); ++i) {
        InteractionModelVM *vm = rows[i];
        if (vm->Type() != InteractionTypes::FollowRequest) continue;
        // The user can be named by the record itself or only by a user entity in its text, so both
        // are compared.
        bool match = vm->Model()->UserId() == e.UserId;
        for (const Entity *en : vm->Model()->Entities())
            if (en && en->EntityType() == EntityTypes::user && en->Id() == e.UserId) match = true;
        if (!match) continue;
        // The active row must be cleared before it is removed, or the page would go on pointing at
        // a row that is no longer listed.
        if (_activeNotification == vm) SetActiveNotification(nullptr);
        _notifications->RemoveAt(i);
        break;
    }
    bool anyLeft = false;
    // The items are read again, since the copy taken above still contains the removed row.
    for (InteractionModelVM *vm : _notifications->Items())
        if (vm->Type() == InteractionTypes::FollowRequest) anyLeft = true;
    if (!anyLeft) {
        const QString header = HeaderTextOf("FollowRequestsHeader");
        const auto now = _notifications->Items();
        // The header is recognised by its displayed text, so the text here must come from the same
        // resource key that AggItems uses.
        for (int i = 0; i < now.size(); ++i)
            if (now[i]->IsHeader() && now[i]->HeaderText() == header) {
                _notifications->RemoveAt(i);
                break;
            }
    }
    SetIsEmpty(_notifications->Count() == 0);
}

void NotificationsPage::Handle(const SigningOut &)
{
    IsFinishedLoading = false;
    _notifications->ClearAndStop();
    ResetRightPane(true);
}

void NotificationsPage::Handle(const ScrollToTop &)
{
    // The event reaches pages in the background too, and only the active one should react.
    if (!IsActive) return;
    // Away from the top, the event just scrolls: at an offset of 640 it sets the target to 0 and
    // loads nothing. Sent again at the top, it refreshes, unless the page is already busy.
    if (_verticalOffset > 0) {
        SetScrollTarget(0);
        return;
    }
    if (IsBusy()) return;
    QPointer<NotificationsPage> self(this);
    auto refresh = [self]() -> QCoro::Task<> {
        if (!self) co_return;
        self->SetIsBusy(true);
        co_await self->Refresh();
        if (self) self->SetIsBusy(false);
    };
    RunDetached(refresh(), "activity refresh from the pane");
}

// Comes from the poller's thread: only a flag, set on the GUI thread.
void NotificationsPage::Handle(const NotificationCountUpdated &e)
{
    // A count of zero or less brings nothing new, so the flag stays as it is.
    if (e.NewNotificationsCount <= 0) return;
    QPointer<NotificationsPage> self(this);
    // With this connection type the call runs at once on the page's own thread and is queued from
    // another one. Naming the page as context makes Qt drop a queued call if the page is destroyed
    // first.
    QMetaObject::invokeMethod(
        this, [self] {
            if (self) self->IsFinishedLoading = false;
        },
        Qt::AutoConnection);
}

} // namespace zupo
