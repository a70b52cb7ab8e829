/*
 * Runs one round of the notification task: it asks for the user's unread counts, raises at most
 * one toast and then has the live tiles refreshed. RunAsync controls the order and passes the
 * notification count both to GetNotificationsAsync and to BgLiveTiles. For a single new
 * notification SetupDeepLink turns its link into a launch target, which ToastHelper puts into the
 * toast as JSON. The id of the newest notification, kept in the settings, stops a later run from
 * announcing the same activity again. Destroying the object passed to RunAsync closes the web
 * provider and ends the round at its next check.
 */
#include "background/tasks/NotificationTask.h"

#include "background/tasks/BackgroundSettings.h"
#include "background/tasks/BackgroundWeb.h"
#include "background/tasks/LiveTiles.h"
#include "background/tasks/TileTemplates.h"
#include "core/EntityText.h"
#include "core/Extensions.h"
#include "platform/notifications/Notifications.h"
#include "platform/security/CredentialVault.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QScopeGuard>
#include <QUrl>

Q_LOGGING_CATEGORY(lcTask, "zupo.background")

namespace zupo::background {

namespace {
const QString kTag = QStringLiteral("notifications");
const QString kGroup = QStringLiteral("Zupo");
const QString kTimelinePage = QStringLiteral("Zupo.Views.ZupoTimelinePage");

// The stored session still names the user the run began with: a sign-out
// (or another sign-in) in the app meanwhile ends the run's writes.
bool StillSignedInAs(const QString &userId)
{
    // Looks in the vault at the moment of the call. A failed lookup, an empty token and text that
    // does not parse all count as signed out.
    const platform::security::VaultResult stored =
        platform::security::Vault().Retrieve(ApplicationSettings::SecureResourceAppKey, QStringLiteral("ZupoSession"));
    if (!stored.Ok()) return false;
    try {
        const auto token = Serialization::Deserialize<ZupoAuthToken>(stored.Password);
        return token && token->UserId() == userId;
    } catch (const JsonError &) {
        return false;
    }
}

QString Remainder(const QString &link, const QString &prefix) { return QString(link).replace(prefix, QString()); }

// The first query parameter of the link when it is named `name`: its value
// form-decoded, without double quotes, trimmed.
std::optional<QString> FirstQueryValue(const QString &link, const QString &name)
{
    const qsizetype q = link.indexOf(u'?');
    if (q < 0 || q + 1 >= link.size()) return std::nullopt;
    const QString first = link.mid(q + 1).section(u'&', 0, 0);
    const qsizetype eq = first.indexOf(u'=');
    const auto decode = [](QString text) {
        // The plus signs turn into spaces before the percent codes are decoded, so an encoded
        // "%2B" survives as a real plus.
        return QUrl::fromPercentEncoding(text.replace(u'+', u' ').toUtf8());
    };
    // A parameter without "=" can still match by its name and then gives an empty value, which is
    // not the same as none.
    if (decode(eq < 0 ? first : first.left(eq)) != name) return std::nullopt;
    return decode(eq < 0 ? QString() : first.mid(eq + 1)).remove(u'"').trimmed();
}
} // namespace

QString BgNotifications::GetCountsString()
{
    return NotificationCountText::For(WebDataProvider::AcceptLangValue());
}

std::unique_ptr<LaunchParameters> LaunchParametersHelper::SetupDeepLink(const QString &link)
{
    // Never null on return, which GetNotificationsAsync relies on when it sets the title and
    // message without a test.
    auto target = std::make_unique<LaunchParameters>();
    target->SetType(QStringLiteral(""));
    target->SetData(QStringLiteral(""));
    if (!link.startsWith(QLatin1String("zupo://"))) return target;

    // The page parameters are stored as JSON text inside the target, so Build later serializes
    // them a second time as a plain string.
    const auto timeline = [&target](ZupoTimelinePageParams &p) {
        target->SetType(kTimelinePage);
        target->SetData(Serialization::SerializeType(&p));
    };
    const auto titled = [&link](const QString &prefix, const QString &queryName, ZupoTimelinePageParams &p,
                                QString &rest) {
        rest = Remainder(link, prefix);
        p.SetTitle(QStringLiteral(""));
        p.SetHasCustomTitle(false);
        if (const auto title = FirstQueryValue(link, queryName)) {
            p.SetTitle(*title);
            rest = rest.section(u'?', 0, 0);
            p.SetHasCustomTitle(true);
        }
    };

    ZupoTimelinePageParams p;
    if (link.startsWith(QLatin1String("zupo://post/"))) {
        p.SetType(QStringLiteral("SingleZupo"));
        p.SetPostId(Remainder(link, QStringLiteral("zupo://post/")));
        p.SetIsGridMode(false);
        timeline(p);
    } else if (link.startsWith(QLatin1String("zupo://channels/"))) {
        QString id;
        titled(QStringLiteral("zupo://channels/"), QStringLiteral("name"), p, id);
        p.SetType(QStringLiteral("ChannelFeatured"));
        p.SetChannelId(id);
        timeline(p);
    } else if (link.startsWith(QLatin1String("zupo://timelines/"))) {
        QString path;
        titled(QStringLiteral("zupo://timelines/"), QStringLiteral("title"), p, path);
        p.SetType(QStringLiteral("TimelinePath"));
        p.SetTimelinePath(path);
        timeline(p);
    } else if (link.startsWith(QLatin1String("zupo://posts/"))) {
        if (link.endsWith(QLatin1String("/comments"))) {
            const QString rest = Remainder(link, QStringLiteral("zupo://posts/"));
            p.SetType(QStringLiteral("SingleZupo"));
            p.SetPostId(rest.left(rest.indexOf(QLatin1String("/comments"))));
            p.SetIsGridMode(false);
            p.SetShowComments(true);
            timeline(p);
        }
    } else if (link.startsWith(QLatin1String("zupo://user-id/"))) {
        ProfileNavigationViewModel profile;
        profile.SetUserId(Remainder(link, QStringLiteral("zupo://user-id/")));
        profile.SetNavigationState(QStringLiteral("Posts"));
        const QString me = ApplicationSettings::Current().UserId();
        // The test for an empty id keeps a link without an id from being taken for the user's own
        // page when no user is known.
        target->SetType(!me.isEmpty() && profile.UserId() == me ? QStringLiteral("Zupo.Views.MePage")
                                                                : QStringLiteral("Zupo.Views.ProfilePage"));
        target->SetData(Serialization::SerializeType(&profile));
    }
    return target;
}

platform::notifications::ToastNotification ToastHelper::Build(const LaunchParameters &target, const QString &tag)
{
    // The whole target is serialized here, so its title and message have to be set before Build is
    // called.
    const QString json = Serialization::Serialize(&target);
    platform::notifications::ToastNotification toast;
    toast.Content = TileTemplates::CreateToast(target.Title(), target.Msg(), json);
    toast.Tag = tag;
    toast.Group = kGroup;
    return toast;
}

bool ToastHelper::Show(const LaunchParameters &target, const QString &tag)
{
    return platform::notifications::ToastNotifier::Current().Show(Build(target, tag));
}

QCoro::Task<> BgNotifications::GetNotificationsAsync(WebDataProvider &api, int count)
{
    ApplicationSettings &settings = ApplicationSettings::Current();
    const QString userId = settings.UserId();
    auto result = co_await api.GetNotifications(userId, 1, count);
    if (result.HasError()) {
        qCInfo(lcTask) << "notifications request failed:" << result.Error << result.HttpStatus.value_or(0);
        co_return;
    }
    QList<InteractionModel *> records;
    if (result.Model->Data)
        for (InteractionModel *r : result.Model->Data->Records())
            if (r && r->InteractionType() != InteractionTypes::Unknown) records << r;
    if (records.isEmpty()) co_return;
    const QString newest = records.first()->Id();
    // When the newest known record is the one remembered from an earlier run, there is nothing to
    // announce.
    if (newest.isNull() || newest == settings.LastNotificationToastId()) co_return;
    // The user may have signed out during the request, so this is tested after the await and
    // before the id is stored or a toast is shown.
    if (!StillSignedInAs(userId)) co_return;

    QList<InteractionModel *> fresh;
    for (InteractionModel *r : records)
        if (r->IsNew() && fresh.size() < count) fresh << r;
    // the toast is built before its id is kept: one that cannot be built is
    // tried again by the next run
    std::optional<platform::notifications::ToastNotification> toast;
    // With 3 fresh records one toast gives the number and opens the notifications page; with 1 it
    // shows that record's text and follows its link. With none there is no toast, but the newest
    // id is still stored below.
    if (fresh.size() > 1) {
        LaunchParameters target;
        target.SetTitle(QStringLiteral("Zupo"));
        target.SetMsg(Extensions::FormatInvariant(GetCountsString(), {QString::number(fresh.size())}));
        target.SetType(QStringLiteral("Zupo.Views.NotificationsPage"));
        toast = ToastHelper::Build(target, kTag);
    } else if (fresh.size() == 1) {
        const auto target = LaunchParametersHelper::SetupDeepLink(fresh.first()->Link());
        target->SetTitle(QStringLiteral("Zupo"));
        target->SetMsg(fresh.first()->FormattedBody());
        toast = ToastHelper::Build(*target, kTag);
    }
    // Stored before the toast is shown, so a toast that no server takes is not tried again.
    settings.SetLastNotificationToastId(newest);
    if (toast) platform::notifications::ToastNotifier::Current().Show(*toast);
}

QCoro::Task<> ZupoBackgroundTask::RunAsync(QObject *cut)
{
    ApplicationSettings &settings = ApplicationSettings::Current();
    // Lives in this coroutine's frame; the steps below borrow it by reference, so each must be
    // awaited before the run returns.
    WebDataProvider api;
    // Cut short: the running request ends and no step after it goes out.
    QPointer<QObject> running(cut);
    // TaskHost destroys cut when the budget is used up or the work has ended; in the first case
    // the signal closes api while a request may still be waiting.
    const QMetaObject::Connection closing =
        cut ? QObject::connect(cut, &QObject::destroyed, [&api] { api.Close(); }) : QMetaObject::Connection();
    // Declared after api and so run before api is destroyed. Since cut can outlive this coroutine,
    // a connection left in place would call Close() on a dead object.
    const auto keep = qScopeGuard([closing] { QObject::disconnect(closing); });
    const auto session = settings.ZupoSession();
    if (!session && settings.IsSessionLocked()) {
        // the user is signed in, but the keyring is locked: the badge and the
        // tiles stay as the last run left them (a signed-out refresh would
        // clear the badge on every run)
        qCInfo(lcTask) << "the keyring is locked; nothing is refreshed";
        co_return;
    }
    if (!session) {
        co_await BgLiveTiles::UpdateTiles(api, 0, 0);
        co_return;
    }
    const qint64 last = settings.LastNotificationsCheck();
    // -1 stands for no recorded check and lets the run go on. A check 59 seconds ago ends it, one
    // 60 seconds ago does not.
    if (last != -1 && ApplicationSettings::Now().UtcTicks() - last < 60 * DateTime::TicksPerSecond) {
        qCInfo(lcTask) << "the app checked less than a minute ago";
        co_return;
    }
    const QString userId = session->UserId();
    auto counts = co_await api.GetActivityCounts(userId);
    // The pointer turns null once cut is destroyed, so a run cut during the request stops here.
    // Getting past this line needs a live cut object from the caller.
    if (!running) co_return;
    if (counts.HasError() || !counts.Model->Data) {
        qCInfo(lcTask) << "activity counts request failed:" << counts.Error << counts.HttpStatus.value_or(0);
        co_return;
    }
    const int notifications = counts.Model->Data->Notifications();
    const int messages = counts.Model->Data->Messages();
    co_await BgNotifications::GetNotificationsAsync(api, notifications);
    // Tested again because the toast step awaits too; without it a cut run would go on to clear
    // the tiles and have no way to refill them.
    if (!running) co_return;
    co_await BgLiveTiles::UpdateTiles(api, messages, notifications);
}

} // namespace zupo::background
