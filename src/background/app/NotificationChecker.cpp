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
    connect(&_periodicTimer, &QTimer::timeout, this, [this] {
        RunDetached(CheckNotifications(false), "notification check");
    });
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
    // the first tick comes one period after the first check
    _periodicTimer.start(_periodMs);
}

void NotificationChecker::Stop() { _periodicTimer.stop(); }

QCoro::Task<> NotificationChecker::CheckNotifications(bool force)
{
    QPointer<NotificationChecker> self(this);
    co_await _oneAtATime.WaitAsync();
    if (!self) co_return;
    try {
        co_await CheckOnce(force);
    } catch (const std::exception &e) {
        // a failed check is logged; the timer goes on
        qCWarning(lcPoller) << "notification check failed:" << e.what();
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
    settings.SetLastNotificationToastId(id);
    if (kept.size() > 1) {
        ToastHelper::Show(QStringLiteral("Zupo"),
                          Extensions::FormatInvariant(GetCountsString(), {QString::number(kept.size())}),
                          QStringLiteral("Zupo.Views.NotificationsPage"), kTag, QString());
    } else {
        LaunchParameters target(first->Link());
        ToastHelper::Show(QStringLiteral("Zupo"), first->FormattedBody(), target.Type(), kTag, target.Data());
    }
}

bool ToastHelper::Show(const QString &title, const QString &message, const QString &type, const QString &tag,
                       const QString &data)
{
    LaunchParameters target;
    target.SetType(type);
    target.SetData(data);
    platform::notifications::ToastNotification toast;
    toast.Content = background::TileTemplates::CreateToast(title, message, Serialization::Serialize(&target));
    toast.Tag = tag;
    toast.Group = QStringLiteral("Zupo");
    return platform::notifications::ToastNotifier::Current().Show(toast);
}

} // namespace zupo
