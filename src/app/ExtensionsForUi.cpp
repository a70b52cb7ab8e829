/*
 * Walks and adjusts the QML item tree. The searches share one breadth-first listing, while the
 * animation and the scroll work through property names, so they take any QObject with that
 * property.
 */
#include "app/ExtensionsForUi.h"

#include <QCoro/QCoroTimer>
#include <QPointer>
#include <QPropertyAnimation>
#include <QQueue>

namespace zupo {

QList<QQuickItem *> VisualTreeExtensions::GetVisualChildren(QQuickItem *parent)
{
    return parent ? parent->childItems() : QList<QQuickItem *>();
}

QList<QQuickItem *> VisualTreeExtensions::GetLogicalChildrenBreadthFirst(QQuickItem *parent)
{
    QList<QQuickItem *> out;
    QQueue<QQuickItem *> queue;
    // The queue starts with the children, which leaves the parent out. If parent holds a and b,
    // and a holds c, the result is a, b, c.
    for (QQuickItem *c : GetVisualChildren(parent)) queue.enqueue(c);
    while (!queue.isEmpty()) {
        QQuickItem *item = queue.dequeue();
        out << item;
        for (QQuickItem *c : item->childItems()) queue.enqueue(c);
    }
    return out;
}

QQuickItem *VisualTreeExtensions::FindByName(QQuickItem *parent, const QString &objectName)
{
    for (QQuickItem *item : GetLogicalChildrenBreadthFirst(parent))
        if (item->objectName() == objectName) return item;
    return nullptr;
}

bool ExtensionsForUi::IsPointInUiElement(const QQuickItem *item, const QPointF &point)
{
    if (!item) return false;
    const QPointF origin = item->mapToScene(QPointF(0, 0));
    // Edges count as inside, as a closed rectangle.
    return point.x() >= origin.x() && point.x() <= origin.x() + item->width() && point.y() >= origin.y()
        && point.y() <= origin.y() + item->height();
}

void ExtensionsForUi::FadeIn(QObject *item, int timeInMilliseconds)
{
    if (!item) return;
    // The item is the animation's parent, so an item destroyed during the fade takes the animation
    // with it.
    auto *animation = new QPropertyAnimation(item, "opacity", item);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(timeInMilliseconds);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

QCoro::Task<> ScrollViewerExtensions::ScrollToVerticalOffsetSpin(QObject *scroll, double offset,
                                                                 std::chrono::milliseconds pause)
{
    // The object may be destroyed during the pause, hence the guarded pointer and the second test
    // after co_await.
    QPointer<QObject> target(scroll);
    for (int tries = 0; target && tries < 15; ++tries) {
        if (target->property("contentY").toDouble() == offset) co_return;
        target->setProperty("contentY", offset);
        // The offset is read again after the pause because layout can move it. At 100 ms, 15 tries
        // end after about 1.5 s.
        co_await QCoro::sleepFor(pause);
        if (!target || target->property("contentY").toDouble() == offset) co_return;
    }
}

} // namespace zupo
