#pragma once
// The arithmetic of the seamless loop: how many copies of a clip one stream
// holds, and where the loop-counting markers of each copy lie.

#include <QList>
#include <QString>

#include "platform/media/MediaPlayer.h"

namespace zupo::SeamlessLoop {

inline const QString LoopStartMarker = QStringLiteral("loopStart");
inline const QString ThreeSecondsMarker = QStringLiteral("3sec");
inline const QString NearEndMarker = QStringLiteral("nearEnd");

// Copies for a trimmed clip of the given length: about 162.5 s of video, never
// fewer than 25 or more than 50 copies. A length so short that the quotient
// leaves the 32-bit range counts as the smallest integer, which gives 25.
int CopiesFor(double trimmedSeconds);

// Markers for a stream of naturalDurationMs holding loopsPerClip copies: per
// copy "loopStart" 0.5 s in, "3sec" 3 s in, "nearEnd" 0.1 s before its end.
QList<platform::media::TimelineMarker> MarkersFor(qint64 naturalDurationMs, int loopsPerClip);

} // namespace zupo::SeamlessLoop
