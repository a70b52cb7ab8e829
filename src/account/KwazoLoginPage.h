#pragma once
// Sign-in with a Kwazo user name and password: Kwazo exchanges them for an
// access token (xAuth), the Zupo API signs in with that token; an account that
// does not exist yet can be created, a deactivated one reactivated. Success
// stores the session and carries on with the action the sign-in was for (the
// share window's Kwazo sign-in goes on to the import page and tells only the
// main window). A second mode only refreshes the stored Kwazo credentials.

#include "app/navigation/BasePage.h"

#include <QCoro/QCoroTask>
#include <memory>

namespace zupo {

class AccessToken;
class LoggedInSuccessActionParam;
class ViewContext;
class ZupoAuthToken;

class KwazoLoginPage : public BasePage
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, Username)
    ZUPO_PROPERTY(QString, Password)
    ZUPO_PROPERTY(bool, IsBusy)
    ZUPO_PROPERTY(QString, ErrorMessage)
    Q_PROPERTY(QObject *LoggedInSuccessAction READ LoggedInSuccessActionObject NOTIFY NavigationParamChanged)

public:
    static constexpr const char *TypeName = "Zupo.Views.KwazoLoginPage";
    explicit KwazoLoginPage(QObject *parent = nullptr) : BasePage(parent) {}
    static void Register();

    // The navigation parameter when it is the action to resume, else null.
    LoggedInSuccessActionParam *LoggedInSuccessAction() const;
    QObject *LoggedInSuccessActionObject() const;
    bool UpdatingKwazoCredentials() const { return _updatingKwazoCredentials; }

    // ---- element events
    Q_INVOKABLE void OnLoaded();
    Q_INVOKABLE void UsernameBox_OnKeyUp(int key);
    Q_INVOKABLE void PasswordBox_OnKeyUp(int key);
    Q_INVOKABLE void Login_OnTapped();
    Q_INVOKABLE QString Text(const QString &key) const;

    // ---- operations
    QCoro::Task<> Login();
    // The Kwazo exchange and what follows; the text to show, or null after success.
    QCoro::Task<QString> AttemptLogin();

signals:
    // The view gives the named element the focus ("UsernameBox", "PasswordBox", "HiddenButton").
    void focusRequested(const QString &element);

protected:
    void LoadState(QObject *sender, LoadStateEventArgs &e) override;
    void SaveState(QObject *sender, SaveStateEventArgs &e) override;

private:
    QCoro::Task<QString> UpdateKwazoCredentials(std::shared_ptr<AccessToken> token);
    QCoro::Task<QString> LoginToZupoWithKwazo(std::shared_ptr<AccessToken> token, ViewContext *view);
    // Asks the new-account (or reactivation) prompt; true when confirmed.
    QCoro::Task<bool> Confirm(ViewContext *view, bool reactivation);
    QCoro::Task<QString> CompleteLogin(std::shared_ptr<ZupoAuthToken> token, ViewContext *view);
    void Focus(const QString &element) { emit focusRequested(element); }

    bool _updatingKwazoCredentials = false;
};

} // namespace zupo
