#pragma once
// What the trim, details and share pages share: the active editing model,
// the preview player, and the leave prompt. A navigation that leaves the
// posting flow (a target that is not one of the page's neighbours) is held
// and the three-button prompt asks: keep as a draft, delete, or stay.

#include "app/navigation/BasePage.h"
#include "core/Events.h"
#include "core/async/Async.h"
#include "upload/EditingZupoModel.h"
#include "upload/ThreeButtonContentDialog.h"

#include <QCoroTask>
#include <memory>

namespace platform::media {
class IMediaPlayer;
}
namespace platform::ui {
class DialogHost;
}

namespace zupo {

// The layout state of the posting pages for a window size: "WideState",
// "NarrowState" or "ShortNarrowState".
QString UploadLayoutState(double width, double height);

class UploadFlowPage : public BasePage, public IEventHandler<MuteSettingChanged>
{
    Q_OBJECT
    ZUPO_PROPERTY(bool, IsSaving)
    ZUPO_PROPERTY(bool, IsMuted)
    ZUPO_PROPERTY_INIT(double, PreviewWindowWidth, 400)
    ZUPO_PROPERTY(QString, LayoutState)
    Q_PROPERTY(QObject *Player READ PlayerObject CONSTANT)
    Q_PROPERTY(QObject *ActiveZupo READ ActiveZupoObject NOTIFY ActiveZupoChanged)
    // The crop, as M11, M12, M21, M22, OffsetX, OffsetY.
    Q_PROPERTY(QVariantList CropMatrix READ CropMatrix NOTIFY CropMatrixChanged)
    // The displayed size of the video (the picture is laid out at it).
    Q_PROPERTY(double VideoWidth READ VideoWidth NOTIFY VideoSizeChanged)
    Q_PROPERTY(double VideoHeight READ VideoHeight NOTIFY VideoSizeChanged)
public:
    explicit UploadFlowPage(QObject *parent = nullptr);
    ~UploadFlowPage() override;

    platform::media::IMediaPlayer *Player() const { return _player; }
    QObject *PlayerObject() const;
    EditingZupoModel *ActiveZupo() const { return _state.get(); }
    QObject *ActiveZupoObject() const { return _state.get(); }
    std::shared_ptr<EditingZupoModel> State() const { return _state; }
    virtual QVariantList CropMatrix() const;
    double VideoWidth() const { return _videoWidth; }
    double VideoHeight() const { return _videoHeight; }

    QString SourcePageType() const { return _sourcePageType; }
    QString SourceParam() const { return _sourceParam; }
    ThreeButtonContentDialog *CurrentContentDialog() const { return _prompt; }

    // The three outcomes of the leave prompt.
    QCoro::Task<void> SaveDraft();
    QCoro::Task<void> DeleteDraftAndContinue();
    void CancelDraft();
    // The running prompt (tests await it).
    QCoro::Task<void> LeavePrompt() const;

    Q_INVOKABLE void Back();
    // The preview tapped: play or pause.
    Q_INVOKABLE virtual void ViewportTapped();

    void Handle(const MuteSettingChanged &message) override;

signals:
    void ActiveZupoChanged();
    void CropMatrixChanged();
    void VideoSizeChanged();

protected:
    void OnNavigatingFrom(platform::ui::NavigatingCancelEventArgs &e) override;
    // Targets reached without a prompt.
    virtual bool IsNeighbour(const QString &target) const = 0;
    // The details page goes back instead of navigating when the target is the start page.
    virtual bool GoBackToStartPage() const { return false; }
    // What the page writes into the model before a draft save.
    virtual void WriteIntoState() {}

    QCoro::Task<void> SaveToDraftsAsync();
    QCoro::Task<void> DiscardAsync();
    void SetState(std::shared_ptr<EditingZupoModel> state);
    void SetVideoSize(double width, double height);
    // The model's trimmed video plays in the preview, laid out at the video's displayed
    // size (an output of no size shows nothing). False when the video cannot be read.
    QCoro::Task<bool> ShowPreview(std::shared_ptr<EditingZupoModel> model, bool autoPlay);
    // Goes to the start page, showing the unknown-import error there.
    void GoToStartWithError();
    platform::ui::DialogHost *Dialogs() const;
    platform::ui::Frame *RootFrame() const;
    // Writes the model back as "EditingActiveZupo" (not after a discard).
    void StoreState();
    // The preview failing to play shows one message and goes back to the start page.
    void FollowMediaFailures();
    QCoro::Task<void> MediaFailed();

    std::shared_ptr<EditingZupoModel> _state;
    platform::media::IMediaPlayer *_player = nullptr;
    bool _swallowNavigateFrom = false;
    bool _discarded = false;
    bool _isAutoPlay = true;

private:
    QCoro::Task<void> ShowLeavePrompt();
    void ContinueNavigation();

    QString _sourcePageType;
    QString _sourceParam;
    ThreeButtonContentDialog *_prompt = nullptr;
    std::shared_ptr<TaskCompletionSource<>> _promptDone;
    bool _mediaFailed = false;
    bool _continuing = false; // the prompt's own departure is under way
    double _videoWidth = 0;
    double _videoHeight = 0;
};

} // namespace zupo
