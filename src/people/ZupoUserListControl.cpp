/*
 * Loads one of several user lists and hands its rows to a paging collection. OnActivate stores the
 * parameters, then restores a saved list or runs LoadFirstPage, whose Refresh has the collection
 * ask GetPagedItems here. That method picks the request by _source; HandleResult turns the reply
 * into rows or raises HasError and HasConnectivityError, which LoadFirstPage reads to choose an
 * error template. Rows travel without a QObject parent until the collection gets them, so a path
 * that drops them has to delete them. The control may be destroyed during a co_await, hence the
 * QPointer checks.
 */
#include "people/ZupoUserListControl.h"

#include "app/application/App.h"
#include "core/BitmapImageSource.h"
#include "core/Extensions.h"
#include "core/ResourceHelper.h"
#include "core/async/Async.h"
#include "core/json/Serialization.h"
#include "models/EntityHelper.h"
#include "people/ContactCache.h"
#include "models/ZupoUsersMetaModel.h"
#include "web/WebDataProvider.h"

namespace zupo {

namespace {
// The rows of a reply, taken out of its envelope (the list owns them now).
QList<ZupoUserModel *> TakeRows(const QList<ZupoUserModel *> &records)
{
    QList<ZupoUserModel *> rows;
    for (ZupoUserModel *u : records)
        if (u) {
            // A QObject deletes its children, so a row left under its parent would die with the
            // reply.
            u->setParent(nullptr);
            rows.append(u);
        }
    return rows;
}

template <typename Envelope>
QList<ZupoUserModel *> PagedRows(const ApiResult<Envelope> &r)
{
    // A reply without a model or data gives no rows; whether that is an error is decided later, in
    // HandleResult.
    if (!r.Model || !r.Model->Data) return {};
    return TakeRows(r.Model->Data->Records());
}

template <typename Envelope>
QList<ZupoUserModel *> ListRows(const ApiResult<Envelope> &r)
{
    if (!r.Model) return {};
    return TakeRows(r.Model->Data);
}
} // namespace

ZupoUserListControl::ZupoUserListControl(QObject *parent)
    : NotifyControl(parent), _users(new IncrementalLoadingCollection<ZupoUserModel>(this, PageSize, this))
{
}

ZupoUserListControl::~ZupoUserListControl() { qDeleteAll(_contacts); }

void ZupoUserListControl::SetContacts(const QList<const ZupoContactModel *> &contacts)
{
    // The old copies go before the new ones are made, so the contacts passed in must not be the
    // ones held here.
    qDeleteAll(_contacts);
    _contacts.clear();
    for (const ZupoContactModel *c : contacts)
        if (c) _contacts.append(Serialization::DeepCopy(c).release());
    emit PropertyChanged(QStringLiteral("Contacts"));
}

QCoro::Task<> ZupoUserListControl::OnActivate(QString userId, ZupoUserListType source, QColor secondaryBrush,
                                              QList<const ZupoContactModel *> contacts, QString zupoId,
                                              const ZupoUserListPageState *pageState)
{
    if (IsActive) co_return;
    UserId = userId;
    if (_source != source) {
        _source = source;
        emit SourceChanged();
    }
    SetSecondaryBrush(secondaryBrush);
    // Has to come before the first load, because the Contacts request sends this address book.
    SetContacts(contacts);
    ZupoId = zupoId;
    // One request fills these lists: with the flag set, GetPagedItems answers an empty page as
    // soon as rows are present.
    if (source == ZupoUserListTypes::Suggestions || source == ZupoUserListTypes::KwazoFriends
        || source == ZupoUserListTypes::Contacts || source == ZupoUserListTypes::Notification)
        DontPaginate = true;
    QPointer<ZupoUserListControl> self(this);
    if (pageState) {
        QList<ZupoUserModel *> rows;
        // The host keeps its saved rows; the list gets copies of its own.
        for (const ZupoUserModel *u : pageState->Users)
            if (u) rows.append(Serialization::DeepCopy(u).release());
        _users->ResetItems(rows);
        _users->CurrentPage = pageState->CurrentPage;
        // Stored directly as well, so VerticalOffset() is right before the view has scrolled and
        // reported back.
        _verticalOffset = pageState->VerticalOffset;
        SetScrollTarget(pageState->VerticalOffset);
    } else if (_users->Count() == 0) {
        // Reached only without a saved state and with an empty list; rows already present are kept
        // and nothing is requested.
        co_await LoadFirstPage();
        if (!self) co_return;
    }
    // Set even when the first page failed, because Retry returns at once on an inactive control.
    IsActive = true;
}

QCoro::Task<> ZupoUserListControl::LoadFirstPage()
{
    QPointer<ZupoUserListControl> self(this);
    // the flags tell of this load only
    HasError = false;
    HasConnectivityError = false;
    SetErrorTemplate(QString());
    // HandleResult sets the error flags during this call, so they have to be cleared before it and
    // read after it.
    PagedItemsResult<ZupoUserModel> result = co_await _users->Refresh();
    if (!self) {
        qDeleteAll(result.ViewModels);
        co_return;
    }
    // An empty but successful page shows no error template and leaves the collection as Refresh
    // left it.
    if (!HasError && !result.ViewModels.isEmpty()) _users->ResetItems(result.ViewModels);
    else qDeleteAll(result.ViewModels);
    if (HasError)
        SetErrorTemplate(HasConnectivityError ? QStringLiteral("ConnectivityErrorTemplate")
                                              : QStringLiteral("GeneralErrorTemplate"));
}

void ZupoUserListControl::Retry_Click() { RunDetached(Retry(), "user list retry"); }

QCoro::Task<> ZupoUserListControl::Retry()
{
    // The busy check keeps a second click from starting another load while a request is running.
    if (!IsActive || IsBusy()) co_return;
    _users->ClearAndStop();
    co_await LoadFirstPage();
}

void ZupoUserListControl::OnDeactivate()
{
    // With the rows gone, the next OnActivate without a saved state loads the first page again.
    _users->ClearAndStop();
    SetErrorTemplate(QString());
    SetContacts({});
    IsActive = false;
}

// The source, ActivityId and DontPaginate keep their values as well.
void ZupoUserListControl::ClearAndReset()
{
    UserId = QString();
    ZupoId = QString();
    SetSecondaryBrush(QColor());
    _users->ClearAndStop();
    _verticalOffset = 0;
    SetContacts({});
}

void ZupoUserListControl::SetEmptyState(bool isMe, const QString &username)
{
    SetIsMe(isMe);
    SetIsEmpty(true);
    // Only followers and followings have a text of their own; for the other sources EmptyText
    // stays as it was.
    if (_source == ZupoUserListTypes::Followers)
        SetEmptyText(isMe ? ResourceHelper::GetString(QStringLiteral("YouHaveNoFollowers"))
                          : Extensions::FormatInvariant(ResourceHelper::GetString(QStringLiteral("UserHasNoFollowers")),
                                                        {username}));
    else if (_source == ZupoUserListTypes::Following)
        SetEmptyText(isMe ? ResourceHelper::GetString(QStringLiteral("YouAreNotFollowingAnyone"))
                          : Extensions::FormatInvariant(ResourceHelper::GetString(QStringLiteral("UserNotFollowing")),
                                                        {username}));
    // Sent once the text is in place, so a listener that reads EmptyText on this signal gets the
    // new one.
    emit IsEmptyChanged();
    emit PropertyChanged(QStringLiteral("IsEmpty"));
}

// Fetches one page for the collection. Suggestions, Kwazo friends and contacts ignore page and
// count, since their requests take neither.
QCoro::Task<PagedItemsResult<ZupoUserModel>> ZupoUserListControl::GetPagedItems(int page, int count, QString)
{
    PagedItemsResult<ZupoUserModel> empty;
    // Running out of rows is a normal answer, so it is marked as no failure.
    empty.Failed = false;
    if (DontPaginate && _users->Count() > 0) co_return empty;
    QPointer<ZupoUserListControl> self(this);
    WebDataProvider &api = App::Api();
    SetIsBusy(true);
    // The branches get different envelope types, and this base pointer lets HandleResult take them
    // all. The shared_ptr still destroys the full type it was made with.
    std::shared_ptr<ApiResult<void>> reply;
    QList<ZupoUserModel *> rows;
    switch (_source) {
    case ZupoUserListTypes::Followers: {
        auto r = co_await api.GetFollowers(UserId, page, count);
        // Rows are taken out before r is moved into the reply. From the co_await to the check of
        // self after the switch, the branches use only locals, as the control may be gone by then.
        rows = PagedRows(r);
        reply = std::make_shared<decltype(r)>(std::move(r));
        break;
    }
    case ZupoUserListTypes::Following: {
        auto r = co_await api.GetFollowing(UserId, page, count);
        rows = PagedRows(r);
        reply = std::make_shared<decltype(r)>(std::move(r));
        break;
    }
    case ZupoUserListTypes::Suggestions: {
        auto r = co_await api.GetSuggestedToFollow(UserId);
        rows = PagedRows(r);
        reply = std::make_shared<decltype(r)>(std::move(r));
        break;
    }
    case ZupoUserListTypes::KwazoFriends: {
        auto r = co_await api.GetKwazoFriends(UserId);
        rows = ListRows(r);
        reply = std::make_shared<decltype(r)>(std::move(r));
        break;
    }
    case ZupoUserListTypes::Contacts: {
        auto r = co_await api.GetUserContacts(UserId, _contacts);
        rows = ListRows(r);
        reply = std::make_shared<decltype(r)>(std::move(r));
        break;
    }
    case ZupoUserListTypes::Likes: {
        auto r = co_await api.GetPostLikes(ZupoId, page, count);
        rows = PagedRows(r);
        reply = std::make_shared<decltype(r)>(std::move(r));
        break;
    }
    case ZupoUserListTypes::Rezupos: {
        auto r = co_await api.GetPostRezupos(ZupoId, page, count);
        rows = PagedRows(r);
        reply = std::make_shared<decltype(r)>(std::move(r));
        break;
    }
    case ZupoUserListTypes::Notification: {
        auto r = co_await api.GetNotificationUsers(ActivityId, page, count);
        rows = PagedRows(r);
        reply = std::make_shared<decltype(r)>(std::move(r));
        break;
    }
    // A source without a request must still drop the busy flag raised above.
    default:
        SetIsBusy(false);
        co_return empty;
    }
    if (!self) {
        // Nobody else owns these rows once they have left their envelope.
        qDeleteAll(rows);
        co_return empty;
    }
    SetIsBusy(false);
    auto handled = HandleResult(std::move(reply), std::move(rows));
    co_return co_await handled;
}

QCoro::Task<PagedItemsResult<ZupoUserModel>> ZupoUserListControl::HandleResult(std::shared_ptr<ApiResult<void>> reply,
                                                                               QList<ZupoUserModel *> rows)
{
    PagedItemsResult<ZupoUserModel> result;
    // Both answers are read before the reply is moved into the result, after which the pointer is
    // null.
    const bool failed = reply->HasError();
    const bool connectivity = reply->HasConnectivityError();
    result.ApiResult = std::move(reply);
    if (!failed) {
        result.ViewModels = rows;
        co_return result;
    }
    qDeleteAll(rows);
    // Only contacts have a fallback. If the request fails and the cache holds 5 users, those 5 are
    // returned and HasError stays false, so LoadFirstPage shows them like a fetched page.
    if (_source == ZupoUserListTypes::Contacts) {
        QPointer<ZupoUserListControl> self(this);
        QList<ZupoUserModel *> cached = co_await ContactCache::Read();
        if (!self) {
            qDeleteAll(cached);
            co_return result;
        }
        if (!cached.isEmpty()) {
            result.ViewModels = cached;
            // the cache answered: the page is no failure
            result.Failed = false;
            co_return result;
        }
    }
    // A failed later page raises these flags too, but only LoadFirstPage turns them into a
    // template. Without a connection both are true and it picks ConnectivityErrorTemplate.
    HasError = true;
    HasConnectivityError = connectivity;
    co_return result;
}

void ZupoUserListControl::User_Tapped(QObject *user)
{
    const auto *u = qobject_cast<ZupoUserModel *>(user);
    // The cast gives null for a null object or one of another type, and the tap is then ignored.
    if (!u) return;
    EntityHelper::tbUser_Tapped(u->UserId(), App::RootFrame());
}

void ZupoUserListControl::ShowOrReleaseAvatar(QObject *avatar, QObject *user, bool recycling)
{
    auto *u = qobject_cast<ZupoUserModel *>(user);
    if (!u) return;
    BitmapImageSource *bitmap = u->AvatarBitmapSource();
    if (!bitmap) return;
    if (recycling) {
        // The row lets go of the bitmap before CleanUp releases it. The bitmap is cleaned up even
        // when there is no avatar item.
        if (avatar) avatar->setProperty("fill", QVariant::fromValue<QObject *>(nullptr));
        bitmap->CleanUp();
    } else if (avatar) {
        avatar->setProperty("fill", QVariant::fromValue<QObject *>(bitmap));
        bitmap->Refresh(avatar);
    }
}

} // namespace zupo
