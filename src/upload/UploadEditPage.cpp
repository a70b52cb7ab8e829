/*
 * Lets the user cut and crop an imported video while a player previews the result. An arrival runs
 * from LoadState through LoadStateAsync to LoadVideo, which probes the file and sets up the trim,
 * the crop, the frame strip and the player in that order. Slider value and strip offset together
 * determine the trim window, and UpdateTrimTime turns them into times. During a gesture the player
 * holds the whole video and is sought; afterwards RenderVideoPreview gives it the trimmed part
 * again. SaveState puts the result into the model and the page state, from which a return rebuilds
 * the view. Times are in ticks, 10000 to the millisecond.
 */
#include "upload/UploadEditPage.h"

#include "app/navigation/PageStateExtensions.h"
#include "core/PageTypes.h"
#include "web/ClientEvents.h"
#include "platform/media/Media.h"
#include "platform/media/MediaPlayer.h"
#include "platform/storage/FutureAccessList.h"
#include "platform/ui/Frame.h"
#include "settings/ApplicationSettings.h"
#include "upload/UploadServices.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QUrl>

Q_LOGGING_CATEGORY(lcTrim, "zupo.upload.trim")

namespace zupo {

namespace {
const QString kTrimStart = QStringLiteral("TrimStart");
const QString kTrimEnd = QStringLiteral("TrimEnd");
const QString kHorizontalOffset = QStringLiteral("HorizontalOffset");
const QString kIsLoadedDraft = QStringLiteral("IsLoadedDraft");
} // namespace

UploadEditPage::UploadEditPage(QObject *parent)
    : UploadFlowPage(parent), _thumbnails(new RandomAccessLoadingCollection(std::make_shared<ThumbnailStreamViewModel>(), 0, this)),
      _loader(new FrameStripLoader(_thumbnails, this)), _loaded(std::make_shared<TaskCompletionSource<>>())
{
    // IsAutoPlay is computed from these two properties, so a change in either has to announce it.
    connect(this, &UploadEditPage::IsPlayingVideoChanged, this, &UploadEditPage::AutoPlayChanged);
    connect(this, &UploadEditPage::IsSeekingChanged, this, &UploadEditPage::AutoPlayChanged);
    // The busy indicator goes once the strip begins to fill.
    connect(_loader, &FrameStripLoader::PassStarted, this, [this] { SetIsLoading(false); });
    if (_player) {
        connect(_player, &platform::media::IMediaPlayer::CurrentStateChanged, this, [this] {
            using platform::media::MediaElementState;
            const auto state = _player->CurrentState();
            SetIsMediaLoading(state == MediaElementState::Opening || state == MediaElementState::Buffering);
            // A pause during a seek sends the last scrub position again, so the player rests on
            // the frame that was asked for.
            if (IsSeeking() && state == MediaElementState::Paused) _player->SetPosition(_seekPosition / 10000);
        });
    }
}

UploadEditPage::~UploadEditPage() { _loader->Cancel(); }

// Reads the live crop instead of the model's matrix, so the picture follows a gesture before
// WriteIntoState has copied it to the model.
QVariantList UploadEditPage::CropMatrix() const
{
    const auto m = _crop.Matrix();
    return {m.M11, m.M12, m.M21, m.M22, m.OffsetX, m.OffsetY};
}

QCoro::Task<void> UploadEditPage::Loaded()
{
    // The local copy ties the waiter to this arrival; a later LoadState replaces _loaded.
    auto done = _loaded;
    co_await done->Task();
}

bool UploadEditPage::IsNeighbour(const QString &target) const
{
    return target == QLatin1String(PageTypes::UploadStartPage) || target == QLatin1String(PageTypes::UploadDetailsPage);
}

void UploadEditPage::LoadState(QObject *sender, LoadStateEventArgs &e)
{
    UploadFlowPage::LoadState(sender, e);
    SetIsLoading(true);
    _swallowNavigateFrom = false;
    _discarded = false;
    // A new arrival has no page state; a return through the history has what the page left.
    _trimStartTime = PageStateExtensions::LoadValueOrDefault<qint64>(e, kTrimStart, 0);
    _trimEndTime = PageStateExtensions::LoadValueOrDefault<qint64>(e, kTrimEnd, 0);
    const double offset = PageStateExtensions::LoadValueOrDefault<double>(e, kHorizontalOffset, 0.0);
    const bool draftLoaded = PageStateExtensions::LoadValueOrDefault<bool>(e, kIsLoadedDraft, false);
    // Must be in place before LoadStateAsync starts, which picks it up as its own completion
    // source.
    _loaded = std::make_shared<TaskCompletionSource<>>();
    // The saved length is taken here because LoadVideo overwrites both trim times. It is 0 on a
    // new arrival.
    RunDetached(LoadStateAsync(offset, draftLoaded, _trimEndTime - _trimStartTime), "trim page");
}

QCoro::Task<void> UploadEditPage::LoadStateAsync(double offset, bool draftLoaded, qint64 savedLength)
{
    QPointer<UploadEditPage> self(this);
    auto done = _loaded;
    if (auto &log = UploadServices::Current().Log) log(new ViewImpressionEvent(QStringLiteral("import")));
    SetIsMuted(ApplicationSettings::Current().IsMuted());
    const auto model = co_await ApplicationSettings::Current().GetEditingActiveZupo();
    if (!self) co_return;
    if (!model) {
        SetIsLoading(false);
        GoToStartWithError();
        // Completed on this path too, or whoever awaits Loaded would wait forever.
        done->TrySetResult();
        co_return;
    }
    SetState(model);
    SetCropHorizontalOffset(offset);
    SetIsDraftLoaded(draftLoaded);
    _savedLength = draftLoaded ? savedLength : 0;
    co_await LoadVideo();
    if (self) done->TrySetResult();
}

QCoro::Task<void> UploadEditPage::LoadVideo()
{
    QPointer<UploadEditPage> self(this);
    SetIsLoading(true);
    platform::media::MediaResult<platform::media::MediaInfo> info;
    try {
        _videoPath = platform::storage::FutureAccessList::GetFile(_state->VideoAccessToken());
        info = co_await platform::media::ProbeAsync(_videoPath);
    } catch (const std::exception &e) {
        // A missing file goes on to the shared check below, which also turns away a duration of
        // zero or less.
        qCWarning(lcTrim) << "the video is gone:" << e.what();
    }
    if (!self) co_return;
    if (!info.Ok() || info.Value().DurationUs <= 0) {
        SetIsLoading(false);
        OnVideoUnusable();
        co_return;
    }
    const auto &media = info.Value();
    // Microseconds to ticks: a 5-second video has 5,000,000 us and so 50,000,000 ticks.
    _importDuration = media.DurationUs * 10;
    // The slider and strip sizes that follow are computed from these two values, so they are set
    // first.
    _trim.ImportDuration = _importDuration;
    _trim.PreviewWindowWidth = PreviewWindowWidth();
    SetSliderWidth(_trim.SliderWidth());
    SetSliderMaximum(_trim.SliderMaximum());
    // A new video starts with the longest window at its beginning.
    _trimStartTime = 0;
    // A 4-second video gets a window of its whole 40,000,000 ticks; a 30-second one stops at
    // MaxTicks.
    _trimEndTime = std::min(_importDuration, TrimController::MaxTicks);
    SetTrimSliderValue(_trim.InitialSliderValue());
    emit TrimChanged();
    _isClipLandscape = media.DisplayWidth() > media.DisplayHeight();
    SetVideoSize(media.DisplayWidth(), media.DisplayHeight());

    const double window = EditingZupoModel::VideoCropWindowSize;
    // Starts from the model's stored matrix, so an earlier crop comes back with the video.
    _crop.SetUp(_state->TransformMatrix().ToGeometry(), QSizeF(media.DisplayWidth(), media.DisplayHeight()),
                QSizeF(window, window));
    emit CropMatrixChanged();

    LayOutStrip();
    _stripOffset = 0;
    if (IsDraftLoaded()) {
        // Back from the details page: the window comes back with its length and the strip
        // where it was, before the preview is set up (once: a second source leaves it black).
        if (_savedLength > 0)
            SetTrimSliderValue(_trim.ClampSliderValue(double(_savedLength) * 100.0 / double(TrimController::MaxTicks)));
        // Clamped after the slider is restored, since ScrollableWidth depends on the slider's
        // value.
        _stripOffset = std::clamp(CropHorizontalOffset(), 0.0, ScrollableWidth());
    }
    ScrollStripTo(_stripOffset);
    UpdateSliderPadding();
    // Also recomputes the trim times from the slider and offset just restored, replacing the
    // initial window set above.
    RenderVideoPreview(false);
    if (_player) {
        _player->SetIsMuted(IsMuted());
        _player->Play();
    }
}

void UploadEditPage::ScrollStripTo(double offset)
{
    // The view scrolls again even to the offset it was last sent (it may have moved since).
    if (StripScrollTarget() == offset) emit StripScrollTargetChanged();
    else SetStripScrollTarget(offset);
}

// Rebuilds the strip from _trim, whose duration and preview width the caller must have set
// already.
void UploadEditPage::LayOutStrip()
{
    _thumbnails->Clear();
    _loader->Configure(_videoPath, PreviewWindowWidth(), TrimController::ThumbnailSize, _isClipLandscape);
    _thumbnails->SetCount(_trim.ThumbnailCount());
    SetStripWidth(_trim.StripWidth());
    SetThumbnailListViewClipBounds(_trim.ClipBounds());
}

// The slider gives the window's length and the strip offset its place. TrimChanged also announces
// ScrollableWidth, which moves with the slider.
void UploadEditPage::UpdateTrimTime()
{
    const auto w = _trim.TrimWindow(TrimSliderValue(), _stripOffset, ScrollableWidth());
    _trimStartTime = w.Start;
    _trimEndTime = w.End;
    emit TrimChanged();
}

// With full set, the player gets the whole video, so that a scrub can reach frames outside the
// window; otherwise it gets the freshly computed window. Does nothing before a video path is
// known.
void UploadEditPage::RenderVideoPreview(bool full)
{
    if (!_player || _videoPath.isEmpty()) return;
    platform::media::PlaybackSource source;
    source.Url = QUrl::fromLocalFile(_videoPath);
    if (!full) {
        UpdateTrimTime();
        source.TrimStartMs = std::max<qint64>(_trimStartTime, 0) / 10000;
        // 25,000,000 ticks become 2500 ms.
        source.TrimEndMs = _trimEndTime / 10000;
    }
    _player->SetPlaybackSource(source);
    _player->SetAutoPlay(IsAutoPlay() || full);
}

void UploadEditPage::UpdateScrubPreview(bool scrolling)
{
    // Kept in a member because the player's state handler needs it again on a pause.
    _seekPosition = _trim.ScrubSeek(TrimSliderValue(), PreviewWindowWidth(), _stripOffset, ScrollableWidth(), scrolling);
    if (_player) _player->SetPosition(_seekPosition / 10000);
}

void UploadEditPage::UpdateSliderPadding()
{
    const auto padding = _trim.SliderPadding(_windowWidth, TrimSliderValue());
    SetSliderPaddingLeft(std::max(0.0, padding.left()));
    SetSliderPaddingRight(padding.right());
}

void UploadEditPage::SetSliderValue(double value)
{
    const double clamped = _trim.ClampSliderValue(value);
    if (clamped == TrimSliderValue()) {
        // Let go below the floor (or past the maximum): the handle goes back to the clamped value.
        if (clamped != value) emit TrimSliderValueChanged();
        return;
    }
    SetTrimSliderValue(clamped);
    // The whole video is loaded at the first change under the finger, not at the press, so a press
    // without movement leaves the source alone.
    if (_trimSliderThumbDown) {
        if (!IsSeeking()) {
            SetIsSeeking(true);
            RenderVideoPreview(true);
        }
        UpdateScrubPreview(false);
    }
    UpdateTrimTime();
}

void UploadEditPage::SliderPressed(bool pressed)
{
    _trimSliderThumbDown = pressed;
    if (pressed) return;
    UpdateSliderPadding();
    // Has to precede the render, which reads IsAutoPlay: still seeking, the trimmed clip would be
    // set not to play.
    SetIsSeeking(false);
    RenderVideoPreview(false);
}

void UploadEditPage::StripScrolled(double offset, bool moving)
{
    // An overscroll past either end counts as the end itself.
    _stripOffset = std::clamp(offset, 0.0, ScrollableWidth());
    // A scroll without a gesture, such as one sent by ScrollStripTo, updates the times but starts
    // no scrub.
    if (!moving) {
        UpdateTrimTime();
        return;
    }
    _trimSliderThumbDown = true;
    if (!IsSeeking()) {
        SetIsSeeking(true);
        RenderVideoPreview(true);
    }
    UpdateScrubPreview(true);
}

void UploadEditPage::StripMovementEnded()
{
    _trimSliderThumbDown = false;
    UpdateTrimTime();
    // While paused, the seek stays open and the whole video stays loaded.
    if (IsPlayingVideo()) {
        SetIsSeeking(false);
        RenderVideoPreview(false);
    }
}

void UploadEditPage::CropDrag(double dx, double dy)
{
    _crop.Step(1.0, dx, dy);
    emit CropMatrixChanged();
}

void UploadEditPage::CropZoom(double factor, double centerX, double centerY)
{
    // Written as a negation so that NaN is refused along with zero and negative factors.
    if (!(factor > 0)) return;
    _crop.Step(factor, 0, 0, QPointF(centerX, centerY));
    emit CropMatrixChanged();
}

void UploadEditPage::ViewportTapped()
{
    SetIsPlayingVideo(!IsPlayingVideo());
    if (!_player) return;
    if (IsPlayingVideo()) _player->Play();
    else _player->Pause();
}

void UploadEditPage::SetWindowSize(double width, double height)
{
    _windowWidth = width;
    const QString state = UploadLayoutState(width, height);
    // The layout is worked out anew only when the state changes, but the slider padding below
    // depends on the width and follows every resize.
    if (HasLayoutStates() && state != LayoutState()) HandleLayoutStateUpdate(state);
    else SetLayoutState(state);
    UpdateSliderPadding();
}

void UploadEditPage::HandleLayoutStateUpdate(const QString &state)
{
    SetLayoutState(state);
    SetPreviewWindowWidth(state == QLatin1String("WideState") ? 400 : 318);
    SetTrimSliderState(state == QLatin1String("ShortNarrowState") ? QStringLiteral("ShortHeight")
                                                                  : QStringLiteral("NormalHeight"));
    // "NarrowState" and "ShortNarrowState" share the width 318, so going between them spares the
    // strip a rebuild.
    if (_trim.PreviewWindowWidth == PreviewWindowWidth()) {
        SetSliderWidth(_trim.SliderWidth());
        UpdateSliderPadding();
        return;
    }
    // The strip is laid out anew at the new width; the window keeps its start time.
    const double startPixels = _importDuration > 0 ? double(_trimStartTime) / TrimController::MaxTicks * PreviewWindowWidth() : 0;
    _trim.PreviewWindowWidth = PreviewWindowWidth();
    SetSliderWidth(_trim.SliderWidth());
    if (_importDuration > 0 && !_videoPath.isEmpty()) {
        LayOutStrip();
        // The preview's width stands for MaxTicks. A start halfway through that span lies at 159
        // in a 318-wide preview and at 200 in a 400-wide one.
        _stripOffset = std::clamp(startPixels, 0.0, ScrollableWidth());
        ScrollStripTo(_stripOffset);
        UpdateTrimTime();
    }
    UpdateSliderPadding();
}

void UploadEditPage::Next()
{
    if (platform::ui::Frame *frame = RootFrame()) frame->Navigate(QString::fromLatin1(PageTypes::UploadDetailsPage));
}

void UploadEditPage::WriteIntoState()
{
    if (!_state) return;
    // A strip still in motion has not updated the times yet, so they are refreshed before being
    // copied. SaveDraft in the base class relies on this as well.
    UpdateTrimTime();
    _state->SetTransformMatrix(AffineMatrix::From(_crop.Matrix()));
    _state->SetTrimStartTime(_trimStartTime);
    _state->SetTrimEndTime(_trimEndTime);
}

void UploadEditPage::SaveState(QObject *, SaveStateEventArgs &e)
{
    _loader->Cancel();
    // After a discard neither the model nor the page state may be written, or the abandoned edit
    // would return.
    if (_state && !_discarded) {
        WriteIntoState();
        e.PageState.insert(kTrimStart, _trimStartTime);
        e.PageState.insert(kTrimEnd, _trimEndTime);
        e.PageState.insert(kHorizontalOffset, _stripOffset);
        // Tells the next LoadState that the saved length and offset are to be restored.
        e.PageState.insert(kIsLoadedDraft, true);
    }
    _thumbnails->Clear();
    if (_player) _player->Stop();
    // Comes after WriteIntoState, so the stored model carries the final trim and crop.
    StoreState();
}

} // namespace zupo
