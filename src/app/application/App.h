#pragma once
// The application object: process-wide launch state, the navigation flags the
// page base consumes, the lazily made shared services, the view-bound
// accessors (root frame, root visual), and the launch, activation,
// suspension, resumption and sign-out sequences.

#include "platform/appmodel/Activation.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

namespace platform::ui {
class Frame;
class Page;
} // namespace platform::ui
namespace platform::appmodel {
class ShareOperation;
}

namespace zupo {

class BasePage;
class DataConsistencyProvider;
class INotificationChecker;
class ITileHelper;
class LaunchParameters;
class LoggedInSuccessActionParam;
class NavigationSectionObserver;
class RootVisual;
class SkrivoService;
class ViewContext;
class WebDataProvider;
class ZupoUserModel;

class App : public QObject
{
    Q_OBJECT
public:
    // Persisted page type names the shell itself navigates to.
    static constexpr const char *HomeTimelinePageType = "Zupo.Views.HomeTimelinePage";
    static constexpr const char *SplashPageType = "Zupo.Views.SplashPage";

    // Constructor: crash reporting, the dark theme; one per process.
    explicit App(QObject *parent = nullptr);
    ~App() override;
    static App *Instance();

    // ---- launch state
    static LaunchParameters *LaunchParams();
    static void SetLaunchParams(std::unique_ptr<LaunchParameters> target);
    static platform::appmodel::ShareOperation *ShareTargetActivatedArgs();
    static void SetShareTargetActivatedArgs(platform::appmodel::ShareOperation *share);
    // Requests to the next arriving page (the page base resets them).
    static bool ClearBackStack();
    static void SetClearBackStack(bool v);
    static bool ClearLastPage();
    static void SetClearLastPage(bool v);
    static bool IsSigningOut();

    // ---- shared services, made on first use
    static WebDataProvider &Api();
    // Ends the web calls still running (each resumes with a cancelled
    // result); the host calls it first when the app goes.
    static void CancelWebCalls();
    static DataConsistencyProvider &DataConsistency();
    static zupo::SkrivoService &SkrivoService();
    static NavigationSectionObserver &SectionObserver();
    // Services of later subsystems; null until installed.
    static INotificationChecker *NotificationCheckerInstance();
    static void SetNotificationChecker(std::shared_ptr<INotificationChecker> checker);
    static ITileHelper *TileHelperInstance();
    static void SetTileHelper(std::shared_ptr<ITileHelper> tiles);
    // Opens an address outside the app (the desktop's browser unless replaced).
    static void SetLauncher(std::function<void(const QUrl &)> launcher);
    static void Launch(const QUrl &url);

    // ---- view-bound
    // The root frame of the current view's root visual; null without one.
    static platform::ui::Frame *RootFrame();
    static zupo::RootVisual *RootVisual();
    // True while the current view is the share window.
    static bool IsInShareWindow();
    static double WindowHeight();
    // Makes the window of a view once its root visual exists (the executable
    // loads the QML window here; tests run without windows).
    using WindowFactory = std::function<void(ViewContext *context, zupo::RootVisual *rootVisual)>;
    static void SetWindowFactory(WindowFactory factory);

    // Whether the page shown in the root frame is this page.
    static bool IsActivePage(const platform::ui::Page *page);

    // Page-base plumbing: flow direction from the string table, resumption
    // subscription, the pin state every page starts with.
    static bool PageFlowIsRightToLeft();
    static void SubscribeToResuming(BasePage *page);
    static void PublishPinState(platform::ui::Page *page, bool isPinVisible, bool isPinPressed);
    static void PublishTitleBarChanged();

    // ---- activation
    QCoro::Task<> OnLaunched(platform::appmodel::ActivationArgs args);
    QCoro::Task<> OnActivated(platform::appmodel::ActivationArgs args);
    QCoro::Task<> OnShareTargetActivated(platform::appmodel::ActivationArgs args);
    QCoro::Task<> RefreshCurrentUser();
    QCoro::Task<> SetRootFrame(platform::appmodel::ApplicationExecutionState previous);
    // The same for the given view's window (the main one for launches and links).
    QCoro::Task<> SetRootFrame(platform::appmodel::ApplicationExecutionState previous, ViewContext *view);
    void SetAnimations();
    // The share window was hidden: the share operation is done.
    void ShareWindowVisibilityChanged(bool visible);

    // ---- suspension, resumption, sign-out
    QCoro::Task<> OnSuspending();
    void OnResuming();
    static QCoro::Task<> SignOut();

    // ---- dialogs
    static void ShowLoginDialog();
    // The sign-in modal that resumes `onSuccess` once signed in (none: nothing);
    // the LoggedIn it publishes carries the record back.
    static void ShowLoginDialog(std::shared_ptr<LoggedInSuccessActionParam> onSuccess);
    // The sign-in modal that resumes `loginSuccessAction` (a LoginSuccessAction)
    // for the user `userId` once signed in.
    static void ShowLoginDialog(int loginSuccessAction, const QString &userId);
    static void ShowSignupDialog();
    // The follow toggle of every user record: the follow endpoints, the
    // sign-in prompt, the event and the stored user's count. The constructor
    // installs it.
    static void InstallUserModelServices();

    // ---- crash reports
    // The report description: type, message, stack, the page shown, and the
    // SHA-1 of all that after "\nProblemHash:".
    static QString CrashDescription(const QString &typeName, const QString &message, const QString &stackTrace);
    static QString GetHash(const QString &algorithmName, const QString &text);
    // Writes a crash report as a file under the local folder "crashReports";
    // returns its path (empty when it could not be written).
    static QString WriteCrashReport(const QString &typeName, const QString &message, const QString &stackTrace);
    static QString CrashReportsFolder();
    // std::terminate, the fatal signals and unobserved task failures write
    // reports (the constructor calls it; it may run more than once).
    static void InstallCrashReporting();

    // How long sign-out waits before it resets the tile (tests shorten it).
    static void SetSignOutTileDelay(int ms);

    // The signed-in user's record from the server; null on any error.
    static QCoro::Task<std::shared_ptr<ZupoUserModel>> FetchUser(QString userId);

private:
    // Keeps the page part of signal reports in step with the main root frame.
    void FollowPageForCrashReports(platform::ui::Frame *rootFrame);
    QCoro::Task<> ShowEndOfServiceNotice();
    QCoro::Task<> RegisterBackgroundTasks();
    QCoro::Task<> StartPollerIfSignedIn();
};

} // namespace zupo
