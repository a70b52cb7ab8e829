// The social actions of the profile: the follow and block button variants,
// the header's menu (share, block, unblock; one's own opens the settings),
// hiding re-posts, the suggestions that open after a follow, answering a
// follow request, and the sign-in modal for what needs an account.
#include "people/ProfileControl.h"

#include "account/LoggedInSuccessActionParam.h"
#include "app/application/App.h"
#include "app/navigation/ViewContext.h"
#include "core/BitmapImageSource.h"
#include "core/Extensions.h"
#include "core/PageTypes.h"
#include "core/ResourceHelper.h"
#include "core/async/Async.h"
#include "core/json/Serialization.h"
#include "models/BaseZupoResponseModel.h"
#include "models/EntityHelper.h"
#include "models/ZupoUserModel.h"
#include "models/ZupoUsersMetaModel.h"
#include "people/BlockAndReportParam.h"
#include "people/FullScreenBlockAndReportModal.h"
#include "models/ProfileNavigationViewModel.h"
#include "platform/system/ShareSheet.h"
#include "platform/ui/Frame.h"
#include "settings/ApplicationSettings.h"
#include "web/WebDataProvider.h"

namespace zupo {

void ProfileControl::UpdateFollowAndBlockButtonDisplay() { emit ButtonVisibilityChanged(); }

// The click position is nudged 3 right and 5 up before it goes on, so the menu code receives an
// already shifted point.
void ProfileControl::DropdownMenu_Click(double windowX, double windowY) { ShowBioContextMenu(windowX + 3, windowY - 5); }

// Picks the header's action by who is looking at whom. One's own profile opens the settings page
// instead of a menu, and that test comes first because the later cases would offer to block
// oneself. Signed out, the block state does not matter and the logged-out menu is asked for. Only
// a menu name is emitted; drawing the menu is left to whoever handles the signal.
void ProfileControl::ShowBioContextMenu(double windowX, double windowY)
{
    const QString me = SessionUserId();
    if (_user && !me.isEmpty() && _user->UserId() == me) {
        if (platform::ui::Frame *frame = App::RootFrame()) frame->Navigate(QStringLiteral("Zupo.Views.SettingsPage"));
        return;
    }
    QString menu;
    if (me.isEmpty()) menu = QStringLiteral("LoggedOutUserFlyout");
    else if (_user && _user->Blocking()) menu = QStringLiteral("BlockedUserFlyout");
    else menu = QStringLiteral("UnblockedUserFlyout");
    // The x offsets add up: a click at x 200 arrives here as 203 and is sent as 199. The y sent is
    // the constant 46, which keeps the menu at one height.
    emit contextMenuRequested(menu, windowX - 4, 46);
}

void ProfileControl::ShareProfile_MenuItemClicked() { RunDetached(ShareProfile(), "profile share"); }

// Fills two resource texts, the subject with the name and the body with the name and user id, so
// translations must keep their placeholders in that order. Without a loaded user nothing is
// shared.
QCoro::Task<> ProfileControl::ShareProfile()
{
    if (!_user) co_return;
    const QString name = _user->Username();
    const QString subject =
        Extensions::FormatInvariant(ResourceHelper::GetString(QStringLiteral("share_profile_subject")), {name});
    const QString text = Extensions::FormatInvariant(ResourceHelper::GetString(QStringLiteral("share_profile_txt")),
                                                     {name, _user->UserId()});
    // There may be no current view context; the sheet is then asked for with a null dialog host.
    platform::ui::DialogHost *dialogs = ViewContext::Current() ? ViewContext::Current()->Dialogs() : nullptr;
    co_await platform::system::Share().ShowShareSheet(dialogs, subject, text);
}

// Sends no block itself: it hands the user's id and name to the full-screen modal, with the report
// type set to a user rather than a post.
void ProfileControl::Block_MenuItemClicked()
{
    if (!_user) return;
    BlockAndReportParam param;
    param.SetUserId(_user->UserId());
    param.SetUserName(_user->Username());
    param.SetReportType(ReportTypes::User);
    FullScreenBlockAndReportModal::Open(param);
}

void ProfileControl::UnblockUser_MenuItemClicked() { RunDetached(UnblockUser(), "profile unblock"); }

// Unblocks first and changes the shown state only once the server has agreed, so a failed request
// leaves the profile displayed as blocked. The posts are then loaded again, newest first.
QCoro::Task<> ProfileControl::UnblockUser()
{
    const QString me = SessionUserId();
    // Signed out there is nobody to unblock for: nothing is sent.
    if (!_user || me.isEmpty()) co_return;
    // The control can be destroyed during each wait below, so this guard is tested after a
    // co_await before any member is touched.
    QPointer<ProfileControl> self(this);
    const QString id = _user->UserId();
    auto request = App::Api().UnblockUser(me, id);
    const auto result = co_await request;
    if (!self || !_user || result.HasError()) co_return;
    _user->SetBlocking(false);
    _user->SetFollowRequested(false);
    UpdateFollowAndBlockButtonDisplay();
    const QString recent = QString::fromLatin1(ZupoListViewModel::SortByNewest);
    co_await RefreshZupos(id, recent, false, recent);
    if (!self) co_return;
    // CurrentTab is read after the refresh, so a tab chosen while it ran is the one brought up to
    // date.
    co_await OnStateChanged(CurrentTab);
}

void ProfileControl::HideRezupos_MenuItemClicked() { RunDetached(HideRezupos(), "profile hide re-posts"); }

// Works as a toggle: the flag is flipped before the refresh so that the reload runs under the new
// setting, and a second click flips it back.
QCoro::Task<> ProfileControl::HideRezupos()
{
    ZupoListViewModel *list = ListOfTab();
    if (!list) co_return;
    QPointer<ProfileControl> self(this);
    // The list can go away separately from the control, so it needs a guard of its own during the
    // refresh.
    QPointer<ZupoListViewModel> guard(list);
    list->SetAreRezuposHidden(!list->AreRezuposHidden());
    co_await RefreshListAsync(list);
    if (!self || !guard) co_return;
    // Hiding re-posts can leave nothing to show, and showing them again can refill an empty grid,
    // so the empty state is set both ways. The tab is checked after the wait because the user may
    // have moved on.
    if (CurrentTab == Posts) {
        if (list->Zupos()->Count() == 0) ShowEmptyGrid(Posts);
        else list->SetIsEmpty(false);
    }
}

// Replaces the suggestions with at most three users not yet followed. With five records of which
// the first and third are followed, the second, fourth and fifth are picked. A failed or empty
// reply keeps the earlier suggestions.
QCoro::Task<> ProfileControl::FetchSuggestedUsers()
{
    if (!_user) co_return;
    QPointer<ProfileControl> self(this);
    const QString id = _user->UserId();
    auto request = App::Api().GetSimilarSuggestions(id);
    auto result = co_await request;
    if (!self || result.HasError() || !result.Model || !result.Model->Data) co_return;
    QList<ZupoUserModel *> picked;
    for (ZupoUserModel *u : result.Model->Data->Records()) {
        if (!u || u->Following()) continue;
        // Qt deletes a child with its parent, so a picked user lasts as long as the control unless
        // it is deleted sooner, as the replaced ones are below.
        u->setParent(this);
        picked.append(u);
        if (picked.size() == 3) break;
    }
    const QList<ZupoUserModel *> old = _suggestedUsers;
    _suggestedUsers = picked;
    emit SuggestedUsersChanged();
    emit PropertyChanged(QStringLiteral("SuggestedUsers"));
    // The old users go only after the signals have announced the new list, and through
    // deleteLater, so handlers still holding one are not left with a dead pointer in the middle of
    // an event.
    for (ZupoUserModel *u : old) u->deleteLater();
}

void ProfileControl::SuggestedUser_Clicked(QObject *user)
{
    const auto *u = qobject_cast<ZupoUserModel *>(user);
    if (!u) return;
    EntityHelper::tbUser_Tapped(u->UserId(), App::RootFrame());
}

void ProfileControl::SuggestedUser_FollowButton_Clicked(QObject *user)
{
    auto *u = qobject_cast<ZupoUserModel *>(user);
    // A followed user is taken off the list at once, so a second click on the same button ends
    // here. The last one taken off also closes the panel.
    if (!u || !_suggestedUsers.contains(u)) return;
    u->Follow();
    _suggestedUsers.removeAll(u);
    emit SuggestedUsersChanged();
    emit PropertyChanged(QStringLiteral("SuggestedUsers"));
    if (_suggestedUsers.isEmpty()) {
        SetIsSuggestedUsersReadyToShow(false);
        emit IsSuggestedUsersShowingChanged();
    }
    // The follow is still on its way: the user stays with the control until it goes.
}

void ProfileControl::SuggestedUserContainerChanging(QObject *avatar, QObject *user, bool recycling)
{
    ZupoUserListControl::ShowOrReleaseAvatar(avatar, user, recycling);
}

void ProfileControl::AcceptFollow_Clicked() { RunDetached(AcceptFollow(), "profile accept"); }
void ProfileControl::RejectFollow_Clicked() { RunDetached(RejectFollow(), "profile decline"); }

// Accepts the request, then lowers the pending flag that the reply has settled. An error returns
// before that, so the request stays open and can be answered again.
QCoro::Task<> ProfileControl::AcceptFollow()
{
    const QString me = SessionUserId();
    if (!_user || me.isEmpty()) co_return;
    QPointer<ProfileControl> self(this);
    const QString id = _user->UserId();
    auto request = App::Api().AcceptFollowerRequest(me, id);
    const auto result = co_await request;
    if (!self || !_user || result.HasError()) co_return;
    _user->SetFollowApprovalPending(false);
    // Suggestions that were queued are released by accepting; the flag is cleared so they are
    // released once. Declining leaves the queue alone.
    if (IsSuggestedUsersQueued) {
        SetIsSuggestedUsersReadyToShow(true);
        emit IsSuggestedUsersShowingChanged();
        IsSuggestedUsersQueued = false;
    }
    // The id was copied before the wait, so subscribers are told about the user whose request was
    // sent.
    if (auto bus = ViewContext::Current() ? ViewContext::Current()->Bus() : nullptr) bus->Publish(FollowRequestResponse{id});
}

QCoro::Task<> ProfileControl::RejectFollow()
{
    const QString me = SessionUserId();
    if (!_user || me.isEmpty()) co_return;
    QPointer<ProfileControl> self(this);
    const QString id = _user->UserId();
    auto request = App::Api().DeclineFollowerRequest(me, id);
    const auto result = co_await request;
    if (!self || !_user || result.HasError()) co_return;
    _user->SetFollowApprovalPending(false);
    if (auto bus = ViewContext::Current() ? ViewContext::Current()->Bus() : nullptr) bus->Publish(FollowRequestResponse{id});
}

// Opens the full page for the shown user on the tab that is active here. One's own id leads to the
// signed-in user's page, any other to the general one; signed out it is the general one.
void ProfileControl::NavigateToProfile_Tapped()
{
    if (!_user || !IsNavToSelfEnabled()) return;
    platform::ui::Frame *frame = App::RootFrame();
    if (!frame) return;
    ProfileNavigationViewModel parameter;
    parameter.SetNavigationState(CurrentTab);
    parameter.SetUserId(UserId);
    const QString me = SessionUserId();
    const bool mine = !me.isEmpty() && _user->UserId() == me;
    // The parameter travels as serialized text, so the local object may end with this method.
    frame->Navigate(QString::fromLatin1(mine ? PageTypes::MePage : PageTypes::ProfilePage),
                    Serialization::SerializeType(&parameter));
}

void ProfileControl::ShowLoginDialog(int loginSuccessAction) { App::ShowLoginDialog(loginSuccessAction, UserId); }

} // namespace zupo
