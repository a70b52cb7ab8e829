/*
 * Shows the saved drafts, previews one at a time with a shared player, and reopens or deletes
 * them. The view passes drafts in as plain object pointers, which Find turns back into owning
 * references before anything is done with them. Loading, reopening, deleting and previewing run as
 * coroutines started through Track, and they hold on to their record and check that the page still
 * exists where they need it after a wait. Records taken out of the list move to a second list on
 * the page, so delegates that still point at them stay valid.
 */
#include "upload/DraftsPage.h"

#include "app/application/App.h"
#include "app/navigation/ViewContext.h"
#include "core/BitmapImageSource.h"
#include "core/FolderHelper.h"
#include "core/PageTypes.h"
#include "core/ResourceHelper.h"
#include "core/async/RunTracked.h"
#include "core/async/DispatcherEx.h"
#include "feed/ZupoMediaSource.h"
#include "platform/media/MediaPlayer.h"
#include "platform/storage/FutureAccessList.h"
#include "platform/ui/Frame.h"
#include "platform/ui/PageRegistry.h"
#include "upload/EditingZupoModel.h"
#include "upload/UploadServices.h"

#include <QDir>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

Q_LOGGING_CATEGORY(lcDrafts, "zupo.upload.drafts")

namespace zupo {

// ---- the list

QVariant DraftList::data(const QModelIndex &index, int role) const
{
    if (role != ItemRole || !index.isValid() || index.row() >= _items.size()) return {};
    return QVariant::fromValue<QObject *>(_items.at(index.row()).get());
}

QObject *DraftList::At(int index) const
{
    return index >= 0 && index < _items.size() ? _items.at(index).get() : nullptr;
}

// Null entries are dropped here, so the code that walks the list can use each record without a
// check.
void DraftList::Reset(RecordList<DraftViewModel> items)
{
    beginResetModel();
    _items.clear();
    for (auto &d : items)
        if (d) _items.append(std::move(d));
    endResetModel();
    emit CountChanged();
}

// Hands the owning reference to the caller, which decides how long the record lives on; null when
// the draft is not in the list. The row must leave between the begin and end calls, or attached
// views lose track of the rows.
std::shared_ptr<DraftViewModel> DraftList::Remove(const DraftViewModel *draft)
{
    for (int i = 0; i < _items.size(); ++i) {
        if (_items.at(i).get() != draft) continue;
        beginRemoveRows({}, i, i);
        auto removed = _items.takeAt(i);
        endRemoveRows();
        emit CountChanged();
        return removed;
    }
    return nullptr;
}

// ---- the page

DraftsPage::DraftsPage(QObject *parent) : BasePage(parent), _draftList(new zupo::DraftList(this))
{
    // The player is optional: without a factory, or when it returns null, the page still lists,
    // reopens and deletes drafts but plays no previews, so each use of the player checks for null.
    if (UploadServices::Current().CreatePlayer) _player = UploadServices::Current().CreatePlayer(this);
    if (_player) {
        _player->SetAutoPlay(true);
        _player->SetIsLooping(true);
    }
    if (auto bus = ViewContext::Current()->Bus()) bus->Subscribe(this);
}

DraftsPage::~DraftsPage() = default;

void DraftsPage::Register()
{
    platform::ui::PageRegistry::Register<DraftsPage>(QString::fromLatin1(TypeName),
                                                    QUrl(QStringLiteral("qrc:/Zupo/Upload/DraftsPage.qml")));
}

QObject *DraftsPage::DraftListObject() const { return _draftList; }
QObject *DraftsPage::PlayerObject() const { return _player; }
QString DraftsPage::Text(const QString &key) const { return ResourceHelper::GetString(key); }

void DraftsPage::Track(QCoro::Task<> task, const char *what)
{
    // Replaces the action before it, so LastAction waits for the latest one alone.
    _lastAction = RunTracked(std::move(task), QString::fromLatin1(what));
}

QCoro::Task<> DraftsPage::LastAction()
{
    // A local copy, because another action may replace the member during the wait.
    auto done = _lastAction;
    if (done) co_await done->Task();
}

// Compares addresses without reading through the pointer, so null or a draft that has left the
// list simply gives null.
std::shared_ptr<DraftViewModel> DraftsPage::Find(QObject *draft) const
{
    for (const auto &d : _draftList->Items())
        if (d.get() == draft) return d;
    return nullptr;
}

void DraftsPage::Handle(const MuteSettingChanged &message)
{
    SetIsMuted(message.IsMuted);
    if (_player) _player->SetIsMuted(message.IsMuted);
}

void DraftsPage::LoadState(QObject *sender, LoadStateEventArgs &e)
{
    BasePage::LoadState(sender, e);
    // The current setting is read here because the message handler reports just the changes that
    // come later.
    SetIsMuted(ApplicationSettings::Current().IsMuted());
    if (_player) _player->SetIsMuted(IsMuted());
    Track(LoadDrafts(), "drafts: load");
}

QCoro::Task<> DraftsPage::LoadDrafts()
{
    QPointer<DraftsPage> self(this);
    // An unreadable "EditingDrafts" reads as no drafts.
    auto read = ApplicationSettings::Current().GetEditingDrafts();
    auto drafts = co_await read;
    if (!self) co_return;
    // The active draft is a raw pointer to a record of the old list, so its preview must stop
    // before that list is replaced.
    StopPreview(_gridActiveDraft);
    // Delegates may still read the old records while the view rebuilds, so the page keeps them
    // alive.
    _removed.append(_draftList->Items());
    _draftList->Reset(std::move(drafts));
    SetIsEmpty(_draftList->rowCount() == 0);
}

void DraftsPage::OnNavigatedFrom(const platform::ui::NavigationEventArgs &e)
{
    StopPreview(_gridActiveDraft);
    BasePage::OnNavigatedFrom(e);
}

// ---- reopening

std::shared_ptr<EditingZupoModel> DraftsPage::ModelForDraft(const DraftViewModel &draft)
{
    // The id names a folder that is then created (and later deleted): only a draft folder's.
    if (!EditingZupoModel::IsValidDraftId(draft.DraftId())) return nullptr;
    const QString folder = FolderHelper::GetChildFolder(FolderHelper::GetDraftsFolder(), draft.DraftId(), true);
    // A draft whose render went missing reopens with an empty file, as a new render would start.
    const QString video = FolderHelper::GetChildFile(folder, QStringLiteral("draft.mp4"));
    // The access token is for the file in the folder found by id, while the two paths set below
    // come from the draft's stored addresses and are empty when those are not local.
    auto model = std::make_shared<EditingZupoModel>();
    model->SetVideoAccessToken(platform::storage::FutureAccessList::Add(video));
    model->SetCaption(draft.Description(), draft.Entities());
    model->SetDraftVideoFilePath(DraftViewModel::LocalPath(draft.VideoPath()));
    model->SetLastRenderedThumbFilePath(DraftViewModel::LocalPath(draft.ThumbnailUri()));
    // The render is already the framed square: all of it shows, as all of it is posted.
    model->SetTransformMatrix(EditingZupoModel::DraftRenderFraming());
    model->SetDraftId(draft.DraftId());
    // The trim covers the whole render: a six-second draft runs from 0 to 60,000,000 ticks.
    model->SetTrimStartTime(0);
    model->SetTrimEndTime(draft.Duration());
    return model;
}

void DraftsPage::Draft_OnTapped(QObject *draft)
{
    auto record = Find(draft);
    if (!record) return;
    Track(Reopen(record), "drafts: reopen");
}

// Takes the record by value, so it survives the waits even if the list drops it meanwhile.
QCoro::Task<> DraftsPage::Reopen(std::shared_ptr<DraftViewModel> draft)
{
    QPointer<DraftsPage> self(this);
    std::shared_ptr<EditingZupoModel> model;
    try {
        model = ModelForDraft(*draft);
    } catch (const std::exception &e) {
        qCWarning(lcDrafts) << "draft folder not available:" << e.what();
    }
    // Reached both for an invalid id and after a failure above; the user stays on the drafts page.
    if (!model) {
        qCWarning(lcDrafts) << "not a draft that can be reopened";
        co_return;
    }
    // The model reaches the next page through the settings, as Navigate is given a page name and
    // nothing else. The store must therefore finish first, and if it throws, no navigation
    // happens.
    auto store = ApplicationSettings::Current().SetEditingActiveZupo(model);
    co_await store;
    if (!self) co_return;
    platform::ui::Frame *frame = Frame() ? Frame() : ViewContext::Current()->RootFrame();
    if (!frame) co_return;
    // The details page's back goes past the drafts page.
    RequestClearLastPage();
    frame->Navigate(QString::fromLatin1(PageTypes::UploadDetailsPage));
}

// ---- deleting

bool DraftsPage::Draft_OnRightTapped(QObject *draft, const QString &element, double windowX, double windowY)
{
    if (element != QLatin1String("video") && element != QLatin1String("thumbnail")) return false;
    auto record = Find(draft);
    if (!record) return false;
    // Remembered just as an address: the menu may be answered after the list has changed, so
    // DeleteSelected looks it up again.
    _gridSelectedDraft = record.get();
    emit deleteMenuRequested(windowX, windowY);
    return true;
}

void DraftsPage::Delete_MenuItemClicked() { Track(DeleteSelected(), "drafts: delete"); }

QCoro::Task<> DraftsPage::DeleteSelected()
{
    QPointer<DraftsPage> self(this);
    auto draft = Find(_gridSelectedDraft);
    // Cleared at once, so a second click on the menu item finds nothing to delete.
    _gridSelectedDraft = nullptr;
    if (!draft) co_return;
    if (_gridActiveDraft == draft.get()) StopPreview(draft.get());
    // The record stays with the page: its delegate may still read it while it goes.
    if (auto removed = _draftList->Remove(draft.get())) _removed.append(removed);
    // Copied before the first wait, so the steps after it need nothing from the page, which may be
    // gone by then.
    const RecordList<DraftViewModel> remaining = _draftList->Items();
    SetIsEmpty(_draftList->rowCount() == 0);
    try {
        // Only a draft folder's name is ever deleted.
        if (EditingZupoModel::IsValidDraftId(draft->DraftId())) {
            // A bare model with just the id is enough to delete the folder; it lives in the
            // coroutine until the wait ends.
            EditingZupoModel model;
            model.SetDraftId(draft->DraftId());
            auto remove = model.DeleteDraft();
            co_await remove;
        } else {
            qCInfo(lcDrafts) << "a stored draft without a draft id: its folder is left alone";
        }
    } catch (const std::exception &e) {
        qCInfo(lcDrafts) << "draft folder not deleted:" << e.what();
    }
    // A separate try, so the shortened list is stored even when the folder could not be deleted.
    try {
        auto store = ApplicationSettings::Current().SetEditingDrafts(remaining);
        co_await store;
    } catch (const std::exception &e) {
        qCInfo(lcDrafts) << "drafts list not stored:" << e.what();
    }
}

// ---- hover preview

void DraftsPage::StopPreview(DraftViewModel *draft)
{
    // Callers pass the active draft without checking that there is one.
    if (!draft) return;
    draft->SetIsPlaying(false);
    if (_player) {
        draft->MediaSource()->CleanUp(_player);
        _player->Stop();
    }
    // Stopping some other draft must not forget the one that is active.
    if (_gridActiveDraft == draft) {
        _gridActiveDraft = nullptr;
        _gridActiveMediaElement = nullptr;
    }
}

void DraftsPage::HoverPlay(QObject *draft, QObject *mediaElement)
{
    auto record = Find(draft);
    if (!record || !_player) return;
    // All previews share one player, so the earlier draft has to let go of it first.
    if (_gridActiveDraft && _gridActiveDraft != record.get()) StopPreview(_gridActiveDraft);
    // Set before Preview starts, since Preview reads this flag after loading to learn whether the
    // pointer has left.
    record->SetIsPlaying(true);
    _gridActiveDraft = record.get();
    _gridActiveMediaElement = mediaElement;
    // The output method is looked up by name, so a player type without it is passed over instead
    // of causing a failed call. The text must match Qt's normalized signature, without spaces.
    if (mediaElement && _player->metaObject()->indexOfMethod("SetVideoOutput(QObject*)") >= 0)
        QMetaObject::invokeMethod(_player, "SetVideoOutput", Q_ARG(QObject *, mediaElement));
    Track(Preview(record), "drafts: preview");
}

QCoro::Task<> DraftsPage::Preview(std::shared_ptr<DraftViewModel> draft)
{
    QPointer<DraftsPage> self(this);
    // Watched apart from the page, so the clean-up after the wait runs only if both still exist.
    QPointer<platform::media::IMediaPlayer> player(_player);
    auto refresh = draft->MediaSource()->Refresh(_player);
    co_await refresh;
    // The pointer left while the preview loaded: let it go.
    if (self && player && !draft->IsPlaying()) draft->MediaSource()->CleanUp(player);
}

void DraftsPage::HoverPause(QObject *draft)
{
    auto record = Find(draft);
    if (!record) return;
    // When the pointer moves from one draft to another, the leave event of the first may arrive
    // after the second has started. The first is then no longer active, and just its flag changes,
    // leaving the player to the second.
    if (_gridActiveDraft == record.get()) StopPreview(record.get());
    else record->SetIsPlaying(false);
}

void DraftsPage::GridViewItemContainer_OnDeinitializing(QObject *draft)
{
    auto record = Find(draft);
    if (record && _player) record->MediaSource()->CleanUp(_player);
}

// ---- thumbnails and sizes

void DraftsPage::DraftThumbnailsGridView_OnContainerContentChanging(QObject *draft, bool inRecycleQueue)
{
    auto record = Find(draft);
    if (!record) return;
    // A recycled container gives up its preview and thumbnail; the thumbnail is made again when
    // the draft is next shown.
    if (inRecycleQueue) {
        if (_gridActiveDraft == record.get()) StopPreview(record.get());
        record->ReleaseThumbnailBitmap();
        return;
    }
    record->EnsureThumbnailBitmap()->Refresh();
}

void DraftsPage::DraftThumbnailsGridViewOnSizeChanged(double newWidth, double oldWidth, double leftPadding)
{
    if (newWidth == oldWidth) return;
    const double available = newWidth - leftPadding;
    // With no room left, the division below would be by zero or by a negative width, so just the
    // minimum width is set and the item size stays as it was.
    if (available <= 0) {
        SetPanelMinWidth(MinPanelWidth - leftPadding);
        return;
    }
    // A narrow view gets one column over the full width. A wider one uses fixed-width items: room
    // for 3.5 of them gives 3 columns, and the panel's minimum width is those 3 unless the page
    // minimum is larger.
    const double width = available < NarrowWidth ? available : WideItemWidth;
    const double columns = std::floor(available / width);
    SetItemWidth(width);
    SetItemHeight(width + ItemDetailsHeight);
    SetPanelMinWidth(std::max(columns * width, MinPanelWidth - leftPadding));
}

void DraftsPage::GoBackButton_Tapped()
{
    platform::ui::Frame *frame = Frame();
    if (frame && frame->CanGoBack()) {
        frame->GoBack();
        return;
    }
    // With nothing to go back to, the root frame opens the home timeline, so the button still
    // leads somewhere.
    if (platform::ui::Frame *root = ViewContext::Current()->RootFrame())
        root->Navigate(QString::fromLatin1(PageTypes::HomeTimelinePage));
}

} // namespace zupo
