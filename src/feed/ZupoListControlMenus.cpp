// The post list's context menus (post, grid tile, user), their items, and
// the records of the view's bus the list reacts to.
#include "feed/ZupoListControl.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include "account/FullScreenRestrictCommentsModal.h"
#include "account/RestrictCommentsParam.h"
#include "app/navigation/PopupPageManager.h"
#include "app/navigation/ViewContext.h"
#include "core/PageTypes.h"
#include "core/async/Async.h"
#include "platform/media/MediaPlayer.h"
#include "web/WebDataProvider.h"

namespace zupo {

using platform::media::MediaElementState;

namespace {
// The menus of the view, by key.
const QString kMyThumbnail = QStringLiteral("MyZupoThumbnailContextMenu");
const QString kThumbnail = QStringLiteral("ZupoThumbnailContextMenu");
const QString kLoggedOutThumbnail = QStringLiteral("LoggedOutZupoThumbnailContextMenu");
const QString kMySettings = QStringLiteral("MyZupoSettingsContextMenu");
const QString kSettings = QStringLiteral("SettingsContextMenu");
const QString kUnblockedSettings = QStringLiteral("UnblockedSettingsContextMenu");
const QString kLoggedOutSettings = QStringLiteral("LoggedOutSettingsContextMenu");
const QString kCurrentUser = QStringLiteral("CurrentUserFlyout");
const QString kUnblockedUser = QStringLiteral("UnblockedUserFlyout");
const QString kBlockedUser = QStringLiteral("BlockedUserFlyout");
const QString kLoggedOutUser = QStringLiteral("LoggedOutUserFlyout");
} // namespace

// The state is stored before the signal goes out, so a handler that runs at once already finds the
// menu marked open. Pass endsLooping as true only after KeepLoopingWhileModalOpen(), because
// MenuClosed() then undoes that hold.
void ZupoListControl::ShowMenu(const QString &key, double x, double y, bool editCaptionVisible, bool endsLooping)
{
    _menuEndsLooping = endsLooping;
    _openMenu = key;
    IsMenuFlyoutOpen = true;
    emit showMenuRequested(key, x, y, editCaptionVisible);
}

void ZupoListControl::MenuClosed()
{
    IsMenuFlyoutOpen = false;
    _openMenu.clear();
    // Reading and clearing the flag in one step means a second close report cannot end the looping
    // twice. Grid menus pass false and stop here.
    if (!std::exchange(_menuEndsLooping, false)) return;
    // An item opened a modal: its own closing ends the looping.
    if (FeedServices::IsPopupOpen()) return;
    EndModalLooping();
}

// Grid menus hold no looping, so they pass false for endsLooping. The caption flag can be true
// only for the user's own tile.
void ZupoListControl::ShowGridContextMenu(double x, double y, bool isMine)
{
    if (!_gridSelectedZupo) return;
    // The session is tested first: signed out, even a tile flagged isMine gets the logged-out
    // menu.
    if (!FeedServices::Current().HasSession()) ShowMenu(kLoggedOutThumbnail, x, y, false, false);
    else if (isMine) ShowMenu(kMyThumbnail, x, y, _gridSelectedZupo->IsEditable(), false);
    else ShowMenu(kThumbnail, x, y, false, false);
}

void ZupoListControl::ShowSettingsContextMenu(double x, double y)
{
    ZupoViewModel *target = _activeZupo;
    if (!target) return;
    const FeedServices &services = FeedServices::Current();
    QString key;
    bool editable = false;
    // The order of the tests decides: no session wins over everything, then a blocked author, then
    // the user's own post, and the general menu takes the rest.
    if (!services.HasSession()) key = kLoggedOutSettings;
    else if (target->Blocking) key = kUnblockedSettings;
    else if (target->UserId() == services.SessionUserId()) {
        key = kMySettings;
        editable = target->IsEditable();
    } else key = kSettings;
    // The hold comes before the menu and is paired with the true below: MenuClosed() releases it,
    // unless a popup is open by then.
    KeepLoopingWhileModalOpen();
    ShowMenu(key, x, y, editable, true);
}

// The menu opens 10 above the tap: a tap at y = 300 gives 290 here, but 300 in the narrow variant.
void ZupoListControl::ContextMenu_OnTapped(double windowX, double windowY) { ShowSettingsContextMenu(windowX, windowY - 10); }
void ZupoListControl::ContextMenuNarrow_OnTapped(double windowX, double windowY) { ShowSettingsContextMenu(windowX, windowY); }

void ZupoListControl::ShowContextMenu(double x, double y)
{
    // The menu concerns the list's user, yet it opens only while a post is active.
    if (!_activeZupo) return;
    const FeedServices &services = FeedServices::Current();
    QString key;
    // The menu is shifted left of the click: x = 500 gives 380, or 400 for the user's own menu,
    // and y = 40 gives 48.
    double dx = -120;
    const auto *user = qobject_cast<const ZupoUserModel *>(_user.data());
    // Equal ids are not enough: the session must exist too, otherwise the logged-out menu is
    // chosen.
    if (user && user->UserId() == services.SessionUserId() && services.HasSession()) {
        key = kCurrentUser;
        dx = -100;
    } else if (services.HasSession()) {
        // The condition groups as (user and blocking), so a list without a ZupoUserModel falls to
        // the unblocked menu instead of reading a null user.
        key = user && user->Blocking() ? kBlockedUser : kUnblockedUser;
    } else {
        key = kLoggedOutUser;
    }
    KeepLoopingWhileModalOpen();
    ShowMenu(key, x + dx, y + 8, false, true);
}

void ZupoListControl::DropdownMenuUser_Click(double windowX, double windowY) { ShowContextMenu(windowX, windowY); }

// ---- grid items: the tile whose menu is open

void ZupoListControl::Share_GridMenuItemClicked()
{
    // Grid items act on the tile that ShowGridContextMenu() tested; it is tested again because the
    // item is picked later.
    if (_gridSelectedZupo) RunDetached(ShareZupo(_gridSelectedZupo), "share a tile");
}
void ZupoListControl::CopyLink_GridMenuItemClicked() { CopyLinkToClipboard(_gridSelectedZupo); }
void ZupoListControl::Delete_GridMenuItemClicked()
{
    if (_gridSelectedZupo) RunDetached(DeleteZupo(_gridSelectedZupo), "delete a tile");
}
void ZupoListControl::EditCaption_GridMenuItemClicked() { NavigateToEditCaption(_gridSelectedZupo); }
void ZupoListControl::Like_GridMenuItemClicked()
{
    if (_gridSelectedZupo) RunDetached(LikeZupo(_gridSelectedZupo), "like a tile");
}
void ZupoListControl::Rezupo_GridMenuItemClicked()
{
    if (_gridSelectedZupo) RunDetached(Rezupo(_gridSelectedZupo), "re-post a tile");
}
void ZupoListControl::BlockZupo_GridMenuItemClicked()
{
    // Leaves before the pauses below, so playback goes on when there is no tile to open the modal
    // for.
    if (!_gridSelectedZupo) return;
    // Nothing plays under the modal.
    if (_player) _player->Pause();
    // The field is tested rather than GridPlayer() called, because that getter would create a
    // player merely to pause it.
    if (_gridPlayer) _gridPlayer->Pause();
    OpenBlockModal(_gridSelectedZupo, ReportPost, false);
}

// ---- the post menu: the active post

void ZupoListControl::Share_MenuItemClicked()
{
    if (_activeZupo) RunDetached(ShareZupo(_activeZupo), "share a post");
}
void ZupoListControl::CopyLink_MenuItemClicked() { CopyLinkToClipboard(_activeZupo); }
void ZupoListControl::Delete_MenuItemClicked()
{
    if (_activeZupo) RunDetached(DeleteZupo(_activeZupo), "delete a post");
}
void ZupoListControl::EditCaption_MenuItemClicked() { NavigateToEditCaption(_activeZupo); }
void ZupoListControl::BlockZupo_MenuItemClicked() { ShowBlockDialog(ReportPost); }

void ZupoListControl::RestrictComments_MenuItemClicked()
{
    ZupoViewModel *target = _activeZupo;
    PopupPageManager *popups = PopupPageManager::Current();
    // Both checks come before the looping is held, so this early return leaves nothing to release.
    if (!target || !popups) return;
    KeepLoopingWhileModalOpen();
    RestrictCommentsParam param;
    param.SetZupoId(target->PostId());
    // A post without a model hands over a null string as its active setting.
    param.SetActiveSetting(target->Model() ? target->Model()->CommentSettings() : QString());
    FullScreenRestrictCommentsModal::Open(param);
    // If no popup came up, no closing will be reported, so the hold is released here.
    if (!popups->IsOpen()) {
        EndModalLooping();
        return;
    }
    // The handler is kept by the popup manager and may run after the list is gone, hence the
    // guarded pointer.
    QPointer<ZupoListControl> self(this);
    popups->add_OnClosing([self](PopupPageManager *) {
        if (self) self->EndModalLooping();
    });
}

void ZupoListControl::UnblockZupo_MenuItemClicked()
{
    if (!_activeZupo) return;
    const QString authorId = _activeZupo->UserId();
    if (authorId.isEmpty()) return;
    // The post goes along with the id, so its own flag is cleared even if another post has become
    // active when the answer arrives.
    RunDetached(Unblock(authorId, _activeZupo), "unblock a post's author");
}

// ---- the user menu: the list's user

void ZupoListControl::Settings_OnClick() { NavigateTo("Zupo.Views.SettingsPage", QString()); }
void ZupoListControl::ShareProfile_MenuItemClicked() { RunDetached(ShareProfile(), "share a profile"); }
void ZupoListControl::BlockUser_MenuItemClicked() { ShowBlockDialog(ReportUser); }
void ZupoListControl::UnblockUser_MenuItemClicked()
{
    const auto *user = qobject_cast<const ZupoUserModel *>(_user.data());
    const QString userId = user ? user->UserId() : QString();
    // No post is passed: only the flag of the list's user changes. A list whose user is not a
    // ZupoUserModel has an empty id and sends nothing.
    if (!userId.isEmpty()) RunDetached(Unblock(userId, nullptr), "unblock a user");
}

// The arguments are taken by value because the coroutine suspends during the request and may
// outlive what the caller passed.
QCoro::Task<> ZupoListControl::Unblock(QString userId, QPointer<ZupoViewModel> post)
{
    // Api is itself a callable that may be unset, and its result may be null; either way the
    // unblock ends without a change.
    WebDataProvider *api = FeedServices::Current().Api ? FeedServices::Current().Api() : nullptr;
    if (!api) co_return;
    QPointer<ZupoListControl> self(this);
    const QString me = FeedServices::Current().SessionUserId();
    auto task = api->UnblockUser(me, userId);
    auto result = co_await std::move(task);
    // The list may have been destroyed during the request. On an error nothing is published and
    // both blocking flags keep their values.
    if (!self || result.HasError()) co_return;
    if (auto bus = ViewContext::Current() ? ViewContext::Current()->Bus() : nullptr) bus->Publish(UserUnblocked{});
    // Null for the user menu, and possibly destroyed meanwhile for the post menu. The list's user
    // is still updated below.
    if (post) post->Blocking = false;
    MarkUserBlocking(userId, false);
}

void ZupoListControl::MarkUserBlocking(const QString &userId, bool blocking)
{
    // The user menu of the list's user offers Block or Unblock by this flag:
    // it follows a block or an unblock made here at once.
    auto *user = qobject_cast<ZupoUserModel *>(_user.data());
    // In the list of user 7, blocking 7 sets the flag while blocking 9 leaves it alone. An empty
    // id matches nobody.
    if (user && !userId.isEmpty() && user->UserId() == userId) user->SetBlocking(blocking);
}

// ---- the bus

void ZupoListControl::Handle(const LoginModalClosed &)
{
    if (!_activeZupo || Source == ZupoListTypes::HomeTimeline) return;
    // PlayerState() makes no player: without one it reports Closed, and the handler ends here.
    if (PlayerState() != MediaElementState::Playing) return;
    SetLoopingButtonState(_activeZupo, LoopIndicatorHiddenState, true);
    // With the loop wish cleared, the next near-end marker lets OnMarkerReached() move on to the
    // following post.
    _activeZupo->SetLoopZupo(false);
}

void ZupoListControl::Handle(const ScrollToTop &)
{
    if (Source != ZupoListTypes::HomeTimeline && Source != ZupoListTypes::LoggedOut) return;
    if (_isListMode) {
        // With post 3 active this plays post 0. With post 0 active, or none, the list reloads
        // instead.
        if (_activeZupo && _zupoList->IndexOf(_activeZupo.data()) != 0) RunDetached(PlayZupo(0), "scroll to top");
        else RunDetached(RefreshWithLoadingIndicator(), "scroll to top");
    } else if (_gridScrollOffset.value_or(0) != 0) {
        // A grid at offset 480 is scrolled up; one at 0, or with no offset recorded, reloads.
        ScrollGridTo(0);
    } else {
        RunDetached(RefreshWithLoadingIndicator(), "scroll to top");
    }
}

void ZupoListControl::Handle(const MuteSettingChanged &message) { SetIsMuted(message.IsMuted); }

void ZupoListControl::Handle(const TitleBarChanged &)
{
    const QWindow *window = _window ? _window.data() : nullptr;
    if (!window) return;
    const double height = window->height();
    // A title bar message that leaves the height unchanged sets nothing.
    if (height != _windowHeight) SetWindowHeight(height);
}

void ZupoListControl::Handle(const CommentSettingsChange &message)
{
    // The property is set by name. QObject takes an unknown name as a new dynamic property without
    // a compile error, so this text must match the model's.
    if (_activeZupo && _activeZupo->Model()) _activeZupo->Model()->setProperty("CommentSettings", message.CommentSetting);
}

void ZupoListControl::Handle(const UserBlocked &message)
{
    // The flag is set before the reload starts, so the user menu is right without waiting for it.
    MarkUserBlocking(message.UserId, true);
    RunDetached(RefreshFalse(), "reload after a block");
}

void ZupoListControl::Handle(const ZupoBlocked &)
{
    if (_activeZupo) _activeZupo->Blocking = true;
    RunDetached(RefreshFalse(), "reload after a post's author was blocked");
}

QCoro::Task<> ZupoListControl::RefreshFalse()
{
    // Refresh(false): the first page again, no anchor, no post to play.
    auto task = Refresh(QString(), QString());
    co_await std::move(task);
}

} // namespace zupo
