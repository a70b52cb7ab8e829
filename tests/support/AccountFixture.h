#pragma once
// What the account pages' tests share: the app object against a scripted
// server (a vault of their own, the web client as the pages' seam), and a
// frame's pages shown through the shell's frame view in a real window.

#include <QAtomicInt>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QThread>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>
#include <memory>

#include "account/AccountServices.h"
#include "account/LoggedInSuccessActionParam.h"
#include "app/application/App.h"
#include "core/EventAggregator.h"
#include "core/Events.h"
#include "core/async/DispatcherEx.h"
#include "platform/security/CredentialVault.h"
#include "platform/ui/Frame.h"
#include "support/EndToEnd.h"
#include "support/QmlWindow.h"
#include "support/TimeoutScale.h"

namespace zupo::test {

// The app's API and media hosts at `baseUrl`, a memory vault, the app object.
inline std::unique_ptr<App> StartAccountApp(const QString &baseUrl, QObject *mainView)
{
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    qputenv("ZUPO_API_URL", baseUrl.toUtf8());
    qputenv("ZUPO_MEDIA_URL", baseUrl.toUtf8());
    // One vault at a time, kept here: a caller may put its own in its place.
    static std::unique_ptr<platform::security::MemoryVault> vault;
    vault = std::make_unique<platform::security::MemoryVault>();
    platform::security::SetVault(vault.get());
    DispatcherEx::SetMainView(mainView);
    auto app = std::make_unique<App>();
    AccountServices::Current().Api = [] { return &App::Api(); };
    return app;
}

// The sign-ins published on a bus: how many, how many on the GUI thread (the
// share window publishes from the pool), how many carried an action, and the
// last action seen on the GUI thread.
class SignInRecorder : public QObject, public IEventHandler<LoggedIn>
{
public:
    QAtomicInt Count;
    QAtomicInt OnGuiThread;
    QAtomicInt WithAction;
    std::shared_ptr<LoggedInSuccessActionParam> Last;
    void Handle(const LoggedIn &e) override
    {
        Count.fetchAndAddOrdered(1);
        if (e.LoginSuccessAction) WithAction.fetchAndAddOrdered(1);
        if (QThread::currentThread() == qApp->thread()) {
            OnGuiThread.fetchAndAddOrdered(1);
            Last = e.LoginSuccessAction;
        }
    }
    void Clear()
    {
        Count = 0;
        OnGuiThread = 0;
        WithAction = 0;
        Last.reset();
    }
};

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
        return ShowInWindow(component, {{"frame", QVariant::fromValue<QObject *>(frame)}}, Window, size, _view);
    }
    void Reset() { _view.reset(); }
    QQmlEngine &Engine() { return _engine; }
    QQuickItem *View() const { return qobject_cast<QQuickItem *>(_view.get()); }
    QQuickItem *Item(const char *name, bool visibleOnly = false) const
    {
        return FindItem(View(), QString::fromLatin1(name), visibleOnly);
    }
    // A click in the middle of the named item, once it is there and laid out.
    bool Click(const char *name, bool visibleOnly = true)
    {
        QQuickItem *item = nullptr;
        if (!test::WaitFor([&] { return (item = Item(name, visibleOnly)) != nullptr; })) return false;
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
    std::unique_ptr<QObject> _view;
};

} // namespace zupo::test
