/*
 * Signs the user in from the share window and carries on with the import there. The e-mail form
 * runs through ValidateAndAttemptLogin and AttemptLogin, which on success store the session, move
 * this window's frame to the share page and then tell the main view. Kwazo sign-in gets its own
 * page in the same frame, while sign-up and the password reset are launched outside it.
 */
#include "account/ImportLoggedOutPage.h"

#include "account/AccountServices.h"
#include "account/LoggedInSuccessActionParam.h"
#include "account/LoginFlow.h"
#include "account/LoginValidation.h"
#include "app/navigation/ViewContext.h"
#include "core/PageTypes.h"
#include "core/ResourceHelper.h"
#include "core/async/Async.h"
#include "core/json/Serialization.h"
#include "models/ZupoAuthTokenResult.h"
#include "platform/ui/Frame.h"
#include "platform/ui/PageRegistry.h"
#include "settings/ApplicationSettings.h"
#include "web/EndpointRecords.h"
#include "web/WebDataProvider.h"

namespace zupo {

namespace {
bool IsEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter || key == 13; }
} // namespace

void ImportLoggedOutPage::Register()
{
    platform::ui::PageRegistry::Register<ImportLoggedOutPage>(
        QString::fromLatin1(TypeName), QUrl(QStringLiteral("qrc:/Zupo/Account/ImportLoggedOutPage.qml")));
}

QString ImportLoggedOutPage::Text(const QString &key) const { return ResourceHelper::GetString(key); }

void ImportLoggedOutPage::ConfirmLogin_OnTapped()
{
    if (IsBusy()) return;
    RunDetached(ValidateAndAttemptLogin(), "share window: sign-in");
}

void ImportLoggedOutPage::LoginCredentials_OnKeyUp(int key)
{
    // Enter is ignored while a sign-in runs; the task raises the busy flag before its first wait,
    // so key repeats start only one.
    if (!IsEnter(key) || IsBusy()) return;
    RunDetached(ValidateAndAttemptLogin(), "share window: sign-in");
}

void ImportLoggedOutPage::LoginKwazo_OnTapped()
{
    // The Kwazo page takes over the sign-in, so it is told to continue with the import afterwards.
    LoggedInSuccessActionParam action;
    action.SetLoginSuccessAction(LoginSuccessActions::Import);
    if (auto *frame = ViewContext::Current()->RootFrame())
        frame->Navigate(QString::fromLatin1(PageTypes::KwazoLoginPage), Serialization::SerializeType(&action));
}

void ImportLoggedOutPage::ForgotPassword_OnTapped()
{
    if (auto &launch = AccountServices::Current().Launch) launch(QUrl(ApplicationSettings::Current().PasswordResetUrl()));
}

void ImportLoggedOutPage::SignUp_OnTapped()
{
    // The main window's sign-up; this window stays where it is.
    if (auto &launch = AccountServices::Current().Launch) launch(QUrl(QStringLiteral("zupo://sign-up/")));
}

QCoro::Task<> ImportLoggedOutPage::ValidateAndAttemptLogin()
{
    // A rejected form ends here, before the busy flag is set, so there is nothing to undo.
    const auto verdict = LoginValidation::ValidateLoginInputs(Username(), Password());
    if (!verdict.Valid) {
        SetErrorMessage(verdict.Message);
        co_return;
    }
    QPointer<ImportLoggedOutPage> self(this);
    SetErrorMessage(QString());
    SetIsBusy(true);
    const QString result = co_await AttemptLogin();
    // A successful sign-in has navigated the frame away, so the page may be gone; after a failure
    // it is normally still here to show the text.
    if (!self) co_return;
    SetIsBusy(false);
    SetErrorMessage(result);
}

QCoro::Task<QString> ImportLoggedOutPage::AttemptLogin()
{
    QPointer<ImportLoggedOutPage> self(this);
    auto &services = AccountServices::Current();
    const QString fallback = ResourceHelper::GetString(QStringLiteral("UnknownAuthenticationError"));
    if (!services.Api) co_return fallback;
    // The share view's frame, taken now: the main view may be served by the time the reply comes.
    QPointer<platform::ui::Frame> frame(ViewContext::Current()->RootFrame());
    auto result = co_await services.Api()->LoginEmail(Username(), Password());
    if (!self) co_return QString();
    // An error, a missing model and a model without data all count as a failed sign-in, with the
    // fallback text at hand for SignInErrorText.
    if (result.HasError() || !result.Model || !result.Model->Data) co_return LoginFlow::SignInErrorText(result, result.Model.get(), fallback);
    auto establish = LoginFlow::EstablishSession(LoginFlow::TakeToken(result.Model.get()));
    const bool established = co_await establish;
    // No navigation happens without a session, so the share page is not opened for a user who is
    // still signed out.
    if (!established) co_return fallback;
    // Uses the frame kept from before the request and no member of this page, so no further test
    // of self is needed down to the end. The main view hears of the sign-in only after this window
    // has moved on.
    if (frame) frame->Navigate(QString::fromLatin1(PageTypes::ImportSharePage));
    co_await LoginFlow::PublishLoggedInOnMainView();
    co_return QString();
}

} // namespace zupo
