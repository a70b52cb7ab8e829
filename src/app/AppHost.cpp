/*
 * Takes the process from start to the end of its event loop. A start whose arguments can be
 * forwarded ends early; otherwise the lifecycle, pages, web settings, App and window factory are
 * set up in turn, and then the first activation is dispatched. This start's own arguments and
 * those forwarded later take the same path: parsed, given a previous state, then handed to
 * Activate. The main objects are locals of Run and the callbacks refer to them by reference, so
 * the callbacks are valid only while Run is on the stack.
 */
#include "app/AppHost.h"

#include "app/App.h"
#include "app/ApplicationWebSettings.h"
#include "app/Async.h"
#include "app/DispatcherEx.h"
#include "app/RootVisual.h"
#include "app/ShellPages.h"
#include "app/ViewContext.h"
#include "feed/FeedWiring.h"
#include "platform/appmodel/Activation.h"
#include "platform/appmodel/Lifecycle.h"
#include "platform/appmodel/SingleInstance.h"
#include "platform/ui/WindowService.h"
#include "web/WebSettings.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>

Q_LOGGING_CATEGORY(lcHost, "zupo.host")

namespace zupo {

namespace {
void Activate(App &app, platform::appmodel::ActivationArgs args)
{
    using platform::appmodel::ActivationKind;
    switch (args.Kind) {
    case ActivationKind::Launch: RunDetached(app.OnLaunched(args), "launch"); break;
    case ActivationKind::Protocol: RunDetached(app.OnActivated(args), "protocol activation"); break;
    case ActivationKind::ShareTarget: RunDetached(app.OnShareTargetActivated(args), "share activation"); break;
    }
}
} // namespace

int AppHost::Run(int argc, char *argv[])
{
    QGuiApplication qapp(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("zupo"));
    QGuiApplication::setOrganizationName(QStringLiteral("zupo"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Zupo"));
    QGuiApplication::setApplicationVersion(QStringLiteral(ZUPO_VERSION));
    // The style has to be chosen before any QML that imports Qt Quick Controls is loaded.
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    const QStringList args = qapp.arguments().mid(1);
    platform::appmodel::SingleInstance instance(platform::appmodel::SingleInstance::DefaultKey());
    // Forwarding comes first so that such a start returns 0 before it touches the lifecycle, the
    // feed or a window.
    if (instance.TryForward(args)) return 0;
    if (!instance.Listen()) qCWarning(lcHost) << "cannot listen for further starts";

    platform::appmodel::Lifecycle lifecycle;
    const auto previous = lifecycle.Start();
    lifecycle.InstallTerminationHandler();

    // The feed's pages first: the shell's stand-in home page only fills a gap.
    InitializeFeed();
    ShellPages::Register();
    WebSettings::Set(std::make_shared<ApplicationWebSettings>());
    App app;
    DispatcherEx::SetMainView(&app);

    // Locals are destroyed in reverse order: the component goes before its engine, and the engine
    // before app.
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent windowComponent(&engine, QUrl(QStringLiteral("qrc:/Zupo/App/MainWindow.qml")));
    App::SetWindowFactory([&](ViewContext *context, RootVisual *rootVisual) {
        // Initial properties are set before the window's bindings are first evaluated, so they see
        // view and rootVisual at once.
        QObject *obj = windowComponent.createWithInitialProperties(
            {{QStringLiteral("view"), QVariant::fromValue<QObject *>(context)},
             {QStringLiteral("rootVisual"), QVariant::fromValue<QObject *>(rootVisual)}});
        auto *window = qobject_cast<QQuickWindow *>(obj);
        if (!window) {
            qCWarning(lcHost) << "window not created:" << windowComponent.errorString();
            delete obj;
            return;
        }
        // The window goes when its context does. deleteLater puts that off to the event loop,
        // outside the context's destructor.
        QObject::connect(context, &QObject::destroyed, window, &QObject::deleteLater);
        context->Window()->AttachWindow(window);
        if (!context->IsShareView()) lifecycle.Watch(window);
        // A picture of the window for the documentation (and for checking a
        // headless run by eye): ZUPO_SCREENSHOT_PATH, after ZUPO_SCREENSHOT_DELAY_MS.
        const QString shot = qEnvironmentVariable("ZUPO_SCREENSHOT_PATH");
        if (!shot.isEmpty() && !context->IsShareView()) {
            const int delay = qEnvironmentVariableIntValue("ZUPO_SCREENSHOT_DELAY_MS");
            QPointer<QQuickWindow> w(window);
            // An unset, unreadable or non-positive delay gives 2500 ms. With window as context
            // object the timer dies with it.
            QTimer::singleShot(delay > 0 ? delay : 2500, window, [w, shot] {
                if (w && !w->grabWindow().save(shot)) qCWarning(lcHost) << "screenshot not saved:" << shot;
            });
        }
    });

    lifecycle.SetSuspendingHandler([&app] { return app.OnSuspending(); });
    lifecycle.SetResumingHandler([&app] { app.OnResuming(); });
    QObject::connect(&instance, &platform::appmodel::SingleInstance::ArgumentsReceived, &app,
                     [&app](const QStringList &forwarded) {
                         auto a = platform::appmodel::CommandLine::Parse(forwarded);
                         // A forwarded start finds this process alive, so its state is Running and
                         // not the one lifecycle.Start() returned.
                         a.PreviousExecutionState = platform::appmodel::ApplicationExecutionState::Running;
                         Activate(app, a);
                     });

    auto activation = platform::appmodel::CommandLine::Parse(args);
    activation.PreviousExecutionState = previous;
    Activate(app, activation);
    return qapp.exec();
}

} // namespace zupo
