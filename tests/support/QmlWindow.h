#pragma once
// A view of ours shown the way the view tests show one: the component's root
// item made with its initial properties (the page, frame or control it
// shows), put into a window of its own and sized with it, the window shown.

#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QVariantMap>

#include <memory>

namespace zupo::test {

// Empty when the window shows the view; else the component's errors (or why
// not). `view` owns the root item.
inline QString ShowInWindow(QQmlComponent &component, const QVariantMap &properties, QQuickWindow &window, QSize size,
                            std::unique_ptr<QObject> &view)
{
    window.resize(size);
    view.reset(component.createWithInitialProperties(properties));
    auto *item = qobject_cast<QQuickItem *>(view.get());
    if (!item) return component.errorString().isEmpty() ? QStringLiteral("the view is not an item") : component.errorString();
    item->setParentItem(window.contentItem());
    item->setSize(window.size());
    const auto follow = [item, &window] { item->setSize(window.size()); };
    QObject::connect(&window, &QWindow::widthChanged, item, follow);
    QObject::connect(&window, &QWindow::heightChanged, item, follow);
    window.show();
    return QTest::qWaitForWindowExposed(&window) ? QString() : QStringLiteral("window not exposed");
}

} // namespace zupo::test
