#include "app/application/AppHost.h"
#include "platform/ui/AcceleratorKeys.h"

#include "account/SearchPage.h"
#include "account/SettingsPage.h"

#include "app/application/App.h"
#include "settings/ApplicationSettings.h"
#include "settings/SecurePrefetch.h"
#include "settings/ApplicationWebSettings.h"
#include "core/async/Async.h"
#include "core/async/DispatcherEx.h"
#include "app/navigation/RootVisual.h"
#include "app/pages/ShellPages.h"
#include "app/navigation/ViewContext.h"
#include "account/AccountWiring.h"
#include "background/app/BackgroundWiring.h"
#include "feed/FeedWiring.h"
#include "people/PeopleWiring.h"
#include "upload/UploadWiring.h"
#include "platform/appmodel/Activation.h"
#include "platform/appmodel/Lifecycle.h"
#include "platform/appmodel/SingleInstance.h"
#include "platform/system/HeapArenas.h"
#include "platform/media/MediaPlayer.h"
#include "platform/storage/Files.h"
#include "platform/storage/LocalSettings.h"
#include "platform/ui/WindowService.h"
#include "models/WebSettings.h"

#include <QDeadlineTimer>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QPointer>
#include <QQuickWindow>
#include <QThreadPool>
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

struct AppHost::State
{
    explicit State() : instance(platform::appmodel::SingleInstance::DefaultKey()) {}
    platform::appmodel::SingleInstance instance;
    bool forwarded = false;
    int exitCode = 0;
    platform::appmodel::Lifecycle lifecycle;
    std::unique_ptr<App> app;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQmlComponent> windowComponent;
};

AppHost::AppHost(const QStringList &args) : _state(std::make_unique<State>())
{
    State &s = *_state;
    // One app per user and data folder: a second one on the same settings,
    // vault and session file would overwrite the first one's work.
    using Forward = platform::appmodel::SingleInstance::Forward;
    // The running instance has a current folder of its own: it gets the files by absolute path.
    const QStringList forwarded =
        platform::appmodel::CommandLine::ToArguments(platform::appmodel::CommandLine::Parse(args));
    Forward forward = s.instance.TryForward(forwarded);
    // Two starts at once: the one that did not get the name hands over to
    // the other (which may also have ended meanwhile, freeing the name).
    for (int attempt = 0; forward == Forward::NoInstance && !s.instance.Listen(); ++attempt) {
        if (attempt == 3) {
            qCWarning(lcHost) << "cannot listen for further starts";
            break;
        }
        forward = s.instance.TryForward(forwarded);
    }
    switch (forward) {
    case Forward::NoInstance: break;
    case Forward::Sent: s.forwarded = true; return;
    case Forward::Queued:
        qCWarning(lcHost).noquote() << "Zupo is already running; it is busy and opens this when it answers.";
        s.forwarded = true;
        return;
    case Forward::Unreached:
        qCWarning(lcHost).noquote() << "Zupo is already running but does not answer; nothing was opened. Try again later.";
        s.forwarded = true;
        s.exitCode = 1;
        return;
    }

    // The first page depends on whether a session is stored: its vault lookup
    // runs beside building the window, not before it.
    PrefetchSignedInUser();
    // So is the font list (fontconfig's configuration and caches), on the
    // pool while the window's QML loads: the first text laid out waits only
    // for what is left of it. QFontDatabase is thread-safe; the end of the
    // host waits for the pool.
    QThreadPool::globalInstance()->start([] { QFontDatabase::families(); });

    const auto previous = s.lifecycle.Start();
    s.lifecycle.InstallTerminationHandler();

    // The feed's pages first: the shell's stand-in home page only fills a gap.
    InitializeFeed();
    InitializeAccount();
    InitializePeople();
    InitializeUpload();
    RegisterSearchPage();
    InitializeBackground();
    RegisterSettingsPages();
    ShellPages::Register();
    WebSettings::Set(std::make_shared<ApplicationWebSettings>());
    s.app = std::make_unique<App>();
    App &app = *s.app;
    DispatcherEx::SetMainView(&app);

    s.engine = std::make_unique<QQmlEngine>();
    s.engine->addImportPath(QStringLiteral("qrc:/"));
    RegisterUploadImageProviders(s.engine.get());
    s.windowComponent =
        std::make_unique<QQmlComponent>(s.engine.get(), QUrl(QStringLiteral("qrc:/Zupo/App/MainWindow.qml")));
    QQmlComponent &windowComponent = *s.windowComponent;
    platform::appmodel::Lifecycle &lifecycle = s.lifecycle;
    QQmlEngine *engine = s.engine.get();
    App::SetWindowFactory([&windowComponent, &lifecycle, engine](ViewContext *context, RootVisual *rootVisual) {
        QObject *obj = windowComponent.createWithInitialProperties(
            {{QStringLiteral("view"), QVariant::fromValue<QObject *>(context)},
             {QStringLiteral("rootVisual"), QVariant::fromValue<QObject *>(rootVisual)}});
        auto *window = qobject_cast<QQuickWindow *>(obj);
        if (!window) {
            qCWarning(lcHost) << "window not created:" << windowComponent.errorString();
            delete obj;
            return;
        }
        // Without a controller the engine completes every incubation at once, so
        // each `asynchronous` loader and the list's buffered posts would be built
        // in one go on the GUI thread; the window's controller spreads that work
        // over the idle time between frames.
        if (!engine->incubationController()) engine->setIncubationController(window->incubationController());
        QObject::connect(context, &QObject::destroyed, window, &QObject::deleteLater);
        context->Window()->AttachWindow(window);
        platform::ui::AcceleratorKeys::For(window); // Enter presses a focused button
        if (!context->IsShareView()) lifecycle.Watch(window);
        // A picture of the window for the documentation (and for checking a
        // headless run by eye): ZUPO_SCREENSHOT_PATH, after ZUPO_SCREENSHOT_DELAY_MS.
        const QString shot = qEnvironmentVariable("ZUPO_SCREENSHOT_PATH");
        if (!shot.isEmpty() && !context->IsShareView()) {
            const int delay = qEnvironmentVariableIntValue("ZUPO_SCREENSHOT_DELAY_MS");
            QPointer<QQuickWindow> w(window);
            QTimer::singleShot(delay > 0 ? delay : 2500, window, [w, shot] {
                if (w && !w->grabWindow().save(shot)) qCWarning(lcHost) << "screenshot not saved:" << shot;
            });
        }
    });

    s.lifecycle.SetSuspendingHandler([&app] { return app.OnSuspending(); });
    s.lifecycle.SetResumingHandler([&app] { app.OnResuming(); });
    QObject::connect(&s.instance, &platform::appmodel::SingleInstance::ArgumentsReceived, &app,
                     [&app](const QStringList &forwarded) {
                         qCInfo(lcHost) << "a second start handed over its command line";
                         auto a = platform::appmodel::CommandLine::Parse(forwarded);
                         a.PreviousExecutionState = platform::appmodel::ApplicationExecutionState::Running;
                         Activate(app, a);
                     });

    auto activation = platform::appmodel::CommandLine::Parse(args);
    activation.PreviousExecutionState = previous;
    Activate(app, activation);
}

AppHost::~AppHost()
{
    if (!_state) return;
    // Calls still waiting for replies end first, while the pages, view models
    // and windows they come back to are whole; the app's work ends with it.
    if (_state->app) {
        // What the app queued for the event loop (continuations of those calls
        // among it) runs now too, in a few rounds: what runs can hand work to
        // the pool or the file writer and come back queued again (a cached video's
        // entry written to the cache list, the next trim let in). A call it starts ends at once.
        // The cache list's trims, one after the other, are seen to their end:
        // one left suspended loses its video's entry and leaks its frame.
        // Bounded, so a long job on the pool does not hold the exit; a trim
        // under way gets longer, as on a busy machine or a slow disk it
        // outlasts the rounds' time.
        const QDeadlineTimer rounds(2000), trims(10000);
        const ApplicationSettings &settings = ApplicationSettings::Current();
        for (int round = 0;; ++round) {
            const bool trimming = settings.IsTrimmingCache();
            const QDeadlineTimer &deadline = trimming ? trims : rounds;
            if ((round >= 8 && !trimming) || deadline.hasExpired()) break;
            App::CancelWebCalls();
            QThreadPool::globalInstance()->waitForDone(int(deadline.remainingTime()));
            platform::storage::FlushFileWrites(); // an awaited write's continuation comes back queued
            QCoreApplication::sendPostedEvents();
        }
        App::CancelWebCalls();
        if (settings.IsTrimmingCache()) qCWarning(lcHost) << "the media cache list's trimming did not end in time";
    }
    App::SetWindowFactory({});
    // Each view (its pages hold views of the engine, the sign-in modal's among
    // them in the popup layer) goes before the engine, and while the
    // application object is whole: first its window (the views bound to the
    // pages), then the pages. Left to the application object's end, the main
    // view's pages went after the windowing system, and a view still bound to
    // one laid itself out again there.
    for (ViewContext *view : {ViewContext::Share(), ViewContext::Main()}) {
        if (!view) continue;
        if (QWindow *window = view->Window()->Window()) {
            // the window going is the app's end, not a close or hide to suspend for
            window->removeEventFilter(&_state->lifecycle);
            QObject::disconnect(window, nullptr, &_state->lifecycle, nullptr);
            delete window;
        }
        delete view;
    }
    ViewContext::ClearShare();
    // The order Run's locals always ended in: component, engine, then the app.
    _state->windowComponent.reset();
    _state->engine.reset();
    _state->app.reset();
    platform::storage::LocalSettings::Current().Flush(); // nothing the app wrote is lost at exit
    platform::storage::FlushFileWrites();
}

bool AppHost::Forwarded() const { return _state->forwarded; }

void AppHost::PrepareProcess()
{
    platform::system::LimitHeapArenas(); // before any thread starts
    platform::media::PrepareMediaBackend();
}

void AppHost::ConfigureApplication()
{
    QGuiApplication::setApplicationName(QStringLiteral("zupo"));
    QGuiApplication::setOrganizationName(QStringLiteral("zupo"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Zupo"));
    QGuiApplication::setApplicationVersion(QStringLiteral(ZUPO_VERSION));
    QQuickStyle::setStyle(QStringLiteral("Basic"));
}

int AppHost::Run(int argc, char *argv[])
{
    PrepareProcess();
    QGuiApplication qapp(argc, argv);
    ConfigureApplication();

    AppHost host(qapp.arguments().mid(1));
    if (host.Forwarded()) return host._state->exitCode;
    return qapp.exec();
}

} // namespace zupo
