#pragma once
// The two full-window modals that confirm the signed-in user's e-mail address
// or phone number with a code from the server: one design, two sets of calls
// and texts. Step one explains and sends a code; step two takes the code.
// The settings page opens them with Open(kind).

#include "app/navigation/BasePage.h"

#include <QColor>
#include <QCoro/QCoroTask>

namespace zupo {

class FullScreenVerifyModal : public BasePage
{
    Q_OBJECT
    // What is verified: the stored user's address ("Email") or number ("Phone").
    Q_PROPERTY(QString Email READ Value CONSTANT)
    Q_PROPERTY(QString Phone READ Value CONSTANT)
    Q_PROPERTY(bool IsPhone READ IsPhone CONSTANT)
    ZUPO_PROPERTY(QColor, SecondaryBrush)
    ZUPO_PROPERTY_INIT(bool, IsStepOne, true)
    ZUPO_PROPERTY(bool, IsStepTwo)
    ZUPO_PROPERTY(bool, IsLoading)
    ZUPO_PROPERTY(QString, ErrorMsg)
    // The code typed (the plain text of the code box).
    ZUPO_PROPERTY(QString, ConfirmationText)
    ZUPO_PROPERTY(QString, ConfirmationDescription)
    ZUPO_PROPERTY(QString, EnterConfirmationDescription)
    // The send-again link's text (ResendEmail on the e-mail modal, ResendText on the phone one).
    ZUPO_PROPERTY(QString, ResendEmail)
    ZUPO_PROPERTY(QString, ResendText)
    // The e-mail modal's "DesktopState" or "PhoneState".
    ZUPO_PROPERTY_INIT(QString, VisualState, QStringLiteral("DesktopState"))

public:
    enum class Kind { Email, Phone };
    static constexpr const char *EmailTypeName = "Zupo.Views.FullScreenVerifyEmailModal";
    static constexpr const char *PhoneTypeName = "Zupo.Views.FullScreenVerifyPhoneModal";

    explicit FullScreenVerifyModal(Kind kind, QObject *parent = nullptr);

    // Opens the modal of that kind in the current view's popup layer.
    static void Open(Kind kind);
    static void Register();

    Kind VerifyKind() const { return _kind; }
    bool IsPhone() const { return _kind == Kind::Phone; }
    QString Value() const { return _value; }

    // ---- element events
    Q_INVOKABLE void SendSMS_Click();
    Q_INVOKABLE void EnterCode_Click();
    Q_INVOKABLE void Submit_Click();
    Q_INVOKABLE void ResendEmail_Click();
    Q_INVOKABLE void ResendText_Click();
    Q_INVOKABLE void Cancel_Click();
    Q_INVOKABLE bool RootGrid_OnPointerPressed(const QString &elementName);
    Q_INVOKABLE void SizeChanged(double width);
    Q_INVOKABLE QString Text(const QString &key) const;

    // ---- operations
    QCoro::Task<> SendCode();
    QCoro::Task<> Resend();
    QCoro::Task<> Submit();
    QCoro::Task<> Close();

private:
    Kind _kind;
    QString _value;
};

class FullScreenVerifyEmailModal : public FullScreenVerifyModal
{
    Q_OBJECT
public:
    explicit FullScreenVerifyEmailModal(QObject *parent = nullptr) : FullScreenVerifyModal(Kind::Email, parent) {}
};

class FullScreenVerifyPhoneModal : public FullScreenVerifyModal
{
    Q_OBJECT
public:
    explicit FullScreenVerifyPhoneModal(QObject *parent = nullptr) : FullScreenVerifyModal(Kind::Phone, parent) {}
};

} // namespace zupo
