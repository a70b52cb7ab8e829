#pragma once
// The one paged list of users: followers and followings of a profile, friend
// suggestions, Kwazo friends and address-book matches, the likers and
// re-posters of a post, and the users of one grouped activity. Pages come
// from the web client; lists the server returns whole are fetched once per
// activation. A row opens the user's profile; its follow button acts itself.

#include <QCoro/QCoroTask>
#include "app/controls/NotifyControl.h"
#include "feed/IncrementalLoadingCollection.h"
#include "models/ZupoContactModel.h"
#include "models/ZupoUserModel.h"
#include "people/ZupoUserListType.h"

#include <QColor>
#include <QPointer>

namespace zupo {

// A host's saved list, handed back into OnActivate: no request is made then.
struct ZupoUserListPageState
{
    QList<const ZupoUserModel *> Users;  // copied into the list
    int CurrentPage = 1;
    double VerticalOffset = 0;
};

class ZupoUserListControl : public NotifyControl, public IIncrementalSource<ZupoUserModel>
{
    Q_OBJECT
    ZUPO_PROPERTY(bool, IsEmpty)
    ZUPO_PROPERTY(bool, IsMe)
    ZUPO_PROPERTY(QString, EmptyText)
    ZUPO_PROPERTY(bool, IsBusy)
    ZUPO_PROPERTY(QColor, SecondaryBrush)
    // Where the view is to scroll (a restored offset), -1 for nowhere; the
    // view reports its offset back through ListScrolled.
    ZUPO_PROPERTY_INIT(double, ScrollTarget, -1)
    // The message of a failed first page for hosts that show the list's own
    // error ("GeneralErrorTemplate", "ConnectivityErrorTemplate"); empty otherwise.
    ZUPO_PROPERTY(QString, ErrorTemplate)
    Q_PROPERTY(QObject *Users READ UsersObject CONSTANT)
    Q_PROPERTY(int Source READ SourceValue NOTIFY SourceChanged)
public:
    static constexpr int PageSize = 80;

    explicit ZupoUserListControl(QObject *parent = nullptr);
    ~ZupoUserListControl() override;

    IncrementalLoadingCollection<ZupoUserModel> *Users() const { return _users; }
    QObject *UsersObject() const { return _users; }
    const QList<ZupoContactModel *> &Contacts() const { return _contacts; }
    ZupoUserListType Source() const { return _source; }
    int SourceValue() const { return _source; }
    double VerticalOffset() const { return _verticalOffset; }

    QString UserId;
    QString ZupoId;
    QString ActivityId;
    bool DontPaginate = false;
    // Written without notification: hosts read them after OnActivate.
    bool HasError = false;
    bool HasConnectivityError = false;
    bool IsActive = false;

    // Activates the control and loads or restores its list; nothing when active.
    // contacts are copied (the address book sent for Contacts).
    QCoro::Task<> OnActivate(QString userId, ZupoUserListType source, QColor secondaryBrush,
                             QList<const ZupoContactModel *> contacts, QString zupoId,
                             const ZupoUserListPageState *pageState);
    // Empties the rows and the address book; saves nothing.
    void OnDeactivate();
    void SetEmptyState(bool isMe, const QString &username);
    void SetNotEmpty() { SetIsEmpty(false); }
    // Ready for reuse; IsActive stays as it is.
    void ClearAndReset();

    QCoro::Task<PagedItemsResult<ZupoUserModel>> GetPagedItems(int page, int count, QString anchor) override;

    // A row was clicked: the user's profile (the Me page for oneself).
    Q_INVOKABLE void User_Tapped(QObject *user);
    // A row's avatar: shown on a (re)used row, released on a recycled one.
    Q_INVOKABLE void ContainerContentChanging(QObject *avatar, QObject *user, bool recycling)
    {
        ShowOrReleaseAvatar(avatar, user, recycling);
    }
    // The avatar of a user's row: shown (fill and fade in) or released.
    static void ShowOrReleaseAvatar(QObject *avatar, QObject *user, bool recycling);
    Q_INVOKABLE void ListScrolled(double offset) { _verticalOffset = offset; }
    Q_INVOKABLE void ScrollApplied() { SetScrollTarget(-1); }
    // The error's "Try again": the first page once more.
    Q_INVOKABLE void Retry_Click();
    QCoro::Task<> Retry();

signals:
    void SourceChanged();

private:
    QCoro::Task<PagedItemsResult<ZupoUserModel>> HandleResult(std::shared_ptr<ApiResult<void>> reply,
                                                              QList<ZupoUserModel *> rows);
    void SetContacts(const QList<const ZupoContactModel *> &contacts);
    // Asks for the first page and shows it, or notes the failure.
    QCoro::Task<> LoadFirstPage();
    IncrementalLoadingCollection<ZupoUserModel> *_users;
    QList<ZupoContactModel *> _contacts;
    ZupoUserListType _source = ZupoUserListTypes::Followers;
    double _verticalOffset = 0;
};

} // namespace zupo
