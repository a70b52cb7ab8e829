/*
 * Runs the sign-in popup from opening to closing. Open writes the tab and the action to resume as
 * text for the popup's frame, LoadState reads them back, and the element events start detached
 * tasks for signing in, moving on to another page and closing. The view model holds the shared
 * state: its busy flag keeps a second sign-in from starting, and its message shows how the last
 * one failed. Closing discards the page while a task may still be waiting, so the tasks keep
 * QPointers and test them before they touch members after a wait.
 */
#include "account/FullScreenLoginModal.h"

#include "account/LoginFlow.h"
#include "account/LoginValidation.h"
#include "account/SignupPageParams.h"
#include "app/navigation/NavigationExtensions.h"
#include "app/navigation/PopupPageManager.h"
#include "app/navigation/ViewContext.h"
#include "core/EventAggregator.h"
#include "core/Events.h"
#include "core/ResourceHelper.h"
#include "core/async/Async.h"
#include "core/json/Serialization.h"
#include "core/json/TypeTable.h"
#include "web/EndpointRecords.h"
#include "models/ZupoAuthToken.h"
#include "models/ZupoAuthTokenResult.h"
#include "account/AccountServices.h"
#include "platform/ui/Frame.h"
#include "platform/ui/PageRegistry.h"
#include "platform/security/OnlineId.h"
#include "platform/ui/WindowService.h"
#include "core/PageTypes.h"
#include "settings/ApplicationSettings.h"
#include "web/WebDataProvider.h"

ZUPO_REGISTER_TYPE(zupo::SignupPageParams, "Zupo.Views.SignupPage+Params, Zupo.Windows")

namespace zupo {

namespace {
// Takes the plain code 13 besides Qt's constants, because Qt::Key_Return and Qt::Key_Enter have
// values of their own and neither equals 13.
bool IsEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter || key == 13; }
bool IsEscape(int key) { return key == Qt::Key_Escape || key == 27; }
} // namespace

FullScreenLoginModal::FullScreenLoginModal(QObject *parent)
    : BasePage(parent), _loginModel(new LoginViewModel(this))
{
    // Gives the page a layout before the window is asked: 1024 by 720 counts as wide and tall, so
    // it starts in DesktopState with the logo and a width of 305.
    AdaptLayout(1024, 720);
}

FullScreenLoginModal::~FullScreenLoginModal() { DetachKeyDown(); }

void FullScreenLoginModal::Open(LoginModalPivotType pivot, std::shared_ptr<LoggedInSuccessActionParam> action)
{
    auto *popups = PopupPageManager::Current();
    if (!popups) return;
    LoginModalParam param;
    param.SetPivotType(pivot);
    param.SetLoggedInSuccessAction(action.get());
    const QString text = Serialization::SerializeType(&param);
    // The parameter only borrowed the raw pointer from the shared_ptr, so it is taken back once
    // the text is written.
    param.SetLoggedInSuccessAction(nullptr);
    popups->Frame()->Navigate(QString::fromLatin1(TypeName), text);
    popups->Show();
}

void FullScreenLoginModal::Register()
{
    platform::ui::PageRegistry::Register<FullScreenLoginModal>(QString::fromLatin1(TypeName),
                                                              QUrl(QStringLiteral("qrc:/Zupo/Account/FullScreenLoginModal.qml")));
}

LoginModalParam *FullScreenLoginModal::PageParam() const { return NavigationObjectAs<LoginModalParam>(); }

std::shared_ptr<LoggedInSuccessActionParam> FullScreenLoginModal::Action() const
{
    // Without a LoginModalParam, Copy is given null. LoginKwazo_OnTapped tests the outcome for
    // null before it serializes it.
    const LoginModalParam *param = PageParam();
    return LoginFlow::Copy(param ? param->LoggedInSuccessAction() : nullptr);
}

QString FullScreenLoginModal::Text(const QString &key) const { return ResourceHelper::GetString(key); }

void FullScreenLoginModal::LoadState(QObject *sender, LoadStateEventArgs &e)
{
    SetIsLoading(true);
    BasePage::LoadState(sender, e);
    // ShowTab also attaches the key handler, so both the chosen tab and closing by Escape depend
    // on a LoginModalParam being there.
    if (const LoginModalParam *param = PageParam()) {
        SetPivotType(int(param->PivotType()));
        ShowTab(param->PivotType());
    }
    SetIsLoading(false);
    AdaptToWindow();
    // The window's size decides the layout while the modal is shown.
    if (auto *window = ViewContext::Current()->Window()) {
        // Drops the connection of an earlier load; otherwise a second LoadState on this page would
        // adapt the layout twice for one resize.
        disconnect(_sizeChanged);
        _sizeChanged = connect(window, &platform::ui::WindowService::SizeChanged, this, [this] { AdaptToWindow(); });
    }
}

void FullScreenLoginModal::ShowTab(LoginModalPivotType pivot)
{
    _loginModel->SetSelectedPivot(pivot);
    AttachKeyDown();
}

void FullScreenLoginModal::AttachKeyDown()
{
    // Detaching first keeps it to one handler when a tab is shown again, and leaves
    // IsKeyDownAttached false if there is no window.
    DetachKeyDown();
    _window = ViewContext::Current()->Window();
    if (!_window) return;
    _keyDown = connect(_window, &platform::ui::WindowService::KeyDown, this,
                       [this](int key, bool *handled) { OnKeyDown(key, handled); });
    SetIsKeyDownAttached(true);
}

void FullScreenLoginModal::DetachKeyDown()
{
    // May run several times, for instance from ClearLoginDialog and later from the destructor: an
    // emptied connection tests false and is skipped.
    if (_keyDown) disconnect(_keyDown);
    _keyDown = {};
    SetIsKeyDownAttached(false);
}

void FullScreenLoginModal::OnKeyDown(int key, bool *handled)
{
    if (!IsEscape(key)) return;
    if (handled) *handled = true;
    RunDetached(ClearLoginDialog(), "sign-in modal: escape");
}

void FullScreenLoginModal::AdaptToWindow()
{
    auto *window = ViewContext::Current()->Window();
    // A window that reports no size yet is ignored, and the layout set before stays.
    if (window && window->Width() > 0 && window->Height() > 0) AdaptLayout(window->Width(), window->Height());
}

void FullScreenLoginModal::AdaptLayout(double width, double height)
{
    // Height and width are judged apart and both limits are inclusive. A window of 650 by 599 gets
    // DesktopState with PhoneStateShort and no logo; one of 649 by 600 gets PhoneState with
    // PhoneStateTall, the logo and a width of 200.
    SetHeightState(height >= 600 ? QStringLiteral("PhoneStateTall") : QStringLiteral("PhoneStateShort"));
    SetZupoLogoVisibility(height >= 600);
    const bool wide = width >= 650;
    SetWidthState(wide ? QStringLiteral("DesktopState") : QStringLiteral("PhoneState"));
    SetKwazoLoginWidth(wide ? 305 : 200);
    SetLoginInnerMargin(wide ? Thickness{70, 22, 70, 40} : Thickness{20, 22, 20, 40});
    SetSignUpInnerMargin(wide ? Thickness{70, 65, 70, 40} : Thickness{4, 65, 4, 40});
}

// ---- element events

void FullScreenLoginModal::ShowLogin_OnTapped() { _loginModel->SetSelectedPivot(LoginModalPivotTypes::Login); }
void FullScreenLoginModal::ShowSignUp_OnTapped() { _loginModel->SetSelectedPivot(LoginModalPivotTypes::Signup); }

void FullScreenLoginModal::ConfirmLogin_OnTapped()
{
    // QCoro tasks start at once, so valid input has set the busy flag before RunDetached is
    // reached, and a second tap stops here.
    if (_loginModel->IsBusy()) return;
    RunDetached(ValidateAndAttemptLogin(), "e-mail sign-in");
}

void FullScreenLoginModal::LoginCredentials_OnKeyUp(int key)
{
    if (!IsEnter(key)) return;
    // The form is disabled while busy, so a second Enter cannot reach here then.
    if (_loginModel->IsBusy()) return;
    RunDetached(ValidateAndAttemptLogin(), "e-mail sign-in");
}

void FullScreenLoginModal::ForgotPassword_OnTapped()
{
    if (auto &launch = AccountServices::Current().Launch)
        launch(QUrl(ApplicationSettings::Current().PasswordResetUrl()));
}

void FullScreenLoginModal::LoginKwazo_OnTapped()
{
    // The parameter is written now: the popup discards this page on close.
    const auto action = Action();
    const QString parameter = action ? Serialization::SerializeType(action.get()) : QString();
    RunDetached(CloseAndNavigate(QString::fromLatin1(PageTypes::KwazoLoginPage), parameter), "sign-in modal: Kwazo");
}

void FullScreenLoginModal::SignUpEmail_OnTapped()
{
    SignupPageParams params;
    auto action = Action();
    params.SetLoggedInSuccessAction(action.get());
    const QString parameter = Serialization::SerializeType(&params);
    // Locals are destroyed in reverse order, action before params, so the borrowed pointer is
    // cleared while its object still exists.
    params.SetLoggedInSuccessAction(nullptr);
    RunDetached(CloseAndNavigate(QString::fromLatin1(PageTypes::SignupPage), parameter), "sign-in modal: sign-up");
}

QCoro::Task<> FullScreenLoginModal::CloseAndNavigate(QString pageType, QString parameter)
{
    // The frame is picked before the wait, since the current view may be another one afterwards.
    // From then on only this pointer and the by-value parameters are used, so the page may be gone
    // by the time of the navigation.
    QPointer<platform::ui::Frame> root(ViewContext::Current()->RootFrame());
    co_await ClearLoginDialog();
    if (root) root->Navigate(pageType, parameter);
}

bool FullScreenLoginModal::IsMicrosoftAccountAvailable() const
{
    return platform::security::OnlineIdAuthenticator().IsAvailable();
}

void FullScreenLoginModal::SignUpMicrosoftAccount_OnTapped()
{
    if (_loginModel->IsBusy() || !IsMicrosoftAccountAvailable()) return;
    RunDetached(GetMicrosoftAccount(), "sign-in modal: Microsoft account");
}

bool FullScreenLoginModal::RootGrid_OnPointerPressed(const QString &elementName)
{
    // Presses on other elements return false and start nothing. The backdrop calls Close directly,
    // without the clearing of the fields that Escape does.
    if (elementName != QLatin1String("RootGridFullScreenModal")) return false;
    RunDetached(Close(), "sign-in modal: backdrop");
    return true;
}

// ---- operations

QCoro::Task<> FullScreenLoginModal::ValidateAndAttemptLogin()
{
    // Input is checked before the busy flag is set, so a rejected form shows its message without a
    // request and stays usable.
    const auto verdict = LoginValidation::ValidateLoginInputs(_loginModel->Username(), _loginModel->Password());
    if (!verdict.Valid) {
        _loginModel->SetErrorMessage(verdict.Message);
        co_return;
    }
    QPointer<FullScreenLoginModal> self(this);
    QPointer<LoginViewModel> model(_loginModel);
    _loginModel->SetErrorMessage(QString());
    _loginModel->SetIsBusy(true);
    const QString result = co_await AttemptLogin();
    // A successful sign-in closed the popup, which discards this page.
    if (!self || !model) co_return;
    model->SetIsBusy(false);
    // An empty result clears the message, which covers a success after which the page is still
    // there.
    model->SetErrorMessage(result);
}

QCoro::Task<QString> FullScreenLoginModal::AttemptLogin()
{
    // Gives back the text to show and leaves the busy flag to the caller. A null string stands for
    // success and also for a page that went away meanwhile, which the caller finds out with its
    // own pointers.
    QPointer<FullScreenLoginModal> self(this);
    auto &services = AccountServices::Current();
    const QString fallback = ResourceHelper::GetString(QStringLiteral("UnknownAuthenticationError"));
    if (!services.Api) co_return fallback;
    auto result = co_await services.Api()->LoginEmail(_loginModel->Username(), _loginModel->Password());
    if (!self) co_return QString();
    // A reply without an error still fails here if it has no model or no data, because the token
    // is taken from the model next.
    if (result.HasError() || !result.Model || !result.Model->Data) co_return LoginFlow::SignInErrorText(result, result.Model.get(), fallback);
    // Named before the co_await for the reason given in GetMicrosoftAccount: the call has a
    // temporary argument.
    auto establish = LoginFlow::EstablishSession(LoginFlow::TakeToken(result.Model.get()));
    const bool established = co_await establish;
    if (!established) co_return fallback;
    if (!self) co_return QString();
    // The session comes first, so listeners to the event find it established. Publishing precedes
    // closing because Action reads the page's navigation parameter. Listeners may themselves
    // discard the page, hence the test that follows.
    LoginFlow::PublishLoggedIn(Action());
    if (!self) co_return QString();
    co_await ClearLoginDialog();
    co_return QString();
}

QCoro::Task<> FullScreenLoginModal::GetMicrosoftAccount()
{
    // Does not sign in: it trades the platform's ticket for the account's profile and opens the
    // sign-up page with name, address and picture filled in.
    QPointer<FullScreenLoginModal> self(this);
    QPointer<LoginViewModel> model(_loginModel);
    _loginModel->SetErrorMessage(QString());
    _loginModel->SetIsBusy(true);
    const QString unknown = ResourceHelper::GetString(QStringLiteral("API_ERROR_UNKNOWN_ERROR"));
    QString result = QString(QLatin1String(""));
    // Stays unset when the user cancels or no ticket comes back. The result is then still empty,
    // so the form becomes usable again with no message; other exceptions show the unknown-error
    // text.
    std::optional<QString> ticket;
    try {
        auto identity = co_await platform::security::OnlineIdAuthenticator().AuthenticateUserAsync(
            QStringLiteral("wl.basic wl.emails"), QStringLiteral("DELEGATION"));
        if (!identity.Tickets.isEmpty() && !identity.Tickets.first().Value.isEmpty()) ticket = identity.Tickets.first().Value;
    } catch (const platform::security::OnlineIdCancelled &) {
    } catch (const std::exception &) {
        result = unknown;
    }
    if (!self || !model) co_return;
    if (ticket && AccountServices::Current().Api) {
        auto account = co_await AccountServices::Current().Api()->GetMicrosoftAccountUser(*ticket);
        if (!self || !model) co_return;
        if (account.HasError() || !account.Model) {
            result = unknown;
        } else {
            SignupPageParams params;
            params.SetUsername(account.Model->Name());
            params.SetEmail(account.Model->Emails() ? account.Model->Emails()->Preferred() : QString());
            // The id is percent-encoded so that it remains one path segment: "a/b" becomes
            // "a%2Fb". Both values go into one arg call, which does not take the "%2" in such an
            // id for a place marker.
            params.SetAvatarUrl(QStringLiteral("%1/v5.0/%2/picture")
                                    .arg(ApplicationSettings::Current().LiveApiUrl(),
                                         QString::fromLatin1(QUrl::toPercentEncoding(account.Model->Id()))));
            auto action = Action();
            params.SetLoggedInSuccessAction(action.get());
            const QString parameter = Serialization::SerializeType(&params);
            params.SetLoggedInSuccessAction(nullptr);
            // Reset before the close, after which the model may no longer exist.
            model->SetIsBusy(false);
            // A named task: g++ 12 destroys a temporary argument inside a co_await twice.
            const QString signupPage = QString::fromLatin1(PageTypes::SignupPage);
            auto navigate = CloseAndNavigate(signupPage, parameter);
            co_await navigate;
            co_return;
        }
    }
    model->SetIsBusy(false);
    model->SetErrorMessage(result);
}

QCoro::Task<> FullScreenLoginModal::ClearLoginDialog()
{
    // The handler goes first so that another Escape cannot start a second close during the wait.
    // The fields are emptied before Close because the page may be gone after it.
    DetachKeyDown();
    _loginModel->SetUsername(QString(QLatin1String("")));
    _loginModel->SetPassword(QString(QLatin1String("")));
    _loginModel->SetErrorMessage(QString(QLatin1String("")));
    co_await Close();
}

QCoro::Task<> FullScreenLoginModal::Close()
{
    // The bus is fetched before the wait and no member is used after it, so this finishes even
    // when the page is discarded. The event is also published when no popup was open.
    auto bus = ViewContext::Current()->Bus();
    auto *popups = PopupPageManager::Current();
    if (popups && popups->IsOpen()) co_await popups->Close(false);
    if (bus) bus->Publish(LoginModalClosed{});
}

} // namespace zupo
