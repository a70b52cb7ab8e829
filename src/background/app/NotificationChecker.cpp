#include "background/app/NotificationChecker.h"

#include "app/application/App.h"
#include "app/application/LaunchParameters.h"
#include "background/tasks/TileTemplates.h"
#include "core/EventAggregator.h"
#include "core/Events.h"
#include "core/Extensions.h"
#include "core/async/Async.h"
#include "models/BaseZupoResponseModel.h"
#include "models/InteractionMetaModel.h"
#include "models/InteractionModel.h"
#include "models/ZupoMessageActivityCounts.h"
#include "platform/notifications/Notifications.h"
#include "settings/ApplicationSettings.h"
#include "web/WebDataProvider.h"

#include <QLoggingCategory>
#include <QPointer>
#include <algorithm>

Q_LOGGING_CATEGORY(lcPoller, "zupo.poller")

namespace zupo {

namespace {
const QString kTag = QStringLiteral("notifications");

// Still signed in as the user the check began with (a sign-out meanwhile
// ends the check's writes).
bool StillSignedInAs(const QString &userId) { return !userId.isEmpty() && ApplicationSettings::Current().UserId() == userId; }
} // namespace

NotificationChecker::NotificationChecker(QObject *parent) : QObject(parent)
{
    _periodicTimer.setSingleShot(true);
    _periodicTimer.setTimerType(Qt::PreciseTimer);
    connect(&_periodicTimer, &QTimer::timeout, this, &NotificationChecker::OnTick);
}

void NotificationChecker::OnTick()
{
    if (!_polling) return;
    // The timer and the one-minute rule read different clocks: a tick that
    // the rule's clock still finds under a minute after the last check waits
    // for the rest of that minute instead of being skipped (which made every
    // other tick do nothing).
    const qint64 last = ApplicationSettings::Current().LastNotificationsCheck();
    const qint64 sinceLast = Now().UtcTicks() - last;
    const qint64 minute = 60 * DateTime::TicksPerSecond;
    if (last != -1 && sinceLast >= 0 && sinceLast < minute) {
        const qint64 restMs = (minute - sinceLast) / (DateTime::TicksPerSecond / 1000);
        _periodicTimer.start(int(std::max<qint64>(1, restMs * _periodMs / 60000)));
        return;
    }
    RunDetached(TickCheck(), "notification check");
}

QCoro::Task<> NotificationChecker::TickCheck()
{
    QPointer<NotificationChecker> self(this);
    co_await CheckNotifications(false);
    // the next tick comes one period after this check
    if (self && _polling && !_periodicTimer.isActive()) _periodicTimer.start(_periodMs);
}

QString NotificationChecker::GetCountsString()
{
    return background::NotificationCountText::For(WebDataProvider::AcceptLangValue());
}

QCoro::Task<> NotificationChecker::Start()
{
    _periodicTimer.stop();
    QPointer<NotificationChecker> self(this);
    co_await CheckNotifications(false);
    if (!self) co_return;
    _polling = true;
    // the first tick comes one period after the first check
    _periodicTimer.start(_periodMs);
}

void NotificationChecker::Stop()
{
    _polling = false;
    _periodicTimer.stop();
}

QCoro::Task<> NotificationChecker::CheckNotifications(bool force)
{
    QPointer<NotificationChecker> self(this);
    // false: the checker went while this check waited its turn
    if (!co_await _oneAtATime.WaitAsync() || !self) co_return;
    try {
        co_await CheckOnce(force);
    } catch (const std::exception &e) {
        // a failed check is logged; the timer goes on
        qCWarning(lcPoller) << "notification check failed:" << e.what();
    } catch (...) {
        qCWarning(lcPoller) << "notification check failed";
    }
    if (!self) co_return;
    _oneAtATime.Release();
    emit Checked();
}

QCoro::Task<> NotificationChecker::CheckOnce(bool force)
{
    ApplicationSettings &settings = ApplicationSettings::Current();
    const qint64 last = settings.LastNotificationsCheck();
    const qint64 now = Now().UtcTicks();
    if (!force && last != -1 && now - last < 60 * DateTime::TicksPerSecond) co_return;
    const QString userId = settings.UserId();
    if (userId.isEmpty()) co_return;
    settings.SetLastNotificationsCheck(now);

    auto counts = co_await App::Api().GetActivityCounts(userId);
    if (!StillSignedInAs(userId)) co_return;
    if (counts.HasError()) {
        qCInfo(lcPoller) << "activity counts request failed";
        co_return;
    }
    const int unread = counts.Model && counts.Model->Data ? counts.Model->Data->Notifications() : 0;
    EventAggregator::GetMainViewEventAggregator()->Publish(NotificationCountUpdated{unread});
    if (unread <= 0) co_return;

    const QString noAnchor;
    auto page = co_await App::Api().GetNotifications(1, unread, noAnchor, true);
    if (!StillSignedInAs(userId)) co_return;
    if (page.HasError() || !page.Model || !page.Model->Data) co_return;
    QList<InteractionModel *> kept;
    for (InteractionModel *r : page.Model->Data->Records())
        if (r && r->InteractionType() != InteractionTypes::Unknown && r->IsNew() && kept.size() < unread) kept << r;
    if (kept.isEmpty()) co_return;
    InteractionModel *first = kept.first();
    const QString id = first->Id();
    if (id.isEmpty() || id == settings.LastNotificationToastId() || !first->IsNew()) co_return;
    // the toast is built before its id is kept: one that cannot be built is
    // tried again by the next check
    platform::notifications::ToastNotification toast;
    if (kept.size() > 1) {
        toast = ToastHelper::Build(QStringLiteral("Zupo"),
                                   Extensions::FormatInvariant(GetCountsString(), {QString::number(kept.size())}),
                                   QStringLiteral("Zupo.Views.NotificationsPage"), kTag, QString());
    } else {
        LaunchParameters target(first->Link());
        toast = ToastHelper::Build(QStringLiteral("Zupo"), first->FormattedBody(), target.Type(), kTag, target.Data());
    }
    settings.SetLastNotificationToastId(id);
    platform::notifications::ToastNotifier::Current().Show(toast);
}

platform::notifications::ToastNotification ToastHelper::Build(const QString &title, const QString &message,
                                                              const QString &type, const QString &tag,
                                                              const QString &data)
{
    LaunchParameters target;
    target.SetType(type);
    target.SetData(data);
    platform::notifications::ToastNotification toast;
    toast.Content = background::TileTemplates::CreateToast(title, message, Serialization::Serialize(&target));
    toast.Tag = tag;
    toast.Group = QStringLiteral("Zupo");
    return toast;
}

bool ToastHelper::Show(const QString &title, const QString &message, const QString &type, const QString &tag,
                       const QString &data)
{
    return platform::notifications::ToastNotifier::Current().Show(Build(title, message, type, tag, data));
}

} // namespace zupo
