/*
 * Shows the stored user record as editable fields, switches and account links, and sends changes
 * to the server. View events enter through handlers that pick a coroutine by name; Run wraps it
 * and raises Settled when it ends. Text and contact saves change the record after the server
 * accepts, while colour, switches and disconnects change it first and put it back on refusal.
 * Coroutines here can outlast the page, so they test a QPointer after a wait before touching
 * members. SaveField works only between LoadState and SaveState. A small second page shows
 * attributions, and both are registered at the end.
 */
#include "account/SettingsPage.h"

#include "app/application/App.h"
#include "app/navigation/PopupPageManager.h"
#include "app/navigation/ViewContext.h"
#include "core/BitmapImageSource.h"
#include "core/PageTypes.h"
#include "core/RelayCommand.h"
#include "core/ResourceHelper.h"
#include "core/Utils.h"
#include "core/async/Async.h"
#include "models/AccessToken.h"
#include "models/FbUserModel.h"
#include "models/ZupoAuthToken.h"
#include "models/ZupoAuthTokenResult.h"
#include "platform/system/ShareSheet.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Frame.h"
#include "platform/ui/PageRegistry.h"
#include "settings/ApplicationSettings.h"
#include "web/WebDataProvider.h"

#include <QFile>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QTimer>

Q_LOGGING_CATEGORY(lcSettingsPage, "zupo.settings")

namespace zupo {

namespace {

QString Text(const char *key) { return ResourceHelper::GetString(QString::fromLatin1(key)); }

// Returns a reference to the one shared slot, so SetKwazoAuthenticator can assign through it. The
// slot starts as an empty function, and calling an empty std::function throws, which is why the
// login handler tests it before the call.
SettingsPage::Authenticator &KwazoAuthenticator()
{
    static SettingsPage::Authenticator a;
    return a;
}
SettingsPage::Authenticator &FacebookAuthenticator()
{
    static SettingsPage::Authenticator a;
    return a;
}

// The connectivity text or the generic one, as the text fields and switches show.
QString FailureText(const ApiResult<void> &result)
{
    return result.HasConnectivityError() ? Text("error_auth_check_internet_connection") : Text("API_ERROR_UNKNOWN_ERROR");
}

// The message may be null for a dialog with a title alone, and the secondary label may be null for
// a single button. The dialog is a local of the coroutine, so it stays alive until the answer
// arrives. Callers compare the answer with Primary; anything else counts as a refusal.
QCoro::Task<platform::ui::ContentDialogResult> Confirm(const char *title, const char *message, const char *primary,
                                                       const char *secondary)
{
    platform::ui::ContentDialog dialog;
    dialog.Title = Text(title);
    if (message) dialog.Content = Text(message);
    dialog.PrimaryButtonText = Text(primary);
    if (secondary) dialog.SecondaryButtonText = Text(secondary);
    auto shown = dialog.ShowAsync(ViewContext::Current()->Dialogs());
    co_return co_await std::move(shown);
}

// Without a bus in the current view context the event is dropped and the caller carries on.
void PublishUserUpdated()
{
    if (auto bus = ViewContext::Current()->Bus()) bus->Publish(UserUpdated{});
}

// The Facebook sign-in's cookies in the web client's jar (the system browser's
// own cookies are out of our reach).
void ForgetFacebookCookies()
{
    auto *nam = App::Api().findChild<QNetworkAccessManager *>();
    QNetworkCookieJar *jar = nam ? nam->cookieJar() : nullptr;
    if (!jar) return;
    // The jar is asked for the cookies that would go to this address, so cookies of other hosts
    // stay. The loop runs over the returned list, a copy, which makes deleting from the jar inside
    // it harmless to the iteration.
    const QUrl auth(ApplicationSettings::Current().FacebookWebUrl() + QStringLiteral("/dialog/oauth"));
    for (const QNetworkCookie &cookie : jar->cookiesForUrl(auth)) jar->deleteCookie(cookie);
}

// The value written for every credential of a disconnected account.
const QString kDisconnected = QStringLiteral("\\s");

} // namespace

void SettingsPage::SetKwazoAuthenticator(Authenticator a) { KwazoAuthenticator() = std::move(a); }
void SettingsPage::SetFacebookAuthenticator(Authenticator a) { FacebookAuthenticator() = std::move(a); }

SettingsPage::SettingsPage(QObject *parent) : BasePage(parent) {}

// Display text only: a missing record or an empty address gives the "NotConnected" wording. The
// editor is filled from the record itself in LoadState, so this wording never ends up in the edit
// box from there.
QString SettingsPage::Email() const
{
    return _user && !_user->Email().isEmpty() ? _user->Email() : Text("NotConnected");
}

QString SettingsPage::Phone() const
{
    return _user && !_user->PhoneNumber().isEmpty() ? _user->PhoneNumber() : Text("NotConnected");
}

QString SettingsPage::Version() const { return QLatin1Char('v') + ApplicationSettings::Current().ClientVersion(); }

QString SettingsPage::ResetPasswordLabel() const { return Text("ResetPasswordCapitalized"); }
QString SettingsPage::LogoutLabel() const { return Text("Logout"); }
QString SettingsPage::InviteFriendsLabel() const { return Text("InviteFriends"); }
QString SettingsPage::FindPeopleLabel() const { return Text("FindPeople"); }
QString SettingsPage::RulesLabel() const { return Text("Rules"); }
QString SettingsPage::LegalLabel() const { return Text("Legal"); }
QString SettingsPage::PrivacyPolicyLabel() const { return Text("PrivacyPolicy"); }
QString SettingsPage::TermsOfServiceLabel() const { return Text("TermsOfService"); }

QVariantList SettingsPage::Swatches() const
{
    QVariantList out;
    for (const char *color : {RedColor, OrangeColor, YellowColor, GreenColor, TealColor, BlueLightColor, BlueDarkColor,
                              PurpleColor, PinkColor})
        out << QString::fromLatin1(color);
    return out;
}

// Both signals go out even when the same record is set again. The popup handlers need that: a
// modal may have changed the record in place, and a test for an equal pointer would leave the old
// values on screen.
void SettingsPage::SetUserRecord(std::shared_ptr<ZupoUserModel> user)
{
    _user = std::move(user);
    emit UserChanged();
    emit UserDisplaysChanged();
}

void SettingsPage::StoreUser() { StoreUser(_user); }

// Takes the record as an argument and touches no member, because SaveText and SaveContact call it
// when the page may already be gone. The settings are written before the event is published, so a
// handler that reads them back finds the new record.
void SettingsPage::StoreUser(const std::shared_ptr<ZupoUserModel> &user)
{
    ApplicationSettings::Current().SetUser(user);
    PublishUserUpdated();
}

// ---- colour

void SettingsPage::TurnOffAllColors()
{
    // Has to cover the same nine swatches as the table in SetCurrentColor. That method only
    // switches swatches on, so one left out here would stay lit beside the next choice.
    SetIsRedOn(false);
    SetIsOrangeOn(false);
    SetIsYellowOn(false);
    SetIsGreenOn(false);
    SetIsTealOn(false);
    SetIsBlueLightOn(false);
    SetIsBlueDarkOn(false);
    SetIsPurpleOn(false);
    SetIsPinkOn(false);
}

// Lights the swatch whose constant equals the value and sets the page's brush to match. It clears
// no swatch, so ChangeColor calls TurnOffAllColors first.
void SettingsPage::SetCurrentColor(const QString &value)
{
    const QList<QPair<const char *, void (SettingsPage::*)(const bool &)>> swatches = {
        {RedColor, &SettingsPage::SetIsRedOn},       {OrangeColor, &SettingsPage::SetIsOrangeOn},
        {YellowColor, &SettingsPage::SetIsYellowOn}, {GreenColor, &SettingsPage::SetIsGreenOn},
        {TealColor, &SettingsPage::SetIsTealOn},     {BlueLightColor, &SettingsPage::SetIsBlueLightOn},
        {BlueDarkColor, &SettingsPage::SetIsBlueDarkOn}, {PurpleColor, &SettingsPage::SetIsPurpleOn},
        {PinkColor, &SettingsPage::SetIsPinkOn}};
    // Stays in force when no constant matches. The comparison is exact, so an empty or unknown
    // value lights no swatch and the brush gets the default colour.
    QString color = QString::fromLatin1(DefaultColor);
    for (const auto &[constant, set] : swatches) {
        if (value == QLatin1String(constant)) {
            (this->*set)(true);
            color = value;
        }
    }
    SetSecondaryBrush(Utils::ColorFromHex(color));
}

QColor SettingsPage::SwatchBrush(const QString &color) const { return Utils::ColorFromHex(color); }

// Changes the record at once, then asks the server. The swatches stay dark during the request, and
// the last line lights the one that is in force after the reply.
QCoro::Task<> SettingsPage::ChangeColor(QString color)
{
    if (!_user) co_return;
    TurnOffAllColors();
    const QString previous = _user->ProfileBackground();
    // Tapping the swatch already in force takes the colour off. With RedColor stored, a tap on red
    // clears the stored value, and SetCurrentColor then lights nothing and falls back to the
    // default brush; a tap on green stores GreenColor.
    const QString next = color == previous ? QString(QLatin1String("")) : color;
    _user->SetProfileBackground(next);
    // Taken before the wait because the page may be destroyed during it. The test after the reply
    // must look at self before _user: _user is a member, and reading it on a destroyed page would
    // be invalid.
    QPointer<SettingsPage> self(this);
    // The arguments are positional. After the user id come user name, bio, location, e-mail and
    // phone, then one that this page leaves blank, the protected flag and the profile colour. A
    // null string or nullopt marks a value that is not part of the change, so a null colour is
    // replaced before it is sent.
    auto put = App::Api().PutUser(_user->UserId(), {}, {}, {}, {}, {}, {}, std::nullopt,
                                  next.isNull() ? QString(QLatin1String("")) : next);
    auto result = co_await std::move(put);
    if (!self || !_user) co_return;
    if (result.HasError()) {
        SetProfileColorErrorMessage(FailureText(result));
        // The record was changed before the request, so a refusal has to put the earlier colour
        // back.
        _user->SetProfileBackground(previous);
    } else {
        SetProfileColorErrorMessage(QString());
        StoreUser();
    }
    // Reads the record and not the tapped colour, so the same line serves both outcomes: the new
    // colour after success, the earlier one after a refusal.
    SetCurrentColor(_user->ProfileBackground());
}

// ---- text fields

QCoro::Task<> SettingsPage::SaveText(Field field, QString text)
{
    if (!_user) co_return;
    // Chooses the error setter once, so clearing, reporting and clearing again all reach the same
    // field's message. Location is the fallback branch, so a new Field value would need its own
    // case here and in the choices below.
    void (SettingsPage::*setError)(const QString &) = field == Field::Username ? &SettingsPage::SetUsernameErrorMessage
                                                     : field == Field::Bio    ? &SettingsPage::SetBioErrorMessage
                                                                              : &SettingsPage::SetLocationErrorMessage;
    const QString stored = field == Field::Username ? _user->Username()
                         : field == Field::Bio      ? _user->Description()
                                                    : _user->Location();
    (this->*setError)(QString());
    // Leaving a box without a change sends nothing, but an old error has already been cleared by
    // then.
    if (text == stored) co_return;
    // Only the field being saved is sent; an emptied one goes as an empty value.
    const QString value = text.isNull() ? QString(QLatin1String("")) : text;
    // A save started as the page is left outlives the page: the record is
    // the store's, so a save the server took is kept whether or not the page
    // is still there to show it.
    const std::shared_ptr<ZupoUserModel> user = _user;
    // The page is watched separately from the record. The shared pointer above keeps the record
    // alive through the wait, while the page may vanish; from here on, members are reached through
    // self.
    QPointer<SettingsPage> self(this);
    auto put = App::Api().PutUser(user->UserId(), field == Field::Username ? value : QString(),
                                  field == Field::Bio ? value : QString(), field == Field::Location ? value : QString(),
                                  {}, {}, {}, std::nullopt, {});
    auto result = co_await std::move(put);
    if (result.HasError()) {
        // With the page gone there is nothing to undo: the record is still untouched, since this
        // method writes to it only after success.
        if (!self) co_return;
        (self->*setError)(FailureText(result));
        // The editor goes back to the stored value.
        if (field == Field::Username) self->SetUsernameText(user->Username());
        else if (field == Field::Bio) self->SetBioText(user->Description());
        else self->SetLocationText(user->Location());
        co_return;
    }
    // From here to the store call only the local record is used, so an accepted change is kept
    // even when the user has already left the page.
    if (field == Field::Username) user->SetUsername(value);
    else if (field == Field::Bio) user->SetDescription(value);
    else user->SetLocation(value);
    StoreUser(user);
    // Clears once more because an overlapping save of the same field may have set an error while
    // this one was waiting.
    if (self) (self->*setError)(QString());
}

QCoro::Task<> SettingsPage::AttemptSaveUsername(QString text) { return SaveText(Field::Username, std::move(text)); }
QCoro::Task<> SettingsPage::AttemptSaveBio(QString text) { return SaveText(Field::Bio, std::move(text)); }
QCoro::Task<> SettingsPage::AttemptSaveLocation(QString text) { return SaveText(Field::Location, std::move(text)); }
// The flag selects the contact: true for the e-mail address, false for the phone number.
QCoro::Task<> SettingsPage::AttemptSaveEmail(QString text) { return SaveContact(true, std::move(text)); }
QCoro::Task<> SettingsPage::AttemptSavePhone(QString text) { return SaveContact(false, std::move(text)); }

// Follows SaveText, with two differences: a changed contact loses its verified flag, and an
// earlier error stays until the reply is in, since it is not cleared at the start.
QCoro::Task<> SettingsPage::SaveContact(bool email, QString text)
{
    if (!_user) co_return;
    if (text == (email ? _user->Email() : _user->PhoneNumber())) co_return;
    const QString value = text.isNull() ? QString(QLatin1String("")) : text;
    const std::shared_ptr<ZupoUserModel> user = _user; // kept past the page, as for the text fields
    QPointer<SettingsPage> self(this);
    auto put = App::Api().PutUser(user->UserId(), {}, {}, {}, email ? value : QString(), email ? QString() : value, {},
                                  std::nullopt, {});
    auto result = co_await std::move(put);
    if (result.HasError()) {
        if (!self) co_return;
        // The server's own words: an address already in use, say.
        const QString message = result.GetErrorMessage(Text("API_ERROR_UNKNOWN_ERROR"));
        if (email) {
            self->SetEmailErrorMessage(message);
            self->SetEmailText(user->Email());
        } else {
            self->SetPhoneErrorMessage(message);
            self->SetPhoneText(user->PhoneNumber());
        }
        co_return;
    }
    // A changed address or number is not verified.
    if (email) {
        // The comparison has to come before the setter, after which the two would always be equal.
        // Equal values at this point mean the record changed during the request, for instance
        // through an overlapping save, and its verified flag is then left alone.
        if (value != user->Email()) user->SetVerifiedEmail(false);
        user->SetEmail(value);
    } else {
        if (value != user->PhoneNumber()) user->SetVerifiedPhoneNumber(false);
        user->SetPhoneNumber(value);
    }
    StoreUser(user);
    // The record is stored before this test, so only the display work is skipped for a page that
    // is gone.
    if (!self) co_return;
    if (email) self->SetEmailErrorMessage(QString());
    else self->SetPhoneErrorMessage(QString());
    // The record was edited in place and SetUserRecord was not called, so the view must be told
    // that the texts computed by Email and Phone have changed.
    emit self->UserDisplaysChanged();
}

// ---- verification

QCoro::Task<> SettingsPage::Verify(bool email)
{
    QPointer<SettingsPage> self(this);
    DelayFor settle(this, 250);
    // The contact and its flag are read after this wait, so a save that completes within it is
    // taken into account.
    co_await settle;
    if (!self || !_user) co_return;
    // There is something to verify only when a contact exists and is not yet verified. An empty
    // phone number ends here whatever its flag says, and so does an address already verified.
    const bool open = email ? (!_user->Email().isEmpty() && !_user->VerifiedEmail())
                            : (!_user->PhoneNumber().isEmpty() && !_user->VerifiedPhoneNumber());
    if (!open) co_return;
    PopupPageManager *popups = PopupPageManager::Current();
    if (!popups || !popups->Frame()) co_return;
    const QString modal = QString::fromLatin1(email ? "Zupo.Views.FullScreenVerifyEmailModal"
                                                    : "Zupo.Views.FullScreenVerifyPhoneModal");
    // The modal is loaded into the popup's frame before the popup is shown, so a failed navigation
    // leaves no empty popup behind.
    if (!popups->Frame()->Navigate(modal)) {
        qCInfo(lcSettingsPage) << "verification modal unavailable:" << modal;
        co_return;
    }
    // The handler must know its own registration number to remove itself, but that number exists
    // only once add_OnClosing has returned. Both sides therefore share this box: the lambda
    // captures the pointer and reads the number when it runs.
    auto token = std::make_shared<int>(0);
    *token = popups->add_OnClosing([self, popups, token](PopupPageManager *) {
        // Makes the handler run once. The popup manager is shared, so a handler left behind would
        // answer the closing of unrelated popups. It comes before the page test so that it is also
        // removed when the page is gone.
        popups->remove_OnClosing(*token);
        if (!self) return;
        // The modal stored the verified state in the record it keeps.
        self->SetUserRecord(ApplicationSettings::Current().User());
    });
    popups->Show();
}

// ---- avatar

void SettingsPage::EditAvatar_Tapped()
{
    PopupPageManager *popups = PopupPageManager::Current();
    if (!popups || !popups->Frame()) return;
    const QString modal = QStringLiteral("Zupo.Views.FullScreenEditAvatarModal");
    if (!popups->Frame()->Navigate(modal)) {
        qCInfo(lcSettingsPage) << "avatar modal unavailable:" << modal;
        return;
    }
    QPointer<SettingsPage> self(this);
    auto token = std::make_shared<int>(0);
    *token = popups->add_OnClosing([self, popups, token](PopupPageManager *) {
        // One-shot, as in Verify: removed first, whether or not the page still exists.
        popups->remove_OnClosing(*token);
        if (!self) return;
        // The modal stored the new avatar in the record; the ellipse fades it in.
        if (self->_avatar) self->_avatar->setProperty("opacity", 0.0);
        // The opacity is set to zero before the record is replaced. UserAvatar_DataContextChanged
        // keeps an ellipse that shows the same address with some opacity, so if the new record
        // leads there, a visible ellipse could be left with the old picture.
        self->SetUserRecord(ApplicationSettings::Current().User());
        if (!self->_user) return;
        // The bitmap source is refreshed before ShowAvatar, which takes its picture from that
        // source.
        self->_user->RefreshBitmapSource();
        if (self->_avatar) self->ShowAvatar(self->_avatar);
    });
    popups->Show();
}

// The ellipse must not be null; both callers test it. Without a record or a bitmap source the
// ellipse is left untouched. Otherwise it is made transparent before the new fill is set, so the
// change of picture is not seen.
void SettingsPage::ShowAvatar(QObject *ellipse)
{
    BitmapImageSource *source = _user ? _user->AvatarBitmapSource() : nullptr;
    if (!source) return;
    ellipse->setProperty("opacity", 0.0);
    ellipse->setProperty("fill", QVariant::fromValue<QObject *>(source));
    source->Refresh(ellipse);
}

void SettingsPage::UserAvatar_DataContextChanged(QObject *ellipse)
{
    // Remembered before the early returns, because EditAvatar_Tapped needs the ellipse later even
    // if there is no picture yet.
    _avatar = ellipse;
    BitmapImageSource *source = _user ? _user->AvatarBitmapSource() : nullptr;
    if (!ellipse || !source) return;
    // ShowAvatar stores the source as a plain QObject pointer, so it is read back as one and cast.
    // An ellipse with no fill, or another kind of fill, gives null and goes on to be filled.
    auto *shown = qobject_cast<BitmapImageSource *>(ellipse->property("fill").value<QObject *>());
    // An ellipse already showing this address with some opacity stays as it is.
    if (shown && shown->Source() == source->UrlSource && ellipse->property("opacity").toDouble() > 0) return;
    source->CleanUp();
    ShowAvatar(ellipse);
}

void SettingsPage::EmailVerify_OnTapped() { RunDetached(Run(Verify(true)), "e-mail verification"); }
void SettingsPage::PhoneVerify_OnTapped() { RunDetached(Run(Verify(false)), "phone verification"); }

// ---- switches

void SettingsPage::ReadSwitches()
{
    // Copies the record to the boxes and never the other way, so it can be called at any time to
    // undo what a click did to a box. The first three are inverted, since the record says "hidden"
    // and the box says "discoverable": HiddenEmail true shows the e-mail box off.
    if (!_user) return;
    SetIsDiscoverableKwazo(!_user->HiddenKwazo());
    SetIsDiscoverableEmail(!_user->HiddenEmail());
    SetIsDiscoverablePhone(!_user->HiddenPhoneNumber());
    SetArePostsSensitive(_user->ExplicitContent());
    SetArePostsProtected(_user->Private());
}

// Flips one of three flags: 0 is Kwazo, 1 the e-mail address, 2 the phone number. Example with 1
// and HiddenEmail false: the record becomes hidden and the box goes off, the request carries true
// for e-mail alone, and a refusal restores false and turns the box on again.
QCoro::Task<> SettingsPage::Discoverable(int which)
{
    if (!_user) co_return;
    SetPrivacyErrorMessage(QString());
    // The new value comes from the record, not from the box.
    const bool before = which == 0 ? _user->HiddenKwazo() : which == 1 ? _user->HiddenEmail() : _user->HiddenPhoneNumber();
    // Works on the record the page holds at the time of the call. It captures this, so after the
    // wait it may run only once self has been tested.
    auto set = [this, which](bool hidden) {
        if (which == 0) _user->SetHiddenKwazo(hidden);
        else if (which == 1) _user->SetHiddenEmail(hidden);
        else _user->SetHiddenPhoneNumber(hidden);
    };
    set(!before);
    ReadSwitches();
    QPointer<SettingsPage> self(this);
    // The order of the arguments differs from the numbering of which: Kwazo, then phone (2), then
    // e-mail (1). The two flags not being changed go as nullopt.
    auto put = App::Api().PutUserPreferences(_user->UserId(), which == 0 ? std::optional<bool>(!before) : std::nullopt,
                                             which == 2 ? std::optional<bool>(!before) : std::nullopt,
                                             which == 1 ? std::optional<bool>(!before) : std::nullopt);
    auto result = co_await std::move(put);
    if (!self || !_user) co_return;
    if (result.HasError()) {
        set(before);
        SetPrivacyErrorMessage(FailureText(result));
    }
    // The box shows what is in force, also after a refusal.
    ReadSwitches();
}

QCoro::Task<> SettingsPage::DiscoverableKwazo_Clicked() { return Discoverable(0); }
QCoro::Task<> SettingsPage::DiscoverableEmail_Clicked() { return Discoverable(1); }
QCoro::Task<> SettingsPage::DiscoverablePhone_Clicked() { return Discoverable(2); }

// Handles the sensitive-posts switch (true) and the protected-posts switch (false). The user
// confirms first, then the record changes, and a refusal by the server changes it back.
QCoro::Task<> SettingsPage::ContentSwitch(bool sensitive)
{
    if (!_user) co_return;
    SetYourContentErrorMessage(QString());
    // Read before the dialog: it selects the wording, gives the new value as its opposite, and is
    // what a refused request restores. With posts unprotected this is false, so next is true and a
    // refusal writes false again.
    const bool on = sensitive ? _user->ExplicitContent() : _user->Private();
    QPointer<SettingsPage> self(this);
    platform::ui::ContentDialogResult answer;
    if (sensitive) {
        auto confirm = on ? Confirm("content_controls_unexplicit_my_posts", "content_controls_unexplicit_my_posts_message",
                                    "content_controls_unmake_explicit", "CancelCapitalized")
                          : Confirm("content_controls_explicit_my_posts", "content_controls_explicit_my_posts_message",
                                    "content_controls_make_explicit", "CancelCapitalized");
        answer = co_await std::move(confirm);
    } else {
        auto confirm = on ? Confirm("ContentControlsUnprotectAlertTitleCapitalized", "ContentControlsUnprotectAlertMessage",
                                    "ContentControlsUnprotectAlertConfirm", "CancelCapitalized")
                          : Confirm("ContentControlsProtectAlertTitleCapitalized", "ContentControlsProtectAlertMessage",
                                    "ContentControlsProtectAlertConfirm", "CancelCapitalized");
        answer = co_await std::move(confirm);
    }
    // The dialog may stay open for long, so the page and the record are tested here and again
    // after the request.
    if (!self || !_user) co_return;
    if (answer != platform::ui::ContentDialogResult::Primary) {
        ReadSwitches(); // the box goes back to what it showed before the click
        co_return;
    }
    const bool next = !on;
    if (sensitive) _user->SetExplicitContent(next);
    else _user->SetPrivate(next);
    ReadSwitches();
    // Declared outside the branches so that one error check serves both kinds of request.
    ApiResult<BaseZupoResponseModel<>> result;
    if (sensitive) {
        auto call = next ? App::Api().SetExplicitContent(_user->UserId()) : App::Api().ClearExplicitContent(_user->UserId());
        result = co_await std::move(call);
    } else {
        // Protection has no request of its own here: it travels as the optional flag of the
        // general user update, with the other values left out.
        auto call = App::Api().PutUser(_user->UserId(), {}, {}, {}, {}, {}, {}, next, {});
        result = co_await std::move(call);
    }
    if (!self || !_user) co_return;
    if (result.HasError()) {
        if (sensitive) _user->SetExplicitContent(on);
        else _user->SetPrivate(on);
        SetYourContentErrorMessage(FailureText(result));
    }
    ReadSwitches();
}

QCoro::Task<> SettingsPage::SensitivePosts_Clicked() { return ContentSwitch(true); }
QCoro::Task<> SettingsPage::PostsProtected_Clicked() { return ContentSwitch(false); }

// The names are those the view passes; an unknown one does nothing. The new state is not passed
// along, since the coroutines work it out from the record.
void SettingsPage::Switch_Clicked(const QString &name)
{
    if (name == QLatin1String("DiscoverableKwazo")) RunDetached(Run(DiscoverableKwazo_Clicked()), "switch");
    else if (name == QLatin1String("DiscoverableEmail")) RunDetached(Run(DiscoverableEmail_Clicked()), "switch");
    else if (name == QLatin1String("DiscoverablePhone")) RunDetached(Run(DiscoverablePhone_Clicked()), "switch");
    else if (name == QLatin1String("SensitivePosts")) RunDetached(Run(SensitivePosts_Clicked()), "switch");
    else if (name == QLatin1String("PostsProtected")) RunDetached(Run(PostsProtected_Clicked()), "switch");
}

// ---- account connections

QCoro::Task<> SettingsPage::KwazoLoginButton_Click()
{
    if (!_user) co_return;
    SetKwazoErrorMessage(QString());
    QPointer<SettingsPage> self(this);
    if (!_user->KwazoConnected()) {
        Authentication auth;
        if (KwazoAuthenticator()) {
            auto run = KwazoAuthenticator()();
            auth = co_await std::move(run);
        }
        if (!self || !_user) co_return;
        if (!auth.Success) {
            SetKwazoErrorMessage(Text("error_xauth"));
            co_return;
        }
        // The user is fetched again so that the record reflects the new connection, including the
        // screen name shown in the label below.
        auto fetch = App::Api().GetUser(_user->UserId());
        auto fetched = co_await std::move(fetch);
        if (!self) co_return;
        // A failed fetch must not store an empty record: keep the one we have.
        if (!fetched.HasError() && fetched.Model && fetched.Model->Data) {
            // The store gets its own deep copy, so the record does not depend on the reply, which
            // ends with this coroutine. release hands that copy over to the shared pointer.
            std::shared_ptr<ZupoUserModel> copy(Serialization::DeepCopy(fetched.Model->Data).release());
            ApplicationSettings::Current().SetUser(copy);
            SetUserRecord(ApplicationSettings::Current().User());
        } else if (_user) {
            _user->SetKwazoConnected(true);
        }
        SetKwazoLoginDisplay(QLatin1Char('@') + _user->KwazoScreenname());
        co_return;
    }
    auto confirm = Confirm("DisconnectFromKwazo", nullptr, "Disconnect", "Cancel");
    const auto answer = co_await std::move(confirm);
    if (!self || !_user || answer != platform::ui::ContentDialogResult::Primary) co_return;
    _user->SetKwazoConnected(false);
    SetKwazoLoginDisplay(Text("NotConnected"));
    // A local passed by address. It lives in the coroutine's frame, so the pointer stays valid
    // until the update has been awaited.
    AccessToken token;
    token.SetOAuth_Token(kDisconnected);
    token.SetOAuth_Token_Secret(kDisconnected);
    token.SetUser_Id(kDisconnected);
    auto update = App::Api().UpdateKwazoCredentials(&token);
    auto result = co_await std::move(update);
    if (!self || !_user) co_return;
    if (result.HasError()) {
        // The flag and the label were changed before the request, so both are put back. The screen
        // name was not touched and can be shown again.
        _user->SetKwazoConnected(true);
        SetKwazoLoginDisplay(QLatin1Char('@') + _user->KwazoScreenname());
        SetKwazoErrorMessage(Text("API_ERROR_UNKNOWN_ERROR"));
        co_return;
    }
    // Reached only after the server accepted, so a refused disconnect leaves the setting as it
    // was.
    ApplicationSettings::Current().SetIsKwazoEnabled(false);
}

QCoro::Task<> SettingsPage::FacebookLoginButton_Click()
{
    if (!_user) co_return;
    SetFacebookErrorMessage(QString());
    QPointer<SettingsPage> self(this);
    if (!_user->FacebookConnected()) {
        Authentication auth;
        if (FacebookAuthenticator()) {
            auto run = FacebookAuthenticator()();
            auth = co_await std::move(run);
        }
        if (!self || !_user) co_return;
        if (auth.Success) SetFacebookLoginDisplay(Text("Connected"));
        else SetFacebookErrorMessage(Text("error_xauth"));
        co_return;
    }
    auto confirm = Confirm("DisconnectFromFacebook", nullptr, "Disconnect", "Cancel");
    const auto answer = co_await std::move(confirm);
    if (!self || !_user || answer != platform::ui::ContentDialogResult::Primary) co_return;
    _user->SetFacebookConnected(false);
    SetFacebookLoginDisplay(Text("NotConnected"));
    // The signed-in session's user id is preferred; the record's id stands in when there is no
    // session.
    const auto session = ApplicationSettings::Current().ZupoSession();
    auto update = App::Api().UpdateFacebookCredentials(QString(QLatin1String("")), kDisconnected,
                                                       session ? session->UserId() : _user->UserId());
    auto result = co_await std::move(update);
    if (!self || !_user) co_return;
    if (result.HasError()) {
        _user->SetFacebookConnected(true);
        SetFacebookLoginDisplay(Text("Connected"));
        SetFacebookErrorMessage(Text("API_ERROR_UNKNOWN_ERROR"));
        co_return;
    }
    // The permission is revoked only when a session is stored. Its id and token are needed for
    // that call, so the session is cleared last.
    if (const auto fb = ApplicationSettings::Current().FbSession()) {
        auto revoke = App::Api().FbPermissionsDelete(fb->Id(), fb->Token());
        co_await std::move(revoke); // its answer changes nothing here
        if (!self) co_return;
        ForgetFacebookCookies();
        ApplicationSettings::Current().SetFbSession(nullptr);
    }
    // The unlink went through: the flag goes whether a session was stored or not.
    ApplicationSettings::Current().SetIsFacebookEnabled(false);
    // The page's record may have been replaced while the revocation was awaited, so the flag is
    // cleared again on the one held now.
    if (_user) _user->SetFacebookConnected(false);
}

// ---- password, links, sign-out

QCoro::Task<> SettingsPage::ResetPasswordButton_Click()
{
    if (!_user) co_return;
    QPointer<SettingsPage> self(this);
    // Without an address there is nowhere to send a reset, so the dialog merely informs and its
    // answer is ignored.
    if (_user->Email().isEmpty()) {
        auto confirm = Confirm("SettingsResetPasswordNoEmailErrorTitle", "SettingsResetPasswordNoEmailErrorMessage", "Ok",
                               "Cancel");
        co_await std::move(confirm);
        co_return;
    }
    auto prompt = Confirm("ResetPassword", "ResetPasswordPrompt", "Send", "Cancel");
    const auto answer = co_await std::move(prompt);
    if (!self || !_user || answer != platform::ui::ContentDialogResult::Primary) co_return;
    auto reset = App::Api().ResetPassword(_user->Email());
    auto result = co_await std::move(reset);
    if (!self) co_return;
    // Only a failure is reported; after a successful request no dialog follows.
    if (result.HasError()) {
        platform::ui::ContentDialog failed;
        failed.Title = QStringLiteral("zupo");
        failed.Content = Text("NoResponseFromServerError");
        failed.PrimaryButtonText = Text("Ok");
        auto shown = failed.ShowAsync(ViewContext::Current()->Dialogs());
        co_await std::move(shown);
    }
}

QCoro::Task<> SettingsPage::LogoutButton_Click()
{
    auto out = App::SignOut();
    // No member is used after this wait, so the coroutine needs no guard of its own should the
    // page go away during sign-out. Run makes its own test before it raises Settled.
    co_await std::move(out);
}

QCoro::Task<> SettingsPage::InviteFriends()
{
    auto shown = platform::system::Share().ShowShareSheet(ViewContext::Current()->Dialogs(), Text("InviteFriends"),
                                                          InviteText());
    co_await std::move(shown);
}

QString SettingsPage::InviteText() const
{
    // Every "{0}" in the text is replaced by the user id: with id 42, "from {0}" becomes "from
    // 42". Without a record the placeholder is simply removed.
    return Text("find_friends_invite_email").replace(QStringLiteral("{0}"), _user ? _user->UserId() : QString());
}

// Maps the view's button names to actions: account work runs as a detached coroutine, the web
// documents go through App::Launch, and the in-app pages open in the root frame. An unknown name
// does nothing.
void SettingsPage::Button_Click(const QString &name)
{
    const QString web = ApplicationSettings::Current().WebUrl();
    if (name == QLatin1String("Kwazo")) RunDetached(Run(KwazoLoginButton_Click()), "Kwazo account");
    else if (name == QLatin1String("Facebook")) RunDetached(Run(FacebookLoginButton_Click()), "Facebook account");
    else if (name == QLatin1String("ResetPassword")) RunDetached(Run(ResetPasswordButton_Click()), "password reset");
    else if (name == QLatin1String("Rules")) App::Launch(QUrl(web + QStringLiteral("/rules")));
    else if (name == QLatin1String("PrivacyPolicy")) App::Launch(QUrl(web + QStringLiteral("/privacy")));
    else if (name == QLatin1String("ToS")) App::Launch(QUrl(web + QStringLiteral("/terms")));
    else if (name == QLatin1String("Legal")) App::RootFrame()->Navigate(QString::fromLatin1(LegalPage::TypeName));
    else if (name == QLatin1String("FindPeople"))
        App::RootFrame()->Navigate(QString::fromLatin1(PageTypes::FindFriendsPage));
    else if (name == QLatin1String("InviteFriends"))
        RunDetached(Run(InviteFriends()), "invitation");
    else if (name == QLatin1String("Logout")) RunDetached(Run(LogoutButton_Click()), "sign-out");
}

// ---- view plumbing

QCoro::Task<> SettingsPage::Run(QCoro::Task<> task)
{
    // Settled is raised however the task returned, early exits and refusals included, but not if
    // it threw, because the exception leaves at the co_await. The page may be destroyed meanwhile,
    // hence the guard.
    QPointer<SettingsPage> self(this);
    co_await std::move(task);
    if (self) emit self->Settled();
}

void SettingsPage::SaveField(const QString &field, const QString &text)
{
    // A box left after the page was left saves nothing.
    if (!_active) return;
    // The box's text is the page's from here on: a refused save puts the stored value back.
    if (field == QLatin1String("Username")) SetUsernameText(text);
    else if (field == QLatin1String("Bio")) SetBioText(text);
    else if (field == QLatin1String("Location")) SetLocationText(text);
    else if (field == QLatin1String("Email")) SetEmailText(text);
    else if (field == QLatin1String("Phone")) SetPhoneText(text);
    // Starts the save after the editor text is set. The save methods compare with the record and
    // not with the editor, so setting the text first does not hide the change from them.
    if (field == QLatin1String("Username")) RunDetached(Run(AttemptSaveUsername(text)), "user name");
    else if (field == QLatin1String("Bio")) RunDetached(Run(AttemptSaveBio(text)), "bio");
    else if (field == QLatin1String("Location")) RunDetached(Run(AttemptSaveLocation(text)), "location");
    else if (field == QLatin1String("Email")) RunDetached(Run(AttemptSaveEmail(text)), "e-mail address");
    else if (field == QLatin1String("Phone")) RunDetached(Run(AttemptSavePhone(text)), "phone number");
}

void SettingsPage::Swatch_Tapped(const QString &color) { RunDetached(Run(ChangeColor(color)), "profile colour"); }

void SettingsPage::LoadState(QObject *sender, LoadStateEventArgs &e)
{
    BasePage::LoadState(sender, e);
    // Shares the store's record instead of copying it, so later edits made through _user act on
    // that same object.
    SetUserRecord(ApplicationSettings::Current().User());
    if (_user) {
        SetSecondaryBrush(_user->ProfileBgBrush());
        SetCurrentColor(_user->ProfileBackground());
        SetUsernameText(_user->Username().left(UsernameLimit));
        SetBioText(_user->Description().left(BioLimit));
        SetLocationText(_user->Location().left(LocationLimit));
        SetPhoneText(_user->PhoneNumber());
        SetEmailText(_user->Email());
        // The Kwazo label depends on whether a screen name is stored, while the Facebook label
        // below follows the connected flag.
        SetKwazoLoginDisplay(!_user->KwazoScreenname().isEmpty() ? QLatin1Char('@') + _user->KwazoScreenname()
                                                                 : Text("NotConnected"));
        SetFacebookLoginDisplay(Text(_user->FacebookConnected() ? "Connected" : "NotConnected"));
        ReadSwitches();
    }
    // Set after the editors are filled, so a SaveField call set off by the filling is ignored
    // while the flag is still false.
    _active = true;
    // A page opened without saved state starts at the top; otherwise the offset is the one
    // SaveState stored under the same key.
    const double offset = e.PageState ? e.PageState->value(QStringLiteral("VerticalOffset"), 0.0).toDouble() : 0.0;
    // The view scrolls there once it has laid itself out.
    SetRestoreVerticalOffset(offset);
}

void SettingsPage::SaveState(QObject *, SaveStateEventArgs &e)
{
    // Back, Alt+Left, the title bar's back and the pane leave without taking
    // the focus from the box being edited: its text is saved first.
    emit leavingPage();
    // Must follow the signal. SaveField drops its input once this is false, so clearing it earlier
    // would lose the text of the box still being edited. The saves started there can finish after
    // the page is gone.
    _active = false;
    e.PageState.insert(QStringLiteral("VerticalOffset"), VerticalOffset());
}

// ---- legal page

LegalPage::LegalPage(QObject *parent) : BasePage(parent)
{
    // The page's back goes back in its frame or does nothing: never home.
    NavigationHelper()->SetGoBackCommand(new RelayCommand<void>(
        [this] { GoBackCmd(); },
        [this] {
            // The command is available only with a frame that has somewhere to go back to; a page
            // without a frame reports false.
            const platform::ui::Frame *frame = Frame();
            return frame && frame->CanGoBack();
        },
        this));
    // Read once, at construction, from the resources built into the program. If it cannot be
    // opened, a warning is logged and the page works without the text.
    QFile file(QStringLiteral(":/js/Attributions.html"));
    if (file.open(QIODevice::ReadOnly)) SetAttributions(QString::fromUtf8(file.readAll()));
    else qCWarning(lcSettingsPage) << "attributions missing";
}

void LegalPage::GoBackCmd()
{
    // Repeats the command's condition, so a direct call with no frame or no history does nothing.
    if (platform::ui::Frame *frame = Frame(); frame && frame->CanGoBack()) frame->GoBack();
}

void RegisterSettingsPages()
{
    // Ties each type name to its QML view. These names are the strings handed to Navigate, as
    // Button_Click does for the legal page.
    platform::ui::PageRegistry::Register<SettingsPage>(QString::fromLatin1(SettingsPage::TypeName),
                                                      QUrl(QStringLiteral("qrc:/Zupo/Account/SettingsPage.qml")));
    platform::ui::PageRegistry::Register<LegalPage>(QString::fromLatin1(LegalPage::TypeName),
                                                   QUrl(QStringLiteral("qrc:/Zupo/Account/LegalPage.qml")));
}

} // namespace zupo
