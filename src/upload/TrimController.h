#pragma once
// The arithmetic of the trim strip: a window of 2 to 6 seconds, its length
// set by the slider (percent of 6 seconds) and its place by the strip's
// scroll position. The preview window's width stands for 6 seconds of video
// on the strip. Pure: the trim and share-import pages feed it their sizes.

#include <QMarginsF>
#include <QRectF>
#include <QtGlobal>

namespace zupo {

struct TrimController
{
    static constexpr qint64 TicksPerSecond = 10'000'000;
    static constexpr int MaxSliderDurationSeconds = 6;
    static constexpr qint64 MaxTicks = MaxSliderDurationSeconds * TicksPerSecond;
    static constexpr qint64 MinTicks = 2 * TicksPerSecond;
    static constexpr double ThumbnailSize = 104;

    qint64 ImportDuration = 0;      // ticks of the whole video
    double PreviewWindowWidth = 400; // layout units standing for 6 seconds
    double NavigationPaneWidth = 49; // of the window's width, left of the page

    double DurationSeconds() const { return double(ImportDuration) / TicksPerSecond; }
    // The longest window, as a share of 6 seconds.
    double Ratio() const { return double(std::min(ImportDuration, MaxTicks)) / double(MaxTicks); }
    double SliderWidth() const { return PreviewWindowWidth * Ratio(); }
    double SliderMaximum() const { return Ratio() * 100; }
    // A new video starts with the longest window at its beginning.
    double InitialSliderValue() const { return SliderMaximum(); }
    // The 2-second floor (or the whole video when it is shorter), and the maximum.
    double ClampSliderValue(double value) const;

    double FramesPerSecond() const { return PreviewWindowWidth / ThumbnailSize / MaxSliderDurationSeconds; }
    int ThumbnailCount() const { return int(DurationSeconds() * FramesPerSecond()) + 1; }
    // Width of the strip's content: the video at PreviewWindowWidth per 6 seconds.
    double StripWidth() const { return DurationSeconds() * FramesPerSecond() * ThumbnailSize; }
    QRectF ClipBounds() const { return {0, 0, StripWidth(), ThumbnailSize}; }
    // Source time of a strip position, in microseconds.
    static qint64 FrameTimeUs(int position, double previewWindowWidth, double thumbnailSize);

    struct Window
    {
        qint64 Start = 0;
        qint64 End = 0;
    };
    // The window for a slider value, strip offset and the strip's scrollable width.
    Window TrimWindow(double sliderValue, double offset, double scrollableWidth) const;
    // Where the preview seeks while scrubbing (ticks): the window's start while
    // the strip scrolls, its end while the slider is dragged.
    qint64 ScrubSeek(double sliderValue, double sliderInnerWidth, double offset, double scrollableWidth,
                     bool scrolling) const;
    // Padding of the slider in a window of that width: centred, the right side
    // ending where the window does, less the part of the last frame not covered.
    QMarginsF SliderPadding(double windowWidth, double sliderValue) const;
};

} // namespace zupo
