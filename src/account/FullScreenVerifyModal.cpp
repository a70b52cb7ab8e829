/*
 * Confirms an address or number in two steps, with the kind fixed at construction choosing the
 * texts, the server calls and the flag to set. SendCode requests a code and moves to step two,
 * where Submit checks what was typed. Success marks the cached user as verified and closes the
 * popup; failure keeps step two open with a message.
 */
#include "account/FullScreenVerifyModal.h"

#include "account/AccountServices.h"
#include "app/navigation/PopupPageManager.h"
#include "core/Extensions.h"
#include "core/ResourceHelper.h"
#include "core/async/Async.h"
#include "models/ZupoUserModel.h"
#include "platform/ui/Frame.h"
#include "platform/ui/PageRegistry.h"
#include "settings/ApplicationSettings.h"
#include "web/EndpointRecords.h"
#include "web/WebDataProvider.h"

namespace zupo {

namespace {
QString Format(const char *key, const QString &value)
{
    return Extensions::FormatInvariant(ResourceHelper::GetString(QString::fromLatin1(key)), {value});
}
} // namespace

FullScreenVerifyModal::FullScreenVerifyModal(Kind kind, QObject *parent) : BasePage(parent), _kind(kind)
{
    const auto user = ApplicationSettings::Current().User();
    // With no stored user the value stays empty, and the texts below are formatted with that empty
    // value.
    if (user) {
        _value = kind == Kind::Email ? user->Email() : user->PhoneNumber();
        SetSecondaryBrush(user->ProfileBgBrush());
    }
    if (kind == Kind::Email) {
        SetConfirmationDescription(Format("SettingsVerifyEmailAlertMessage", _value));
        SetEnterConfirmationDescription(Format("VerificationEmailMessage", _value));
        SetResendEmail(Format("VerificationEmailRetryMessage", QString(QLatin1String(""))));
    } else {
        SetConfirmationDescription(Format("SettingsVerifyPhoneAlertMessage", _value));
        SetEnterConfirmationDescription(Format("confirm_phone_message", _value));
        SetResendText(ResourceHelper::GetString(QStringLiteral("confirm_phone_tap_to_resend")));
    }
}

void FullScreenVerifyModal::Open(Kind kind)
{
    auto *popups = PopupPageManager::Current();
    if (!popups) return;
    // The kind travels as the page's type name, not as a parameter: each name is registered to a
    // subclass whose constructor passes the matching kind.
    popups->Frame()->Navigate(QString::fromLatin1(kind == Kind::Email ? EmailTypeName : PhoneTypeName));
    popups->Show();
}

void FullScreenVerifyModal::Register()
{
    const QUrl view(QStringLiteral("qrc:/Zupo/Account/FullScreenVerifyModal.qml"));
    platform::ui::PageRegistry::Register<FullScreenVerifyEmailModal>(QString::fromLatin1(EmailTypeName), view);
    platform::ui::PageRegistry::Register<FullScreenVerifyPhoneModal>(QString::fromLatin1(PhoneTypeName), view);
}

QString FullScreenVerifyModal::Text(const QString &key) const { return ResourceHelper::GetString(key); }

void FullScreenVerifyModal::SizeChanged(double width)
{
    SetVisualState(width < 650 ? QStringLiteral("PhoneState") : QStringLiteral("DesktopState"));
}

void FullScreenVerifyModal::SendSMS_Click() { RunDetached(SendCode(), "verification: send"); }
void FullScreenVerifyModal::ResendEmail_Click() { RunDetached(Resend(), "verification: send again"); }
void FullScreenVerifyModal::ResendText_Click() { RunDetached(Resend(), "verification: send again"); }
void FullScreenVerifyModal::Submit_Click()
{
    // Submit sets this flag before its first wait, so a second click cannot start another check
    // meanwhile.
    if (IsLoading()) return;
    RunDetached(Submit(), "verification: check");
}
void FullScreenVerifyModal::Cancel_Click() { RunDetached(Close(), "verification: cancel"); }

void FullScreenVerifyModal::EnterCode_Click()
{
    // Moves on without requesting a code, unlike SendCode.
    SetIsStepOne(false);
    SetIsStepTwo(true);
}

bool FullScreenVerifyModal::RootGrid_OnPointerPressed(const QString &elementName)
{
    if (elementName != QLatin1String("RootGridFullScreenModal")) return false;
    RunDetached(Close(), "verification: backdrop");
    return true;
}

QCoro::Task<> FullScreenVerifyModal::Resend()
{
    // Whatever the server answers, the user can ask again.
    if (auto &api = AccountServices::Current().Api) {
        if (_kind == Kind::Email) co_await api()->SendVerifyEmailRequest();
        else co_await api()->SendVerifyPhoneRequest();
    }
}

QCoro::Task<> FullScreenVerifyModal::SendCode()
{
    QPointer<FullScreenVerifyModal> self(this);
    co_await Resend();
    if (!self) co_return;
    // Resend reports no outcome, so step two opens even after a failed request, and the code can
    // be requested again from there.
    SetIsStepOne(false);
    SetIsStepTwo(true);
}

QCoro::Task<> FullScreenVerifyModal::Submit()
{
    QPointer<FullScreenVerifyModal> self(this);
    SetIsLoading(true);
    SetErrorMsg(QString(QLatin1String("")));
    auto &api = AccountServices::Current().Api;
    // Starts as failed, so that without an Api the user gets the error text and not a
    // confirmation.
    bool failed = true;
    if (api) {
        // Copied before the wait, so typing during the check does not change the code being sent.
        const QString code = ConfirmationText();
        if (_kind == Kind::Email) {
            auto result = co_await api()->VerifyEmail(code);
            failed = result.HasError();
        } else {
            auto result = co_await api()->VerifyPhone(code);
            failed = result.HasError();
        }
    }
    // Everything below writes to the page, which may have been closed while the server was
    // answering.
    if (!self) co_return;
    if (failed) {
        // Every failure reads as a wrong code, connectivity included.
        SetErrorMsg(ResourceHelper::GetString(QStringLiteral("IncorrectVerificationCode")));
    } else {
        // The flag goes on the store's cached user; it reaches the vault with
        // the next write of the user.
        if (auto user = ApplicationSettings::Current().User()) {
            if (_kind == Kind::Email) user->SetVerifiedEmail(true);
            else user->SetVerifiedPhoneNumber(true);
        }
        // Reset before closing, since the page may not outlive Close. The return after it skips
        // the reset at the end for the same reason.
        SetIsLoading(false);
        co_await Close();
        co_return;
    }
    SetIsLoading(false);
}

QCoro::Task<> FullScreenVerifyModal::Close()
{
    auto *popups = PopupPageManager::Current();
    if (popups && popups->IsOpen()) co_await popups->Close(false);
}

} // namespace zupo
