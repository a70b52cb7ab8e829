#pragma once
// Helpers over the QML item tree: searches (breadth-first, type by
// qobject_cast), hit tests, the 200 ms fade-in of pictures, and the insisting
// scroll to an offset.

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointF>
#include <QQuickItem>
#include <chrono>

namespace zupo {

class VisualTreeExtensions
{
public:
    // The item itself or its nearest ancestor of type T.
    template <typename T>
    static T *GetFirstLogicalParentByType(QQuickItem *item)
    {
        for (QQuickItem *cur = item; cur; cur = cur->parentItem())
            if (auto *t = qobject_cast<T *>(cur)) return t;
        return nullptr;
    }
    // The first descendant of type T, breadth-first, the item itself excluded.
    template <typename T>
    static T *GetFirstLogicalChildByType(QQuickItem *parent)
    {
        for (QQuickItem *child : GetLogicalChildrenBreadthFirst(parent))
            if (auto *t = qobject_cast<T *>(child)) return t;
        return nullptr;
    }
    static QList<QQuickItem *> GetVisualChildren(QQuickItem *parent);
    static QList<QQuickItem *> GetLogicalChildrenBreadthFirst(QQuickItem *parent);
    // The first descendant with that object name, breadth-first.
    static QQuickItem *FindByName(QQuickItem *parent, const QString &objectName);
};

class ExtensionsForUi
{
public:
    // Whether point (window coordinates) lies in the item's rectangle, edges included.
    static bool IsPointInUiElement(const QQuickItem *item, const QPointF &point);
    // Animates the item's opacity from 0 to 1 over the given time; returns at once.
    static void FadeIn(QObject *item, int timeInMilliseconds);
};

class ScrollViewerExtensions
{
public:
    // Asks a flickable (anything with "contentY") for a vertical offset every
    // 100 ms until it is there, at most 15 times.
    static QCoro::Task<> ScrollToVerticalOffsetSpin(QObject *scroll, double offset,
                                                    std::chrono::milliseconds pause = std::chrono::milliseconds(100));
};

} // namespace zupo
