/*
 * Keeps the upload queue in two lists: _all holds the jobs of every account and is what gets
 * stored, while _items is the part the views see. Loading, login and sign-out rebuild _items
 * through Refilter, whereas Add and Delete change single rows. Add stores the queue and then
 * starts Run, which executes the job and passes a successful one to Delete. Raw job pointers from
 * commands and views are turned into shared ones by Find before use, so a job stays alive while
 * its run is awaited.
 */
#include "upload/UploadJobsViewModel.h"

#include "settings/ApplicationSettings.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcUploadQueue, "zupo.upload.queue")

namespace zupo {

namespace {
// Owned by the application object, so it goes before the app's statics do.
QPointer<UploadJobsViewModel> &CurrentQueue()
{
    // A QPointer turns null when the queue is destroyed, so Current() then builds a new one
    // instead of returning a dangling reference.
    static QPointer<UploadJobsViewModel> current;
    return current;
}

UploadJob *JobParameter(const QVariant &parameter) { return detail::CommandParameter<UploadJob *>(parameter); }
} // namespace

void RetryJobCommand::Run(const QVariant &parameter)
{
    // The run is detached because a command returns at once; its outcome is announced by
    // RunFinished.
    if (UploadJob *job = JobParameter(parameter)) RunDetached(UploadJobsViewModel::Current().Run(job), "upload retry");
}

void DeleteJobCommand::Run(const QVariant &parameter)
{
    if (UploadJob *job = JobParameter(parameter)) UploadJobsViewModel::Current().Delete(job);
}

UploadJobsViewModel &UploadJobsViewModel::Current()
{
    auto &current = CurrentQueue();
    if (!current) current = new UploadJobsViewModel(QCoreApplication::instance());
    return *current;
}

void UploadJobsViewModel::ResetCurrent() { delete CurrentQueue().data(); }

// The load is only started here, so the list can still be empty when the constructor returns;
// WhenLoaded waits for it.
UploadJobsViewModel::UploadJobsViewModel(QObject *parent)
    : QAbstractListModel(parent), _retry(new RetryJobCommand(this)), _delete(new DeleteJobCommand(this)),
      _loadedSource(std::make_shared<TaskCompletionSource<bool>>())
{
    if (auto bus = EventAggregator::GetNullableMainViewEventAggregator()) bus->Subscribe(this);
    RunDetached(RefreshItems(), "upload queue load");
}

UploadJobsViewModel::~UploadJobsViewModel()
{
    if (auto bus = EventAggregator::GetNullableMainViewEventAggregator()) bus->Unsubscribe(this);
    // A run in progress holds its own shared pointer to the job and could outlive the queue, so it
    // is told to stop.
    for (const auto &job : _all) job->Cancel();
}

int UploadJobsViewModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(_items.size()); }

QVariant UploadJobsViewModel::data(const QModelIndex &index, int role) const
{
    if (role != ItemRole || !index.isValid() || index.row() >= _items.size()) return {};
    return QVariant::fromValue<QObject *>(_items[index.row()].get());
}

QHash<int, QByteArray> UploadJobsViewModel::roleNames() const { return {{ItemRole, "item"}}; }

// Compares addresses without dereferencing the argument, and returns null for a job that is not in
// the queue.
std::shared_ptr<UploadJob> UploadJobsViewModel::Find(const UploadJob *job) const
{
    for (const auto &j : _all)
        if (j.get() == job) return j;
    return nullptr;
}

// The caller reads FirstItem() before changing the list and passes it here, so views are notified
// only when the first job really changed.
void UploadJobsViewModel::NotifyFirst(UploadJob *before)
{
    if (FirstItem() != before) {
        emit FirstItemChanged();
        emit PropertyChanged(QStringLiteral("FirstItem"));
        emit PropertyChanged(QStringLiteral("Visibility"));
    }
}

// With nobody signed in the list becomes empty. For stored jobs A, B, C owned by u1, u2, u1, user
// u1 sees A and C in that order.
void UploadJobsViewModel::Refilter()
{
    UploadJob *before = FirstItem();
    const QString user = ApplicationSettings::Current().UserId();
    QList<std::shared_ptr<UploadJob>> shown;
    if (!user.isEmpty())
        for (const auto &j : _all)
            if (j->OwnerUserId() == user) shown.append(j);
    // An unchanged selection skips the model reset, which would make views rebuild their rows.
    if (shown == _items) return;
    beginResetModel();
    _items = shown;
    endResetModel();
    emit CountChanged();
    NotifyFirst(before);
}

QCoro::Task<void> UploadJobsViewModel::Store()
{
    // Writes _all rather than _items, otherwise the jobs of other accounts would be lost from the
    // file.
    RecordList<UploadJob> list = _all;
    co_await ApplicationSettings::Current().SetUploadJobs(list);
}

QCoro::Task<void> UploadJobsViewModel::Add(std::shared_ptr<UploadJob> job)
{
    if (!job) co_return;
    UploadJob *before = FirstItem();
    _all.prepend(job);
    const bool shown = job->OwnerUserId() == ApplicationSettings::Current().UserId() && !job->OwnerUserId().isEmpty();
    if (shown) {
        beginInsertRows({}, 0, 0);
        _items.prepend(job);
        endInsertRows();
        emit CountChanged();
        NotifyFirst(before);
    }
    // Stored before the run starts, so the job is already in the file if the app ends during the
    // upload.
    co_await Store();
    RunDetached(Run(job.get()), "upload job");
}

QCoro::Task<void> UploadJobsViewModel::Run(UploadJob *raw)
{
    std::shared_ptr<UploadJob> job = Find(raw);
    if (!job || job->IsRunning()) co_return;
    // Only the account that made the job may post it.
    const QString user = ApplicationSettings::Current().UserId();
    if (user.isEmpty() || job->OwnerUserId() != user) {
        qCWarning(lcUploadQueue) << "not running an upload job of another account";
        co_return;
    }
    // The queue itself may be destroyed while the job executes, so it is checked before its
    // members are used again.
    QPointer<UploadJobsViewModel> self(this);
    const auto result = co_await job->Execute(true);
    const bool ok = result && !result->HasError();
    if (!ok && result) qCInfo(lcUploadQueue) << "upload job failed:" << result->GetErrorMessage(QStringLiteral("unknown error"));
    if (!self) co_return;
    if (ok) Delete(job.get());
    // The local shared pointer keeps the job valid for the receivers even though Delete has just
    // taken it out of the queue.
    emit RunFinished(job.get(), ok);
}

void UploadJobsViewModel::Delete(UploadJob *raw)
{
    std::shared_ptr<UploadJob> job = Find(raw);
    if (!job) return;
    UploadJob *before = FirstItem();
    // The row is -1 for a job that is not shown; it then leaves _all without any row signals.
    const int row = int(_items.indexOf(job));
    if (row >= 0) {
        beginRemoveRows({}, row, row);
        _items.removeAt(row);
        endRemoveRows();
        emit CountChanged();
    }
    _all.removeAll(job);
    NotifyFirst(before);
    RunDetached(Store(), "upload queue store");
    job->Cancel();
    RunDetached(job->DeleteAsync(), "upload job folder");
}

QCoro::Task<void> UploadJobsViewModel::RefreshItems()
{
    QPointer<UploadJobsViewModel> self(this);
    auto stored = co_await ApplicationSettings::Current().GetUploadJobs();
    if (!self) co_return;
    QList<std::shared_ptr<UploadJob>> jobs;
    for (const auto &j : stored) {
        // A skipped entry is also missing from _all, so the next Store drops it from the file.
        if (!j || !EditingZupoModel::IsValidUploadId(j->Id())) continue;
        // A run that was under way when the app ended is not running now.
        j->SetIsActive(false);
        jobs.append(j);
    }
    // Jobs still running but absent from the loaded list are kept, so that Find and Delete can
    // still reach them.
    for (const auto &j : _all)
        if (j->IsRunning() && !jobs.contains(j)) jobs.prepend(j);
    _all = jobs;
    Refilter();
    // Set after Refilter, so whoever waited for the load finds the filtered list in place.
    _loaded = true;
    _loadedSource->TrySetResult(true);
}

QCoro::Task<void> UploadJobsViewModel::WhenLoaded()
{
    if (_loaded) co_return;
    // The local copy keeps the completion source alive for the waiter even if the queue goes away
    // meanwhile.
    auto source = _loadedSource;
    co_await source->Task();
}

// No reload is needed, because _all already holds the jobs of every account.
void UploadJobsViewModel::Handle(const LoggedIn &) { Refilter(); }

// Idle jobs ignore Cancel. Cancelled ones fail but stay in _all, so their owner can retry them
// after signing in again.
void UploadJobsViewModel::Handle(const SigningOut &)
{
    // The account that leaves takes its running uploads with it.
    for (const auto &j : _all) j->Cancel();
    Refilter();
}

} // namespace zupo
