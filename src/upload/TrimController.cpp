/*
 * Turns slider percentages and scroll offsets into times in the video, and the video's length into
 * strip sizes. Times are in ticks except in FrameTimeUs, and percentages refer to six seconds
 * rather than to the video. ImportDuration and PreviewWindowWidth must be set first, since the
 * results depend on them.
 */
#include "upload/TrimController.h"

#include <cmath>

namespace zupo {

double TrimController::ClampSliderValue(double value) const
{
    // Two seconds are 33.3 percent. A 1.5-second video has a maximum of 25, which then becomes the
    // floor too, so the slider has a single possible value.
    const double floor = std::min(double(MinTicks) * 100.0 / double(MaxTicks), SliderMaximum());
    return std::clamp(value, floor, std::max(floor, SliderMaximum()));
}

qint64 TrimController::FrameTimeUs(int position, double previewWindowWidth, double thumbnailSize)
{
    if (previewWindowWidth <= 0) return 0;
    // With a width of 400 and frames of 104, each position is 1.56 seconds, so position 3 gives
    // 4,680,000.
    return qint64(std::llround(6.0 / previewWindowWidth * thumbnailSize * position * 1e6));
}

TrimController::Window TrimController::TrimWindow(double sliderValue, double offset, double scrollableWidth) const
{
    const double place = scrollableWidth > 0 ? std::clamp(offset / scrollableWidth, 0.0, 1.0) : 0.0;
    const qint64 length = std::min(qint64(double(MaxTicks) * sliderValue / 100.0), ImportDuration);
    Window w;
    // The scroll share applies to the time left outside the window, so End can't pass the video's
    // end. For 12 seconds, slider 50 and half the scroll, the window runs from 4.5 to 7.5 seconds.
    w.Start = qint64(double(ImportDuration - length) * place);
    w.End = w.Start + length;
    return w;
}

qint64 TrimController::ScrubSeek(double sliderValue, double sliderInnerWidth, double offset, double scrollableWidth,
                                 bool scrolling) const
{
    const double fraction = sliderValue / 100.0;
    const double length = double(MaxTicks) * fraction;
    const double windowWidth = sliderInnerWidth * fraction;
    // Scrollable width plus window width stands for the whole video, so the offset's share of it
    // is the start time.
    const double span = scrollableWidth + windowWidth;
    const double place = span > 0 ? offset / span : 0.0;
    double seek = double(ImportDuration) * place + (scrolling ? 0.0 : length);
    return qint64(std::clamp(seek, 0.0, double(ImportDuration)));
}

double TrimController::LastFramePart() const
{
    if (ImportDuration <= 0 || PreviewWindowWidth <= 0) return ThumbnailSize;
    const qint64 step = qint64(6.0 / PreviewWindowWidth * ThumbnailSize * TicksPerSecond);
    if (step <= 0) return ThumbnailSize;
    // the covered part of the last frame, rounded down
    return std::floor(double(ImportDuration % step) / double(step) * ThumbnailSize);
}

QMarginsF TrimController::SliderPadding(double stripViewWidth, double sliderValue) const
{
    const double left = std::max(0.0, (stripViewWidth - PreviewWindowWidth) * 0.5);
    double right = (1 - sliderValue / 100.0) * PreviewWindowWidth + left;
    if (ImportDuration > 0) right -= ThumbnailSize - LastFramePart();
    return {left, 0, right, 0};
}

double TrimController::ScrollableWidth(double sliderValue) const
{
    if (ImportDuration <= 0) return 0;
    // For 10 seconds at width 400 there are 7 frames, the last covered for 42 units: 6 * 104 + 42
    // = 666. A full window leaves 266 to scroll.
    const double video = (ThumbnailCount() - 1) * ThumbnailSize + LastFramePart();
    return std::max(0.0, video - PreviewWindowWidth * sliderValue / 100.0);
}

} // namespace zupo
