#pragma once
// Small animations that records and controls below the shell start on view
// items they are handed (an item is any QObject with an "opacity").

class QObject;

namespace zupo {

struct Animations
{
    // Opacity from 0 to 1 over the given time; the animation frees itself.
    static void FadeIn(QObject *item, int timeInMilliseconds);
};

} // namespace zupo
