/*
 * Shows a single user list through a ZupoUserListControl, together with the user, the error and
 * empty templates and the follow-all state the view binds to. Loading fills the user, then the
 * list, then the button state, and UpdateFollowing events refresh that state later.
 */
#pragma once
// The whole of one find-friends list (contacts, Kwazo friends or
// suggestions) in a user list, with one button that follows everybody loaded.

#include "app/navigation/BasePage.h"
#include "core/EventAggregator.h"
#include "core/Events.h"
#include "models/ZupoContactModel.h"
#include "people/FindFriendsPageState.h"
#include "models/ZupoToggleButtonState.h"
#include "people/ZupoUserListControl.h"

#include <QCoro/QCoroTask>
#include <memory>

namespace zupo {

class Command;

class FullFindFriendsPage : public BasePage, public IEventHandler<UpdateFollowing>
{
    Q_OBJECT
    ZUPO_PROPERTY(bool, IsLoading)
    ZUPO_PROPERTY(bool, HasError)
    ZUPO_PROPERTY(bool, IsContactsErrored)
    ZUPO_PROPERTY(QString, PageErrorTemplate)
    // "EmptyListErrorTemplate" while the list is empty; "" otherwise
    ZUPO_PROPERTY(QString, EmptyTemplate)
    ZUPO_PROPERTY(bool, FullFriendsGridVisible)
    ZUPO_PROPERTY(int, State)
    Q_PROPERTY(QObject *FullUserListing READ FullUserListingObject CONSTANT)
    Q_PROPERTY(int FollowAllButtonState READ FollowAllButtonStateValue NOTIFY FollowAllButtonStateChanged)
    Q_PROPERTY(QObject *FollowAllCommand READ FollowAllCommandObject CONSTANT)
    Q_PROPERTY(QObject *User READ UserObject NOTIFY UserChanged)
public:
    static constexpr const char *TypeName = "Zupo.Views.FullFindFriendsPage";

    explicit FullFindFriendsPage(QObject *parent = nullptr);
    ~FullFindFriendsPage() override;

    ZupoUserListControl *FullUserListing() const { return _list; }
    QObject *FullUserListingObject() const { return _list; }
    ZupoUserModel *User() const { return _user.get(); }
    QObject *UserObject() const { return _user.get(); }
    ZupoToggleButtonState FollowAllButtonState() const { return _followAll; }
    int FollowAllButtonStateValue() const { return _followAll; }
    QObject *FollowAllCommandObject() const;

    QCoro::Task<> LoadStateAsync();
    QCoro::Task<> FollowAllButton_Toggle();
    // Reads the users now in the list control, so call it after the list has loaded; an empty list
    // gives NotFollowing.
    void SetFollowAllButtonState();
    void Handle(const UpdateFollowing &e) override;

signals:
    void FollowAllButtonStateChanged();
    void UserChanged();

protected:
    void LoadState(QObject *sender, LoadStateEventArgs &e) override;

private:
    // Needs State and _user to be set, because it picks the source by the one and dereferences the
    // other without a test.
    QCoro::Task<> RefreshList();
    void SetFollowAll(ZupoToggleButtonState s);
    // A QObject child of the page, created in the constructor and never replaced, which is why its
    // property can be CONSTANT.
    ZupoUserListControl *_list;
    std::unique_ptr<ZupoUserModel> _user;
    // Owned by the page and filled only when State is Contacts; the raw pointers are deleted by
    // hand.
    QList<ZupoContactModel *> _contacts;
    ZupoToggleButtonState _followAll = ZupoToggleButtonStates::NotFollowing;
    Command *_followAllCommand = nullptr;
};

} // namespace zupo
