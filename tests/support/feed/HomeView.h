#pragma once
// The home page's view (HomeTimelinePage.qml bound to a real HomeTimelinePage)
// in a window of its own, for feed tests that act through the view.

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QCoroTask>
#include <memory>

#include "feed/HomeTimelinePage.h"
#include "feed/ZupoListControl.h"
#include "support/EndToEnd.h"
#include "support/QmlWindow.h"
#include "support/TimeoutScale.h"

namespace zupo::test {

struct HomeView
{
    HomeTimelinePage page;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QObject> view;
    QString error;

    bool Show(QSize size = QSize(1024, 720))
    {
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Zupo/Feed/HomeTimelinePage.qml")));
        error = ShowInWindow(component, {{"page", QVariant::fromValue<QObject *>(&page)}}, window, size, view);
        return error.isEmpty();
    }
    QQuickItem *Item() const { return qobject_cast<QQuickItem *>(view.get()); }
    QString Error() const { return error; }
    void Resize(QSize size)
    {
        window.resize(size);
        Item()->setSize(size);
    }
    // Loads the page as its frame would on arrival and waits for the first post to be active.
    bool Load(int ms = 5000)
    {
        LoadStateEventArgs args(QVariant(), std::nullopt, std::nullopt);
        QCoro::waitFor(page.LoadStateAsync(args));
        return test::WaitFor([&] { return page.ZupoList()->ActiveIndex() == 0; }, ms);
    }
    // The visible item named `name` that lies in the window (the post in view's).
    QQuickItem *Shown(const QString &name) const
    {
        const QList<QQuickItem *> found = FindItems(Item(), [&](QQuickItem *c) {
            if (c->objectName() != name || !c->isVisible()) return false;
            const QPointF at = c->mapToScene(QPointF(c->width() / 2, c->height() / 2));
            return at.y() >= 0 && at.y() < window.height() && at.x() >= 0 && at.x() < window.width();
        });
        return found.isEmpty() ? nullptr : found.first();
    }
    QPoint CenterOf(QQuickItem *item) const
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    // Taps the grid switch and waits for the first tile in view.
    QQuickItem *ShowGrid()
    {
        QQuickItem *button = FindItem(Item(), QStringLiteral("ShowGridButton"));
        if (!button) return nullptr;
        QTest::mouseClick(&window, Qt::LeftButton, {}, CenterOf(button));
        QQuickItem *tile = nullptr;
        if (!test::WaitFor([&] { return !page.ZupoList()->IsListMode() && (tile = Shown(QStringLiteral("ZupoGridItem"))); }))
            return nullptr;
        return tile;
    }
    // Drags the item's content down by `distance` from near its top, as a finger or mouse would.
    void PullDown(QQuickItem *item, int distance)
    {
        const QPoint start = item->mapToScene(QPointF(item->width() / 2, 200)).toPoint();
        QTest::mousePress(&window, Qt::LeftButton, {}, start);
        for (int dy = 10; dy <= distance; dy += 10) QTest::mouseMove(&window, start + QPoint(0, dy), 5);
        QTest::mouseRelease(&window, Qt::LeftButton, {}, start + QPoint(0, distance), 5);
    }
};

} // namespace zupo::test
