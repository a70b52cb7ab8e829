#pragma once
// Where a person's pointer lands: the item that takes a press at a point of
// a window (the topmost visible, enabled item there that accepts mouse
// buttons or holds a tap or drag handler, in the order the scene paints
// them), and whether an item lies inside its window. A control that a test
// is about to click is first checked with these, so that a control covered
// by another or lying beyond the window's edge fails instead of being
// clicked where no person could.

#include <QQuickItem>
#include <QQuickWindow>
#include <QString>

#include <algorithm>

namespace zupo::test {

// Whether the item itself takes a left press (a click): it accepts the left
// mouse button, or one of its enabled pointer handlers that press (tap,
// drag) sits on it and takes that button.
inline bool TakesPointer(const QQuickItem *item)
{
    if (item->acceptedMouseButtons() & Qt::LeftButton) return true;
    for (QObject *child : item->children()) {
        if (!child->inherits("QQuickTapHandler") && !child->inherits("QQuickDragHandler")) continue;
        const auto buttons = Qt::MouseButtons::fromInt(child->property("acceptedButtons").toInt());
        if (child->property("enabled").toBool() && (buttons & Qt::LeftButton)) return true;
    }
    return false;
}

namespace detail {
// The popups' overlay takes a press itself only while a modal popup is open;
// otherwise a press outside the popups goes on to the items under it (a
// tooltip shown under a resting pointer covers nothing but itself).
inline bool OverlayPassesPressesOn(const QQuickItem *item)
{
    if (!item->inherits("QQuickOverlay")) return false;
    for (const QQuickItem *child : item->childItems()) {
        if (!child->isVisible() || !child->inherits("QQuickPopupItem")) continue;
        const QObject *popup = child->parent(); // a popup item belongs to its popup
        if (!popup || !popup->property("modal").isValid() || popup->property("modal").toBool()) return false;
    }
    return true;
}

inline QQuickItem *PointerTargetIn(QQuickItem *item, QPointF scenePoint)
{
    if (!item->isVisible() || !item->isEnabled()) return nullptr;
    const QPointF local = item->mapFromScene(scenePoint);
    const bool inside = item->contains(local);
    if (item->clip() && !inside) return nullptr;
    QList<QQuickItem *> children = item->childItems();
    // painted last (higher z, then later in the list) is on top
    std::stable_sort(children.begin(), children.end(), [](QQuickItem *a, QQuickItem *b) { return a->z() < b->z(); });
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (QQuickItem *found = PointerTargetIn(*it, scenePoint)) return found;
    return inside && TakesPointer(item) && !OverlayPassesPressesOn(item) ? item : nullptr;
}
} // namespace detail

// The item a press at that point of the window reaches first; null when none takes it.
inline QQuickItem *PointerTargetAt(QQuickWindow *window, QPointF scenePoint)
{
    return window ? detail::PointerTargetIn(window->contentItem(), scenePoint) : nullptr;
}

inline QPointF SceneCentre(const QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
}

inline QRectF SceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// Empty when the item is shown and lies wholly inside its window; else why not.
inline QString WhyNotInWindow(QQuickItem *item)
{
    if (!item) return QStringLiteral("not there");
    if (!item->isVisible()) return QStringLiteral("not visible");
    QQuickWindow *window = item->window();
    if (!window) return QStringLiteral("in no window");
    const QRectF rect = SceneRect(item);
    const QRectF shown(0, 0, window->width(), window->height());
    if (!shown.adjusted(-0.5, -0.5, 0.5, 0.5).contains(rect))
        return QStringLiteral("lies outside the %1x%2 window: x %3..%4, y %5..%6")
            .arg(window->width())
            .arg(window->height())
            .arg(rect.left())
            .arg(rect.right())
            .arg(rect.top())
            .arg(rect.bottom());
    return QString();
}

// Empty when a person can press the item: it is shown and enabled, lies
// wholly inside its window, and a press at its centre reaches it (or an item
// inside it); else why not.
inline QString WhyNotPressable(QQuickItem *item)
{
    if (const QString why = WhyNotInWindow(item); !why.isEmpty()) return why;
    if (!item->isEnabled()) return QStringLiteral("disabled");
    QQuickWindow *window = item->window();
    QQuickItem *target = PointerTargetAt(window, SceneCentre(item));
    for (QQuickItem *p = target; p; p = p->parentItem())
        if (p == item) return QString();
    if (!target) return QStringLiteral("nothing takes a press at its centre");
    // the cover by its name, or by the nearest named item around it
    QString where;
    for (QQuickItem *p = target->parentItem(); p && where.isEmpty(); p = p->parentItem()) where = p->objectName();
    return QStringLiteral("covered at its centre by %1 \"%2\" (in \"%3\")")
        .arg(QString::fromLatin1(target->metaObject()->className()), target->objectName(), where);
}

} // namespace zupo::test
