#pragma once
// What the share window shows when a video is shared while nobody is signed
// in: the e-mail sign-in form, Kwazo, the forgotten-password page and sign-up.
// After a sign-in here the share window goes on to the import page and the
// main window hears of it (its bus only, from the pool).

#include "app/navigation/BasePage.h"

#include <QCoro/QCoroTask>

namespace zupo {

class ImportLoggedOutPage : public BasePage
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, Username)
    ZUPO_PROPERTY(QString, Password)
    ZUPO_PROPERTY(bool, IsBusy)
    ZUPO_PROPERTY(QString, ErrorMessage)

public:
    static constexpr const char *TypeName = "Zupo.Views.ImportLoggedOutPage";
    explicit ImportLoggedOutPage(QObject *parent = nullptr) : BasePage(parent) {}
    static void Register();

    Q_INVOKABLE void ConfirmLogin_OnTapped();
    Q_INVOKABLE void LoginCredentials_OnKeyUp(int key);
    Q_INVOKABLE void LoginKwazo_OnTapped();
    Q_INVOKABLE void ForgotPassword_OnTapped();
    Q_INVOKABLE void SignUp_OnTapped();
    Q_INVOKABLE QString Text(const QString &key) const;

    QCoro::Task<> ValidateAndAttemptLogin();
    // The sign-in; the text to show, or null after success.
    QCoro::Task<QString> AttemptLogin();
};

} // namespace zupo
