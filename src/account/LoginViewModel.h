/*
 * Holds the form state that the sign-in modal binds to. One stored tab value drives SelectedPivot,
 * ShowLogin and ShowSignup, which share a single change signal, so the two flags cannot disagree
 * with the tab.
 */
#pragma once
// The sign-in modal's form: the tab shown, the typed address and password,
// the message under the form and the busy flag.

#include "account/LoginModalParam.h"
#include "core/NotifyObject.h"

namespace zupo {

class LoginViewModel : public NotifyObject
{
    Q_OBJECT
    Q_PROPERTY(int SelectedPivot READ SelectedPivotValue WRITE SetSelectedPivotValue NOTIFY SelectedPivotChanged)
    Q_PROPERTY(bool ShowLogin READ ShowLogin NOTIFY SelectedPivotChanged)
    Q_PROPERTY(bool ShowSignup READ ShowSignup NOTIFY SelectedPivotChanged)
    ZUPO_PROPERTY(QString, Username)
    ZUPO_PROPERTY(QString, Password)
    ZUPO_PROPERTY(QString, ErrorMessage)
    ZUPO_PROPERTY(bool, IsBusy)

public:
    explicit LoginViewModel(QObject *parent = nullptr) : NotifyObject(parent) {}

    LoginModalPivotType SelectedPivot() const { return _selectedPivot; }
    // Switching tabs clears the message.
    void SetSelectedPivot(LoginModalPivotType pivot)
    {
        // ShowLogin and ShowSignup are computed from the tab, so their names are announced
        // separately when it changes.
        if (SetProperty(_selectedPivot, pivot, &LoginViewModel::SelectedPivotChanged, "SelectedPivot")) {
            NotifyOfPropertyChange(QStringLiteral("ShowLogin"));
            NotifyOfPropertyChange(QStringLiteral("ShowSignup"));
        }
        // Runs even when the same tab is set again, so that also clears the message.
        SetErrorMessage(QString());
    }
    int SelectedPivotValue() const { return int(_selectedPivot); }
    // Any number but 1 falls back to Login; -1, for example, selects Login.
    void SetSelectedPivotValue(int v) { SetSelectedPivot(v == 1 ? LoginModalPivotTypes::Signup : LoginModalPivotTypes::Login); }
    bool ShowLogin() const { return _selectedPivot == LoginModalPivotTypes::Login; }
    bool ShowSignup() const { return _selectedPivot == LoginModalPivotTypes::Signup; }

signals:
    void SelectedPivotChanged();

private:
    LoginModalPivotType _selectedPivot = LoginModalPivotTypes::Login;
};

} // namespace zupo
