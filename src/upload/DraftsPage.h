#pragma once
// The user's saved drafts as a grid of thumbnails: hovering a draft plays it
// in place (one at a time), a tap reopens it on the details page, a right tap
// or a press and hold opens a menu that deletes it. Reached from the start
// page's drafts entry.

#include "app/navigation/BasePage.h"
#include "core/async/Async.h"
#include "core/Events.h"
#include "settings/ApplicationSettings.h"
#include "upload/DraftViewModel.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QPointF>
#include <QPointer>
#include <memory>

namespace platform::media {
class IMediaPlayer;
}

namespace zupo {

class EditingZupoModel;

// The grid's items (role "item"), in the order "EditingDrafts" keeps them.
class DraftList : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int Count READ rowCount NOTIFY CountChanged)
public:
    enum Roles { ItemRole = Qt::UserRole + 1 };
    explicit DraftList(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(_items.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override { return {{ItemRole, "item"}}; }

    Q_INVOKABLE QObject *At(int index) const;
    const RecordList<DraftViewModel> &Items() const { return _items; }
    void Reset(RecordList<DraftViewModel> items);
    // Takes the draft out of the list; the record, or none when it was not there.
    std::shared_ptr<DraftViewModel> Remove(const DraftViewModel *draft);

signals:
    void CountChanged();

private:
    RecordList<DraftViewModel> _items;
};

class DraftsPage : public BasePage, public IEventHandler<MuteSettingChanged>
{
    Q_OBJECT
    Q_PROPERTY(QObject *DraftList READ DraftListObject CONSTANT)
    ZUPO_PROPERTY_INIT(bool, IsEmpty, true)
    ZUPO_PROPERTY(bool, IsMuted)
    // The items' size and the items panel's least width, from the grid's width.
    ZUPO_PROPERTY_INIT(double, ItemWidth, 292)
    ZUPO_PROPERTY_INIT(double, ItemHeight, 416)
    ZUPO_PROPERTY(double, PanelMinWidth)
    Q_PROPERTY(QObject *Player READ PlayerObject CONSTANT)

public:
    static constexpr const char *TypeName = "Zupo.Views.DraftsPage";
    static constexpr double NarrowWidth = 584;
    static constexpr double WideItemWidth = 292;
    static constexpr double ItemDetailsHeight = 124;
    static constexpr double MinPanelWidth = 350;

    explicit DraftsPage(QObject *parent = nullptr);
    ~DraftsPage() override;
    static void Register();

    zupo::DraftList *Drafts() const { return _draftList; }
    QObject *DraftListObject() const;
    platform::media::IMediaPlayer *Player() const { return _player; }
    QObject *PlayerObject() const;
    DraftViewModel *GridActiveDraft() const { return _gridActiveDraft; }
    DraftViewModel *GridSelectedDraft() const { return _gridSelectedDraft; }

    // ---- element events (the view passes the draft of the element it concerns)
    Q_INVOKABLE void Draft_OnTapped(QObject *draft);
    // A right tap or press and hold on a draft's video or thumbnail
    // ("video" or "thumbnail"; anything else does nothing): remembers the
    // draft and asks the view for the menu at that window position. True: handled.
    Q_INVOKABLE bool Draft_OnRightTapped(QObject *draft, const QString &element, double windowX, double windowY);
    Q_INVOKABLE void Delete_MenuItemClicked();
    // The pointer entered a draft: its video element (a VideoOutput) plays it.
    Q_INVOKABLE void HoverPlay(QObject *draft, QObject *mediaElement);
    Q_INVOKABLE void HoverPause(QObject *draft);
    Q_INVOKABLE void GridViewItemContainer_OnDeinitializing(QObject *draft);
    // A delegate filled (inRecycleQueue false) or dropped.
    Q_INVOKABLE void DraftThumbnailsGridView_OnContainerContentChanging(QObject *draft, bool inRecycleQueue);
    Q_INVOKABLE void DraftThumbnailsGridViewOnSizeChanged(double newWidth, double oldWidth, double leftPadding);
    Q_INVOKABLE void GoBackButton_Tapped();
    Q_INVOKABLE QString Text(const QString &key) const;

    // ---- operations
    QCoro::Task<> LoadDrafts();
    QCoro::Task<> Reopen(std::shared_ptr<DraftViewModel> draft);
    QCoro::Task<> DeleteSelected();
    QCoro::Task<> Preview(std::shared_ptr<DraftViewModel> draft);
    // The last started load, reopen, delete or preview (tests await it).
    QCoro::Task<> LastAction();

    // The editing model a reopened draft continues as; none for a draft
    // whose id is not a draft folder's.
    static std::shared_ptr<EditingZupoModel> ModelForDraft(const DraftViewModel &draft);

    void Handle(const MuteSettingChanged &message) override;

signals:
    void deleteMenuRequested(double windowX, double windowY);

protected:
    void LoadState(QObject *sender, LoadStateEventArgs &e) override;
    void OnNavigatedFrom(const platform::ui::NavigationEventArgs &e) override;

private:
    std::shared_ptr<DraftViewModel> Find(QObject *draft) const;
    void StopPreview(DraftViewModel *draft);
    void Track(QCoro::Task<> task, const char *what);

    zupo::DraftList *_draftList;
    platform::media::IMediaPlayer *_player = nullptr;
    QPointer<DraftViewModel> _gridActiveDraft;
    QPointer<QObject> _gridActiveMediaElement;
    QPointer<DraftViewModel> _gridSelectedDraft;
    std::shared_ptr<TaskCompletionSource<>> _lastAction;
    RecordList<DraftViewModel> _removed;
};

} // namespace zupo
