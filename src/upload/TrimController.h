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
    // Padding of the strip (and the slider's place) when the strip spans stripViewWidth
    // (the page's width, which leaves out the navigation pane): the first frame starts
    // under the preview's left edge, and scrolled to the end the video's last pixel
    // meets the window's right edge; the right side is less the part of the last
    // frame past the video's end.
    QMarginsF SliderPadding(double stripViewWidth, double sliderValue) const;
    // The last frame's part that the video covers, in whole layout units.
    double LastFramePart() const;
    // How far the padded strip scrolls: the video's pixels less the window's.
    double ScrollableWidth(double sliderValue) const;
};

} // namespace zupo
