/*
 * Fades an item in by animating its "opacity" property.
 */
#include "core/Animations.h"

#include <QPropertyAnimation>

namespace zupo {

void Animations::FadeIn(QObject *item, int timeInMilliseconds)
{
    if (!item) return;
    // The item is also the parent, so destroying it mid-fade ends the animation too.
    auto *animation = new QPropertyAnimation(item, "opacity", item);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(timeInMilliseconds);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace zupo
