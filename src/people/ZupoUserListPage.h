#pragma once
// The full page around one user list: the likers or re-posters of a post, or
// the users of one grouped activity, named by a UserListNavModel.

#include <QCoro/QCoroTask>
#include "app/navigation/BasePage.h"
#include "people/ZupoUserListControl.h"

#include <memory>

namespace zupo {

class ZupoUserListPage : public BasePage
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, PageTitle)
    ZUPO_PROPERTY(bool, HasError)
    ZUPO_PROPERTY(bool, IsLoadingContentGridShowing)
    // The template the page error shows: "GeneralErrorTemplate" or
    // "ConnectivityErrorTemplate"; empty while there is none.
    ZUPO_PROPERTY(QString, PageErrorTemplate)
    Q_PROPERTY(QObject *UserListing READ UserListingObject CONSTANT)
public:
    static constexpr const char *TypeName = "Zupo.Views.ZupoUserListPage";

    explicit ZupoUserListPage(QObject *parent = nullptr);
    ZupoUserListControl *UserListing() const { return _userListing; }
    QObject *UserListingObject() const { return _userListing; }
    ZupoUserModel *User() const { return _user.get(); }

    QCoro::Task<> LoadStateAsync();
    // The page error's "Try again": the page loads once more.
    Q_INVOKABLE void Retry_Click();

protected:
    void LoadState(QObject *sender, LoadStateEventArgs &e) override;

private:
    QCoro::Task<> FetchAndSetUser();
    ZupoUserListControl *_userListing;
    std::unique_ptr<ZupoUserModel> _user;
};

// A user list held for the find-friends previews.
class ZupoUserListViewModel : public NotifyObject
{
    Q_OBJECT
    Q_PROPERTY(QList<QObject *> Users READ UsersObjects CONSTANT)
public:
    explicit ZupoUserListViewModel(const QString &userId = QString(), QObject *parent = nullptr)
        : NotifyObject(parent), UserId(userId)
    {
    }
    QList<ZupoUserModel *> Users;  // not owned
    bool IsBusy = false;
    QString UserId;
    QList<QObject *> UsersObjects() const { return {Users.begin(), Users.end()}; }
};

} // namespace zupo
