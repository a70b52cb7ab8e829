/*
 * Couples stored members with values computed from them and keeps bindings current. A member made
 * by ZUPO_USER_PROPERTY raises the computed names listed after its initial value on every set,
 * even when the value is the same. ProfileBackground, AvatarUrl and Following have hand-written
 * accessors because they are compared, read or announced differently. The avatar picture and the
 * rich name text are cached and change only through their refresh methods. FollowToggle moves the
 * follow state and follower count through the setters and reaches the app through Services, which
 * has to be installed before a toggle can succeed.
 */
#pragma once
// A user of the Zupo network as the web API returns it, and at the same time
// the bindable object profiles, user lists and follow buttons show: follow
// state, colours from the profile colour, count texts, and the follow toggle.
// The signed-in user's record is kept in the vault as "User".

#include "core/NotifyObject.h"
#include "core/json/Serialization.h"
#include "models/ModelEnums.h"
#include "models/RichText.h"
#include "models/ZupoToggleButtonState.h"

#include <QColor>
#include <functional>
#include <initializer_list>

#include <qcoro/qcorotask.h>

namespace zupo {

// Only pointers to it appear in this header, so the type can stay incomplete here.
class BitmapImageSource;
class ZupoUserModel;

// A stored member that also announces computed members on every set.
#define ZUPO_USER_PROPERTY(T, Name, Init, ...)                                           \
    Q_PROPERTY(T Name READ Name WRITE Set##Name NOTIFY Name##Changed)                    \
public:                                                                                  \
    const std::type_identity_t<T> &Name() const { return _##Name; }                      \
    void Set##Name(const std::type_identity_t<T> &v)                                     \
    {                                                                                    \
        SetProperty(_##Name, v, &ZupoUserModel::Name##Changed, #Name);                   \
        RaiseAll({__VA_ARGS__});                                                         \
    }                                                                                    \
    Q_SIGNAL void Name##Changed();                                                       \
                                                                                         \
private:                                                                                 \
    T _##Name{Init};

// The names after a member's initial value tie it to its readers: HiddenKwazo lists
// IsKwazoDisplayed because that getter reads it. When a computed getter starts to read a further
// stored member, its name has to join that member's list, or bindings keep showing the old value.
class ZupoUserModel : public NotifyObject
{
    Q_OBJECT
    ZUPO_USER_PROPERTY(QString, Section, QString())
    ZUPO_USER_PROPERTY(bool, ExternalUser, false)
    // Stored without comparison; announces only the brushes made from it.
    Q_PROPERTY(QString ProfileBackground READ ProfileBackground WRITE SetProfileBackground NOTIFY ProfileBackgroundChanged)
    ZUPO_USER_PROPERTY(QString, PhoneNumber, QString(""))
    ZUPO_USER_PROPERTY(QString, Email, QString())
    ZUPO_USER_PROPERTY(QString, Username, QString())
    ZUPO_USER_PROPERTY(QString, Description, QString())
    // Reads give the default avatar whenever none is stored.
    Q_PROPERTY(QString AvatarUrl READ AvatarUrl WRITE SetAvatarUrl NOTIFY AvatarUrlChanged)
    ZUPO_USER_PROPERTY(QString, Location, QString())
    ZUPO_USER_PROPERTY(QString, UserId, QString(), "IsCurrentUser", "FollowingEnabled", "FollowButtonState")
    ZUPO_USER_PROPERTY(qint64, FollowingCount, 0, "RichFollowingCount")
    ZUPO_USER_PROPERTY(qint64, FollowerCount, 0, "RichFollowersCount", "RichFollowersText")
    ZUPO_USER_PROPERTY(qint64, PostCount, 0, "RichPostCount", "RichPostText", "PostCountText")
    ZUPO_USER_PROPERTY(qint64, LikeCount, 0, "RichLikesCount", "RichLikesText", "LikesCountText")
    ZUPO_USER_PROPERTY(qint64, LoopCount, 0, "RichLoopsCount", "RichLoopsText", "RichLoopsAndCountText",
                       "FormattedLoopCount")
    ZUPO_USER_PROPERTY(bool, Blocked, false, "FollowingEnabled", "MiniFollowingEnabled", "FollowButtonState")
    ZUPO_USER_PROPERTY(bool, Blocking, false, "FollowingEnabled", "MiniFollowingEnabled")
    // Reads false while a follow request is pending; see Following().
    Q_PROPERTY(bool Following READ Following WRITE SetFollowing NOTIFY FollowingChanged)
    ZUPO_USER_PROPERTY(bool, Verified, false)
    ZUPO_USER_PROPERTY(bool, FollowRequested, false, "Following", "FollowingEnabled", "MiniFollowingEnabled",
                       "FollowButtonState", "AreZuposViewable")
    ZUPO_USER_PROPERTY(bool, Private, false, "ProtectedButtonState", "AreZuposViewable")
    ZUPO_USER_PROPERTY(QString, KwazoScreenname, QString(), "IsKwazoDisplayed", "KwazoDisplayScreenname")
    ZUPO_USER_PROPERTY(bool, KwazoConnected, false)
    ZUPO_USER_PROPERTY(bool, VerifiedPhoneNumber, false)
    ZUPO_USER_PROPERTY(bool, VerifiedEmail, false)
    ZUPO_USER_PROPERTY(bool, FacebookConnected, false)
    ZUPO_USER_PROPERTY(bool, ExplicitContent, false, "ExplicitContentButtonState")
    ZUPO_USER_PROPERTY(bool, HiddenEmail, false, "HiddenEmailButtonState")
    ZUPO_USER_PROPERTY(bool, HiddenPhoneNumber, false, "HiddenPhoneNumberButtonState")
    ZUPO_USER_PROPERTY(bool, HiddenKwazo, false, "HiddenKwazoButtonState", "IsKwazoDisplayed",
                       "KwazoDisplayScreenname")
    // These two announce themselves on every set, changed or not.
    ZUPO_USER_PROPERTY(bool, FollowApprovalPending, false, "FollowApprovalPending")
    ZUPO_USER_PROPERTY(QString, ByLine, QString(), "ByLine")
    ZUPO_USER_PROPERTY(zupo::ZupoUserTypes::ZupoUserType, UserType, ZupoUserTypes::User)

    // computed, never written
    Q_PROPERTY(bool IsCurrentUser READ IsCurrentUser NOTIFY IsCurrentUserChanged)
    Q_PROPERTY(bool FollowingEnabled READ FollowingEnabled NOTIFY FollowingEnabledChanged)
    Q_PROPERTY(bool MiniFollowingEnabled READ MiniFollowingEnabled NOTIFY MiniFollowingEnabledChanged)
    Q_PROPERTY(int FollowButtonState READ FollowButtonStateValue NOTIFY FollowButtonStateChanged)
    Q_PROPERTY(int ProtectedButtonState READ ProtectedButtonStateValue NOTIFY ProtectedButtonStateChanged)
    Q_PROPERTY(int ExplicitContentButtonState READ ExplicitContentButtonStateValue NOTIFY ExplicitContentButtonStateChanged)
    Q_PROPERTY(int HiddenEmailButtonState READ HiddenEmailButtonStateValue NOTIFY HiddenEmailButtonStateChanged)
    Q_PROPERTY(int HiddenPhoneNumberButtonState READ HiddenPhoneNumberButtonStateValue NOTIFY HiddenPhoneNumberButtonStateChanged)
    Q_PROPERTY(int HiddenKwazoButtonState READ HiddenKwazoButtonStateValue NOTIFY HiddenKwazoButtonStateChanged)
    Q_PROPERTY(bool AreZuposViewable READ AreZuposViewable NOTIFY AreZuposViewableChanged)
    Q_PROPERTY(bool IsKwazoDisplayed READ IsKwazoDisplayed NOTIFY IsKwazoDisplayedChanged)
    Q_PROPERTY(QString KwazoDisplayScreenname READ KwazoDisplayScreenname NOTIFY KwazoDisplayScreennameChanged)
    Q_PROPERTY(QColor ProfileBgBrush READ ProfileBgBrush NOTIFY ProfileBgBrushChanged)
    Q_PROPERTY(QColor ProfileBgBannerBrush READ ProfileBgBannerBrush NOTIFY ProfileBgBannerBrushChanged)
    Q_PROPERTY(QColor ProfileMiniFollowBackgroundBrush READ ProfileMiniFollowBackgroundBrush NOTIFY ProfileBgBrushChanged)
    Q_PROPERTY(QColor ProfileBgLightBrush READ ProfileBgLightBrush NOTIFY ProfileBgBrushChanged)
    Q_PROPERTY(QString RichFollowingCount READ RichFollowingCount NOTIFY RichFollowingCountChanged)
    Q_PROPERTY(QString RichFollowersCount READ RichFollowersCount NOTIFY RichFollowersCountChanged)
    Q_PROPERTY(QString RichPostCount READ RichPostCount NOTIFY RichPostCountChanged)
    Q_PROPERTY(QString RichLikesCount READ RichLikesCount NOTIFY RichLikesCountChanged)
    Q_PROPERTY(QString RichLoopsCount READ RichLoopsCount NOTIFY RichLoopsCountChanged)
    Q_PROPERTY(QString RichLoopsText READ RichLoopsText NOTIFY RichLoopsTextChanged)
    Q_PROPERTY(QString RichPostText READ RichPostText NOTIFY RichPostTextChanged)
    Q_PROPERTY(QString RichLikesText READ RichLikesText NOTIFY RichLikesTextChanged)
    Q_PROPERTY(QString RichFollowersText READ RichFollowersText NOTIFY RichFollowersTextChanged)
    Q_PROPERTY(QString RichFollowingText READ RichFollowingText CONSTANT)
    Q_PROPERTY(QString RichLoopsAndCountText READ RichLoopsAndCountText NOTIFY RichLoopsAndCountTextChanged)
    Q_PROPERTY(QString PostCountText READ PostCountText NOTIFY PostCountTextChanged)
    Q_PROPERTY(QString LikesCountText READ LikesCountText NOTIFY LikesCountTextChanged)
    Q_PROPERTY(QString FormattedLoopCount READ FormattedLoopCount NOTIFY FormattedLoopCountChanged)
    Q_PROPERTY(QObject *AvatarBitmapSource READ AvatarBitmapSourceObject NOTIFY AvatarBitmapSourceChanged)
    Q_PROPERTY(QVariantList RichUsernameAndLoopsText READ RichUsernameAndLoopsTextSegments NOTIFY RichUsernameAndLoopsTextChanged)

public:
    // The deployment's default avatar; AvatarUrl reads it while none is stored.
    static QString DefaultAvatarUrl();

    Q_INVOKABLE explicit ZupoUserModel(QObject *parent = nullptr) : NotifyObject(parent) {}

    // The colour as text, such as "0x333333". It may be null or empty, and the brushes then choose
    // a fallback; this getter does not.
    const QString &ProfileBackground() const { return _ProfileBackground; }
    // Raises ProfileBgBrush and ProfileBgBannerBrush. The light and mini-follow brushes follow
    // along because they share the notify signal of ProfileBgBrush.
    void SetProfileBackground(const QString &v);
    // Returned by value, since the default is a temporary. Only a null text counts as none stored;
    // an empty one is returned as it is.
    QString AvatarUrl() const { return _AvatarUrl.isNull() ? DefaultAvatarUrl() : _AvatarUrl; }
    // Does not touch a picture that AvatarBitmapSource has already made; RefreshBitmapSource has
    // to be called for the new address to show there.
    void SetAvatarUrl(const QString &v);
    // The stored flag only while no follow request is pending.
    bool Following() const { return !_FollowRequested && _Following; }
    // The flag without the test for a pending request, for callers such as FollowButtonState that
    // handle the request themselves.
    bool StoredFollowing() const { return _Following; }
    // Writes the stored flag only. While a follow request is pending, Following() goes on reading
    // false whatever is set here.
    void SetFollowing(const bool &v);

    // Compares UserId with the session on each call and keeps no result, so the answer can change
    // with a sign-in or sign-out.
    bool IsCurrentUser() const;
    bool FollowingEnabled() const { return !Blocked() && !IsCurrentUser(); }
    // True only while there is still something to follow. A pending request does not turn it off,
    // because Following() reads false during that time.
    bool MiniFollowingEnabled() const { return FollowingEnabled() && !Following(); }
    // Gives Off, FollowRequested, Following or NotFollowing; the other toggle states are not used
    // for this button.
    ZupoToggleButtonState FollowButtonState() const;
    ZupoToggleButtonState ProtectedButtonState() const { return Private() ? ZupoToggleButtonStates::On : ZupoToggleButtonStates::Off; }
    ZupoToggleButtonState ExplicitContentButtonState() const { return ExplicitContent() ? ZupoToggleButtonStates::On : ZupoToggleButtonStates::Off; }
    // This state and the next two are inverted: the switch is On while the detail is shown, so
    // HiddenEmail true gives Off.
    ZupoToggleButtonState HiddenEmailButtonState() const { return HiddenEmail() ? ZupoToggleButtonStates::Off : ZupoToggleButtonStates::On; }
    ZupoToggleButtonState HiddenPhoneNumberButtonState() const { return HiddenPhoneNumber() ? ZupoToggleButtonStates::Off : ZupoToggleButtonStates::On; }
    ZupoToggleButtonState HiddenKwazoButtonState() const { return HiddenKwazo() ? ZupoToggleButtonStates::Off : ZupoToggleButtonStates::On; }
    // One of the three is enough. For somebody else's private account a pending request is not,
    // because Following() stays false until the request is no longer pending.
    bool AreZuposViewable() const { return Following() || !Private() || IsCurrentUser(); }
    // A screen name made only of spaces counts as none.
    bool IsKwazoDisplayed() const { return !KwazoScreenname().trimmed().isEmpty() && !HiddenKwazo(); }
    // The name "alice" gives "@alice"; a hidden or blank name gives a null text, without a lone
    // "@".
    QString KwazoDisplayScreenname() const { return IsKwazoDisplayed() ? QStringLiteral("@") + KwazoScreenname() : QString(); }

    // The base of the mini-follow and light brushes, which therefore inherit its fallback colours.
    QColor ProfileBgBrush() const;
    // Parses the stored colour itself instead of starting from ProfileBgBrush, so the two can
    // differ for the same profile: black stays black here and turns grey there.
    QColor ProfileBgBannerBrush() const;
    // Keeps the red of ProfileBgBrush and scales green by 1.22 and blue by 0.625.
    QColor ProfileMiniFollowBackgroundBrush() const;
    // ProfileBgBrush at an opacity of 0.2.
    QColor ProfileBgLightBrush() const;

    // The count texts from here on are announced by the setters of the counts: SetLikeCount, for
    // example, raises RichLikesCount, RichLikesText and LikesCountText. A text that comes to
    // depend on another count must be added to that count's list too.
    QString RichFollowingCount() const;
    QString RichFollowersCount() const;
    QString RichPostCount() const;
    QString RichLikesCount() const;
    QString RichLoopsCount() const;
    QString RichLoopsText() const;
    QString RichPostText() const;
    QString RichLikesText() const;
    QString RichFollowersText() const;
    // Its property is CONSTANT and has no change signal, so a binding does not read it again; the
    // result must not depend on the record's changing values.
    QString RichFollowingText() const;
    QString RichLoopsAndCountText() const;
    QString PostCountText() const;
    QString LikesCountText() const;
    QString FormattedLoopCount() const;

    // The avatar, made on first read and kept, with the default avatar as its backup.
    BitmapImageSource *AvatarBitmapSource() const;
    // Makes the avatar anew (after the avatar was changed).
    Q_INVOKABLE void RefreshBitmapSource();

    // The user name and Kwazo screen name as a rich text; rebuilt by RefreshUserLoopAndLoopsText.
    const std::optional<RichText> &RichUsernameAndLoopsText() const { return _richUsernameAndLoopsText; }
    // The form the property hands to views; an empty list until the text was first built.
    QVariantList RichUsernameAndLoopsTextSegments() const;
    // Takes a snapshot of the name, profile colour and screen name. The setters of those members
    // do not call it, so a caller has to do so after changing them.
    Q_INVOKABLE void RefreshUserLoopAndLoopsText();
    // Opens the user's Kwazo profile (the screen-name link of RichUsernameAndLoopsText).
    Q_INVOKABLE void KwazoDisplay_Click();

    // The follow and unfollow logic: an optimistic change, undone when the call fails.
    QCoro::Task<void> FollowToggle();
    Q_INVOKABLE void Follow();  // FollowCommand's action: FollowToggle, unawaited
    // FollowToggle does not make this test itself, so whoever starts it has to ask here first.
    Q_INVOKABLE bool CanFollow() const { return FollowingEnabled(); }

    // What FollowToggle needs of the app, installed by the app shell: the web
    // calls, the sign-in prompt, and the event and stored-user updates of a success.
    struct Services
    {
        // Awaited by the toggle; the id is passed by value, so it does not depend on the record,
        // which may be deleted meanwhile. False makes the toggle restore the followed state.
        std::function<QCoro::Task<bool>(QString userId, bool isPrivate)> UnfollowUser;  // true on success
        // The toggle passes isPrivate as true when it asks to follow a private account, and as
        // false for a plain follow.
        std::function<QCoro::Task<bool>(QString userId, bool isPrivate)> FollowUser;
        // Called when nobody is signed in; the toggle then ends without changing the record.
        std::function<void(const ZupoUserModel &user, int loginSuccessAction)> ShowLoginDialog;
        // Runs after a confirmed follow or unfollow, once FollowerCount is updated, and not for a
        // follow request to a private account.
        std::function<void(bool isIncrement)> FollowingChanged;  // UpdateFollowing event + stored user count
    };
    // Replaces the whole set, for all records at once. Members may be left empty: a missing web
    // call counts as failed, the other two are skipped.
    static void SetServices(Services services);

signals:
    void ProfileBackgroundChanged();
    void AvatarUrlChanged();
    void FollowingChanged();
    // The signals of computed members are not emitted by name. RaiseAll finds them through the
    // NOTIFY entry of their property, so a new computed property needs both the entry and the
    // signal.
    void IsCurrentUserChanged();
    void FollowingEnabledChanged();
    void MiniFollowingEnabledChanged();
    void FollowButtonStateChanged();
    void ProtectedButtonStateChanged();
    void ExplicitContentButtonStateChanged();
    void HiddenEmailButtonStateChanged();
    void HiddenPhoneNumberButtonStateChanged();
    void HiddenKwazoButtonStateChanged();
    void AreZuposViewableChanged();
    void IsKwazoDisplayedChanged();
    void KwazoDisplayScreennameChanged();
    // Serves three properties: ProfileBgBrush itself and the light and mini-follow brushes made
    // from it.
    void ProfileBgBrushChanged();
    void ProfileBgBannerBrushChanged();
    void RichFollowingCountChanged();
    void RichFollowersCountChanged();
    void RichPostCountChanged();
    void RichLikesCountChanged();
    void RichLoopsCountChanged();
    void RichLoopsTextChanged();
    void RichPostTextChanged();
    void RichLikesTextChanged();
    void RichFollowersTextChanged();
    void RichLoopsAndCountTextChanged();
    void PostCountTextChanged();
    void LikesCountTextChanged();
    void FormattedLoopCountChanged();
    // This signal and the next come only from the two refresh methods; building the avatar on
    // first read announces nothing.
    void RichUsernameAndLoopsTextChanged();
    void AvatarBitmapSourceChanged();

private:
    // PropertyChanged(name) and the property's own signal, for each name.
    void RaiseAll(std::initializer_list<const char *> names);
    // The state properties are declared as int, so these wrappers turn the enum values into
    // numbers for the meta-object system.
    int FollowButtonStateValue() const { return FollowButtonState(); }
    int ProtectedButtonStateValue() const { return ProtectedButtonState(); }
    int ExplicitContentButtonStateValue() const { return ExplicitContentButtonState(); }
    int HiddenEmailButtonStateValue() const { return HiddenEmailButtonState(); }
    int HiddenPhoneNumberButtonStateValue() const { return HiddenPhoneNumberButtonState(); }
    int HiddenKwazoButtonStateValue() const { return HiddenKwazoButtonState(); }

    QString _ProfileBackground;
    // Null while no avatar is stored, which is what makes AvatarUrl return the default.
    QString _AvatarUrl;
    bool _Following = false;
    // Defined in the source file, where BitmapImageSource is complete; the conversion to QObject
    // needs the full type.
    QObject *AvatarBitmapSourceObject() const;
    // Unset until the first RefreshUserLoopAndLoopsText that finds a user name.
    std::optional<RichText> _richUsernameAndLoopsText;
    // Mutable because the const getter fills it on first read. RefreshBitmapSource replaces it, so
    // a pointer taken earlier must not be kept beyond that.
    mutable BitmapImageSource *_avatarBitmapSource = nullptr;
};

#undef ZUPO_USER_PROPERTY

} // namespace zupo

ZUPO_JSON_LIST(zupo::ZupoUserModel)
