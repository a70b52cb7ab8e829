// Saved state of the profile control: what it shows goes into the page's
// state under "ProfileControl." keys when the page is left, and comes back
// without a web call when the page is shown again by the same control.
#include "people/ProfileControl.h"

#include <QCoreApplication>
#include <limits>

#include "app/navigation/PageStateExtensions.h"
#include "app/navigation/ViewContext.h"
#include "core/json/Serialization.h"
#include "feed/ZupoMediaSource.h"
#include "feed/ZupoViewModel.h"
#include "models/ZupoModel.h"
#include "models/ZupoUserModel.h"
#include "platform/media/MediaPlayer.h"
#include "web/DataConsistencyProvider.h"

namespace zupo {

namespace {
const QString kHolderName = QStringLiteral("ProfileControl.SavedRecords");

// Builds a member's key under its list: "ProfileControl.Posts" and "Anchor" give
// "ProfileControl.Posts.Anchor". Saving and restoring must both use it, or values are not found
// again.
QString Key(const QString &prefix, const char *member) { return prefix + QLatin1Char('.') + QLatin1String(member); }

// Pages are written as 64-bit numbers; a value out of the int range reads as page 0.
int PageOf(const LoadStateEventArgs *args, const QString &key)
{
    const qint64 page = PageStateExtensions::LoadValueOrDefault<qint64>(args, key, 0);
    // Checked before the cast: 2147483648 and -1 both give 0, while 7 stays 7.
    if (page < 0 || page > std::numeric_limits<int>::max()) return 0;
    return static_cast<int>(page);
}

// Saves the tab by its enum key, such as "Followers", so the stored value does not depend on the
// numbering. Renaming an enum key changes what is written.
QString TabName(ProfileControl::ProfileTab tab)
{
    return QString::fromLatin1(QMetaEnum::fromType<ProfileControl::ProfileTab>().valueToKey(tab));
}
} // namespace

// Finds the object that owns a state's saved records. The holder is not stored in the state
// itself, so it is reached through the parent of a saved record, recognised by its object name. A
// state without such records gives null.
QObject *ProfileControl::FindSavedRecordsHolder(const StateDictionary &pageState)
{
    for (const QVariant &v : pageState) {
        QList<QObject *> objects;
        // A saved user is a single object pointer, while posts, likes and user lists are lists of
        // them; both forms are searched.
        if (v.metaType().flags() & QMetaType::PointerToQObject) objects << v.value<QObject *>();
        else if (v.metaType() == QMetaType::fromType<QVariantList>())
            for (const QVariant &e : v.toList())
                if (e.metaType().flags() & QMetaType::PointerToQObject) objects << e.value<QObject *>();
        for (QObject *o : objects)
            if (o && o->parent() && o->parent()->objectName() == kHolderName) return o->parent();
    }
    return nullptr;
}

QObject *ProfileControl::NewSavedRecordsHolder()
{
    // This save replaces the state the control was activated from: the
    // records of that earlier save go with it (no other state holds them).
    if (_restoredHolder) _restoredHolder->deleteLater();
    _restoredHolder = nullptr;
    // The application is the parent, so the saved records outlive the control. They last until the
    // holder is deleted or the application ends.
    auto *holder = new QObject(QCoreApplication::instance());
    holder->setObjectName(kHolderName);
    return holder;
}

// Puts the control away, and saves first if a state is given. The order matters: lists, offsets
// and shown flags are read while still filled, and only then are playback and the user lists shut
// down. With a null state the shutdown still runs, and a second call returns at the first check.
void ProfileControl::OnDeactivate(StateDictionary *pageState)
{
    if (!IsActive) return;
    ++_activations;
    DetachHandlers();
    if (auto bus = ViewContext::Current() ? ViewContext::Current()->Bus() : nullptr) bus->Unsubscribe(this);

    if (pageState) {
        QObject *holder = NewSavedRecordsHolder();
        // Deep copies are saved rather than the live records, because the pages call Clear
        // straight after this method. Each copy is released to the holder, which then owns it.
        auto records = [holder](ZupoListViewModel *list) {
            QVariantList out;
            for (ProfileThumbnailViewModel *tile : list->Zupos()->Items()) {
                if (!tile->Zupo()) continue; // upload tiles come back from the queue
                auto *record = qobject_cast<ZupoModel *>(tile->Zupo()->Model());
                if (!record) continue;
                ZupoModel *copy = Serialization::DeepCopy(record).release();
                copy->setParent(holder);
                out.append(QVariant::fromValue<QObject *>(copy));
            }
            return out;
        };
        auto users = [holder](ZupoUserListControl *list) {
            QVariantList out;
            for (ZupoUserModel *u : list->Users()->Items()) {
                ZupoUserModel *copy = Serialization::DeepCopy(u).release();
                copy->setParent(holder);
                // Stored as a plain QObject pointer, the type the restoring code asks for before
                // it casts back to the user model.
                out.append(QVariant::fromValue<QObject *>(copy));
            }
            return out;
        };
        // Keeps a null string apart from an empty one: null is saved as an empty variant, "" as a
        // string.
        auto text = [](const QString &s) { return s.isNull() ? QVariant() : QVariant(s); };
        StateDictionary &s = *pageState;
        if (_posts) {
            const QString p = QStringLiteral("ProfileControl.Posts");
            s.insert(p, records(_posts));
            s.insert(Key(p, "Anchor"), text(_posts->Zupos()->Anchor));
            // Written as a 64-bit value to match the type that PageOf reads.
            s.insert(Key(p, "CurrentPage"), QVariant::fromValue<qint64>(_posts->Zupos()->CurrentPage));
            s.insert(Key(p, "ActiveSort"), text(_posts->ActiveSort));
            s.insert(Key(p, "AreRezuposHidden"), _posts->AreRezuposHidden());
            s.insert(Key(p, "VerticalOffset"), _posts->VerticalOffset);
        }
        if (_likes) {
            const QString p = QStringLiteral("ProfileControl.Likes");
            s.insert(p, records(_likes));
            s.insert(Key(p, "Anchor"), text(_likes->Zupos()->Anchor));
            s.insert(Key(p, "CurrentPage"), QVariant::fromValue<qint64>(_likes->Zupos()->CurrentPage));
            s.insert(Key(p, "ActiveSort"), text(_likes->ActiveSort));
            s.insert(Key(p, "VerticalOffset"), _likes->VerticalOffset);
        }
        // Both user lists are saved by one loop. Unlike posts and likes they are used without a
        // null check, so they must exist for as long as the control can be active.
        const struct
        {
            ZupoUserListControl *List;
            const char *Prefix;
            bool Shown;
        } lists[] = {{_followersList, "ProfileControl.Followers", _followersViewShown},
                     {_followingList, "ProfileControl.Following", _followingViewShown}};
        for (const auto &l : lists) {
            const QString p = QString::fromLatin1(l.Prefix);
            s.insert(Key(p, "Users"), users(l.List));
            s.insert(Key(p, "CurrentPage"), QVariant::fromValue<qint64>(l.List->Users()->CurrentPage));
            // A list whose view was never made has no offset.
            s.insert(Key(p, "VerticalOffset"), l.Shown ? QVariant(l.List->VerticalOffset()) : QVariant());
        }
        if (_user) {
            ZupoUserModel *copy = Serialization::DeepCopy(_user).release();
            copy->setParent(holder);
            // ProfilePage reads this key when it is shown again, to bring back another user's
            // profile without asking for it.
            s.insert(QStringLiteral("ProfileControl.User"), QVariant::fromValue<QObject *>(copy));
        } else {
            // The key is written even without a user, so an entry from an earlier save cannot
            // survive in the same state.
            s.insert(QStringLiteral("ProfileControl.User"), QVariant());
        }
        s.insert(QStringLiteral("ProfileControl.CurrentTab"), TabName(CurrentTab));
    }
    IsActive = false;
    // The playing tile is needed for its media source and flags, so it is cleaned up and reset
    // before the active pointer is dropped.
    if (_activeZupo) {
        if (ZupoMediaSource *source = _activeZupo->ThumbnailMediaSource()) source->CleanUp(_previewPlayer);
        _previewPlayer->Stop();
        _activeZupo->SetIsPlaying(false);
        _activeZupo->SetLoopZupo(false);
        SetActiveZupo(nullptr);
    }
    _followersList->OnDeactivate();
    _followingList->OnDeactivate();
    _previewPlayer->SetSource(QUrl());
}

// Empties the lists and forgets which user views were made. It has to follow OnDeactivate, which
// still reads both. With IsFinishedLoading lowered, a page left before its next load completes
// passes no state to save.
void ProfileControl::Clear()
{
    if (_posts) _posts->Zupos()->ClearAndStop();
    if (_likes) _likes->Zupos()->ClearAndStop();
    if (_activeThumbnails) _activeThumbnails->Zupos()->ClearAndStop();
    _followersList->OnDeactivate();
    _followingList->OnDeactivate();
    _followersViewShown = false;
    _followingViewShown = false;
    SetHasError(false);
    IsFinishedLoading = false;
}

// Rebuilds the posts or likes from the saved state. The new list is filled completely, with its
// page, sort and offset, before SetList makes it the current one, so no half-restored list is
// shown.
void ProfileControl::RestoreList(ZupoListViewModel::ZupoListViewModelType type, const LoadStateEventArgs *args)
{
    const bool posts = type == ZupoListViewModel::Posts;
    const QString p = posts ? QStringLiteral("ProfileControl.Posts") : QStringLiteral("ProfileControl.Likes");
    const QString anchor = PageStateExtensions::LoadValueOrDefault<QString>(args, Key(p, "Anchor"));
    const int page = PageOf(args, Key(p, "CurrentPage"));
    auto *list = new ZupoListViewModel(UserId, type, anchor, this);
    list->SetActiveSort(PageStateExtensions::LoadValueOrDefault<QString>(args, Key(p, "ActiveSort")));
    // Only posts save this flag; likes have no such key.
    if (posts) list->SetAreRezuposHidden(PageStateExtensions::LoadValueOrDefault<bool>(args, Key(p, "AreRezuposHidden"), false));
    list->VerticalOffset = PageStateExtensions::LoadValueOrDefault<double>(args, Key(p, "VerticalOffset"), 0);
    QList<ProfileThumbnailViewModel *> tiles;
    QList<ZupoViewModel *> views;
    const QVariantList saved = PageStateExtensions::LoadValueOrDefault<QVariantList>(args, p);
    for (const QVariant &v : saved) {
        const auto *record = qobject_cast<const ZupoModel *>(v.value<QObject *>());
        if (!record) continue;
        // The state keeps its own records: the page may be left and restored again.
        ZupoModel *copy = Serialization::DeepCopy(record).release();
        views.append(new ZupoViewModel(copy, SecondaryBrush));
        // Tile and view list share the same view object, so corrections made through the views
        // below appear in the tiles.
        tiles.append(new ProfileThumbnailViewModel(views.last()));
    }
    // The saved records predate what the user did meanwhile (a caption edited
    // from this grid, a like elsewhere): the restored tiles show it too.
    DataConsistencyProvider::Current().ProcessZupoList(views);
    // The second argument says whether a usable anchor was saved: "abc" gives true, an empty or
    // blank one false.
    list->Zupos()->ResetItems(tiles, !anchor.trimmed().isEmpty());
    // Saving skipped the upload tiles, so on one's own profile they are merged in here, after the
    // reset has put the saved tiles in place.
    if (posts && IsCurrentUser()) MergeUploadJobs(list->Zupos());
    list->SetOpacity(1);
    // Set after the reset and the merge, so the saved page number is the one that stands.
    list->Zupos()->CurrentPage = page;
    list->SetIsBusy(false);
    if (posts) SetList(_posts, list, &ProfileControl::PostsChanged);
    else SetList(_likes, list, &ProfileControl::LikesChanged);
}

// Hands a saved user list back to its control through a page state instead of a fresh load. The
// arguments passed by reference are read before the only wait, so the caller's objects are not
// used after it.
QCoro::Task<> ProfileControl::RestoreUsers(ZupoUserListControl *list, ZupoUserListType type,
                                           const LoadStateEventArgs *args, const QString &prefix)
{
    ZupoUserListPageState state;
    const QVariantList saved = PageStateExtensions::LoadValueOrDefault<QVariantList>(args, Key(prefix, "Users"));
    for (const QVariant &v : saved)
        if (const auto *u = qobject_cast<const ZupoUserModel *>(v.value<QObject *>())) state.Users.append(u);
    // The state holds pointers to the saved records, not copies, so their holder must stay alive
    // while the list is activated.
    state.CurrentPage = PageOf(args, Key(prefix, "CurrentPage"));
    state.VerticalOffset = PageStateExtensions::LoadValueOrDefault<double>(args, Key(prefix, "VerticalOffset"), 0);
    // Before a user is loaded the control's own id stands in, with an invalid colour for the
    // brush.
    const QString id = _user ? _user->UserId() : UserId;
    const QColor brush = _user ? _user->ProfileBgBrush() : QColor();
    // The state lives in this coroutine's frame, so its address holds until the awaited activation
    // ends.
    co_await list->OnActivate(id, type, brush, {}, QString(), &state);
}

// Applies a remembered offset to whichever view the current tab uses, and does nothing when none
// is waiting. Posts and likes share the grid and use the value up, so a later call cannot scroll
// them back; the user lists receive it as a target while the value is kept.
QCoro::Task<> ProfileControl::ScrollToOffset()
{
    if (!_verticalScrollOffset) co_return;
    const double offset = *_verticalScrollOffset;
    switch (CurrentTab) {
    case Posts:
    case Likes:
        SetGridScrollTarget(offset);
        _verticalScrollOffset.reset();
        break;
    case Followers: _followersList->SetScrollTarget(offset); break;
    case Following: _followingList->SetScrollTarget(offset); break;
    }
}

} // namespace zupo
