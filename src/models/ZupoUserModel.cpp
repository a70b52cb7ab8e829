/*
 * Implements the parts of the user record that do more than read a member: announcing computed
 * values, deriving colours, running the follow toggle, and building the avatar picture and the
 * name text. FollowToggle calls app functions shared by all records and changes the record through
 * its ordinary setters, so bindings follow each step. The picture and the name text are kept once
 * made, until their refresh methods replace them.
 */
#include "models/ZupoUserModel.h"

#include "core/async/Async.h"
#include "core/BitmapImageSource.h"
#include "core/Utils.h"
#include "models/ModelColors.h"
#include "core/Extensions.h"
#include "models/WebSettings.h"

#include <QDesktopServices>
#include <QUrl>

#include <QMetaProperty>
#include <QPointer>

#include <string_view>
#include <unordered_map>

namespace zupo {

namespace {
// A function-local static is made on first use, so the set exists whenever SetServices or a toggle
// asks for it.
ZupoUserModel::Services &CurrentServices()
{
    static ZupoUserModel::Services services;
    return services;
}
} // namespace

void ZupoUserModel::SetServices(Services services) { CurrentServices() = std::move(services); }

QString ZupoUserModel::DefaultAvatarUrl() { return WebSettings::Current()->DefaultAvatarUrl(); }

void ZupoUserModel::RaiseAll(std::initializer_list<const char *> names)
{
    // Records are read by the thousand with nobody listening yet: the notify
    // signals come from a table made once, and only a heard one is raised.
    static const auto notifies = [] {
        // The keys only view the property names in the static meta-object, which outlives this
        // table.
        std::unordered_map<std::string_view, QMetaMethod> out;
        for (int i = 0; i < staticMetaObject.propertyCount(); ++i)
            if (const QMetaProperty p = staticMetaObject.property(i); p.hasNotifySignal())
                out.emplace(p.name(), p.notifySignal());
        return out;
    }();
    static const QMetaMethod changed = QMetaMethod::fromSignal(&ZupoUserModel::PropertyChanged);
    const bool named = isSignalConnected(changed);
    for (const char *name : names) {
        // Names are matched as text at run time: a misspelt one compiles but raises no notify
        // signal.
        if (const auto it = notifies.find(name); it != notifies.end() && isSignalConnected(it->second))
            it->second.invoke(this);
        if (named) emit PropertyChanged(QString::fromLatin1(name));
    }
}

void ZupoUserModel::SetProfileBackground(const QString &v)
{
    _ProfileBackground = v;  // stored without comparison
    emit ProfileBackgroundChanged();
    RaiseAll({"ProfileBgBrush", "ProfileBgBannerBrush"});
}

void ZupoUserModel::SetAvatarUrl(const QString &v)
{
    // Compares with the stored text, not with the default that the getter may return.
    if (detail::SameValue(_AvatarUrl, v)) return;
    _AvatarUrl = v;
    emit AvatarUrlChanged();
    emit PropertyChanged(QStringLiteral("AvatarUrl"));
}

void ZupoUserModel::SetFollowing(const bool &v)
{
    if (_Following != v) {
        _Following = v;
        emit FollowingChanged();
        emit PropertyChanged(QStringLiteral("Following"));
    }
    // Kept outside the comparison, so these go out even when the flag did not change.
    RaiseAll({"FollowingEnabled", "MiniFollowingEnabled", "FollowButtonState", "AreZuposViewable"});
}

bool ZupoUserModel::IsCurrentUser() const
{
    // Signed out, the comparison is with none: only a record without id matches.
    const auto session = WebSettings::Session();
    if (!session) return UserId().isNull();
    return UserId() == session->UserId;
}

ZupoToggleButtonState ZupoUserModel::FollowButtonState() const
{
    // The order ranks the states: blocked or oneself, then a pending request, then the stored
    // flag. The raw flag will do at the end because a pending request has returned by then.
    if (Blocked() || IsCurrentUser()) return ZupoToggleButtonStates::Off;
    if (FollowRequested()) return ZupoToggleButtonStates::FollowRequested;
    if (StoredFollowing()) return ZupoToggleButtonStates::Following;
    return ZupoToggleButtonStates::NotFollowing;
}

QColor ZupoUserModel::ProfileBgBrush() const
{
    const QString bg = ProfileBackground();
    // Two kinds of stored value are replaced: no colour or 0x333333 gives the Zupo green, and
    // black gives a mid grey.
    if (bg.isEmpty() || bg == QLatin1String("0x333333")) return ModelColors::ZupoGreenBrush();
    if (bg == QLatin1String("0x000000")) return QColor(132, 132, 132);
    return Utils::ColorFromHex(bg);
}

QColor ZupoUserModel::ProfileBgBannerBrush() const
{
    const QString bg = ProfileBackground();
    // Only a missing colour is replaced here; 0x333333 and black are used as stored.
    if (bg.isEmpty()) return ModelColors::ZupoBackgroundBrush();
    return Utils::ColorFromHex(bg);
}

QColor ZupoUserModel::ProfileMiniFollowBackgroundBrush() const
{
    const QColor c = ProfileBgBrush();
    // For the grey that stands in for black, (132, 132, 132), the result is (132, 161, 82), as
    // 161.04 and 82.5 lose their fractions.
    return QColor(c.red(), int(c.green() * 1.22) % 256, int(c.blue() * 0.625));
}

QColor ZupoUserModel::ProfileBgLightBrush() const
{
    QColor c = ProfileBgBrush();
    c.setAlphaF(0.2);
    return c;
}

void ZupoUserModel::Follow() { RunDetached(FollowToggle(), "follow toggle"); }

QCoro::Task<void> ZupoUserModel::FollowToggle()
{
    // A copy, so a later SetServices does not exchange the functions while a request is pending.
    const Services services = CurrentServices();
    if (!WebSettings::Session()) {
        if (services.ShowLoginDialog) services.ShowLoginDialog(*this, 5 /* LoginSuccessAction.Follow */);
        co_return;
    }
    // The record may go with its page while the request runs.
    QPointer<ZupoUserModel> self(this);
    if (Following()) {
        SetFollowing(false);
        // A function that is not installed counts as a failed call. After the wait the record may
        // be gone, so self is tested before a member is touched.
        const bool ok = services.UnfollowUser ? co_await services.UnfollowUser(UserId(), Private()) : false;
        if (!self) co_return;
        if (!ok) {
            SetFollowing(true);
            co_return;
        }
        // The count moves only after success, say from 10 to 9, so a failure has no count to
        // restore.
        SetFollowerCount(FollowerCount() - 1);
        if (services.FollowingChanged) services.FollowingChanged(false);
    } else if (Private()) {
        // Saved because a request that was already pending must stay pending when this call fails.
        // The follower count is left alone, since a request is not yet a follow.
        const bool requested = FollowRequested();
        SetFollowRequested(true);
        const bool ok = services.FollowUser ? co_await services.FollowUser(UserId(), true) : false;
        if (self && !ok) SetFollowRequested(requested);
    } else if (!Following()) {
        SetFollowing(true);
        const bool ok = services.FollowUser ? co_await services.FollowUser(UserId(), false) : false;
        if (!self) co_return;
        if (!ok) {
            SetFollowing(false);
            co_return;
        }
        SetFollowerCount(FollowerCount() + 1);
        if (services.FollowingChanged) services.FollowingChanged(true);
    }
}

QVariantList ZupoUserModel::RichUsernameAndLoopsTextSegments() const
{
    return _richUsernameAndLoopsText ? _richUsernameAndLoopsText->ToVariantList() : QVariantList();
}

void ZupoUserModel::RefreshUserLoopAndLoopsText()
{
    // With a null name the text built earlier stays as it is.
    if (Username().isNull()) return;
    RichText block;
    RichTextSegment name = RichTextSegment::Run(Username() + QLatin1Char(' '));
    name.FontSize = 24;  // "ExtraLargeFontSize"
    name.Foreground = ProfileBgBrush();
    block.Segments.append(name);
    if (IsKwazoDisplayed()) {
        RichTextSegment screenName;
        screenName.Kind = RichTextSegment::SegmentKind::Link;
        screenName.Text = KwazoDisplayScreenname();
        screenName.FontSize = 14;  // "SmallFontSize"
        screenName.Foreground = ModelColors::ZupoGrayMediumSoftBrush();
        screenName.MarginBottom = -4;
        // The screen name comes from the server: encoded, it cannot change what the address does.
        screenName.Target = QStringLiteral("kwazo://user?screen_name=") + Extensions::UrlEncodeUnreserved(KwazoScreenname());
        block.Segments.append(screenName);
    }
    _richUsernameAndLoopsText = block;
    emit RichUsernameAndLoopsTextChanged();
    emit PropertyChanged(QStringLiteral("RichUsernameAndLoopsText"));
}

} // namespace zupo

namespace zupo {

void ZupoUserModel::KwazoDisplay_Click()
{
    // The same test as for showing the name, so a hidden or blank one opens nothing.
    if (!IsKwazoDisplayed()) return;
    QDesktopServices::openUrl(
        QUrl(QStringLiteral("kwazo://user?screen_name=") + Extensions::UrlEncodeUnreserved(KwazoScreenname())));
}

} // namespace zupo

namespace zupo {

BitmapImageSource *ZupoUserModel::AvatarBitmapSource() const
{
    if (!_avatarBitmapSource) {
        const QString url = AvatarUrl();
        // AvatarUrl gives the default only for a null text, so a stored blank one is caught here.
        const QUrl primary = url.trimmed().isEmpty() ? QUrl() : QUrl(url);
        _avatarBitmapSource = new BitmapImageSource(primary, QUrl(DefaultAvatarUrl()), const_cast<ZupoUserModel *>(this));
    }
    return _avatarBitmapSource;
}

QObject *ZupoUserModel::AvatarBitmapSourceObject() const { return AvatarBitmapSource(); }

void ZupoUserModel::RefreshBitmapSource()
{
    // Deletion waits for the event loop, so a view still using the old picture during this call
    // keeps a valid pointer. The member is cleared because the getter makes a picture only when
    // none is kept.
    if (_avatarBitmapSource) _avatarBitmapSource->deleteLater();
    _avatarBitmapSource = nullptr;
    AvatarBitmapSource();
    emit AvatarBitmapSourceChanged();
    emit PropertyChanged(QStringLiteral("AvatarBitmapSource"));
}

} // namespace zupo
