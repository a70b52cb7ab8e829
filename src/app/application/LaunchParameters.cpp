/*
 * Turns a deep link into a page type name and a parameter in type-named JSON text, and opens that
 * page in the app's root frame. The string constructor stores the link and parses it at once; the
 * parser takes the signed-in id and the string table from a context, then tests the link's
 * prefixes in turn. Targets read back from JSON skip the parser but have their signed-out
 * permission worked out afresh. Navigation compares the target with the page on screen before
 * asking the frame to move.
 */
#include "app/application/LaunchParameters.h"

#include "account/LoginModalParam.h"
#include "account/SearchPageParams.h"
#include "app/application/App.h"
#include "app/navigation/BasePage.h"
#include "core/DeepLinkConstants.h"
#include "core/PageTypes.h"
#include "feed/HomeTimelineNavigationParameters.h"
#include "models/ZupoTimelinePageParams.h"
#include "models/ProfileNavigationViewModel.h"
#include "people/UserListNavModel.h"
#include "platform/ui/Frame.h"

#include <QUrl>

// The parameter records a target can carry. Registered here rather than in
// files of their own: this file is linked whenever targets are made, and a
// static library drops object files nothing refers to.
ZUPO_REGISTER_TYPE(zupo::ZupoTimelinePageParams, "Zupo.Models.ZupoTimelinePageParams, Zupo.Windows")
ZUPO_REGISTER_TYPE(zupo::HomeTimelineNavigationParameters, "Zupo.Models.HomeTimelineNavigationParameters, Zupo.Windows")
ZUPO_REGISTER_TYPE(zupo::ProfileNavigationViewModel, "Zupo.Models.ProfileNavigationViewModel, Zupo.Windows")
// the name the background host's toasts give it
ZUPO_REGISTER_TYPE(zupo::ProfileNavigationViewModel, "Zupo.ViewModels.ProfileNavigationViewModel, Zupo.Windows")
ZUPO_REGISTER_TYPE(zupo::UserListNavModel, "Zupo.Models.UserListNavModel, Zupo.Windows")
ZUPO_REGISTER_TYPE(zupo::LoginModalParam, "Zupo.Models.LoginModalParam, Zupo.Windows")
ZUPO_REGISTER_TYPE(zupo::LoggedInSuccessActionParam, "Zupo.Models.LoggedInSuccessActionParam, Zupo.Windows")
ZUPO_REGISTER_TYPE(zupo::SearchPageParams, "Zupo.Views.SearchPage+Params, Zupo.Windows")
// The splash page gets its target as a type-named parameter.
ZUPO_REGISTER_TYPE(zupo::LaunchParameters, "Zupo.Models.LaunchParameters, Zupo.Windows")

namespace zupo {

namespace {
// Handed out by reference so that the setter can replace it. Being a function-local static, it is
// constructed on first use, whichever caller comes first.
std::function<LaunchParameters::Context()> &Provider()
{
    static std::function<LaunchParameters::Context()> p;
    return p;
}

QString L(const char *s) { return QString::fromLatin1(s); }

// Rows 5 and 7: a first query parameter of the given name is the title.
void SplitTitle(const QString &launch, const QString &rest, const QString &queryName, QString &id, QString &title,
                bool &custom)
{
    // The outcome the early returns below leave standing: the whole rest is the id, any query
    // included, and the title is empty but not null.
    id = rest;
    title = QString(QLatin1String(""));
    custom = false;
    const QUrl url(launch, QUrl::TolerantMode);
    const QString query = url.query(QUrl::FullyEncoded);
    if (query.isEmpty()) return;
    // Just the first pair counts. For "title=My+Loops&x=1" it is "title=My+Loops", eq is 5, and
    // the title becomes "My Loops".
    const QString first = query.section(QLatin1Char('&'), 0, 0);
    const int eq = first.indexOf(QLatin1Char('='));
    const QString name = eq < 0 ? first : first.left(eq);
    if (QUrl::fromPercentEncoding(name.toUtf8().replace('+', ' ')) != queryName) return;
    QByteArray value = eq < 0 ? QByteArray() : first.mid(eq + 1).toUtf8();
    // Plus signs become spaces before percent-decoding; done afterwards, a plus written as %2B
    // would be lost as well.
    value.replace('+', ' ');
    title = QUrl::fromPercentEncoding(value).remove(QLatin1Char('"')).trimmed();
    // The id is cut at the question mark only once the title has been recognised.
    id = rest.section(QLatin1Char('?'), 0, 0);
    custom = true;
}

QString Typed(const QObject &o) { return Serialization::SerializeType(&o); }
} // namespace

// The link must be stored first, since the parser reads it back from the property.
LaunchParameters::LaunchParameters(const QString &launchString, QObject *parent) : NotifyObject(parent)
{
    SetLaunchString(launchString);
    SetDataFromLaunchString();
}

// The provider is called again for each parse, so a change of signed-in user shows in the next
// link.
void LaunchParameters::SetContextProvider(std::function<Context()> provider) { Provider() = std::move(provider); }

void LaunchParameters::SetDataFromLaunchString()
{
    // Without a provider the context is empty: no profile counts as the user's own, and titles
    // from the string table come out null.
    SetDataFromLaunchString(Provider() ? Provider()() : Context{});
}

// A link that matches no row leaves Type and Data untouched, so on a fresh object Type stays null.
// Type and Data are set together, with a null Data for pages that take no parameter.
void LaunchParameters::SetDataFromLaunchString(const Context &ctx)
{
    namespace D = DeepLinkConstants;
    const QString s = LaunchString();
    if (!s.startsWith(L(D::Prefix))) return;
    auto text = [&](const char *key) { return ctx.GetString ? ctx.GetString(L(key)) : QString(); };
    // Works on a copy, because remove edits in place and s is still needed for the later tests.
    auto rest = [&](const char *prefix) { return QString(s).remove(L(prefix)); };
    auto set = [&](const char *type, const QString &data) {
        SetType(L(type));
        SetData(data);
    };

    auto profile = [&](const char *prefix) { // rows 2 and 13
        const QString id = rest(prefix);
        ProfileNavigationViewModel p;
        p.SetUserId(id);
        // The emptiness test matters when nobody is signed in: a link without an id would
        // otherwise equal the empty user id and open the user's own page.
        const bool me = !ctx.SignedInUserId.isEmpty() && id == ctx.SignedInUserId;
        set(me ? PageTypes::MePage : PageTypes::ProfilePage, Typed(p));
    };
    auto titled = [&](bool channel) { // rows 5 and 7
        QString id, title;
        bool custom = false;
        // Channel links carry their title in "name", timeline links in "title".
        SplitTitle(s, rest(channel ? D::Channels : D::Timelines),
                   channel ? QStringLiteral("name") : QStringLiteral("title"), id, title, custom);
        ZupoTimelinePageParams p;
        p.SetType(channel ? ZupoListTypes::ChannelFeatured : ZupoListTypes::TimelinePath);
        if (channel) p.SetChannelId(id);
        else p.SetTimelinePath(id);
        p.SetTitle(title);
        p.SetHasCustomTitle(custom);
        set(PageTypes::ZupoTimelinePage, Typed(p));
    };

    // Prefix tests in table order; the first match wins.
    if (s.startsWith(L(D::Post))) {
        ZupoTimelinePageParams p;
        p.SetType(ZupoListTypes::SingleZupo);
        p.SetPostId(rest(D::Post));
        p.SetIsGridMode(false);
        set(PageTypes::ZupoTimelinePage, Typed(p));
    } else if (s.startsWith(L(D::User))) {
        profile(D::User);
    } else if (s.startsWith(L(D::PopularNow))) {
        ZupoTimelinePageParams p;
        p.SetType(ZupoListTypes::PopularNow);
        p.SetTitle(text("PopularNow"));
        set(PageTypes::ZupoTimelinePage, Typed(p));
    } else if (s.startsWith(L(D::OnTheRise))) {
        ZupoTimelinePageParams p;
        p.SetType(ZupoListTypes::TrendingPeople);
        p.SetTitle(text("OnTheRise"));
        set(PageTypes::ZupoTimelinePage, Typed(p));
    } else if (s.startsWith(L(D::Channels))) {
        titled(true);
    } else if (s.startsWith(L(D::Tag))) {
        const QString tag = rest(D::Tag);
        ZupoTimelinePageParams p;
        p.SetType(ZupoListTypes::Tag);
        p.SetSearchTag(tag);
        // A rest of "coffee" searches for "coffee" and shows "#coffee".
        p.SetTitle(QStringLiteral("#%1").arg(tag));
        set(PageTypes::ZupoTimelinePage, Typed(p));
    } else if (s.startsWith(L(D::Timelines))) {
        titled(false);
    } else if (s.startsWith(L(D::Home))) {
        set(PageTypes::HomeTimelinePage, QString());
    } else if (s.startsWith(L(D::FindFriends))) {
        set(PageTypes::FindFriendsPage, QString());
    } else if (s.startsWith(L(D::Activity))) {
        const QString r = rest(D::Activity);
        // With the user-list marker the rest of the link names one activity, whose users are
        // listed; without it the notifications page opens with no parameter.
        if (r.contains(L(D::UserList))) {
            UserListNavModel p;
            p.SetSource(ZupoUserListTypes::Notification);
            p.SetActivityId(QString(r).remove(L(D::UserList)));
            set(PageTypes::ZupoUserListPage, Typed(p));
        } else {
            set(PageTypes::NotificationsPage, QString());
        }
    } else if (s.startsWith(L(D::Explore))) {
        set(PageTypes::SearchPage, QString());
    } else if (s.startsWith(L(D::Posts))) {
        const QString r = rest(D::Posts);
        // Comments are tested before likes, and likes before reposts. A link with none of the
        // three sets nothing.
        if (s.contains(L(D::Comments))) {
            ZupoTimelinePageParams p;
            p.SetType(ZupoListTypes::SingleZupo);
            // If the marker is not in r, indexOf gives -1 and left(-1) returns the whole of r, the
            // same result the likes and reposts branch spells out.
            p.SetPostId(r.left(r.indexOf(L(D::Comments))));
            p.SetIsGridMode(false);
            p.SetShowComments(true);
            set(PageTypes::ZupoTimelinePage, Typed(p));
        } else if (s.contains(L(D::Likes)) || s.contains(L(D::Reposts))) {
            const bool likes = s.contains(L(D::Likes));
            const QString suffix = L(likes ? D::Likes : D::Reposts);
            UserListNavModel p;
            p.SetPageTitle(text(likes ? "LikesTitle" : "RezuposTitle"));
            p.SetSource(likes ? ZupoUserListTypes::Likes : ZupoUserListTypes::Rezupos);
            // the suffix may stand in the prefix part only; then the whole rest is the id
            const int at = r.indexOf(suffix);
            p.SetZupoId(at < 0 ? r : r.left(at));
            set(PageTypes::ZupoUserListPage, Typed(p));
        }
    } else if (s.startsWith(L(D::UserId))) {
        profile(D::UserId);
    } else if (s.startsWith(L(D::SignUp))) {
        HomeTimelineNavigationParameters p;
        p.SetShowSignUp(true);
        set(PageTypes::HomeTimelinePage, Typed(p));
        // Agrees with AllowedSignedOut, which reaches the same answer from the ShowSignUp flag
        // when such a target is read back from JSON.
        SetIsAvailableLoggedOut(true);
    }
}

bool LaunchParameters::AllowedSignedOut(const QString &type, const QString &data)
{
    if (type == L(PageTypes::ImportLoggedOutPage)) return true;
    // A home target without a parameter object is refused here, before any parsing.
    if (type != L(PageTypes::HomeTimelinePage) || !data.startsWith(QLatin1Char('{'))) return false;
    try {
        auto p = Serialization::DeserializeType<HomeTimelineNavigationParameters>(data);
        return p && p->ShowSignUp();
    } catch (const std::exception &) {
        return false;
    }
}

std::unique_ptr<LaunchParameters> LaunchParameters::FromJson(const QString &json)
{
    auto target = Serialization::Deserialize<LaunchParameters>(json);
    // Overwrites whatever flag the JSON held; a null target is passed on as it is.
    if (target) target->SetIsAvailableLoggedOut(AllowedSignedOut(target->Type(), target->Data()));
    return target;
}

bool LaunchParameters::IsActivePage() const
{
    platform::ui::Frame *root = App::RootFrame();
    auto *page = root ? qobject_cast<BasePage *>(root->Content()) : nullptr;
    if (!page || page->TypeName() != Type()) return false;
    const QVariant param = page->NavigationParam();
    const QString shown = param.isValid() ? param.toString() : QString();
    // QString's == treats null and empty as equal, so nullness is compared separately: a page
    // opened with no parameter differs from one opened with an empty text.
    return shown.isNull() == Data().isNull() && shown == Data();
}

// False covers the "ignore" type, a target already on screen, a missing root frame and a
// navigation the frame turned down.
bool LaunchParameters::TryNavigate()
{
    if (Type() == QLatin1String("ignore")) return false;
    if (IsActivePage()) return false;
    platform::ui::Frame *root = App::RootFrame();
    // A name that is not a page of ours navigates nowhere.
    return root && root->Navigate(Type(), Data());
}

void LaunchParameters::Navigate()
{
    // When no navigation took place, the clear-back-stack flag is taken back so that it does not
    // stay set for a later, unrelated one.
    if (!TryNavigate()) App::SetClearBackStack(false);
}

} // namespace zupo
