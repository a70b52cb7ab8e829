/*
 * Computes copy counts and marker times from lengths alone, without touching a player.
 */
#include "feed/SeamlessLoop.h"

#include <cmath>
#include <limits>

namespace zupo::SeamlessLoop {

int CopiesFor(double trimmedSeconds)
{
    const double q = std::trunc(162.5 / trimmedSeconds);
    int copies = std::numeric_limits<int>::min();
    // Tested before the cast, because converting an out-of-range double to int is undefined. A 4 s
    // clip gives 40 copies, 2 s gives 81 and is cut to 50.
    if (std::isfinite(q) && q >= std::numeric_limits<int>::min() && q <= std::numeric_limits<int>::max())
        copies = int(q);
    return std::max(25, std::min(copies, 50));
}

QList<platform::media::TimelineMarker> MarkersFor(qint64 naturalDurationMs, int loopsPerClip)
{
    QList<platform::media::TimelineMarker> markers;
    if (loopsPerClip < 1 || naturalDurationMs <= 0) return markers;
    // 12000 ms with 2 copies gives d = 6000 and markers at 500, 3000, 5900, 6500, 9000 and 11900.
    const qint64 d = naturalDurationMs / loopsPerClip;
    qint64 t = 3000;
    for (int i = 0; i < loopsPerClip; ++i) {
        markers.append({LoopStartMarker, t - 2500});
        markers.append({ThreeSecondsMarker, t});
        markers.append({NearEndMarker, t + d - 3100});
        t += d;
    }
    return markers;
}

} // namespace zupo::SeamlessLoop
