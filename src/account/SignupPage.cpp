/*
 * Fills the sign-up boxes, checks them, creates the account and signs the new user in. LoadState
 * fills the boxes from the navigation parameter and then from saved page state, and a tap or Enter
 * in the phone box starts SignUp. That validates, holds IsBusy while AttemptCreateAccount runs,
 * and shows the text it returns. AttemptCreateAccount works in a fixed order: create the account,
 * establish the session, upload the avatar, resume the action that led here, publish the login.
 * The page can be destroyed during an await, so the coroutines test a QPointer before using its
 * members again.
 */
#include "account/SignupPage.h"

#include "account/AccountServices.h"
#include "account/LoginFlow.h"
#include "account/LoginValidation.h"
#include "app/navigation/PageStateExtensions.h"
#include "app/navigation/ViewContext.h"
#include "core/ResourceHelper.h"
#include "core/async/Async.h"
#include "web/ClientEvents.h"
#include "platform/ui/PageRegistry.h"
#include "settings/ApplicationSettings.h"
#include "web/EndpointRecords.h"
#include "web/Exception.h"
#include "upload/FullScreenEditAvatarModal.h"
#include "web/WebDataProvider.h"

#include <QBuffer>
#include <QLoggingCategory>

namespace zupo {

Q_LOGGING_CATEGORY(lcSignup, "zupo.account.signup")

namespace {
// 13 is the carriage return character code; Qt's own key constants have other values, so it needs
// its own test.
bool IsEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter || key == 13; }

// A function-local static is built on first use, so a factory can be set during static
// initialization of another source file.
SignupPage::CropControlFactory &Factory()
{
    static SignupPage::CropControlFactory factory;
    return factory;
}
// SaveState and LoadState share these keys; a value saved under one spelling is not found under
// another.
const QString kUsername = QStringLiteral("Username");
const QString kEmail = QStringLiteral("Email");
const QString kPhoneNumber = QStringLiteral("PhoneNumber");
} // namespace

SignupPage::SignupPage(QObject *parent) : BasePage(parent)
{
    // Calling an empty std::function throws, hence the test. The factory is read once per page, so
    // setting it later does not affect pages already built.
    if (Factory()) _cropControl = Factory()();
}

SignupPage::~SignupPage() = default;

void SignupPage::SetCropControlFactory(CropControlFactory factory) { Factory() = std::move(factory); }

void SignupPage::Register()
{
    platform::ui::PageRegistry::Register<SignupPage>(QString::fromLatin1(TypeName),
                                                    QUrl(QStringLiteral("qrc:/Zupo/Account/SignupPage.qml")));
}

QString SignupPage::Text(const QString &key) const { return ResourceHelper::GetString(key); }

void SignupPage::Focus(const QString &element) { emit focusRequested(element); }

void SignupPage::LoadState(QObject *sender, LoadStateEventArgs &e)
{
    BasePage::LoadState(sender, e);
    AccountServices::Current().Log([] { return new ViewImpressionEvent(Views::SignupEmail1); });
    if (const SignupPageParams *params = NavigationParameter()) {
        SetUsername(params->Username());
        SetEmail(params->Email());
        SetPhoneNumber(params->PhoneNumber());
        if (!params->AvatarUrl().isEmpty() && _cropControl)
            RunDetached(_cropControl->LoadAvatarFromUriAsync(params->AvatarUrl()), "sign-up: avatar from the account");
    }
    // What the user typed before a suspension wins over the parameter.
    for (const QString &key : {kUsername, kEmail, kPhoneNumber}) {
        const QString value = PageStateExtensions::LoadValueOrDefault<QString>(e, key);
        // An empty saved value leaves what the parameter filled in.
        if (value.isEmpty()) continue;
        if (key == kUsername) SetUsername(value);
        else if (key == kEmail) SetEmail(value);
        else SetPhoneNumber(value);
    }
}

void SignupPage::SaveState(QObject *, SaveStateEventArgs &e)
{
    // The password is typed again after a restore.
    e.PageState.insert(kUsername, Username());
    e.PageState.insert(kEmail, Email());
    e.PageState.insert(kPhoneNumber, PhoneNumber());
}

void SignupPage::OnLoaded()
{
    // Focus goes to the first box whose text is null, not merely empty. With a user name and
    // e-mail pre-filled, it lands on the password box, whose text then becomes an empty string
    // that is no longer null.
    if (Username().isNull()) Focus(QStringLiteral("UsernameBox"));
    else if (Email().isNull()) Focus(QStringLiteral("EmailBox"));
    else if (Password().isNull()) {
        Focus(QStringLiteral("PasswordBox"));
        SetPassword(QString(QLatin1String("")));
    }
}

void SignupPage::UsernameBox_OnKeyUp(int key)
{
    if (IsEnter(key)) Focus(QStringLiteral("EmailBox"));
}
void SignupPage::EmailBox_OnKeyUp(int key)
{
    if (IsEnter(key)) Focus(QStringLiteral("PasswordBox"));
}
void SignupPage::PasswordBox_OnKeyUp(int key)
{
    if (IsEnter(key)) Focus(QStringLiteral("PhoneNumberBox"));
}
void SignupPage::PhoneNumberBox_OnKeyUp(int key)
{
    if (IsEnter(key)) SignUp_OnTapped();
}

void SignupPage::SignUp_OnTapped()
{
    if (IsBusy()) return;
    RunDetached(SignUp(), "sign-up");
}

// Stops at the first failure, e-mail before password, and writes the message only when it returns
// false. The user name and phone number are not checked here.
bool SignupPage::ValidateInputs(QString *message)
{
    if (Email().trimmed().isEmpty() || !LoginValidation::ContainsEmailAddress(Email())) {
        *message = ResourceHelper::GetString(QStringLiteral("InvalidEmailAddress"));
        Focus(QStringLiteral("EmailBox"));
        return false;
    }
    if (!LoginValidation::IsPasswordLongEnough(Password())) {
        *message = ResourceHelper::GetString(QStringLiteral("InvalidPassword"));
        Focus(QStringLiteral("PasswordBox"));
        return false;
    }
    return true;
}

QCoro::Task<> SignupPage::SignUp()
{
    // SignUp is public and can be called without SignUp_OnTapped, so it guards against a second
    // run itself. QCoro tasks start at once, so IsBusy is already set when the first tap's handler
    // returns.
    if (IsBusy()) co_return;
    QString message;
    if (!ValidateInputs(&message)) {
        SetErrorMessage(message);
        co_return;
    }
    QPointer<SignupPage> self(this);
    Focus(QStringLiteral("HiddenButton"));
    SetErrorMessage(QString());
    SetIsBusy(true);
    const QString result = co_await AttemptCreateAccount();
    if (!self) co_return;
    // The boxes take the focus again once they are enabled.
    SetIsBusy(false);
    // The match is case-sensitive and the first hit wins: a text with both "email" and "phone"
    // focuses EmailBox. A text with none of the three words moves no focus.
    if (!result.isEmpty()) {
        // The server's text names the field it refused.
        if (result.contains(QLatin1String("email"))) Focus(QStringLiteral("EmailBox"));
        else if (result.contains(QLatin1String("password"))) Focus(QStringLiteral("PasswordBox"));
        else if (result.contains(QLatin1String("phone"))) Focus(QStringLiteral("PhoneNumberBox"));
    }
    SetErrorMessage(result);
}

// A null result means success, but also that the page went away during an await; SignUp tests its
// own pointer before it reads the result.
QCoro::Task<QString> SignupPage::AttemptCreateAccount()
{
    QPointer<SignupPage> self(this);
    auto &services = AccountServices::Current();
    const QString fallback = ResourceHelper::GetString(QStringLiteral("UnknownAuthenticationError"));
    // Api is a callable that may be unset, so it is tested before it is called.
    if (!services.Api) co_return fallback;
    // Named locals, not temporaries: g++ 12 destroys a temporary argument of a
    // coroutine call inside a co_await twice (here the phone number, whose
    // text the view's engine shares).
    const QString phone = PhoneNumber().isNull() ? QString(QLatin1String("")) : PhoneNumber();
    const QString none;
    auto create = services.Api()->CreateAccount(Username(), Email(), Password(), phone, none, none);
    auto created = co_await create;
    if (!self) co_return QString();
    // Success needs all three: no error, a model, and data inside it.
    if (created.HasError() || !created.Model || !created.Model->Data) co_return LoginFlow::SignInErrorText(created, created.Model.get(), fallback);
    auto establish = LoginFlow::EstablishSession(LoginFlow::TakeToken(created.Model.get()));
    const bool established = co_await establish;
    if (!self) co_return QString();
    if (!established) co_return fallback;

    if (_cropControl) {
        const QString avatar = co_await _cropControl->GetCroppedImageAsync();
        if (!self) co_return QString();
        // A failed avatar does not fail the sign-up: the account exists and is signed in.
        if (!avatar.isEmpty()) co_await UploadAvatar(avatar);
        if (!self) co_return QString();
    }
    // Read before ResumeAction, because the page and its parameter may be gone once that await
    // returns. The lines after it use only the local copy of the action.
    const SignupPageParams *params = NavigationParameter();
    auto action = LoginFlow::Copy(params ? params->LoggedInSuccessAction() : nullptr);
    co_await LoginFlow::ResumeAction(action, ViewContext::Current()->RootFrame(), self ? NavigationHelper() : nullptr,
                                     false);
    LoginFlow::PublishLoggedIn(action);
    co_return QString();
}

// The path is taken by value, so the coroutine keeps its own copy while suspended.
QCoro::Task<std::shared_ptr<ApiResult<void>>> SignupPage::UploadAvatar(QString imageFile)
{
    auto &services = AccountServices::Current();
    WebDataProvider *api = services.Api ? services.Api() : nullptr;
    auto upload = FullScreenEditAvatarModal::UploadAvatar(api, imageFile);
    co_return co_await upload;
}

} // namespace zupo
