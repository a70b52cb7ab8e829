#pragma once
// What the account pages' tests share: the app object against a scripted
// server (a vault of their own, the web client as the pages' seam), and a
// frame's pages shown through the shell's frame view in a real window.

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>

#include "account/AccountServices.h"
#include "app/application/App.h"
#include "core/async/DispatcherEx.h"
#include "platform/security/CredentialVault.h"
#include "platform/ui/Frame.h"
#include "support/EndToEnd.h"

namespace zupo::test {

// The app's API and media hosts at `baseUrl`, a memory vault, the app object.
inline std::unique_ptr<App> StartAccountApp(const QString &baseUrl, QObject *mainView)
{
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    qputenv("ZUPO_API_URL", baseUrl.toUtf8());
    qputenv("ZUPO_MEDIA_URL", baseUrl.toUtf8());
    platform::security::SetVault(new platform::security::MemoryVault);
    DispatcherEx::SetMainView(mainView);
    auto app = std::make_unique<App>();
    AccountServices::Current().Api = [] { return &App::Api(); };
    return app;
}

// A window whose content is the frame view of one frame, sized with the window.
class FrameWindow
{
public:
    QQuickWindow Window;

    // Builds and shows it; the component's errors otherwise.
    QString Show(platform::ui::Frame *frame, QSize size)
    {
        _engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&_engine);
        component.setData("import QtQuick\nimport Zupo.App\nFrameView {}", QUrl(QStringLiteral("qrc:/test/Frame.qml")));
        _view.reset(qobject_cast<QQuickItem *>(
            component.createWithInitialProperties({{"frame", QVariant::fromValue<QObject *>(frame)}})));
        if (!_view) return component.errorString();
        Window.resize(size);
        _view->setParentItem(Window.contentItem());
        _view->setSize(Window.size());
        QObject::connect(&Window, &QWindow::widthChanged, _view.get(), [this] { _view->setSize(Window.size()); });
        QObject::connect(&Window, &QWindow::heightChanged, _view.get(), [this] { _view->setSize(Window.size()); });
        Window.show();
        return QTest::qWaitForWindowExposed(&Window) ? QString() : QStringLiteral("window not exposed");
    }
    void Reset() { _view.reset(); }
    QQmlEngine &Engine() { return _engine; }
    QQuickItem *View() const { return _view.get(); }
    QQuickItem *Item(const char *name, bool visibleOnly = false) const
    {
        return FindItem(_view.get(), QString::fromLatin1(name), visibleOnly);
    }
    // A click in the middle of the named item, once it is there and laid out.
    bool Click(const char *name, bool visibleOnly = true)
    {
        QQuickItem *item = nullptr;
        if (!QTest::qWaitFor([&] { return (item = Item(name, visibleOnly)) != nullptr; })) return false;
        QTest::qWait(30);
        QTest::mouseClick(&Window, Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        return true;
    }
    void Type(const QString &text)
    {
        for (const QChar c : text) QTest::keyClick(&Window, c.toLatin1());
    }

private:
    QQmlEngine _engine;
    std::unique_ptr<QQuickItem> _view;
};

} // namespace zupo::test
