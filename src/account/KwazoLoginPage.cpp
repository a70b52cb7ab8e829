/*
 * Runs the password sign-in with Kwazo from the key press to the stored session. Login guards
 * against a second run and owns the busy flag and the error text; the coroutines below it return
 * the text to show, with null for nothing to show. AttemptLogin gets the Kwazo token, then either
 * renews the stored credentials or signs in to Zupo, where a missing or deactivated account leads
 * through a prompt first. Both sign-in paths end in CompleteLogin. The page can be destroyed
 * during an await, so its members are touched afterwards only once a QPointer has shown that it
 * still exists.
 */
#include "account/KwazoLoginPage.h"

#include "account/AccountServices.h"
#include "account/KwazoLoginPageParams.h"
#include "account/LoggedInSuccessActionParam.h"
#include "account/LoginFlow.h"
#include "app/navigation/PageStateExtensions.h"
#include "app/navigation/ViewContext.h"
#include "core/EventAggregator.h"
#include "core/Events.h"
#include "core/ResourceHelper.h"
#include "core/async/Async.h"
#include "core/json/TypeTable.h"
#include "models/AccessToken.h"
#include "web/ClientEvents.h"
#include "models/ZupoAuthToken.h"
#include "models/ZupoAuthTokenResult.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Frame.h"
#include "platform/ui/PageRegistry.h"
#include "settings/ApplicationSettings.h"
#include "web/EndpointRecords.h"
#include "web/WebDataProvider.h"

#include <QLoggingCategory>

ZUPO_REGISTER_TYPE(zupo::KwazoLoginPageParams, "Zupo.Views.KwazoLoginPage+Params, Zupo.Windows")

namespace zupo {

Q_LOGGING_CATEGORY(lcKwazoLogin, "zupo.account.kwazo")

namespace {
// Accepts 13 as well because neither of Qt's two key constants has that value.
bool IsEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter || key == 13; }
const QString kUsername = QStringLiteral("Username");
QString Text(const char *key) { return ResourceHelper::GetString(QString::fromLatin1(key)); }
} // namespace

void KwazoLoginPage::Register()
{
    platform::ui::PageRegistry::Register<KwazoLoginPage>(QString::fromLatin1(TypeName),
                                                        QUrl(QStringLiteral("qrc:/Zupo/Account/KwazoLoginPage.qml")));
}

QString KwazoLoginPage::Text(const QString &key) const { return ResourceHelper::GetString(key); }

LoggedInSuccessActionParam *KwazoLoginPage::LoggedInSuccessAction() const
{
    return NavigationObjectAs<LoggedInSuccessActionParam>();
}
QObject *KwazoLoginPage::LoggedInSuccessActionObject() const { return LoggedInSuccessAction(); }

void KwazoLoginPage::LoadState(QObject *sender, LoadStateEventArgs &e)
{
    BasePage::LoadState(sender, e);
    AccountServices::Current().Log([] { return new ViewImpressionEvent(Views::SignupKwazo); });
    // The type of the navigation parameter picks the mode: without KwazoLoginPageParams the flag
    // stays false and the page signs in.
    if (const auto *params = NavigationObjectAs<KwazoLoginPageParams>())
        _updatingKwazoCredentials = params->UpdatingKwazoCredentials();
    const QString username = PageStateExtensions::LoadValueOrDefault<QString>(e, kUsername);
    // An empty saved name is not set, so Username stays null and OnLoaded can still tell a fresh
    // page.
    if (!username.isEmpty()) SetUsername(username);
}

void KwazoLoginPage::SaveState(QObject *, SaveStateEventArgs &e)
{
    // The password is typed again after a restore.
    e.PageState.insert(kUsername, Username());
}

void KwazoLoginPage::OnLoaded()
{
    // Tests for null, not empty: a restored name is not null, and then the focus is left alone.
    if (Username().isNull()) Focus(QStringLiteral("UsernameBox"));
}

void KwazoLoginPage::UsernameBox_OnKeyUp(int key)
{
    if (IsEnter(key)) Focus(QStringLiteral("PasswordBox"));
}

void KwazoLoginPage::PasswordBox_OnKeyUp(int key)
{
    if (IsEnter(key)) Login_OnTapped();
}

void KwazoLoginPage::Login_OnTapped()
{
    // Enter in the password box arrives here too, so the check also stops a second key press while
    // a sign-in runs.
    if (IsBusy() || Username().isEmpty() || Password().isEmpty()) return;
    RunDetached(Login(), "Kwazo sign-in");
}

QCoro::Task<> KwazoLoginPage::Login()
{
    // Checked again because Login is public and can be started without the tap handler.
    if (IsBusy() || Username().isEmpty() || Password().isEmpty()) co_return;
    QPointer<KwazoLoginPage> self(this);
    // Takes the focus off the text boxes before the page turns busy.
    Focus(QStringLiteral("HiddenButton"));
    SetErrorMessage(QString());
    SetIsBusy(true);
    const QString result = co_await AttemptLogin();
    // With the page gone there is no busy flag or error text left to set.
    if (!self) co_return;
    SetIsBusy(false);
    // A null result leaves the error text cleared, which covers success and a declined prompt
    // alike.
    SetErrorMessage(result);
}

QCoro::Task<QString> KwazoLoginPage::AttemptLogin()
{
    QPointer<KwazoLoginPage> self(this);
    // The view this page is shown in, taken now: the other window may be the
    // one served by the time the replies come.
    QPointer<ViewContext> view(ViewContext::Current());
    auto &services = AccountServices::Current();
    const QString xauth = zupo::Text("error_xauth");
    if (!services.Api) co_return xauth;
    const QString username = Username();
    const QString password = Password();
    std::shared_ptr<AccessToken> token;
    try {
        // The try block covers the token exchange alone; exceptions from the later steps are not
        // caught in this method.
        auto exchange = services.Api()->LoginKwazo(username, password);
        auto result = co_await exchange;
        // Null ends the run quietly: the page that would show a text no longer exists.
        if (!self) co_return QString();
        if (result.HasError() || !result.Model) co_return result.GetErrorMessage(xauth);
        token = result.Model;
    } catch (const std::exception &) {
        // A reply that is not Kwazo's form of a token.
        qCInfo(lcKwazoLogin) << "Kwazo's token reply could not be read";
        co_return xauth;
    }
    // With renewed credentials there is no Zupo sign-in: no session is stored and no action
    // resumed.
    if (_updatingKwazoCredentials) {
        auto update = UpdateKwazoCredentials(token);
        co_return co_await update;
    }
    auto login = LoginToZupoWithKwazo(token, view);
    co_return co_await login;
}

QCoro::Task<QString> KwazoLoginPage::UpdateKwazoCredentials(std::shared_ptr<AccessToken> token)
{
    QPointer<KwazoLoginPage> self(this);
    // The token parameter is held by value in the coroutine, so the raw pointer stays valid during
    // the await.
    auto result = co_await AccountServices::Current().Api()->UpdateKwazoCredentials(token.get());
    if (!self) co_return QString();
    if (result.HasError()) {
        // Neither a body nor an HTTP response means that no answer came at all, so the text points
        // to the connection. With either of them the reply's own message is preferred.
        if (result.ResponseContent.isNull() && !result.HttpResponse) co_return zupo::Text("error_auth_check_internet_connection");
        co_return result.GetErrorMessage(zupo::Text("error_xauth"));
    }
    ApplicationSettings::Current().SetIsKwazoEnabled(true);
    // Leaves the page only after success; on an error it stays open with the text.
    NavigationHelper()->GoBack();
    co_return QString();
}

QCoro::Task<bool> KwazoLoginPage::Confirm(ViewContext *view, bool reactivation)
{
    platform::ui::MessageDialog dialog(zupo::Text(reactivation ? "settings_activate_account_dialog" : "CreateFromKwazoPrompt"),
                                       zupo::Text("NewAccount"));
    dialog.AddCommand(zupo::Text(reactivation ? "settings_activate_account_confirm" : "Ok"), 0);
    dialog.AddCommand(zupo::Text("Cancel"), 1);
    // Points at the second button, so dismissing the dialog counts as Cancel.
    dialog.SetCancelCommandIndex(1);
    // Without a view there is nowhere to ask, which counts as a refusal: no account is created or
    // reactivated unasked.
    if (!view) co_return false;
    const std::optional<int> chosen = co_await dialog.ShowAsync(view->Dialogs());
    // No choice and the Cancel index both give false; only index 0 confirms.
    co_return chosen && *chosen == 0;
}

QCoro::Task<QString> KwazoLoginPage::LoginToZupoWithKwazo(std::shared_ptr<AccessToken> token, ViewContext *viewContext)
{
    QPointer<KwazoLoginPage> self(this);
    QPointer<ViewContext> view(viewContext);
    auto &services = AccountServices::Current();
    const QString xauth = zupo::Text("error_xauth");
    auto signIn = services.Api()->LoginZupoWithKwazoToken(token.get());
    auto result = co_await signIn;
    if (!self) co_return QString();
    if (!result.HasError()) {
        if (!result.Model || !result.Model->Data) co_return xauth;
        // TakeToken moves the token out of the reply, so CompleteLogin owns it independently of
        // the reply.
        auto complete = CompleteLogin(LoginFlow::TakeToken(result.Model.get()), view);
        co_return co_await complete;
    }
    // An error reply can still carry a model, whose code decides what follows. Without a model the
    // code is empty and the plain error path is taken.
    const QString code = result.Model ? result.Model->Code() : QString();
    const bool noAccount = code == QLatin1String("101");
    const bool deactivated = code == QLatin1String("187");
    // Code "101" goes on to the new-account prompt and "187" to the reactivation prompt; another
    // code, or none, ends here with its error text.
    if (!noAccount && !deactivated) co_return LoginFlow::SignInErrorText(result, result.Model.get(), xauth);

    auto ask = Confirm(view, deactivated);
    const bool confirmed = co_await ask;
    if (!self) co_return QString();
    // Declining is no error, so no text is shown and nothing is stored.
    if (!confirmed) co_return QString();
    // Declared before the branches so that creation and reactivation share the checks and the
    // completion below.
    ApiResult<ZupoAuthTokenResult> next;
    if (noAccount) {
        const QString kwazoId = token->User_Id();
        auto create = services.Api()->CreateAccountWithKwazoCredentials(Username(), kwazoId, token.get());
        next = co_await create;
    } else {
        auto reactivate = services.Api()->ActivateAccountFromKwazo(token.get());
        next = co_await reactivate;
    }
    if (!self) co_return QString();
    // A reply without an error but also without a token is treated as a failure, because there
    // would be no session to store.
    if (next.HasError() || !next.Model || !next.Model->Data) co_return LoginFlow::SignInErrorText(next, next.Model.get(), xauth);
    auto complete = CompleteLogin(LoginFlow::TakeToken(next.Model.get()), view);
    co_return co_await complete;
}

QCoro::Task<QString> KwazoLoginPage::CompleteLogin(std::shared_ptr<ZupoAuthToken> token, ViewContext *viewContext)
{
    QPointer<KwazoLoginPage> self(this);
    QPointer<ViewContext> view(viewContext);
    auto establish = LoginFlow::EstablishSession(std::move(token));
    const bool established = co_await establish;
    // EstablishSession leaves no session behind when it returns false, so nothing is resumed or
    // published.
    if (!established) co_return zupo::Text("UnknownAuthenticationError");
    // Works on a copy because the navigation below may destroy the page. If the page is already
    // gone the action is null, and ResumeAction goes to the home timeline instead.
    auto action = LoginFlow::Copy(self ? LoggedInSuccessAction() : nullptr);
    QPointer<platform::ui::Frame> frame(view ? view->RootFrame() : nullptr);
    // The last argument allows the Import action, which takes the share window to its import page.
    auto resume = LoginFlow::ResumeAction(action, frame, self ? NavigationHelper() : nullptr, true);
    // The action is resumed before the sign-in is published, so listeners hear of it after the
    // navigation was requested.
    co_await resume;
    if (view && view->IsShareView()) {
        // The share window's own bus hears nothing; the main window's from the pool.
        co_await LoginFlow::PublishLoggedInOnMainView();
    } else if (view) {
        // Publishes on the bus of the view remembered at the start, not on that of whichever view
        // is current now.
        if (auto bus = view->Bus()) bus->Publish(LoggedIn{action, false});
    }
    co_return QString();
}

} // namespace zupo
