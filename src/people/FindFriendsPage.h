/*
 * Holds three user lists, a loading and an errored flag for each, and a narrow-layout flag, and
 * computes from them what the view shows. The visibility getters store nothing: they read the
 * fields anew on each call, and their properties share the DerivedChanged signal, so a change to a
 * field they read must be followed by that signal before bindings update. The preview properties
 * hang on ListsChanged instead. Connecting the address book goes by way of the view: a click
 * raises a counter, and the picked files come back through a separate call.
 */
#pragma once
// Find friends: people from the address book, Kwazo friends and suggestions,
// at most 8 of each with a link to the full list, and one button that
// follows everybody shown. The address book and Kwazo are connected here.

#include "app/navigation/BasePage.h"
#include "core/EventAggregator.h"
#include "core/Events.h"
#include "models/ZupoContactModel.h"
#include "people/FindFriendsPageState.h"
#include "models/ZupoToggleButtonState.h"
#include "people/ZupoUserListPage.h"

#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

namespace platform::system {
// A declaration is enough here because Contact appears only inside a reference parameter; code
// that calls ConvertContactsForZupo with real contacts needs the full type.
struct Contact;
}

namespace zupo {

class Command;

// Where Kwazo is connected from: the account feature installs it.
struct KwazoConnection
{
    // Starts false, so a result that nobody filled in counts as a failed connection.
    bool Success = false;
    QString ErrorMessage;
};
using KwazoAuthenticator = std::function<QCoro::Task<KwazoConnection>()>;
// Returns a reference, so the installer assigns straight to the stored function. An empty
// std::function throws std::bad_function_call when called, so test it before calling.
KwazoAuthenticator &KwazoAuthentication();

// The contacts as sent: one entry per number (a name alone without numbers),
// unnamed contacts left out, ordered by name as the locale orders text.
QList<ZupoContactModel *> ConvertContactsForZupo(const QList<platform::system::Contact> &contacts);
// The picked address-book files (our own setting) and the store they make.
QStringList AddressBookFiles();
// FullFindFriendsPage hands AddressBookFiles() to ContactManager::RequestStore each time it loads
// contacts, so a changed setting counts from the next load on.
void SetAddressBookFiles(const QStringList &paths);

class FindFriendsPage : public BasePage, public IEventHandler<UpdateFollowing>
{
    Q_OBJECT
    ZUPO_PROPERTY(bool, IsLoading)
    ZUPO_PROPERTY(bool, HasError)
    ZUPO_PROPERTY(QString, PageErrorTemplate)
    ZUPO_PROPERTY(bool, FriendListsVisible)
    ZUPO_PROPERTY(QString, ContactsErrorMessage)
    ZUPO_PROPERTY(QString, KwazoErrorMsg)
    ZUPO_PROPERTY(bool, AreContactsConnected)
    // Counts the requests for vCard files; the view opens its file dialog on each.
    ZUPO_PROPERTY(int, ContactPickRequests)
    // the per-list message hosts: their template ("" hidden) and text
    ZUPO_PROPERTY(QString, ContactsErrorTemplate)
    ZUPO_PROPERTY(QString, ContactsErrorText)
    ZUPO_PROPERTY(QString, KwazoFriendsErrorTemplate)
    ZUPO_PROPERTY(QString, KwazoFriendsErrorText)
    ZUPO_PROPERTY(QString, SuggestionsErrorTemplate)
    ZUPO_PROPERTY(QString, SuggestionsErrorText)
    Q_PROPERTY(QObject *User READ UserObject NOTIFY UserChanged)
    Q_PROPERTY(bool IsContactsLoading READ IsContactsLoading WRITE SetIsContactsLoading NOTIFY DerivedChanged)
    Q_PROPERTY(bool IsKwazoFriendsLoading READ IsKwazoFriendsLoading WRITE SetIsKwazoFriendsLoading NOTIFY DerivedChanged)
    Q_PROPERTY(bool IsSuggestionsLoading READ IsSuggestionsLoading WRITE SetIsSuggestionsLoading NOTIFY DerivedChanged)
    Q_PROPERTY(bool IsContactsErrored READ IsContactsErrored WRITE SetIsContactsErrored NOTIFY DerivedChanged)
    Q_PROPERTY(bool IsKwazoFriendsErrored READ IsKwazoFriendsErrored WRITE SetIsKwazoFriendsErrored NOTIFY DerivedChanged)
    Q_PROPERTY(bool IsSuggestionsErrored READ IsSuggestionsErrored WRITE SetIsSuggestionsErrored NOTIFY DerivedChanged)
    Q_PROPERTY(bool IsNarrowUsers READ IsNarrowUsers WRITE SetIsNarrowUsers NOTIFY DerivedChanged)
    Q_PROPERTY(QList<QObject *> ContactsPreview READ ContactsPreviewObjects NOTIFY ListsChanged)
    Q_PROPERTY(QList<QObject *> KwazoFriendsPreview READ KwazoFriendsPreviewObjects NOTIFY ListsChanged)
    Q_PROPERTY(QList<QObject *> SuggestionsPreview READ SuggestionsPreviewObjects NOTIFY ListsChanged)
    Q_PROPERTY(int FollowAllButtonState READ FollowAllButtonStateValue NOTIFY FollowAllButtonStateChanged)
    Q_PROPERTY(QObject *FollowAllCommand READ FollowAllCommandObject CONSTANT)
    Q_PROPERTY(bool AdditionalContactTextVisible READ AdditionalContactTextVisible NOTIFY DerivedChanged)
    Q_PROPERTY(bool AdditionalNarrowContactTextVisible READ AdditionalNarrowContactTextVisible NOTIFY DerivedChanged)
    Q_PROPERTY(bool AdditionalKwazoTextVisible READ AdditionalKwazoTextVisible NOTIFY DerivedChanged)
    Q_PROPERTY(bool AdditionalNarrowKwazoTextVisible READ AdditionalNarrowKwazoTextVisible NOTIFY DerivedChanged)
    Q_PROPERTY(bool IsContactsNotErroredAndNarrow READ IsContactsNotErroredAndNarrow NOTIFY DerivedChanged)
    Q_PROPERTY(bool IsKwazoFriendsNotErroredAndNarrow READ IsKwazoFriendsNotErroredAndNarrow NOTIFY DerivedChanged)
    Q_PROPERTY(bool IsConnectHeaderVisible READ IsConnectHeaderVisible NOTIFY DerivedChanged)
    Q_PROPERTY(bool AreContactsAndKwazoErroredOrEmpty READ AreContactsAndKwazoErroredOrEmpty NOTIFY DerivedChanged)
    Q_PROPERTY(bool AreContactsConnectedAndLoaded READ AreContactsConnectedAndLoaded NOTIFY DerivedChanged)
    Q_PROPERTY(bool IsKwazoFriendsConnectedAndLoaded READ IsKwazoFriendsConnectedAndLoaded NOTIFY DerivedChanged)
public:
    static constexpr const char *TypeName = "Zupo.Views.FindFriendsPage";
    static constexpr int PreviewSize = 8;

    explicit FindFriendsPage(QObject *parent = nullptr);
    ~FindFriendsPage() override;

    // Borrowed pointer: the page keeps ownership in _user. It is null until a user has been
    // stored, and a pointer kept by a caller dangles once that user is replaced.
    ZupoUserModel *User() const { return _user.get(); }
    QObject *UserObject() const { return _user.get(); }
    QString UserId;
    bool IsContactsLoading() const { return _contactsLoading; }
    bool IsKwazoFriendsLoading() const { return _kwazoLoading; }
    bool IsSuggestionsLoading() const { return _suggestionsLoading; }
    bool IsContactsErrored() const { return _contactsErrored; }
    bool IsKwazoFriendsErrored() const { return _kwazoErrored; }
    bool IsSuggestionsErrored() const { return _suggestionsErrored; }
    bool IsNarrowUsers() const { return _narrow; }
    void SetIsContactsLoading(bool v);
    void SetIsKwazoFriendsLoading(bool v);
    void SetIsSuggestionsLoading(bool v);
    void SetIsContactsErrored(bool v);
    void SetIsKwazoFriendsErrored(bool v);
    void SetIsSuggestionsErrored(bool v);
    void SetIsNarrowUsers(bool v);

    const QList<ZupoUserModel *> &Contacts() const { return _contacts; }
    const QList<ZupoUserModel *> &KwazoFriends() const { return _kwazoFriends; }
    const QList<ZupoUserModel *> &Suggestions() const { return _suggestions; }
    // mid() stops at the end of the list, so 12 users give the first 8 and 3 users give all 3. The
    // full list is left as it is, and the result holds the same user pointers, not copies of the
    // users.
    static QList<ZupoUserModel *> Preview(const QList<ZupoUserModel *> &list) { return list.mid(0, PreviewSize); }
    QList<QObject *> ContactsPreviewObjects() const;
    QList<QObject *> KwazoFriendsPreviewObjects() const;
    QList<QObject *> SuggestionsPreviewObjects() const;

    ZupoToggleButtonState FollowAllButtonState() const { return _followAll; }
    // The same value as a plain int, which is the type the FollowAllButtonState property declares
    // for the view.
    int FollowAllButtonStateValue() const { return _followAll; }
    QObject *FollowAllCommandObject() const;

    // The invitation to connect, for the wide layout; the next getter is its narrow twin. At most
    // one of the two is true: unconnected, idle and wide gives true here and false there, and
    // setting _narrow swaps them. Loading or an error hides both.
    bool AdditionalContactTextVisible() const { return !AreContactsConnected() && !_narrow && !_contactsLoading && !_contactsErrored; }
    bool AdditionalNarrowContactTextVisible() const { return !AreContactsConnected() && _narrow && !_contactsLoading && !_contactsErrored; }
    // The null test comes first because the connected flag lives on the user: until one is stored,
    // this getter and its narrow twin are both false.
    bool AdditionalKwazoTextVisible() const { return _user && !_user->KwazoConnected() && !_narrow && !_kwazoLoading && !_kwazoErrored; }
    bool AdditionalNarrowKwazoTextVisible() const { return _user && !_user->KwazoConnected() && _narrow && !_kwazoLoading && !_kwazoErrored; }
    // True in the wide layout whatever the state of the contacts. Only the narrow layout asks for
    // connected, loaded and free of errors: while loading, wide gives true and narrow gives false.
    bool IsContactsNotErroredAndNarrow() const { return !_narrow || (AreContactsConnected() && !_contactsLoading && !_contactsErrored); }
    bool IsKwazoFriendsNotErroredAndNarrow() const
    {
        // Follows the contact rule above, with the connected flag taken from the user, so a narrow
        // page without a user gives false and a wide one gives true.
        return !_narrow || (_user && _user->KwazoConnected() && !_kwazoLoading && !_kwazoErrored);
    }
    bool IsConnectHeaderVisible() const
    {
        // One source still waiting to be connected is enough. With contacts connected and Kwazo
        // not, the header stays in the narrow layout, provided Kwazo is neither loading nor
        // errored.
        return _narrow && ((!AreContactsConnected() && !_contactsLoading && !_contactsErrored) || AdditionalNarrowKwazoTextVisible());
    }
    bool AreContactsAndKwazoErroredOrEmpty() const
    {
        // Both sources must have nothing to show, each for its own reason: errored contacts with 0
        // Kwazo friends give true, while one Kwazo friend without an error gives false. The
        // loading flags are not consulted, so lists that are still empty during a load count as
        // empty. Because it reads list contents but notifies through DerivedChanged, a list change
        // has to raise that signal as well as ListsChanged.
        return _narrow && (_contactsErrored || _contacts.isEmpty()) && (_kwazoErrored || _kwazoFriends.isEmpty());
    }
    // Looks at the connected and loading flags only, so connected contacts whose load ended in an
    // error still count; ask IsContactsErrored separately.
    bool AreContactsConnectedAndLoaded() const { return AreContactsConnected() && !_contactsLoading; }
    bool IsKwazoFriendsConnectedAndLoaded() const { return !_kwazoLoading && _user && _user->KwazoConnected(); }

    QCoro::Task<> LoadStateAsync();
    QCoro::Task<> RefreshLists();
    QCoro::Task<> RefreshSuggestions();
    QCoro::Task<> RefreshKwazoFriends();
    QCoro::Task<> RefreshContacts();
    // The text is taken by value because a coroutine keeps its own copy of such a parameter; a
    // reference could dangle after the first suspension. ConnectContacts takes its paths by value
    // to the same effect.
    QCoro::Task<> DisplayError(FindFriendsPageState source, QString message);
    void SetFollowAllButtonState();
    QCoro::Task<> FollowAllButton_Toggle();
    QCoro::Task<> ConnectKwazo();
    bool IsErrorDialogShown() const { return _dialogShown; }

    // The connect buttons: the address book asks the view for vCard files first.
    Q_INVOKABLE void ContactConnectButton_Clicked() { SetContactPickRequests(ContactPickRequests() + 1); }
    // Second half of the connect step, called with the files once the dialog has an answer. The
    // request is a counter because it takes a new value on each click, so a click after a
    // cancelled dialog is still seen as a change.
    Q_INVOKABLE void ContactFilesChosen(const QList<QUrl> &files);
    QCoro::Task<> ConnectContacts(QStringList paths);
    Q_INVOKABLE void KwazoConnectButton_Clicked();
    // The full page accepts the FindFriendsPageState values 1 to 3 and answers 0 (All) with its
    // general error template, since All names no single list.
    Q_INVOKABLE void ViewAll(int state);
    Q_INVOKABLE void User_Tapped(QObject *user);
    // A preview row's avatar: shown on a new row, released on one that goes.
    Q_INVOKABLE void ListView_OnContainerContentChanging(QObject *avatar, QObject *user, bool recycling)
    {
        ZupoUserListControl::ShowOrReleaseAvatar(avatar, user, recycling);
    }

    void Handle(const UpdateFollowing &e) override;

signals:
    void UserChanged();
    // Shared by the flags and the getters computed from them, so one emission makes the view read
    // all of these properties again.
    void DerivedChanged();
    void ListsChanged();
    void FollowAllButtonStateChanged();

protected:
    void LoadState(QObject *sender, LoadStateEventArgs &e) override;
    void SaveState(QObject *sender, SaveStateEventArgs &e) override;

private:
    void UpdateContactContent();
    void UpdateKwazoContent();
    void UpdatePageLayout();
    // The array behind an initializer_list lives only as long as the call expression, so the names
    // must be used during the call and the list itself not stored.
    void Announce(std::initializer_list<const char *> names);
    void SetList(QList<ZupoUserModel *> &list, QList<ZupoUserModel *> users);
    void SetFollowAll(ZupoToggleButtonState s);
    std::unique_ptr<ZupoUserModel> _user;
    // Lists of raw pointers: clearing or replacing one deletes no user, so lifetime has to be
    // handled wherever the lists change.
    QList<ZupoUserModel *> _contacts, _kwazoFriends, _suggestions;
    bool _contactsLoading = false, _kwazoLoading = false, _suggestionsLoading = false;
    bool _contactsErrored = false, _kwazoErrored = false, _suggestionsErrored = false;
    bool _narrow = false;
    bool _dialogShown = false;
    ZupoToggleButtonState _followAll = ZupoToggleButtonStates::NotFollowing;
    Command *_followAllCommand = nullptr;
};

} // namespace zupo
