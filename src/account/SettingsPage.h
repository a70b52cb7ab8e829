#pragma once
// The signed-in user's account page: the profile fields (each saved when its
// box is left) and colour, the e-mail and phone verification, discoverability
// and content switches, the Kwazo and Facebook connections, password reset,
// the product's links and sign-out. `User` is the settings store's cached
// record, so every change shows app-wide at once.

#include "app/navigation/BasePage.h"
#include "models/ZupoUserModel.h"

#include <QColor>
#include <QPointer>
#include <functional>
#include <memory>

namespace zupo {

class SettingsPage : public BasePage
{
    Q_OBJECT
    Q_PROPERTY(QObject *User READ UserObject NOTIFY UserChanged)
    ZUPO_PROPERTY(QColor, SecondaryBrush)
    ZUPO_PROPERTY(QString, UsernameErrorMessage)
    ZUPO_PROPERTY(QString, BioErrorMessage)
    ZUPO_PROPERTY(QString, LocationErrorMessage)
    ZUPO_PROPERTY(QString, EmailErrorMessage)
    ZUPO_PROPERTY(QString, PhoneErrorMessage)
    ZUPO_PROPERTY(QString, ProfileColorErrorMessage)
    ZUPO_PROPERTY(QString, PrivacyErrorMessage)
    ZUPO_PROPERTY(QString, YourContentErrorMessage)
    ZUPO_PROPERTY(QString, KwazoErrorMessage)
    ZUPO_PROPERTY(QString, FacebookErrorMessage)
    ZUPO_PROPERTY(QString, KwazoLoginDisplay)
    ZUPO_PROPERTY(QString, FacebookLoginDisplay)
    ZUPO_PROPERTY(bool, IsRedOn)
    ZUPO_PROPERTY(bool, IsOrangeOn)
    ZUPO_PROPERTY(bool, IsYellowOn)
    ZUPO_PROPERTY(bool, IsGreenOn)
    ZUPO_PROPERTY(bool, IsTealOn)
    ZUPO_PROPERTY(bool, IsBlueLightOn)
    ZUPO_PROPERTY(bool, IsBlueDarkOn)
    ZUPO_PROPERTY(bool, IsPurpleOn)
    ZUPO_PROPERTY(bool, IsPinkOn)
    ZUPO_PROPERTY(bool, IsDiscoverableKwazo)
    ZUPO_PROPERTY(bool, IsDiscoverableEmail)
    ZUPO_PROPERTY(bool, IsDiscoverablePhone)
    ZUPO_PROPERTY(bool, ArePostsSensitive)
    ZUPO_PROPERTY(bool, ArePostsProtected)
    // The texts the five editors show; the view writes them back on focus loss.
    ZUPO_PROPERTY(QString, UsernameText)
    ZUPO_PROPERTY(QString, BioText)
    ZUPO_PROPERTY(QString, LocationText)
    ZUPO_PROPERTY(QString, EmailText)
    ZUPO_PROPERTY(QString, PhoneText)
    // The scroll position the view restores once laid out (-1: none pending).
    ZUPO_PROPERTY_INIT(double, RestoreVerticalOffset, -1)
    ZUPO_PROPERTY(double, VerticalOffset)
    Q_PROPERTY(QString Email READ Email NOTIFY UserDisplaysChanged)
    Q_PROPERTY(QString Phone READ Phone NOTIFY UserDisplaysChanged)
    Q_PROPERTY(QString EmailVerifiedFill READ EmailVerifiedFill NOTIFY UserDisplaysChanged)
    Q_PROPERTY(QString PhoneVerifiedFill READ PhoneVerifiedFill NOTIFY UserDisplaysChanged)
    Q_PROPERTY(bool EmailVerified READ EmailVerified NOTIFY UserDisplaysChanged)
    Q_PROPERTY(bool PhoneVerified READ PhoneVerified NOTIFY UserDisplaysChanged)
    Q_PROPERTY(QString Version READ Version CONSTANT)
    Q_PROPERTY(QVariantList Swatches READ Swatches CONSTANT)
    // Button labels, read from their text keys on every get.
    Q_PROPERTY(QString ResetPassword READ ResetPasswordLabel CONSTANT)
    Q_PROPERTY(QString Logout READ LogoutLabel CONSTANT)
    Q_PROPERTY(QString InviteFriends READ InviteFriendsLabel CONSTANT)
    Q_PROPERTY(QString FindPeople READ FindPeopleLabel CONSTANT)
    Q_PROPERTY(QString Rules READ RulesLabel CONSTANT)
    Q_PROPERTY(QString Legal READ LegalLabel CONSTANT)
    Q_PROPERTY(QString PrivacyPolicy READ PrivacyPolicyLabel CONSTANT)
    Q_PROPERTY(QString TermsOfService READ TermsOfServiceLabel CONSTANT)
public:
    static constexpr const char *TypeName = "Zupo.Views.SettingsPage";
    static constexpr const char *GreenFill = "#36B98D";
    static constexpr const char *RedFill = "#E94D57";
    static constexpr const char *RedColor = "0xff5967";
    static constexpr const char *OrangeColor = "0xff794d";
    static constexpr const char *YellowColor = "0xffaf40";
    static constexpr const char *GreenColor = "0x68bf60";
    static constexpr const char *TealColor = "0x33ccbf";
    static constexpr const char *BlueLightColor = "0x6db0f2";
    static constexpr const char *BlueDarkColor = "0x5082e5";
    static constexpr const char *PurpleColor = "0x7870cc";
    static constexpr const char *PinkColor = "0xf279ac";
    static constexpr const char *DefaultColor = "0x00BF8F";
    static constexpr int UsernameLimit = 32;
    static constexpr int BioLimit = 140;
    static constexpr int LocationLimit = 30;

    explicit SettingsPage(QObject *parent = nullptr);

    ZupoUserModel *User() const { return _user.get(); }
    QObject *UserObject() const { return _user.get(); }
    QString Email() const;
    QString Phone() const;
    bool EmailVerified() const { return _user && _user->VerifiedEmail(); }
    bool PhoneVerified() const { return _user && _user->VerifiedPhoneNumber(); }
    QString EmailVerifiedFill() const { return QString::fromLatin1(EmailVerified() ? GreenFill : RedFill); }
    QString PhoneVerifiedFill() const { return QString::fromLatin1(PhoneVerified() ? GreenFill : RedFill); }
    QString Version() const;
    QVariantList Swatches() const;
    QString ResetPasswordLabel() const;
    QString LogoutLabel() const;
    QString InviteFriendsLabel() const;
    QString FindPeopleLabel() const;
    QString RulesLabel() const;
    QString LegalLabel() const;
    QString PrivacyPolicyLabel() const;
    QString TermsOfServiceLabel() const;

    void SetCurrentColor(const QString &value);
    void TurnOffAllColors();
    QCoro::Task<> ChangeColor(QString color);

    QCoro::Task<> AttemptSaveUsername(QString text);
    QCoro::Task<> AttemptSaveBio(QString text);
    QCoro::Task<> AttemptSaveLocation(QString text);
    QCoro::Task<> AttemptSaveEmail(QString text);
    QCoro::Task<> AttemptSavePhone(QString text);

    QCoro::Task<> DiscoverableKwazo_Clicked();
    QCoro::Task<> DiscoverableEmail_Clicked();
    QCoro::Task<> DiscoverablePhone_Clicked();
    QCoro::Task<> SensitivePosts_Clicked();
    QCoro::Task<> PostsProtected_Clicked();

    QCoro::Task<> KwazoLoginButton_Click();
    QCoro::Task<> FacebookLoginButton_Click();
    QCoro::Task<> ResetPasswordButton_Click();
    QCoro::Task<> LogoutButton_Click();
    // The share sheet with the invitation text.
    QCoro::Task<> InviteFriends();

    // The browser sign-ins of the account connections (the sign-in feature
    // installs them); true when the account is connected afterwards.
    struct Authentication
    {
        bool Success = false;
        QString ErrorMessage;
    };
    using Authenticator = std::function<QCoro::Task<Authentication>()>;
    static void SetKwazoAuthenticator(Authenticator a);
    static void SetFacebookAuthenticator(Authenticator a);

    // The invitation text: "find_friends_invite_email" with the user's id.
    QString InviteText() const;

    // ---- view events (each runs its task unawaited)
    Q_INVOKABLE void SaveField(const QString &field, const QString &text);
    Q_INVOKABLE void Swatch_Tapped(const QString &color);
    // A swatch's "0xRRGGBB" as the colour it is drawn in.
    Q_INVOKABLE QColor SwatchBrush(const QString &color) const;
    Q_INVOKABLE void EmailVerify_OnTapped();
    Q_INVOKABLE void PhoneVerify_OnTapped();
    Q_INVOKABLE void Switch_Clicked(const QString &name);
    Q_INVOKABLE void Button_Click(const QString &name);
    // The avatar: the edit modal, and the ellipse that shows the picture.
    Q_INVOKABLE void EditAvatar_Tapped();
    Q_INVOKABLE void UserAvatar_DataContextChanged(QObject *ellipse);

signals:
    void UserChanged();
    void UserDisplaysChanged();
    // A task started by a view event finished (for tests of the view).
    void Settled();
    // The page is being left: the view hands in the text of the box that
    // has the focus (SaveField), as if it had lost it.
    void leavingPage();

protected:
    void LoadState(QObject *sender, LoadStateEventArgs &e) override;
    void SaveState(QObject *sender, SaveStateEventArgs &e) override;

private:
    QCoro::Task<> Run(QCoro::Task<> task);
    enum class Field { Username, Bio, Location };
    QCoro::Task<> SaveText(Field field, QString text);
    QCoro::Task<> SaveContact(bool email, QString text);
    QCoro::Task<> Discoverable(int which);
    QCoro::Task<> ContentSwitch(bool sensitive);
    QCoro::Task<> Verify(bool email);
    void StoreUser();
    static void StoreUser(const std::shared_ptr<ZupoUserModel> &user);
    void ReadSwitches();
    void SetUserRecord(std::shared_ptr<ZupoUserModel> user);

    void ShowAvatar(QObject *ellipse);

    std::shared_ptr<ZupoUserModel> _user;
    QPointer<QObject> _avatar;
    bool _active = false;
};

// The packaged attributions of the libraries the app ships, in a scrolling view.
class LegalPage : public BasePage
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, Attributions)
public:
    static constexpr const char *TypeName = "Zupo.Views.LegalPage";
    explicit LegalPage(QObject *parent = nullptr);
    Q_INVOKABLE void GoBackCmd();
};

// Registers the settings and legal pages with the page registry.
void RegisterSettingsPages();

} // namespace zupo
