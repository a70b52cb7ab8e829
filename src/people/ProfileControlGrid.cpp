// The post and like grids of the profile: tile pictures as tiles come and go,
// one hover preview, opening a post, the tiles' menus and their actions, the
// upload tiles of the signed-in user's own posts and the sort menu.
#include "people/ProfileControl.h"

#include <QModelIndex>

#include "app/application/App.h"
#include "app/navigation/ViewContext.h"
#include "core/BitmapImageSource.h"
#include "core/Extensions.h"
#include "core/ResourceHelper.h"
#include "core/async/Async.h"
#include "core/json/Serialization.h"
#include "feed/ZupoActionHelper.h"
#include "feed/ZupoMediaSource.h"
#include "models/ZupoTimelinePageParams.h"
#include "feed/ZupoViewModel.h"
#include "models/BaseZupoResponseModel.h"
#include "models/Entity.h"
#include "models/ZupoModel.h"
#include "models/ZupoTimelineMetaData.h"
#include "models/ZupoUserModel.h"
#include "platform/media/MediaPlayer.h"
#include "platform/system/ShareSheet.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Frame.h"
#include "settings/ApplicationSettings.h"
#include "upload/UploadJobsViewModel.h"
#include "web/WebDataProvider.h"

namespace zupo {

namespace {
// Turns hovers, taps, menu clicks and upload queue changes on the profile's tiles into preview
// playback, navigation, server requests and list edits. Two pointers tie the handlers together:
// _activeZupo is the post that holds the one preview player, and _selectedThumbnail is the tile a
// right tap chose, which the menu actions read afterwards. A menu action without a selected tile
// ends without effect. The server actions run detached, wait for the answer and then check that
// the control still exists before they edit a list. Upload jobs sit as tiles at the top of _posts
// until they leave the queue; a job that has a post id by then gives way to the fetched post.
QString Text(const char *key) { return ResourceHelper::GetString(QString::fromLatin1(key)); }
// Gives null both for a null post and for a post whose model is of another type, so callers need a
// single null check.
ZupoModel *RecordOf(const ZupoViewModel *post) { return post ? qobject_cast<ZupoModel *>(post->Model()) : nullptr; }
} // namespace

// ---- tiles

void ProfileControl::ThumbnailContainerChanging(QObject *image, QObject *item, bool recycling)
{
    auto *tile = qobject_cast<ProfileThumbnailViewModel *>(item);
    // Upload tiles without a post have no thumbnail to manage here and are passed over.
    if (!tile || !tile->Zupo()) return;
    BitmapImageSource *bitmap = tile->Zupo()->ThumbnailBitmap();
    // A recycled item lets go of its picture. The bitmap is released even when there is no image
    // item left to clear.
    if (recycling) {
        if (bitmap) bitmap->CleanUp();
        if (image) image->setProperty("bitmap", QVariant::fromValue<QObject *>(nullptr));
        // The preview player is shared by all tiles, so it is released only when the recycled
        // tile's post is the active one. Otherwise scrolling one tile away would cut off the
        // preview of another.
        if (ZupoMediaSource *source = tile->Zupo()->ThumbnailMediaSource();
            source && _activeZupo == tile->Zupo())
            source->CleanUp(_previewPlayer);
        return;
    }
    if (!image || !bitmap) return;
    // The image item is made invisible before its bitmap is swapped, so a reused item does not
    // show the new source half ready.
    image->setProperty("opacity", 0);
    image->setProperty("bitmap", QVariant::fromValue<QObject *>(bitmap));
    bitmap->Refresh(image);
}

// ---- hover preview

void ProfileControl::SetActiveZupo(ZupoViewModel *value)
{
    // The active post is wound down before the comparison below, so setting the same post again
    // also ends its preview.
    if (_activeZupo) {
        _activeZupo->SetIsPlaying(false);
        if (ZupoMediaSource *source = _activeZupo->ThumbnailMediaSource()) source->CleanUp(_previewPlayer);
    }
    // The signals go out only when the pointer really changes.
    if (_activeZupo == value) return;
    _activeZupo = value;
    emit ActiveZupoChanged();
    emit PropertyChanged(QStringLiteral("ActiveZupo"));
}

// Marks the post as playing at once, then loads the preview in a detached coroutine that starts
// the player when the source is ready. HoverPause can come in between, and the IsPlaying flag is
// how the coroutine finds out.
void ProfileControl::HoverPlay(QObject *item)
{
    if (IsScrolling) return;
    auto *tile = qobject_cast<ProfileThumbnailViewModel *>(item);
    ZupoViewModel *post = tile ? tile->Zupo() : nullptr;
    if (!post) return;
    // A repeated hover on the tile that already plays must not load and restart its preview.
    if (_activeZupo == post && post->IsPlaying()) return;
    // One preview at a time: the one playing stops first.
    if (_activeZupo && _activeZupo != post) {
        _activeZupo->SetIsPlaying(false);
        _previewPlayer->Stop();
        if (ZupoMediaSource *source = _activeZupo->ThumbnailMediaSource()) source->CleanUp(_previewPlayer);
    }
    ZupoMediaSource *source = post->ThumbnailMediaSource();
    if (!source) return;
    // Has to be set before the load begins: the coroutine reads it after its wait and takes false
    // to mean that the hover ended.
    post->SetIsPlaying(true);
    _activeZupo = post;
    emit ActiveZupoChanged();
    // The post or the control can be destroyed while the preview loads; these pointers turn null
    // then, and the coroutine ends without touching either.
    QPointer<ZupoViewModel> guard(post);
    QPointer<ProfileControl> self(this);
    // The lambda captures nothing and takes its values as parameters. Parameters are copied into
    // the coroutine's frame, while captures would live in the lambda object, which is gone once
    // HoverPlay returns.
    auto preview = [](ProfileControl *control, QPointer<ProfileControl> self, QPointer<ZupoViewModel> guard) -> QCoro::Task<> {
        auto refresh = guard->ThumbnailMediaSource()->Refresh(control->_previewPlayer);
        co_await refresh;
        if (!self || !guard) co_return;
        // The mouse left before the preview loaded.
        if (!guard->IsPlaying()) guard->ThumbnailMediaSource()->CleanUp(control->_previewPlayer);
        else control->_previewPlayer->Play();
    };
    RunDetached(preview(this, self, guard), "profile preview");
}

void ProfileControl::HoverPause(QObject *item)
{
    auto *tile = qobject_cast<ProfileThumbnailViewModel *>(item);
    ZupoViewModel *post = tile ? tile->Zupo() : nullptr;
    // Only the tile whose preview plays stops it.
    if (!post || post != _activeZupo) return;
    // Besides updating the tile, this tells a preview that is still loading to clean up instead of
    // starting to play.
    post->SetIsPlaying(false);
    if (ZupoMediaSource *source = post->ThumbnailMediaSource()) source->CleanUp(_previewPlayer);
    _previewPlayer->Stop();
    _activeZupo = nullptr;
    emit ActiveZupoChanged();
}

// ---- open a post

void ProfileControl::Thumbnail_Tapped(QObject *item)
{
    auto *tile = qobject_cast<ProfileThumbnailViewModel *>(item);
    ZupoViewModel *post = tile ? tile->Zupo() : nullptr;
    ZupoModel *record = RecordOf(post);
    // Without a post model, as on a tile that only shows an upload, there is nothing to open. The
    // user and the active list are needed for the parameters below.
    if (!record || !_user || !_activeThumbnails) return;
    const bool likes = CurrentTab == Likes;
    ZupoTimelinePageParams params;
    params.SetTitle(_user->Username());
    params.SetSubTitle(likes ? QStringLiteral("%1 %2").arg(StringFormatExtensions::ToZupoCount(_user->LikeCount()),
                                                            _user->RichLikesText())
                             : QStringLiteral("%1 %2").arg(StringFormatExtensions::ToZupoCount(_user->PostCount()),
                                                            _user->RichPostText()));
    params.SetType(likes ? ZupoListTypes::LikeTimeline : ZupoListTypes::PostTimeline);
    params.SetUserId(_user->UserId());
    params.SetPostId(record->PostId());
    params.SetIsGridMode(false);
    // The anchor, the sort and the hidden re-posts setting are handed over together, so that the
    // opened page can continue the same list from the tapped post.
    params.SetInitialAnchor(record->ApiAnchor());
    params.SetSort(_activeThumbnails->ActiveSort);
    params.SetAreRezuposHidden(_activeThumbnails->AreRezuposHidden());
    ApplicationSettings::Current().SetValue(QStringLiteral("AutoPlayZupos"), true);
    if (platform::ui::Frame *frame = App::RootFrame())
        frame->Navigate(QStringLiteral("Zupo.Views.ZupoTimelinePage"), Serialization::SerializeType(&params));
}

// ---- menus

void ProfileControl::SetSelectedThumbnail(ProfileThumbnailViewModel *item)
{
    // Selecting the same tile again raises no signal.
    if (_selectedThumbnail == item) return;
    _selectedThumbnail = item;
    emit SelectedThumbnailChanged();
}

bool ProfileControl::IsEditMenuVisible() const
{
    return _selectedThumbnail && _selectedThumbnail->Zupo() && _selectedThumbnail->Zupo()->IsEditable();
}

// Chooses the menu from whose profile is shown, then the tab, then the post's author. On the
// profile of signed-in user 9, a post by user 7 gets MeThumbnailOtherZupoContextMenu on the posts
// tab and MeThumbnailLikeContextMenu on the likes tab.
QString ProfileControl::ContextMenuFor(const ProfileThumbnailViewModel *item) const
{
    ZupoModel *record = item ? RecordOf(item->Zupo()) : nullptr;
    if (!record) return QString();
    const QString me = ApplicationSettings::Current().UserId();
    // An empty id means nobody is signed in. It is ruled out first, so that it cannot match a
    // profile whose id is empty too.
    const bool mine = !me.isEmpty() && _user && _user->UserId() == me;
    if (!mine) return QStringLiteral("OtherThumbnailContextMenu");
    // Tested before the author, so the user's own post among the likes still gets the like menu.
    if (CurrentTab == Likes) return QStringLiteral("MeThumbnailLikeContextMenu");
    return record->UserId() == me ? QStringLiteral("MeThumbnailMyZupoContextMenu")
                                  : QStringLiteral("MeThumbnailOtherZupoContextMenu");
}

void ProfileControl::Thumbnail_RightTapped(QObject *item, bool onPicture, double windowX, double windowY)
{
    if (!onPicture) return;
    // An item that is not a thumbnail clears the selection; ContextMenuFor then returns an empty
    // name and no menu opens.
    SetSelectedThumbnail(qobject_cast<ProfileThumbnailViewModel *>(item));
    ShowContextMenu(windowX, windowY);
}

void ProfileControl::ShowContextMenu(double windowX, double windowY)
{
    const QString menu = ContextMenuFor(_selectedThumbnail);
    if (menu.isEmpty()) return;
    emit contextMenuRequested(menu, windowX, windowY);
}

namespace {
// Changes only the post's flags. The player's source is released by the hover methods,
// SetActiveZupo and tile recycling.
void StopPreviewOf(ZupoViewModel *post)
{
    if (!post) return;
    post->SetIsPlaying(false);
    post->SetLoopZupo(false);
}
} // namespace

void ProfileControl::Share_MenuItemClicked() { RunDetached(ShareSelected(), "profile share post"); }

QCoro::Task<> ProfileControl::ShareSelected()
{
    ZupoViewModel *post = _selectedThumbnail ? _selectedThumbnail->Zupo() : nullptr;
    ZupoModel *record = RecordOf(post);
    if (!record) co_return;
    StopPreviewOf(post);
    // The same texts as the feed's share.
    const QString name = record->UserName();
    const QString title = Extensions::FormatInvariant(Text("share_post_subject"), {name});
    const QString text = Extensions::FormatInvariant(Text("share_post_text"), {name, record->PermalinkUrl()});
    platform::ui::DialogHost *dialogs = ViewContext::Current() ? ViewContext::Current()->Dialogs() : nullptr;
    co_await platform::system::Share().ShowShareSheet(dialogs, title, text);
}

void ProfileControl::CopyLink_MenuItemClicked()
{
    ZupoViewModel *post = _selectedThumbnail ? _selectedThumbnail->Zupo() : nullptr;
    ZupoModel *record = RecordOf(post);
    if (!record) return;
    StopPreviewOf(post);
    platform::system::Share().SetClipboardText(record->PermalinkUrl());
}

void ProfileControl::Unlike_MenuItemClicked() { RunDetached(Unlike(), "profile unlike"); }

QCoro::Task<> ProfileControl::Unlike()
{
    // The tile can be destroyed while the request runs, so it is held through a QPointer and
    // tested again after the wait.
    QPointer<ProfileThumbnailViewModel> tile(_selectedThumbnail);
    ZupoModel *record = tile ? RecordOf(tile->Zupo()) : nullptr;
    if (!record) co_return;
    QPointer<ProfileControl> self(this);
    const QString postId = record->PostId();
    auto request = App::Api().UnLike(postId);
    const auto result = co_await request;
    // The grid and the count change only after the server has accepted the request; on an error
    // both stay as they were.
    if (!self || !tile || result.HasError()) co_return;
    // The index is looked up after the wait, because tiles may have been added or removed in the
    // meantime.
    if (_likes) _likes->Zupos()->RemoveAt(_likes->Zupos()->IndexOf(tile.data()));
    if (_user && _user->LikeCount() > 0) _user->SetLikeCount(_user->LikeCount() - 1);
    SetSelectedThumbnail(nullptr);
    // Only the last like leads here: a count of 1 drops to 0 and the tab's state is worked out
    // anew, while 3 dropping to 2 leaves it alone.
    if (_user && _user->LikeCount() == 0) co_await OnStateChanged(Likes);
}

void ProfileControl::Unzupo_MenuItemClicked() { RunDetached(Unzupo(), "profile undo re-post"); }

QCoro::Task<> ProfileControl::Unzupo()
{
    QPointer<ProfileThumbnailViewModel> tile(_selectedThumbnail);
    ZupoModel *record = tile ? RecordOf(tile->Zupo()) : nullptr;
    if (!record) co_return;
    const QString repostId = record->MyRepostId();
    // Without a re-post of ours there is nothing to undo: nothing is sent.
    if (repostId.isEmpty() || repostId == QLatin1String("0")) co_return;
    QPointer<ProfileControl> self(this);
    const QString postId = record->PostId();
    auto request = App::Api().UnZupo(postId, repostId);
    const auto result = co_await request;
    if (!self || !tile || result.HasError()) co_return;
    if (_posts) _posts->Zupos()->RemoveAt(_posts->Zupos()->IndexOf(tile.data()));
    if (_user && _user->PostCount() > 0) _user->SetPostCount(_user->PostCount() - 1);
    SetSelectedThumbnail(nullptr);
    // The count covers the whole profile, the grid just the loaded tiles. With a count going from
    // 5 to 4 and the only loaded tile removed, the empty grid alone is enough to renew the state.
    if ((_user && _user->PostCount() == 0) || !_posts || _posts->Zupos()->Count() == 0) co_await OnStateChanged(Posts);
}

void ProfileControl::Delete_MenuItemClicked() { RunDetached(DeleteSelected(), "profile delete post"); }

QCoro::Task<> ProfileControl::DeleteSelected()
{
    QPointer<ProfileThumbnailViewModel> tile(_selectedThumbnail);
    ZupoModel *record = tile ? RecordOf(tile->Zupo()) : nullptr;
    if (!record) co_return;
    QPointer<ProfileControl> self(this);
    platform::ui::DialogHost *dialogs = ViewContext::Current() ? ViewContext::Current()->Dialogs() : nullptr;
    // Without a dialog host the question cannot be asked, and nothing is deleted unconfirmed.
    if (!dialogs) co_return;
    // Copied before the dialog opens, so a selection that changes meanwhile cannot redirect the
    // deletion to another post.
    const QString postId = record->PostId();
    platform::ui::DialogRequest request;
    request.Title = Text("DeletePostPrompt");
    request.Content = Text("delete_confirm");
    request.Commands = {{Text("Yes"), 0}, {Text("Cancel"), 1}};
    request.DefaultCommandIndex = 0;
    request.CancelCommandIndex = 1;
    const int chosen = co_await dialogs->ShowAsync(request);
    // The tile is not tested here, since the request needs just the post id. A confirmed deletion
    // goes ahead even if the tile has vanished.
    if (chosen != 0 || !self) co_return;
    auto deleting = App::Api().DeletePost(postId);
    const auto result = co_await deleting;
    if (!self || result.HasError()) co_return;
    if (_posts && tile) _posts->Zupos()->RemoveAt(_posts->Zupos()->IndexOf(tile.data()));
    if (_user && _user->PostCount() > 0) _user->SetPostCount(_user->PostCount() - 1);
    if (_user) _user->NotifyOfPropertyChange(QStringLiteral("RichPostCount"));
    SetSelectedThumbnail(nullptr);
    if ((_user && _user->PostCount() == 0) || !_posts || _posts->Zupos()->Count() == 0) co_await OnStateChanged(Posts);
}

void ProfileControl::Edit_MenuItemClicked()
{
    ZupoViewModel *post = _selectedThumbnail ? _selectedThumbnail->Zupo() : nullptr;
    if (!RecordOf(post)) return;
    if (platform::ui::Frame *frame = App::RootFrame())
        frame->Navigate(QStringLiteral("Zupo.Views.EditCaptionPage"), ZupoActionHelper::EditCaptionParameter(post));
}

void ProfileControl::UploadJob_OnTapped(QObject *item, double windowX, double windowY)
{
    auto *tile = qobject_cast<ProfileThumbnailViewModel *>(item);
    // Reacts to upload tiles alone; post tiles have no upload job.
    if (!tile || !tile->UploadJob()) return;
    emit uploadMenuRequested(tile, windowX, windowY);
}

// ---- upload tiles

void ProfileControl::MergeUploadJobs(IncrementalLoadingCollection<ProfileThumbnailViewModel> *items)
{
    if (!items) return;
    // The queue lists its jobs newest first; the newest job's tile goes on top.
    const QList<std::shared_ptr<UploadJob>> jobs = UploadJobsViewModel::Current().Items();
    // Walking from oldest to newest and inserting at 0 keeps the queue's order. Jobs C, B, A are
    // inserted as A, B, C and end up as C, B, A above the posts.
    for (auto it = jobs.rbegin(); it != jobs.rend(); ++it) {
        const std::shared_ptr<UploadJob> &job = *it;
        if (!job) continue;
        // Jobs are matched by id, so merging again adds no second tile for a job already shown.
        bool present = false;
        for (ProfileThumbnailViewModel *tile : items->Items())
            if (tile->UploadJob() && tile->JobId() == job->Id()) present = true;
        if (!present) items->InsertAt(0, new ProfileThumbnailViewModel(job));
    }
}

void ProfileControl::RemoveUploadTile(const QString &jobId)
{
    if (!_posts) return;
    // Index i fits both this copy and the live list, because the search ends with the first
    // removal.
    const auto tiles = _posts->Zupos()->Items();
    for (int i = 0; i < tiles.size(); ++i)
        if (tiles[i]->UploadJob() && tiles[i]->JobId() == jobId) {
            _posts->Zupos()->RemoveAt(i);
            return;
        }
}

void ProfileControl::OnUploadJobsInserted(const QModelIndex &, int first, int last)
{
    // Upload tiles belong on the signed-in user's own posts only.
    if (!_posts || !IsCurrentUser()) return;
    UploadJobsViewModel &queue = UploadJobsViewModel::Current();
    // Goes from the last row to the first for the same reason as in MergeUploadJobs: rows 0 and 1
    // are inserted as 1, then 0, which leaves row 0 on top.
    for (int row = last; row >= first; --row) {
        if (row < 0 || row >= queue.Items().size()) continue;
        const std::shared_ptr<UploadJob> job = queue.Items().at(row);
        if (!job) continue;
        _posts->Zupos()->InsertAt(0, new ProfileThumbnailViewModel(job));
    }
}

void ProfileControl::OnUploadJobsAboutToBeRemoved(const QModelIndex &, int first, int last)
{
    UploadJobsViewModel &queue = UploadJobsViewModel::Current();
    for (int row = first; row <= last; ++row) {
        if (row < 0 || row >= queue.Items().size()) continue;
        // The rows are still in the queue at this point, so the job's ids can be read before it
        // goes.
        const std::shared_ptr<UploadJob> job = queue.Items().at(row);
        if (!job) continue;
        // A post id means the upload produced a post, which is fetched to take the tile's place. A
        // job without one, such as a cancelled upload, just loses its tile.
        if (!job->PostId().isEmpty() && IsCurrentUser()) RunDetached(InsertZupo(job->PostId()), "profile new post");
        RemoveUploadTile(job->Id());
    }
}

void ProfileControl::OnUploadJobsReset()
{
    // Another account's queue is shown now: the tiles follow it.
    if (!_posts) return;
    const auto tiles = _posts->Zupos()->Items();
    // Runs backwards so that a removal shifts only tiles already visited, and the indexes of the
    // copy stay right for the rest.
    for (int i = tiles.size() - 1; i >= 0; --i)
        if (tiles[i]->UploadJob()) _posts->Zupos()->RemoveAt(i);
    if (IsCurrentUser()) MergeUploadJobs(_posts->Zupos());
}

// Takes the id by value because the coroutine is run detached and must not depend on a string the
// caller owns.
QCoro::Task<> ProfileControl::InsertZupo(QString postId)
{
    QPointer<ProfileControl> self(this);
    auto request = App::Api().GetPost(postId, 1);
    auto result = co_await request;
    // A new post goes only onto the grid of the user who posted it.
    if (!self || result.HasError() || !result.Model || !result.Model->Data || !_posts || !IsCurrentUser()) co_return;
    const QList<ZupoModel *> records = result.Model->Data->Records();
    ZupoModel *record = records.isEmpty() ? nullptr : records.first();
    if (!record) co_return;
    // Frees the record from its parent object, which would otherwise delete it along with the
    // response while the new tile still uses it.
    record->setParent(nullptr);
    auto *tile = new ProfileThumbnailViewModel(new ZupoViewModel(record, SecondaryBrush));
    const auto tiles = _posts->Zupos()->Items();
    // The post goes below the upload tiles and above the first existing post. Two upload tiles
    // followed by posts give index 2; with no post in the grid it goes to the end.
    int at = tiles.size();
    for (int i = 0; i < tiles.size(); ++i)
        if (tiles[i]->Zupo()) {
            at = i;
            break;
        }
    _posts->Zupos()->InsertAt(at, tile);
}

// ---- sort

void ProfileControl::FilterByNewest_MenuItemClicked()
{
    ZupoListViewModel *list = ListOfTab();
    if (!list) return;
    // Each sort entry works as a toggle: choosing the checked one calls RemoveFilter, which sets
    // newest first. Here both branches therefore end with the same sort.
    RunDetached(list->IsSortByNewestChecked() ? RemoveFilter() : ApplySort(QString::fromLatin1(ZupoListViewModel::SortByNewest)),
                "profile sort");
}

void ProfileControl::FilterByOldest_MenuItemClicked()
{
    ZupoListViewModel *list = ListOfTab();
    if (!list) return;
    // Choosing oldest while it is checked goes back to newest first.
    RunDetached(list->IsSortByOldestChecked() ? RemoveFilter() : ApplySort(QString::fromLatin1(ZupoListViewModel::SortByOldest)),
                "profile sort");
}

void ProfileControl::FilterByPopular_MenuItemClicked()
{
    ZupoListViewModel *list = ListOfTab();
    if (!list) return;
    RunDetached(list->IsSortByPopularChecked() ? RemoveFilter() : ApplySort(QString::fromLatin1(ZupoListViewModel::SortByPopular)),
                "profile sort");
}

// The list is picked before the wait, so the refresh stays with the tab on which the sort was
// chosen, even if the user switches tabs while it loads.
QCoro::Task<> ProfileControl::ApplySort(QString sort)
{
    ZupoListViewModel *list = ListOfTab();
    if (!list) co_return;
    // The tiles in the old order are cleared before the sort changes, so they do not mix with
    // those loaded in the new one.
    list->Zupos()->ClearAndStop();
    list->SetActiveSort(sort);
    co_await RefreshListAsync(list);
}

QCoro::Task<> ProfileControl::RemoveFilter()
{
    ZupoListViewModel *list = ListOfTab();
    if (!list) co_return;
    // There is no unsorted state: removing a filter means sorting by newest.
    list->SetActiveSort(QString::fromLatin1(ZupoListViewModel::SortByNewest));
    co_await RefreshListAsync(list);
}

} // namespace zupo
