#include "app/application/App.h"

#include "account/FullScreenLoginModal.h"

#include "account/LoginModalParam.h"
#include "settings/ApplicationSettings.h"
#include "core/async/Async.h"
#include "app/navigation/BasePage.h"
#include "app/window/CustomTitleBarControl.h"
#include "core/EventAggregator.h"
#include "core/Events.h"
#include "core/Extensions.h"
#include "app/application/LaunchParameters.h"
#include "app/window/LeftNavPaneControl.h"
#include "app/navigation/NavigationExtensions.h"
#include "app/application/NeighbourServices.h"
#include "core/PageTypes.h"
#include "app/navigation/PopupPageManager.h"
#include "core/ResourceHelper.h"
#include "app/navigation/RootVisual.h"
#include "app/application/SuspensionManager.h"
#include "core/async/TaskManager.h"
#include "feed/TimelinePrefetch.h"
#include "app/navigation/ViewContext.h"
#include "web/ClientEvents.h"
#include "web/NavigationSectionObserver.h"
#include "web/SkrivoService.h"
#include "models/ZupoAuthToken.h"
#include "models/ZupoUserModel.h"
#include "platform/appmodel/ShareTarget.h"
#include "platform/background/BackgroundTaskRegistry.h"
#include "platform/background/TaskScheduler.h"
#include "platform/system/CrashHandler.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Frame.h"
#include "platform/ui/WindowService.h"
#include "web/DataConsistencyProvider.h"

#include <QCoro/QCoroTimer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QLoggingCategory>
#include <QMutex>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <QUuid>

Q_LOGGING_CATEGORY(lcApp, "zupo.app")

namespace zupo {

namespace {
QPointer<App> g_app;
bool g_clearBackStack = false;
bool g_clearLastPage = false;
bool g_isSigningOut = false;
std::unique_ptr<LaunchParameters> g_launchParams;
QPointer<platform::appmodel::ShareOperation> g_share;
std::shared_ptr<INotificationChecker> g_checker;
std::shared_ptr<ITileHelper> g_tiles;
std::function<void(const QUrl &)> g_launcher;
App::WindowFactory g_windowFactory;
int g_signOutTileDelayMs = 1000;


bool HasSession() { return ApplicationSettings::Current().ZupoSession() != nullptr; }

// The root frame seen by the client-event section observer.
class SectionFrameAdapter : public SectionFrame
{
public:
    explicit SectionFrameAdapter(platform::ui::Frame *frame) : SectionFrame(frame), _frame(frame)
    {
        // The section changes as the page arrives, before its own arrival
        // code logs its impression (the frame's Navigated comes after that).
        connect(frame, &platform::ui::Frame::ContentChanged, this, [this] {
            if (_frame && _frame->Content()) emit Navigated(_frame->Content()->TypeName());
        });
    }
    QStringList BackStackPageTypeNames() const override
    {
        QStringList out;
        if (_frame)
            for (const auto &e : _frame->BackStack()) out << e.SourcePageType;
        return out;
    }

private:
    QPointer<platform::ui::Frame> _frame;
};
} // namespace

App::App(QObject *parent) : QObject(parent)
{
    g_app = this;
    // Crash reports: files under the local folder "crashReports", written at
    // std::terminate, at a fatal signal and for a task that failed unobserved.
    InstallCrashReporting();
    // The theme is dark: the QML views use the dark palette throughout.
    LaunchParameters::SetContextProvider([] {
        return LaunchParameters::Context{ApplicationSettings::Current().UserId(),
                                         [](const QString &key) { return ResourceHelper::GetString(key); }};
    });
    BasePage::SetParameterDecoder([](const QString &text) { return Serialization::DeserializeType(text); });
    NavigationExtensions::SetObjectWriter([](const QObject *o) { return Serialization::SerializeType(o); });
    SuspensionManager::SetRecordCodec([](const QObject *o) { return Serialization::SerializeType(o); },
                                      [](const QString &text) -> QObject * {
                                          try {
                                              auto o = Serialization::DeserializeType(text);
                                              if (o) o->setParent(qApp);
                                              return o.release();
                                          } catch (const std::exception &) {
                                              return nullptr;
                                          }
                                      });
    SuspensionManager::SetCleanUpWaiter([]() -> QCoro::Task<> { co_await TaskManager::CleanUpTasks().WaitForEmptyQueue(); });
    InstallUserModelServices();
}

App::~App() = default;

App *App::Instance() { return g_app; }

// ---- launch state

LaunchParameters *App::LaunchParams() { return g_launchParams.get(); }
void App::SetLaunchParams(std::unique_ptr<LaunchParameters> target) { g_launchParams = std::move(target); }
platform::appmodel::ShareOperation *App::ShareTargetActivatedArgs() { return g_share; }
void App::SetShareTargetActivatedArgs(platform::appmodel::ShareOperation *share) { g_share = share; }
bool App::ClearBackStack() { return g_clearBackStack; }
void App::SetClearBackStack(bool v) { g_clearBackStack = v; }
bool App::ClearLastPage() { return g_clearLastPage; }
void App::SetClearLastPage(bool v) { g_clearLastPage = v; }
bool App::IsSigningOut() { return g_isSigningOut; }
void App::SetSignOutTileDelay(int ms) { g_signOutTileDelayMs = ms; }

// ---- services

NavigationSectionObserver &App::SectionObserver() { return NavigationSectionObserver::Shared(); }

INotificationChecker *App::NotificationCheckerInstance() { return g_checker.get(); }
void App::SetNotificationChecker(std::shared_ptr<INotificationChecker> checker) { g_checker = std::move(checker); }
ITileHelper *App::TileHelperInstance() { return g_tiles.get(); }
void App::SetTileHelper(std::shared_ptr<ITileHelper> tiles) { g_tiles = std::move(tiles); }
void App::SetLauncher(std::function<void(const QUrl &)> launcher) { g_launcher = std::move(launcher); }
void App::Launch(const QUrl &url)
{
    // The app's own links open in the app, as a link from outside would: the
    // system reaches us for the scheme only where our desktop entry is
    // installed and registered.
    if (url.scheme().compare(QLatin1String("zupo"), Qt::CaseInsensitive) == 0 && g_app) {
        platform::appmodel::ActivationArgs args;
        args.Kind = platform::appmodel::ActivationKind::Protocol;
        args.Uri = url.toString();
        args.PreviousExecutionState = platform::appmodel::ApplicationExecutionState::Running;
        RunDetached(g_app->OnActivated(std::move(args)), "own link");
        return;
    }
    if (g_launcher) g_launcher(url);
    else QDesktopServices::openUrl(url);
}

// ---- view-bound

platform::ui::Frame *App::RootFrame() { return ViewContext::Current()->RootFrame(); }
zupo::RootVisual *App::RootVisual() { return zupo::RootVisual::Of(ViewContext::Current()); }
bool App::IsInShareWindow() { return ViewContext::Current()->IsShareView(); }
double App::WindowHeight() { return ViewContext::Current()->Window()->Height(); }
void App::SetWindowFactory(WindowFactory factory) { g_windowFactory = std::move(factory); }
bool App::IsActivePage(const platform::ui::Page *page) { return NavigationExtensions::IsActivePage(page); }

bool App::PageFlowIsRightToLeft()
{
    return ResourceHelper::GetString(QStringLiteral("PageFlowDirection")) == QLatin1String("RightToLeft");
}

void App::SubscribeToResuming(BasePage *page) { ViewContext::Current()->Bus()->Subscribe(page); }

namespace {
ViewContext *ContextOf(platform::ui::Page *page)
{
    auto *frame = page ? page->Frame() : nullptr;
    auto *ctx = frame ? qobject_cast<ViewContext *>(frame->Context()) : nullptr;
    return ctx ? ctx : ViewContext::Current();
}
} // namespace

void App::PublishPinState(platform::ui::Page *page, bool isPinVisible, bool isPinPressed)
{
    ContextOf(page)->Bus()->Publish(PinStateChanged{isPinVisible, isPinPressed});
}

void App::PublishTitleBarChanged() { ViewContext::Main()->Bus()->Publish(TitleBarChanged{}); }

// ---- launch

QCoro::Task<> App::OnLaunched(platform::appmodel::ActivationArgs args)
{
    QPointer<App> self(this);
    ApplicationSettings::Current().SetApplicationName(ResourceHelper::GetString(QStringLiteral("zupo")));
    co_await RefreshCurrentUser();
    if (!self) co_return;

    // A target of an earlier launch is not reused when this argument fails.
    g_launchParams.reset();
    try {
        const QString text = args.Arguments;
        std::unique_ptr<LaunchParameters> target;
        if (text.isEmpty()) target = nullptr;
        else if (text.startsWith(QLatin1Char('{'))) target = LaunchParameters::FromJson(text);
        else target = std::make_unique<LaunchParameters>(text);
        if (target && target->Type().isNull()) target.reset();
        g_launchParams = std::move(target);
    } catch (const std::exception &e) {
        qCInfo(lcApp) << "launch argument ignored:" << e.what();
    }

    co_await SetRootFrame(args.PreviousExecutionState, ViewContext::Main());
    if (!self) co_return;
    ViewContext::Main()->Window()->SetPreferredMinSize(400, 500);

    try {
        co_await ShowEndOfServiceNotice();
    } catch (const std::exception &e) {
        qCInfo(lcApp) << "end-of-service notice:" << e.what();
    }
    if (!self) co_return;
    try {
        co_await RegisterBackgroundTasks();
    } catch (const std::exception &e) {
        qCInfo(lcApp) << "background task registration:" << e.what();
    }
    if (!self) co_return;
    co_await StartPollerIfSignedIn();
}

QCoro::Task<> App::ShowEndOfServiceNotice()
{
    const QUrl help(ApplicationSettings::Current().HelpUrl());
    platform::ui::MessageDialog dialog(
        QStringLiteral("Zupo on Windows is no longer supported or available in the Windows App Store from January 17, "
                       "2017. More here ")
        + help.host() + help.path() + QStringLiteral("."));
    dialog.AddCommand(QStringLiteral("close"), 0);
    dialog.AddCommand(QStringLiteral("more info"), 1);
    dialog.SetCancelCommandIndex(0);
    qCInfo(lcApp) << "end-of-service notice";
    const std::optional<int> chosen = co_await dialog.ShowAsync(ViewContext::Main()->Dialogs());
    qCInfo(lcApp) << "end-of-service notice closed";
    if (chosen == 1) Launch(help);
}

QCoro::Task<> App::RegisterBackgroundTasks()
{
    auto &registry = platform::background::BackgroundTaskRegistry::Current();
    if (registry.AllTasks().size() != 2) {
        co_await Extensions::RegisterBackgroundTimedTask(QStringLiteral("Zupo.Background.ZupoBackgroundTask"));
        co_await Extensions::RegisterBackgroundTimedTask(
            QStringLiteral("Zupo.BackgroundCacheCleanup.CacheCleanupBackgroundTask"),
            platform::background::SystemConditionType::UserNotPresent);
    }
    // every start makes sure they run: systemd user units, or the app's own
    // timer while it is open. The launch does not wait for it (systemctl runs
    // on a thread of its own and may wait long for a busy user manager).
    static platform::background::TaskScheduler *scheduler = new platform::background::TaskScheduler(qApp);
    RunDetached(scheduler->Schedule(registry.AllTasks()), "background task scheduling");
}

QCoro::Task<> App::StartPollerIfSignedIn()
{
    // A launch is always the main window's, also while the share window is the one served.
    if (HasSession() && !ViewContext::Main()->IsShareView())
        if (auto *checker = NotificationCheckerInstance()) co_await checker->Start();
}

QCoro::Task<> App::RefreshCurrentUser()
{
    const QString userId = ApplicationSettings::Current().UserId();
    if (userId.isEmpty()) co_return;
    std::shared_ptr<ZupoUserModel> user = co_await FetchUser(userId);
    // On an error nothing changes.
    if (!user) co_return;
    ApplicationSettings::Current().SetUser(user);
    ViewContext::Main()->Bus()->Publish(UserUpdated{});
}

QCoro::Task<> App::SetRootFrame(platform::appmodel::ApplicationExecutionState previous)
{
    co_await SetRootFrame(previous, ViewContext::Current());
}

QCoro::Task<> App::SetRootFrame(platform::appmodel::ApplicationExecutionState previous, ViewContext *ctx)
{
    QPointer<App> self(this);
    QPointer<ViewContext> context(ctx);
    bool restored = false;
    if (!ctx->Content()) {
        // Its window is made for this view, whichever is served meanwhile.
        std::optional<ViewContext::Serving> making(std::in_place, ctx);
        auto *rv = new zupo::RootVisual(ctx, ctx);
        ctx->SetContent(rv);
        ctx->SetRootFrame(rv->RootFrame());
        if (!ctx->IsShareView()) rv->SetLeftNavPane(new LeftNavPaneControl(ctx, rv));
        if (g_windowFactory) g_windowFactory(ctx, rv);
        making.reset();
        // The main window's history is saved even when it opens while a share is in progress.
        if (!ctx->IsShareView()) {
            SectionObserver().SubscribeToNavigation(new SectionFrameAdapter(rv->RootFrame()));
            FollowPageForCrashReports(rv->RootFrame());
            SuspensionManager::RegisterFrame(rv->RootFrame(), QStringLiteral("AppFrame"));
            rv->RootFrame()->SetCacheSize(2);
            if (previous == platform::appmodel::ApplicationExecutionState::Terminated) {
                SetAnimations();
                if (!g_launchParams) {
                    CustomTitleBarControl::Show(ctx);
                    auto &settings = ApplicationSettings::Current();
                    const QString stored = settings.MigrationVersion();
                    if (stored.isEmpty() || stored == settings.ClientVersion()) {
                        try {
                            co_await SuspensionManager::RestoreAsync();
                            // A restore that brings back no page counts as none,
                            // so the window does not stay empty.
                            restored = context && context->RootFrame() && context->RootFrame()->Content();
                        } catch (const std::exception &e) {
                            qCInfo(lcApp) << "session not restored:" << e.what();
                        }
                    }
                }
            }
        }
    }
    if (!self || !context) co_return;
    // The window being set up is the one served, also while the other is open.
    ViewContext::Serving serving(ctx);
    platform::ui::Frame *root = ctx->RootFrame();
    if (!root->Content() && !ctx->IsShareView()) {
        CustomTitleBarControl::Show(ctx);
        SetAnimations();
    }
    if (restored) qCInfo(lcApp) << "session restored:" << root->Content()->TypeName();
    if (!(restored || (root->Content() && !g_launchParams))) {
        qCInfo(lcApp) << "first page chosen";
        if (g_launchParams && (HasSession() || g_launchParams->IsAvailableLoggedOut())) {
            if (!root->Content())
                NavigationExtensions::NavigateWithObject(root, QString::fromLatin1(PageTypes::SplashPage),
                                                         g_launchParams.get());
            else
                g_launchParams->Navigate();
        } else {
            // Signed out the home list's first page needs no session: it is
            // asked for now, while the splash, window and list are built.
            if (!HasSession()) TimelinePrefetch::Start(TimelinePrefetch::LoggedOutHome());
            LaunchParameters home;
            home.SetType(QString::fromLatin1(PageTypes::HomeTimelinePage));
            NavigationExtensions::NavigateWithObject(root, QString::fromLatin1(PageTypes::SplashPage), &home);
        }
    }
    ctx->Window()->Activate();
    if (HasSession())
        if (auto *tiles = TileHelperInstance()) tiles->StopPeriodicUpdatesAndClear();
}

void App::SetAnimations()
{
    // Our frame has no content transitions; the root frame never animates
    // between pages, so there is nothing to clear.
}

QCoro::Task<> App::OnActivated(platform::appmodel::ActivationArgs args)
{
    if (args.Kind == platform::appmodel::ActivationKind::Protocol) {
        // A link that cannot be parsed leaves no target (not the last one).
        g_launchParams.reset();
        try {
            auto target = std::make_unique<LaunchParameters>(args.Uri);
            if (!target->Type().isNull()) g_launchParams = std::move(target);
        } catch (const std::exception &e) {
            qCInfo(lcApp) << "protocol link ignored:" << e.what();
        }
    }
    ApplicationSettings::Current().SetAutoPlayZupos(false);
    // Links open in the main window, also while the share window is open.
    co_await SetRootFrame(args.PreviousExecutionState, ViewContext::Main());
}

QCoro::Task<> App::OnShareTargetActivated(platform::appmodel::ActivationArgs args)
{
    auto target = std::make_unique<LaunchParameters>();
    if (HasSession()) {
        target->SetType(QString::fromLatin1(PageTypes::ImportSharePage));
    } else {
        target->SetType(QString::fromLatin1(PageTypes::ImportLoggedOutPage));
        target->SetIsAvailableLoggedOut(true);
    }
    g_launchParams = std::move(target);
    // A fresh view with its own bus and popup layer.
    ViewContext *share = ViewContext::NewShare();
    g_share = new platform::appmodel::ShareOperation(args.Files, share);
    // A reported share is over: its window closes (after the reporter's turn).
    QPointer<ViewContext> shareView(share);
    auto closeWindow = [shareView] {
        if (shareView && shareView->Window()) shareView->Window()->Close();
    };
    connect(g_share, &platform::appmodel::ShareOperation::Completed, share, closeWindow, Qt::QueuedConnection);
    connect(g_share, &platform::appmodel::ShareOperation::Failed, share, closeWindow, Qt::QueuedConnection);
    co_await SetRootFrame(args.PreviousExecutionState, share);
    if (auto *rv = zupo::RootVisual::Of(share)) rv->HideNavPanel();
    QPointer<App> self(this);
    disconnect(share->Window(), &platform::ui::WindowService::VisibilityChanged, this, nullptr);
    connect(share->Window(), &platform::ui::WindowService::VisibilityChanged, this,
            &App::ShareWindowVisibilityChanged);
}

void App::ShareWindowVisibilityChanged(bool visible)
{
    if (visible) return;
    if (ViewContext *share = ViewContext::Share())
        disconnect(share->Window(), &platform::ui::WindowService::VisibilityChanged, this, nullptr);
    if (g_share) g_share->ReportCompleted();
    g_share = nullptr;
}

// ---- suspension, resumption, sign-out

QCoro::Task<> App::OnSuspending()
{
    SkrivoService().Log(new SessionEndedEvent());
    try {
        co_await SuspensionManager::SaveAsync();
    } catch (const SuspensionManagerException &e) {
        // The rest of the suspension still runs; the next start finds no session to restore.
        qCWarning(lcApp) << "session state not saved:" << e.Inner.c_str();
    }
    if (auto *checker = NotificationCheckerInstance()) checker->Stop();
    ApplicationSettings::Current().SetAutoPlayZupos(false);
}

void App::OnResuming()
{
    ViewContext::Main()->Bus()->Publish(AppResuming{});
    SkrivoService().Log(new SessionStartedEvent());
    // Only the main window suspends and resumes (the share window never does), so
    // a resumption is not the share view's even while the share window is open.
    RunDetached(
        []() -> QCoro::Task<> {
            if (HasSession() && !ViewContext::Main()->IsShareView())
                if (auto *checker = NotificationCheckerInstance()) co_await checker->Start();
        }(),
        "poller start on resume");
}

QCoro::Task<> App::SignOut()
{
    if (g_isSigningOut) co_return;
    g_isSigningOut = true;
    // Each step runs whatever the one before did, and the flag is always
    // reset: a failure must not block every later sign-out.
    auto step = [](const char *what, auto &&fn) {
        try {
            fn();
        } catch (const std::exception &e) {
            qCWarning(lcApp) << "sign-out step failed:" << what << e.what();
        }
    };
    auto &settings = ApplicationSettings::Current();
    // A keyring that is locked or cannot be reached keeps the session: this
    // run is signed out all the same, the next start finishes the removal,
    // and the user is told that sign-out did not finish.
    bool removed = true;
    step("secure objects", [&] { removed = settings.ForgetSignedInUser(); });
    SetClearBackStack(true);
    try {
        co_await settings.SetRecentSearches({});
    } catch (const std::exception &e) {
        qCWarning(lcApp) << "sign-out: recent searches:" << e.what();
    }
    step("event", [] { ViewContext::Main()->Bus()->Publish(SigningOut{}); });
    step("home", [] {
        if (auto *root = ViewContext::Main()->RootFrame()) root->Navigate(QString::fromLatin1(PageTypes::HomeTimelinePage));
    });
    step("poller", [] {
        if (auto *checker = NotificationCheckerInstance()) checker->Stop();
    });
    step("last check", [&] { settings.SetLastNotificationsCheck(0); });
    step("last toast", [&] { settings.SetValue(QStringLiteral("LastNotificationToastId"), QVariant()); });
    step("consistency", [] { DataConsistency().Clear(); });
    // the address book matches are the signed-in user's and must not outlive the session
    step("contacts", [] { ApplicationSettings::ClearContactCache(); });
    co_await QCoro::sleepFor(std::chrono::milliseconds(g_signOutTileDelayMs));
    try {
        if (auto *tiles = TileHelperInstance()) co_await tiles->ResetMainTile(false);
    } catch (const std::exception &e) {
        qCWarning(lcApp) << "sign-out: tile reset:" << e.what();
    }
    g_isSigningOut = false;
    if (!removed) {
        auto notice = std::make_shared<platform::ui::MessageDialog>(ResourceHelper::GetString(QStringLiteral("SignOutNotFinishedMsg")));
        notice->AddCommand(QStringLiteral("close"), 0);
        notice->SetCancelCommandIndex(0);
        try {
            co_await notice->ShowAsync(ViewContext::Main()->Dialogs());
        } catch (const std::exception &e) {
            qCWarning(lcApp) << "sign-out notice:" << e.what();
        }
    }
}

// ---- dialogs

void App::ShowLoginDialog() { ShowLoginDialog(std::shared_ptr<LoggedInSuccessActionParam>()); }
void App::ShowSignupDialog() { FullScreenLoginModal::Open(LoginModalPivotTypes::Signup, nullptr); }

void App::ShowLoginDialog(std::shared_ptr<LoggedInSuccessActionParam> onSuccess)
{
    FullScreenLoginModal::Open(LoginModalPivotTypes::Login, std::move(onSuccess));
}

void App::ShowLoginDialog(int loginSuccessAction, const QString &userId)
{
    auto onSuccess = std::make_shared<LoggedInSuccessActionParam>();
    onSuccess->SetLoginSuccessAction(LoginSuccessAction(loginSuccessAction));
    onSuccess->SetUserId(userId);
    ShowLoginDialog(std::move(onSuccess));
}

// ---- crash reports

QString App::GetHash(const QString &algorithmName, const QString &text)
{
    QCryptographicHash::Algorithm algorithm = QCryptographicHash::Sha1;
    if (algorithmName.compare(QLatin1String("SHA256"), Qt::CaseInsensitive) == 0) algorithm = QCryptographicHash::Sha256;
    else if (algorithmName.compare(QLatin1String("MD5"), Qt::CaseInsensitive) == 0) algorithm = QCryptographicHash::Md5;
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), algorithm).toHex());
}

QString App::CrashDescription(const QString &typeName, const QString &message, const QString &stackTrace)
{
    QString text = typeName + QLatin1Char('\n') + message.trimmed() + QLatin1Char('\n') + stackTrace;
    platform::ui::Frame *root = ViewContext::Main()->RootFrame();
    if (zupo::RootVisual::Of(ViewContext::Main()) && root && root->Content())
        text += QStringLiteral("\n\nPage: ") + root->Content()->TypeName();
    return text + QStringLiteral("\nProblemHash:") + GetHash(QStringLiteral("SHA1"), text);
}

QString App::CrashReportsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/crashReports");
}

namespace {
QByteArray CrashReportHeader()
{
    return QStringLiteral("AppId: %1\n").arg(ApplicationSettings::Current().CrashAppId()).toUtf8();
}
} // namespace

QString App::WriteCrashReport(const QString &typeName, const QString &message, const QString &stackTrace)
{
    const QString folder = CrashReportsFolder();
    if (!QDir().mkpath(folder)) return {};
    const QString path = folder + QLatin1Char('/') + platform::system::CrashHandler::NewReportName();
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(CrashReportHeader());
    f.write(CrashDescription(typeName, message, stackTrace).toUtf8());
    if (!f.commit()) return {};
    qCWarning(lcApp) << "crash report written:" << path;
    return path;
}

void App::InstallCrashReporting()
{
    platform::system::CrashHandler::Install(CrashReportsFolder(), CrashReportHeader(),
                                            [](const QString &type, const QString &message, const QString &stack) {
                                                WriteCrashReport(type, message, stack);
                                            });
    // A task that failed with nobody awaiting it is reported, and the app goes on.
    SetDetachedFailureReporter([](const char *what, const std::exception_ptr &error) {
        QString type = QStringLiteral("unknown exception"), message;
        try {
            std::rethrow_exception(error);
        } catch (const std::exception &e) {
            type = platform::system::CrashHandler::TypeName(typeid(e).name());
            message = QString::fromUtf8(e.what());
        } catch (...) {
        }
        WriteCrashReport(type, message, QStringLiteral("in the task: ") + QString::fromUtf8(what));
    });
}

void App::FollowPageForCrashReports(platform::ui::Frame *rootFrame)
{
    // The signal handler cannot ask the frame: it is told the page part after every change.
    auto update = [rootFrame = QPointer<platform::ui::Frame>(rootFrame)] {
        platform::ui::Page *page = rootFrame ? rootFrame->Content() : nullptr;
        platform::system::CrashHandler::SetPagePart(
            page ? (QStringLiteral("\n\nPage: ") + page->TypeName()).toUtf8() : QByteArray());
    };
    connect(rootFrame, &platform::ui::Frame::ContentChanged, rootFrame, update);
    update();
}

} // namespace zupo
