#pragma once
// The trim and crop page: the imported video in a square preview, a strip of
// its frames under a trim slider choosing 2 to 6 seconds, and the square crop
// framed by dragging and zooming the picture. Trim and crop go into the
// active editing model when the page is left.

#include "upload/CropController.h"
#include "upload/RandomAccessLoadingCollection.h"
#include "upload/TrimController.h"
#include "upload/UploadFlowPage.h"

namespace zupo {

class UploadEditPage : public UploadFlowPage
{
    Q_OBJECT
    Q_PROPERTY(QObject *Thumbnails READ ThumbnailsObject CONSTANT)
    ZUPO_PROPERTY_INIT(double, TrimSliderValue, 100)
    ZUPO_PROPERTY_INIT(double, SliderMaximum, 100)
    ZUPO_PROPERTY_INIT(double, SliderWidth, 400)
    ZUPO_PROPERTY(double, SliderPaddingLeft)
    ZUPO_PROPERTY(double, SliderPaddingRight)
    ZUPO_PROPERTY(double, StripWidth)
    // The strip's items are clipped to the video's own pixels (the last frame only in part).
    ZUPO_PROPERTY(QRectF, ThumbnailListViewClipBounds)
    ZUPO_PROPERTY_INIT(bool, IsPlayingVideo, true)
    ZUPO_PROPERTY(bool, IsSeeking)
    ZUPO_PROPERTY(bool, IsMediaLoading)
    ZUPO_PROPERTY_INIT(bool, IsLoading, true)
    ZUPO_PROPERTY(double, CropHorizontalOffset)
    ZUPO_PROPERTY(bool, IsDraftLoaded)
    // The trim slider's template state: "NormalHeight", or "ShortHeight" in a short narrow window.
    ZUPO_PROPERTY_INIT(QString, TrimSliderState, QStringLiteral("NormalHeight"))
    // Where the view is to scroll the strip (set on arrival and restore).
    ZUPO_PROPERTY(double, StripScrollTarget)
    Q_PROPERTY(bool IsAutoPlay READ IsAutoPlay NOTIFY AutoPlayChanged)
    Q_PROPERTY(double ThumbnailSize READ ThumbnailSize CONSTANT)
    Q_PROPERTY(double TrimStartSeconds READ TrimStartSeconds NOTIFY TrimChanged)
    Q_PROPERTY(double TrimEndSeconds READ TrimEndSeconds NOTIFY TrimChanged)
    // How far the strip scrolls: the video's pixels less the window's.
    Q_PROPERTY(double ScrollableWidth READ ScrollableWidth NOTIFY TrimChanged)
public:
    explicit UploadEditPage(QObject *parent = nullptr);
    ~UploadEditPage() override;

    QObject *ThumbnailsObject() const { return _thumbnails; }
    RandomAccessLoadingCollection *Thumbnails() const { return _thumbnails; }
    FrameStripLoader *StripLoader() const { return _loader; }
    bool IsAutoPlay() const { return IsPlayingVideo() && !IsSeeking(); }
    double ThumbnailSize() const { return TrimController::ThumbnailSize; }
    double TrimStartSeconds() const { return double(_trimStartTime) / TrimController::TicksPerSecond; }
    double TrimEndSeconds() const { return double(_trimEndTime) / TrimController::TicksPerSecond; }
    qint64 TrimStartTime() const { return _trimStartTime; }
    double ScrollableWidth() const { return _trim.ScrollableWidth(TrimSliderValue()); }
    qint64 TrimEndTime() const { return _trimEndTime; }
    const TrimController &Trim() const { return _trim; }
    const CropController &Crop() const { return _crop; }
    QVariantList CropMatrix() const override;

    // The arrival's work (tests await it).
    QCoro::Task<void> Loaded();

    Q_INVOKABLE void Next();
    // The user moves the slider (percent of 6 seconds); the 2-second floor applies.
    Q_INVOKABLE void SetSliderValue(double value);
    Q_INVOKABLE void SliderPressed(bool pressed);
    // The strip scrolled to offset (from its start, paddings included; it scrolls
    // ScrollableWidth); moving: a drag or flick is under way.
    Q_INVOKABLE void StripScrolled(double offset, bool moving);
    Q_INVOKABLE void StripMovementEnded();
    // Crop gestures, in window units (the 400-unit square).
    Q_INVOKABLE void CropDrag(double dx, double dy);
    Q_INVOKABLE void CropZoom(double factor, double centerX, double centerY);
    Q_INVOKABLE void SetWindowSize(double width, double height);
    void ViewportTapped() override;

signals:
    void AutoPlayChanged();
    void TrimChanged();

protected:
    void LoadState(QObject *sender, LoadStateEventArgs &e) override;
    void SaveState(QObject *sender, SaveStateEventArgs &e) override;
    bool IsNeighbour(const QString &target) const override;
    void WriteIntoState() override;

    // Opens the model's video: the trim window, the crop, the strip and the preview.
    QCoro::Task<void> LoadVideo();
    // The video cannot be opened: back to the start page with its error.
    virtual void OnVideoUnusable() { GoToStartWithError(); }
    // The share window's page keeps one layout: a 400-wide preview whatever the window.
    virtual bool HasLayoutStates() const { return true; }

private:
    QCoro::Task<void> LoadStateAsync(double offset, bool draftLoaded, qint64 savedLength);
    void UpdateTrimTime();
    void RenderVideoPreview(bool full);
    void UpdateScrubPreview(bool scrolling);
    void UpdateSliderPadding();
    void HandleLayoutStateUpdate(const QString &state);
    // The strip's frames, width and clip bounds for the video at the preview's width.
    void LayOutStrip();
    void ScrollStripTo(double offset);

    RandomAccessLoadingCollection *_thumbnails;
    FrameStripLoader *_loader;
    TrimController _trim;
    CropController _crop;
    QString _videoPath;
    qint64 _importDuration = 0;
    bool _isClipLandscape = false;
    bool _trimSliderThumbDown = false;
    qint64 _trimStartTime = 0;
    qint64 _trimEndTime = 0;
    qint64 _seekPosition = 0;
    double _stripOffset = 0;
    double _windowWidth = 0;
    qint64 _savedLength = 0; // the window's length when the page was left (restored on return)
    std::shared_ptr<TaskCompletionSource<>> _loaded;
};

} // namespace zupo
