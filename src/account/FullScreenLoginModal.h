#pragma once
// The full-window sign-in and sign-up chooser, shown in a view's popup layer:
// the e-mail sign-in form with the forgotten-password link and Kwazo, and the
// three ways to create an account. A successful sign-in stores the session and
// the user, publishes LoggedIn with the action it was opened for and closes;
// every close publishes LoginModalClosed.

#include "account/LoginViewModel.h"
#include "account/Thickness.h"
#include "app/navigation/BasePage.h"

#include <QCoro/QCoroTask>
#include <QPointer>

namespace platform::ui {
class WindowService;
}

namespace zupo {

class FullScreenLoginModal : public BasePage
{
    Q_OBJECT
    Q_PROPERTY(QObject *LoginModel READ LoginModelObject CONSTANT)
    ZUPO_PROPERTY(int, PivotType)
    ZUPO_PROPERTY(bool, IsLoading)
    ZUPO_PROPERTY_INIT(double, KwazoLoginWidth, 305)
    ZUPO_PROPERTY(zupo::Thickness, LoginInnerMargin)
    ZUPO_PROPERTY(zupo::Thickness, SignUpInnerMargin)
    ZUPO_PROPERTY_INIT(bool, ZupoLogoVisibility, true)
    // The current states of VisualWidthStateGroup ("DesktopState",
    // "PhoneState") and VisualHeightStateGroup ("PhoneStateTall", "PhoneStateShort").
    ZUPO_PROPERTY(QString, WidthState)
    ZUPO_PROPERTY(QString, HeightState)
    // Whether the window's key-down handler is attached (Escape closes).
    ZUPO_PROPERTY(bool, IsKeyDownAttached)
    // The Microsoft account choice needs the platform's account prompt.
    Q_PROPERTY(bool IsMicrosoftAccountAvailable READ IsMicrosoftAccountAvailable CONSTANT)

public:
    static constexpr const char *TypeName = "Zupo.Views.FullScreenLoginModal";

    explicit FullScreenLoginModal(QObject *parent = nullptr);

    // Opens the modal in the current view's popup layer on the tab, with the
    // action to resume after a sign-in (none: nothing is resumed).
    static void Open(LoginModalPivotType pivot, std::shared_ptr<LoggedInSuccessActionParam> action);
    static void Register();
    ~FullScreenLoginModal() override;

    LoginViewModel *LoginModel() const { return _loginModel; }
    QObject *LoginModelObject() const { return _loginModel; }
    bool IsMicrosoftAccountAvailable() const;
    // The navigation parameter, when it is a LoginModalParam.
    LoginModalParam *PageParam() const;

    // ---- element events
    Q_INVOKABLE void ShowLogin_OnTapped();
    Q_INVOKABLE void ShowSignUp_OnTapped();
    Q_INVOKABLE void ConfirmLogin_OnTapped();
    Q_INVOKABLE void LoginCredentials_OnKeyUp(int key);
    Q_INVOKABLE void ForgotPassword_OnTapped();
    Q_INVOKABLE void LoginKwazo_OnTapped();
    Q_INVOKABLE void SignUpMicrosoftAccount_OnTapped();
    Q_INVOKABLE void SignUpEmail_OnTapped();
    // A press on the element named `elementName`: the backdrop closes.
    Q_INVOKABLE bool RootGrid_OnPointerPressed(const QString &elementName);
    // Texts of the string table for the view.
    Q_INVOKABLE QString Text(const QString &key) const;

    // ---- operations (tasks, for the handlers and tests)
    QCoro::Task<> ValidateAndAttemptLogin();
    // The e-mail sign-in; the text to show, or null after success.
    QCoro::Task<QString> AttemptLogin();
    QCoro::Task<> GetMicrosoftAccount();
    QCoro::Task<> ClearLoginDialog();
    QCoro::Task<> Close();
    // The layout table for a window of w by h.
    void AdaptLayout(double width, double height);

protected:
    void LoadState(QObject *sender, LoadStateEventArgs &e) override;

private:
    void ShowTab(LoginModalPivotType pivot);
    void AttachKeyDown();
    void DetachKeyDown();
    void OnKeyDown(int key, bool *handled);
    void AdaptToWindow();
    QCoro::Task<> CloseAndNavigate(QString pageType, QString parameter);
    std::shared_ptr<LoggedInSuccessActionParam> Action() const;

    LoginViewModel *_loginModel;
    QPointer<platform::ui::WindowService> _window;
    QMetaObject::Connection _keyDown;
    QMetaObject::Connection _sizeChanged;
};

} // namespace zupo
