/*
 * Loads the signed-in user and then the one list named by the navigation parameter, and keeps the
 * follow-all button in step with it. LoadState starts LoadStateAsync, which stores the user before
 * RefreshList because the list needs that user's brush. Contacts are read from the address book
 * and handed to the list control, while the other two kinds are left to the control to load. The
 * button state is computed from the loaded users, and again when an UpdateFollowing event arrives.
 */
#include "people/FullFindFriendsPage.h"

#include "app/application/App.h"
#include "app/navigation/ViewContext.h"
#include "core/RelayCommand.h"
#include "core/async/Async.h"
#include "people/FindFriendsPage.h"
#include "people/FollowAll.h"
#include "platform/system/ContactStore.h"
#include "settings/ApplicationSettings.h"
#include "web/WebDataProvider.h"

namespace zupo {

FullFindFriendsPage::FullFindFriendsPage(QObject *parent) : BasePage(parent), _list(new ZupoUserListControl(this))
{
    // Held weakly so that the command does nothing once the page is gone.
    QPointer<FullFindFriendsPage> self(this);
    _followAllCommand = new RelayCommand<>(
        [self] {
            if (self) RunDetached(self->FollowAllButton_Toggle(), "follow all");
        },
        {}, this);
    if (auto bus = ViewContext::Current()->Bus()) bus->Subscribe(this);
}

FullFindFriendsPage::~FullFindFriendsPage()
{
    if (auto bus = ViewContext::Current()->Bus()) bus->Unsubscribe(this);
    // The page owns the models made by ConvertContactsForZupo: they are deleted here and before
    // each reload.
    qDeleteAll(_contacts);
}

QObject *FullFindFriendsPage::FollowAllCommandObject() const { return _followAllCommand; }

void FullFindFriendsPage::LoadState(QObject *sender, LoadStateEventArgs &e)
{
    BasePage::LoadState(sender, e);
    RunDetached(LoadStateAsync(), "full find friends");
}

QCoro::Task<> FullFindFriendsPage::LoadStateAsync()
{
    SetIsLoading(true);
    const auto *parameter = NavigationObjectAs<FullFindFriendsNavModel>();
    // All names no single list, so it is treated like a missing parameter and ends before any
    // request is sent.
    if (!parameter || parameter->State() == FindFriendsPageStates::All) {
        SetPageErrorTemplate(QStringLiteral("GeneralErrorTemplate"));
        SetHasError(true);
        SetIsLoading(false);
        co_return;
    }
    SetState(parameter->State());
    QPointer<FullFindFriendsPage> self(this);
    auto reply = co_await App::Api().GetUserMe();
    // The page may be destroyed while a request runs, so no member may be touched after a co_await
    // until this test has passed.
    if (!self) co_return;
    if (reply.HasError() || !reply.Model || !reply.Model->Data) {
        SetHasError(true);
        SetPageErrorTemplate(reply.HasConnectivityError() ? QStringLiteral("ConnectivityErrorTemplate")
                                                          : QStringLiteral("GeneralErrorTemplate"));
        SetIsLoading(false);
        co_return;
    }
    ZupoUserModel *user = reply.Model->Data;
    // Detached from any QObject parent first, otherwise both the parent and the unique_ptr would
    // delete the user.
    user->setParent(nullptr);
    _user.reset(user);
    emit UserChanged();
    co_await RefreshList();
    if (!self) co_return;
    SetFollowAllButtonState();
    if (!HasError()) SetFullFriendsGridVisible(true);
    SetIsLoading(false);
}

QCoro::Task<> FullFindFriendsPage::RefreshList()
{
    const QString me = ApplicationSettings::Current().UserId();
    QPointer<FullFindFriendsPage> self(this);
    const QColor brush = _user->ProfileBgBrush();
    if (State() == FindFriendsPageStates::Contacts) {
        SetIsContactsErrored(false);
        auto store = platform::system::ContactManager::RequestStore(AddressBookFiles());
        qDeleteAll(_contacts);
        _contacts.clear();
        // No store means the address book could not be opened, which is an error; a store without
        // contacts is just an empty list.
        if (!store) SetIsContactsErrored(true);
        else _contacts = ConvertContactsForZupo(store->FindContacts());
        if (IsContactsErrored()) {
            // Marks the list control itself as failed, so the check after the branches handles an
            // unreadable address book and a failed request alike.
            _list->HasError = true;
        } else {
            auto activation = _list->OnActivate(me, ZupoUserListTypes::Contacts, brush,
                                                {_contacts.begin(), _contacts.end()}, QString(), nullptr);
            co_await activation;
        }
    } else {
        const ZupoUserListType type =
            State() == FindFriendsPageStates::KwazoFriends ? ZupoUserListTypes::KwazoFriends : ZupoUserListTypes::Suggestions;
        auto activation = _list->OnActivate(me, type, brush, {}, QString(), nullptr);
        co_await activation;
    }
    if (!self) co_return;
    if (_list->HasError) {
        SetPageErrorTemplate(_list->HasConnectivityError ? QStringLiteral("ConnectivityErrorTemplate")
                                                         : QStringLiteral("GeneralErrorTemplate"));
        SetHasError(true);
    } else if (_list->Users()->Count() == 0) {
        // Besides choosing the message, a non-empty template makes FollowAllButton_Toggle return
        // at once.
        SetEmptyTemplate(QStringLiteral("EmptyListErrorTemplate"));
    }
}

void FullFindFriendsPage::SetFollowAll(ZupoToggleButtonState s)
{
    if (_followAll == s) return;
    _followAll = s;
    emit FollowAllButtonStateChanged();
    emit PropertyChanged(QStringLiteral("FollowAllButtonState"));
}

void FullFindFriendsPage::SetFollowAllButtonState()
{
    // One user neither followed nor requested settles it. Two followed and one requested give
    // Following; an empty list gives NotFollowing, since there is nobody to be following.
    for (const ZupoUserModel *u : _list->Users()->Items())
        if (!u->Following() && !u->FollowRequested()) {
            SetFollowAll(ZupoToggleButtonStates::NotFollowing);
            return;
        }
    SetFollowAll(_list->Users()->Count() > 0 ? ZupoToggleButtonStates::Following : ZupoToggleButtonStates::NotFollowing);
}

QCoro::Task<> FullFindFriendsPage::FollowAllButton_Toggle()
{
    if (_followAll == ZupoToggleButtonStates::Following || !EmptyTemplate().isEmpty()) co_return;
    // Set before the request is sent, so the button reacts at once and a second tap stops at the
    // test above. Only a failed request puts it back.
    SetFollowAll(ZupoToggleButtonStates::Following);
    QPointer<FullFindFriendsPage> self(this);
    auto following = FollowAll(_list->Users()->Items());
    const bool followed = co_await following;
    if (self && !followed) SetFollowAll(ZupoToggleButtonStates::NotFollowing);
}

void FullFindFriendsPage::Handle(const UpdateFollowing &e)
{
    // An event that is not an increment means at least one user is no longer followed, so no scan
    // is needed; an increment has to look at the whole list, as others may still be unfollowed.
    if (!e.IsIncrement) SetFollowAll(ZupoToggleButtonStates::NotFollowing);
    else SetFollowAllButtonState();
}

} // namespace zupo
