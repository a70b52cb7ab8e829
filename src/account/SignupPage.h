#pragma once
// Creates an account from a user name, an e-mail address, a password, an
// optional phone number and an optional avatar, and signs the new user in.
// Opened from the sign-in modal, empty or pre-filled from a Microsoft account.

#include "account/SignupPageParams.h"
#include "app/navigation/BasePage.h"

#include <QCoro/QCoroTask>
#include <functional>
#include <memory>

namespace zupo {

template <typename T>
class ApiResult;

// The avatar chooser embedded in the page (the avatar crop control).
class IAvatarCropControl
{
public:
    virtual ~IAvatarCropControl() = default;
    virtual QCoro::Task<> LoadAvatarFromUriAsync(QString url) = 0;
    // The cropped picture as an image file; empty when none was chosen.
    virtual QCoro::Task<QString> GetCroppedImageAsync() = 0;
};

class SignupPage : public BasePage
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, Username)
    ZUPO_PROPERTY(QString, Email)
    ZUPO_PROPERTY(QString, Password)
    ZUPO_PROPERTY(QString, PhoneNumber)
    ZUPO_PROPERTY(bool, IsBusy)
    ZUPO_PROPERTY(QString, ErrorMessage)
    Q_PROPERTY(QObject *NavigationParameter READ NavigationParameterObject NOTIFY NavigationParamChanged)
    Q_PROPERTY(QObject *AvatarCropControl READ CropControlObject CONSTANT)

public:
    static constexpr const char *TypeName = "Zupo.Views.SignupPage";

    explicit SignupPage(QObject *parent = nullptr);
    ~SignupPage() override;
    static void Register();

    // Makes the page's crop control; none (the default) means no avatar.
    using CropControlFactory = std::function<std::unique_ptr<IAvatarCropControl>()>;
    static void SetCropControlFactory(CropControlFactory factory);
    IAvatarCropControl *CropControl() const { return _cropControl.get(); }
    // The crop control for the view (its QObject side); null without one.
    QObject *CropControlObject() const { return dynamic_cast<QObject *>(_cropControl.get()); }

    SignupPageParams *NavigationParameter() const { return NavigationObjectAs<SignupPageParams>(); }
    QObject *NavigationParameterObject() const { return NavigationParameter(); }

    // ---- element events
    Q_INVOKABLE void OnLoaded();
    Q_INVOKABLE void UsernameBox_OnKeyUp(int key);
    Q_INVOKABLE void EmailBox_OnKeyUp(int key);
    Q_INVOKABLE void PasswordBox_OnKeyUp(int key);
    Q_INVOKABLE void PhoneNumberBox_OnKeyUp(int key);
    Q_INVOKABLE void SignUp_OnTapped();
    Q_INVOKABLE QString Text(const QString &key) const;

    // ---- operations
    QCoro::Task<> SignUp();
    // The account creation; the text to show, or null after success.
    QCoro::Task<QString> AttemptCreateAccount();
    // Sends the picture as the user's 200 by 200 avatar (as the edit avatar modal does); the last result.
    QCoro::Task<std::shared_ptr<ApiResult<void>>> UploadAvatar(QString imageFile);

signals:
    // The view gives the named box the focus ("UsernameBox", "EmailBox",
    // "PasswordBox", "PhoneNumberBox", "HiddenButton").
    void focusRequested(const QString &element);

protected:
    void LoadState(QObject *sender, LoadStateEventArgs &e) override;
    void SaveState(QObject *sender, SaveStateEventArgs &e) override;

private:
    bool ValidateInputs(QString *message);
    void Focus(const QString &element);

    std::unique_ptr<IAvatarCropControl> _cropControl;
};

} // namespace zupo
