/*
 * Drives a page with three lists of people to follow: suggestions, Kwazo friends and address-book
 * contacts. LoadStateAsync fetches the user first, because the suggestion and Kwazo requests need
 * UserId, then RefreshLists fills the lists one after another. Each refresh clears its error flag,
 * awaits its data, and either swaps in users through SetList or sets an error. The flag setters
 * announce the computed properties, and the follow-all button's state comes from the previewed
 * users. Since the page can be destroyed during a wait, coroutines that use it afterwards check a
 * QPointer first.
 */
#include "people/FindFriendsPage.h"
#include "people/FollowAll.h"

#include "app/application/App.h"
#include "app/navigation/NavigationExtensions.h"
#include "app/navigation/ViewContext.h"
#include "core/RelayCommand.h"
#include "core/ResourceHelper.h"
#include "core/async/Async.h"
#include "web/ClientEvents.h"
#include "models/EntityHelper.h"
#include "web/SkrivoService.h"
#include "models/ZupoUsersMetaModel.h"
#include "people/ContactCache.h"
#include "platform/system/ContactStore.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Frame.h"
#include "settings/ApplicationSettings.h"
#include "web/WebDataProvider.h"

#include <QCollator>
#include <QLocale>

namespace zupo {

namespace {
const QString kAddressBookFiles = QStringLiteral("AddressBookFiles");

// Clearing the parent keeps the users from being deleted along with the reply's model and makes
// the page their owner: SetList and the destructor delete them. Null records are dropped.
QList<ZupoUserModel *> Detach(const QList<ZupoUserModel *> &records)
{
    QList<ZupoUserModel *> out;
    for (ZupoUserModel *u : records)
        if (u) {
            u->setParent(nullptr);
            out.append(u);
        }
    return out;
}
QList<QObject *> Objects(const QList<ZupoUserModel *> &list) { return {list.begin(), list.end()}; }
} // namespace

// Returned by reference so that a connect function can be installed from outside; while it is
// empty, ConnectKwazo only shows a message.
KwazoAuthenticator &KwazoAuthentication()
{
    static KwazoAuthenticator a;
    return a;
}

// Makes one entry per phone number: a contact with two numbers gives two entries of the same name,
// one without numbers gives a single entry with just the name. A blank name drops the contact
// along with its numbers. The caller owns the entries.
QList<ZupoContactModel *> ConvertContactsForZupo(const QList<platform::system::Contact> &contacts)
{
    QList<ZupoContactModel *> out;
    for (const auto &c : contacts) {
        if (c.DisplayName.trimmed().isEmpty()) continue;
        if (c.PhoneNumbers.isEmpty()) {
            auto *m = new ZupoContactModel;
            m->Setname(c.DisplayName);
            out.append(m);
            continue;
        }
        for (const QString &number : c.PhoneNumbers) {
            auto *m = new ZupoContactModel;
            m->Setname(c.DisplayName);
            m->SetphoneNumber(number);
            out.append(m);
        }
    }
    // Names are ordered by the rules of the default locale. The stable sort keeps entries whose
    // names compare equal in their earlier order, so the numbers of one contact stay as they were
    // listed.
    QCollator collator{QLocale()};
    std::stable_sort(out.begin(), out.end(),
                     [&](const ZupoContactModel *a, const ZupoContactModel *b) { return collator.compare(a->name(), b->name()) < 0; });
    return out;
}

QStringList AddressBookFiles()
{
    const QString text = ApplicationSettings::Current().GetValue(kAddressBookFiles, QString());
    // Skipping empty parts makes an unset value read as an empty list; a plain split would give a
    // list with one empty path.
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void SetAddressBookFiles(const QStringList &paths)
{
    ApplicationSettings::Current().SetValue(kAddressBookFiles, paths.join(QLatin1Char('\n')));
}

FindFriendsPage::FindFriendsPage(QObject *parent) : BasePage(parent)
{
    // The saved setting stands for the connection until RefreshContacts knows the outcome.
    SetAreContactsConnected(ApplicationSettings::Current().IsAddressBookEnabled());
    QPointer<FindFriendsPage> self(this);
    _followAllCommand = new RelayCommand<>(
        [self] {
            if (self) RunDetached(self->FollowAllButton_Toggle(), "follow all");
        },
        {}, this);
    if (auto bus = ViewContext::Current()->Bus()) bus->Subscribe(this);
}

FindFriendsPage::~FindFriendsPage()
{
    // Mirrors the Subscribe in the constructor, so that the bus doesn't call Handle on a page that
    // is gone.
    if (auto bus = ViewContext::Current()->Bus()) bus->Unsubscribe(this);
    qDeleteAll(_contacts);
    qDeleteAll(_kwazoFriends);
    qDeleteAll(_suggestions);
}

QObject *FindFriendsPage::FollowAllCommandObject() const { return _followAllCommand; }
QList<QObject *> FindFriendsPage::ContactsPreviewObjects() const { return Objects(Preview(_contacts)); }
QList<QObject *> FindFriendsPage::KwazoFriendsPreviewObjects() const { return Objects(Preview(_kwazoFriends)); }
QList<QObject *> FindFriendsPage::SuggestionsPreviewObjects() const { return Objects(Preview(_suggestions)); }

void FindFriendsPage::Announce(std::initializer_list<const char *> names)
{
    // PropertyChanged goes out once per name, DerivedChanged once per call after them.
    for (const char *n : names) emit PropertyChanged(QString::fromLatin1(n));
    emit DerivedChanged();
}

void FindFriendsPage::UpdateContactContent()
{
    // These are names of computed properties, given as text. A new property that depends on the
    // contact flags has to be added here for PropertyChanged to name it.
    Announce({"AdditionalContactTextVisible", "AreContactsConnected", "AreContactsConnectedAndLoaded",
              "AdditionalNarrowContactTextVisible", "IsContactsNotErroredAndNarrow", "AreContactsAndKwazoErroredOrEmpty",
              "IsConnectHeaderVisible"});
}
void FindFriendsPage::UpdateKwazoContent()
{
    Announce({"AdditionalKwazoTextVisible", "IsKwazoFriendsNotErroredAndNarrow", "AdditionalNarrowKwazoTextVisible",
              "AreContactsAndKwazoErroredOrEmpty", "IsKwazoFriendsConnectedAndLoaded", "IsConnectHeaderVisible"});
}
void FindFriendsPage::UpdatePageLayout()
{
    Announce({"AdditionalContactTextVisible", "AdditionalKwazoTextVisible", "AdditionalNarrowContactTextVisible",
              "AdditionalNarrowKwazoTextVisible", "AreContactsAndKwazoErroredOrEmpty", "IsConnectHeaderVisible",
              "IsContactsNotErroredAndNarrow", "IsKwazoFriendsNotErroredAndNarrow"});
}

// Makes a setter that stores the flag and then runs the given update. Setting the same value again
// announces nothing, so code that changes a list without changing a flag has to announce by
// itself.
#define ZUPO_FLAG_SETTER(Setter, field, update)                                                                        \
    void FindFriendsPage::Setter(bool v)                                                                               \
    {                                                                                                                  \
        if (field == v) return;                                                                                        \
        field = v;                                                                                                     \
        update();                                                                                                      \
    }
ZUPO_FLAG_SETTER(SetIsContactsLoading, _contactsLoading, UpdateContactContent)
ZUPO_FLAG_SETTER(SetIsContactsErrored, _contactsErrored, UpdateContactContent)
ZUPO_FLAG_SETTER(SetIsKwazoFriendsLoading, _kwazoLoading, UpdateKwazoContent)
ZUPO_FLAG_SETTER(SetIsKwazoFriendsErrored, _kwazoErrored, UpdateKwazoContent)
ZUPO_FLAG_SETTER(SetIsNarrowUsers, _narrow, UpdatePageLayout)
#undef ZUPO_FLAG_SETTER
void FindFriendsPage::SetIsSuggestionsLoading(bool v)
{
    // The suggestion flags name no property; DerivedChanged alone tells views about them.
    if (_suggestionsLoading == v) return;
    _suggestionsLoading = v;
    emit DerivedChanged();
}
void FindFriendsPage::SetIsSuggestionsErrored(bool v)
{
    if (_suggestionsErrored == v) return;
    _suggestionsErrored = v;
    emit DerivedChanged();
}

// Takes ownership of the new users. They must not include users of the old list, as all of those
// are deleted here.
void FindFriendsPage::SetList(QList<ZupoUserModel *> &list, QList<ZupoUserModel *> users)
{
    const QList<ZupoUserModel *> old = list;
    list = users;
    // Views hear of the change while the old users still exist; deleteLater then puts off their
    // deletion to the event loop, so code still handling one of them in this call doesn't lose it.
    emit ListsChanged();
    for (ZupoUserModel *u : old) u->deleteLater();
}

void FindFriendsPage::LoadState(QObject *sender, LoadStateEventArgs &e)
{
    BasePage::LoadState(sender, e);
    // LoadState can't wait, so the loading runs detached.
    RunDetached(LoadStateAsync(), "find friends");
}

QCoro::Task<> FindFriendsPage::LoadStateAsync()
{
    App::SkrivoService().Log(new ViewImpressionEvent(QStringLiteral("find_friends")));
    // All three lists show as loading from the start, although their requests run one after
    // another.
    SetIsContactsLoading(true);
    SetIsSuggestionsLoading(true);
    SetIsKwazoFriendsLoading(true);
    SetIsLoading(true);
    QPointer<FindFriendsPage> self(this);
    auto reply = co_await App::Api().GetUserMe();
    if (!self) co_return;
    if (reply.HasError() || !reply.Model || !reply.Model->Data) {
        SetPageErrorTemplate(reply.HasConnectivityError() ? QStringLiteral("ConnectivityErrorTemplate")
                                                          : QStringLiteral("GeneralErrorTemplate"));
        SetHasError(true);
        SetIsLoading(false);
        co_return;
    }
    ZupoUserModel *user = reply.Model->Data;
    // The user leaves the reply's object tree before _user takes it over; with both as owners it
    // would be deleted twice.
    user->setParent(nullptr);
    _user.reset(user);
    UserId = user->UserId();
    emit UserChanged();
    co_await RefreshLists();
    if (!self) co_return;
    // Has to follow RefreshLists, since the state depends on all three previews.
    SetFollowAllButtonState();
    if (!HasError()) SetFriendListsVisible(true);
    SetIsLoading(false);
}

QCoro::Task<> FindFriendsPage::RefreshLists()
{
    QPointer<FindFriendsPage> self(this);
    co_await RefreshSuggestions();
    if (!self) co_return;
    if (_user && _user->KwazoConnected()) {
        co_await RefreshKwazoFriends();
        if (!self) co_return;
    }
    // Without a Kwazo connection no request runs that would clear the flag, so it is cleared here.
    SetIsKwazoFriendsLoading(false);
    // Announced by hand, because after RefreshKwazoFriends the flag is already off and the setter
    // above stays silent.
    Announce({"AdditionalKwazoTextVisible"});
    if (ApplicationSettings::Current().IsAddressBookEnabled()) {
        co_await RefreshContacts();
        if (!self) co_return;
    } else {
        SetIsContactsLoading(false);
    }
    Announce({"AdditionalContactTextVisible", "AreContactsAndKwazoErroredOrEmpty"});
}

QCoro::Task<> FindFriendsPage::RefreshSuggestions()
{
    SetIsSuggestionsErrored(false);
    QPointer<FindFriendsPage> self(this);
    auto reply = co_await App::Api().GetSuggestedToFollow(UserId);
    if (!self) co_return;
    if (reply.HasError() || !reply.Model || !reply.Model->Data) {
        SetIsSuggestionsErrored(true);
        if (reply.HasConnectivityError()) SetSuggestionsErrorTemplate(QStringLiteral("SmallConnectivityErrorTemplate"));
        else {
            SetSuggestionsErrorTemplate(QStringLiteral("CustomSmallErrorTemplate"));
            SetSuggestionsErrorText(ResourceHelper::GetString(QStringLiteral("FetchSuggestionsError")));
        }
        // The narrow layout also gets a dialog. The empty message lets DisplayError pick the text,
        // and the list counts as loading until that call returns.
        if (_narrow) co_await DisplayError(FindFriendsPageStates::Suggestions, QString());
        if (!self) co_return;
    } else {
        SetList(_suggestions, Detach(reply.Model->Data->Records()));
        // An empty list counts as errored too, with its own template. FollowAllButton_Toggle
        // relies on this to return early when none of the three lists has anyone.
        if (_suggestions.isEmpty()) {
            SetIsSuggestionsErrored(true);
            SetSuggestionsErrorTemplate(QStringLiteral("SmallEmptyListErrorTemplate"));
        } else {
            SetSuggestionsErrorTemplate(QString());
        }
    }
    SetIsSuggestionsLoading(false);
}

QCoro::Task<> FindFriendsPage::RefreshKwazoFriends()
{
    SetIsKwazoFriendsErrored(false);
    QPointer<FindFriendsPage> self(this);
    auto reply = co_await App::Api().GetKwazoFriends(UserId);
    if (!self) co_return;
    if (reply.HasError() || !reply.Model) {
        SetIsKwazoFriendsErrored(true);
        if (reply.HasConnectivityError()) SetKwazoFriendsErrorTemplate(QStringLiteral("SmallConnectivityErrorTemplate"));
        else {
            SetKwazoFriendsErrorTemplate(QStringLiteral("CustomSmallErrorTemplate"));
            SetKwazoFriendsErrorText(ResourceHelper::GetString(QStringLiteral("FetchKwazoFriendsError")));
        }
        if (_narrow) co_await DisplayError(FindFriendsPageStates::KwazoFriends, QString());
        if (!self) co_return;
    } else {
        SetList(_kwazoFriends, Detach(reply.Model->Data));
        if (!_kwazoFriends.isEmpty()) {
            // Friends in the reply show that the account is connected. After ConnectKwazo the user
            // object still dates from before the connection, and without this
            // FollowAllButton_Toggle would leave the friends out.
            if (_user) _user->SetKwazoConnected(true);
            SetKwazoFriendsErrorTemplate(QString());
        } else {
            SetIsKwazoFriendsErrored(true);
            SetKwazoFriendsErrorTemplate(QStringLiteral("CustomSmallEmptyListErrorTemplate"));
            SetKwazoFriendsErrorText(ResourceHelper::GetString(QStringLiteral("no_friends_found")));
        }
    }
    SetIsKwazoFriendsLoading(false);
}

QCoro::Task<> FindFriendsPage::RefreshContacts()
{
    SetIsContactsErrored(false);
    QPointer<FindFriendsPage> self(this);
    auto store = platform::system::ContactManager::RequestStore(AddressBookFiles());
    if (!store) {
        SetAreContactsConnected(false);
        // Without a store the setting is switched off as well, so the next load skips the contacts
        // until the user connects them again.
        ApplicationSettings::Current().SetIsAddressBookEnabled(false);
        const QString message = ResourceHelper::GetString(QStringLiteral("NoContactPermission"));
        if (_narrow) co_await DisplayError(FindFriendsPageStates::Contacts, message);
        else SetContactsErrorMessage(message);
        if (!self) co_return;
        SetIsContactsLoading(false);
        co_return;
    }
    const QList<ZupoContactModel *> entries = ConvertContactsForZupo(store->FindContacts());
    auto reply = co_await App::Api().GetUserContacts(ApplicationSettings::Current().UserId(), entries);
    // The entries have to last until the request is done, and they are freed before the page check
    // so that they don't leak when the page is gone.
    qDeleteAll(entries);
    if (!self) co_return;
    if (reply.HasError() || !reply.Model) {
        // Contacts have a fallback: when the request fails, the last saved matches are shown and
        // the error flag stays off. Only an empty cache turns the failure into an error.
        QList<ZupoUserModel *> cached = co_await ContactCache::Read();
        if (!self) {
            // Until SetList takes them, the cached users belong to this coroutine.
            qDeleteAll(cached);
            co_return;
        }
        if (!cached.isEmpty()) {
            SetList(_contacts, cached);
        } else {
            SetIsContactsErrored(true);
            if (reply.HasConnectivityError()) SetContactsErrorTemplate(QStringLiteral("SmallConnectivityErrorTemplate"));
            else {
                SetContactsErrorTemplate(QStringLiteral("CustomSmallErrorTemplate"));
                SetContactsErrorText(ResourceHelper::GetString(QStringLiteral("FetchContactsError")));
            }
        }
    } else {
        SetList(_contacts, Detach(reply.Model->Data));
        auto save = ContactCache::Save({_contacts.begin(), _contacts.end()});
        co_await save;
        if (!self) co_return;
    }
    // Three outcomes meet here. A failure with an empty cache disconnects; any users, fresh or
    // cached, connect and clear the errors; an empty reply is flagged as an error but leaves the
    // connection as it was.
    if (_contactsErrored) {
        SetAreContactsConnected(false);
    } else if (!_contacts.isEmpty()) {
        SetAreContactsConnected(true);
        SetContactsErrorTemplate(QString());
        SetContactsErrorMessage(QString());
    } else {
        SetIsContactsErrored(true);
        SetContactsErrorTemplate(QStringLiteral("CustomSmallEmptyListErrorTemplate"));
        SetContactsErrorText(ResourceHelper::GetString(QStringLiteral("no_contacts_found")));
    }
    // The list can change while the flags keep their values, and then the setters announce
    // nothing.
    UpdateContactContent();
    SetIsContactsLoading(false);
}

QCoro::Task<> FindFriendsPage::DisplayError(FindFriendsPageState source, QString message)
{
    if (_dialogShown) co_return; // one dialog at a time
    if (message.isEmpty()) {
        const char *key = source == FindFriendsPageStates::Contacts       ? "FetchContactsError"
                          : source == FindFriendsPageStates::KwazoFriends ? "FetchKwazoFriendsError"
                                                                           : "FetchSuggestionsError";
        message = ResourceHelper::GetString(QString::fromLatin1(key));
    }
    platform::ui::MessageDialog dialog(message, QString(""));
    dialog.AddCommand(ResourceHelper::GetString(QStringLiteral("Ok")), 0);
    // Raised before the wait, so an error from another refresh in the meantime returns at the top
    // instead of opening a second dialog.
    _dialogShown = true;
    QPointer<FindFriendsPage> self(this);
    co_await dialog.ShowAsync(ViewContext::Current()->Dialogs());
    if (self) _dialogShown = false;
}

void FindFriendsPage::SetFollowAll(ZupoToggleButtonState s)
{
    if (_followAll == s) return;
    _followAll = s;
    emit FollowAllButtonStateChanged();
    emit PropertyChanged(QStringLiteral("FollowAllButtonState"));
}

void FindFriendsPage::SetFollowAllButtonState()
{
    // Only previewed users count; someone further down a list who isn't followed doesn't change
    // the button.
    const auto contacts = Preview(_contacts), suggestions = Preview(_suggestions), kwazo = Preview(_kwazoFriends);
    // With nobody to check, the loops below would fall through to Following, so the empty case is
    // settled first.
    if (contacts.isEmpty() && suggestions.isEmpty() && kwazo.isEmpty()) {
        SetFollowAll(ZupoToggleButtonStates::NotFollowing);
        return;
    }
    // One user neither followed nor requested is enough for NotFollowing. A pending request counts
    // as followed: two followed and one requested give Following.
    for (const auto *list : {&contacts, &suggestions, &kwazo})
        for (const ZupoUserModel *u : *list)
            if (!u->Following() && !u->FollowRequested()) {
                SetFollowAll(ZupoToggleButtonStates::NotFollowing);
                return;
            }
    SetFollowAll(ZupoToggleButtonStates::Following);
}

QCoro::Task<> FindFriendsPage::FollowAllButton_Toggle()
{
    // The button works in one direction only; pressing it in the Following state unfollows nobody.
    if (_followAll == ZupoToggleButtonStates::Following) co_return;
    if (_contactsErrored && _kwazoErrored && _suggestionsErrored) co_return;
    // Set ahead of the request, so the button reacts at once and a second press returns at the
    // top. A failed request puts it back below.
    SetFollowAll(ZupoToggleButtonStates::Following);
    QList<ZupoUserModel *> shown;
    // Friends and contacts join only while their source is connected; suggestions go in
    // regardless.
    if (_user && _user->KwazoConnected()) shown << Preview(_kwazoFriends);
    if (AreContactsConnected()) shown << Preview(_contacts);
    shown << Preview(_suggestions);
    QPointer<FindFriendsPage> self(this);
    auto following = FollowAll(shown);
    const bool followed = co_await following;
    if (self && !followed) SetFollowAll(ZupoToggleButtonStates::NotFollowing);
}

void FindFriendsPage::Handle(const UpdateFollowing &e)
{
    // An unfollow resets the button without looking at the lists. A follow needs the full check,
    // since other previewed users may still be unfollowed.
    if (!e.IsIncrement) SetFollowAll(ZupoToggleButtonStates::NotFollowing);
    else SetFollowAllButtonState();
}

void FindFriendsPage::ContactFilesChosen(const QList<QUrl> &files)
{
    QStringList paths;
    // The address book is kept as file paths, so URLs that aren't local are dropped. If none
    // remain, the empty list is still stored and the connection goes ahead.
    for (const QUrl &u : files)
        if (u.isLocalFile()) paths << u.toLocalFile();
    RunDetached(ConnectContacts(paths), "connect address book");
}

QCoro::Task<> FindFriendsPage::ConnectContacts(QStringList paths)
{
    // The paths are stored first, because RefreshContacts takes no argument and reads them back
    // from the settings. It also switches the setting off again if it gets no store.
    SetAddressBookFiles(paths);
    ApplicationSettings::Current().SetIsAddressBookEnabled(true);
    SetAreContactsConnected(true);
    SetIsContactsLoading(true);
    co_await RefreshContacts();
}

QCoro::Task<> FindFriendsPage::ConnectKwazo()
{
    if (!KwazoAuthentication()) {
        SetKwazoErrorMsg(ResourceHelper::GetString(QStringLiteral("KwazoConnectUnavailable")));
        co_return;
    }
    QPointer<FindFriendsPage> self(this);
    // The local copy keeps the function and whatever it captured alive through the wait, even if
    // the installed one is replaced meanwhile.
    auto connect = KwazoAuthentication();
    auto task = connect();
    const KwazoConnection result = co_await task;
    if (!self) co_return;
    if (result.Success) {
        SetKwazoErrorMsg(QString());
        // The new connection is shown by loading the friends, which also marks the user as
        // connected if there are any.
        co_await RefreshKwazoFriends();
    } else {
        SetKwazoErrorMsg(result.ErrorMessage);
    }
}

void FindFriendsPage::KwazoConnectButton_Clicked() { RunDetached(ConnectKwazo(), "connect Kwazo"); }

void FindFriendsPage::ViewAll(int state)
{
    // The parameter is a local object and lives only until this method returns.
    FullFindFriendsNavModel parameter;
    parameter.SetState(FindFriendsPageState(state));
    NavigationExtensions::NavigateWithObject(App::RootFrame(), QStringLiteral("Zupo.Views.FullFindFriendsPage"), &parameter);
}

void FindFriendsPage::User_Tapped(QObject *user)
{
    // Null or an object of another type fails the cast, and the tap does nothing.
    if (auto *u = qobject_cast<ZupoUserModel *>(user)) EntityHelper::tbUser_Tapped(u->UserId(), App::RootFrame());
}

void FindFriendsPage::SaveState(QObject *, SaveStateEventArgs &)
{
    // Only a connected, filled list is written, so leaving the page after an error doesn't replace
    // an earlier cache with nothing. Save copies the users before it waits, so it can outlast the
    // page.
    if (AreContactsConnected() && !_contacts.isEmpty())
        RunDetached(ContactCache::Save({_contacts.begin(), _contacts.end()}), "contact cache");
}

} // namespace zupo
