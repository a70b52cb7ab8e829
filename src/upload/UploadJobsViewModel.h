#pragma once
// The app's queue of upload jobs (settings file "UploadJobs", newest first):
// a list model for the views, changed only on the GUI thread, and the only
// writer of that file. Jobs belong to the account that made them: the list
// shows, and runs, only the signed-in account's jobs. Jobs loaded at start
// are not running; the user retries them.

#include "core/EventAggregator.h"
#include "core/Events.h"
#include "core/NotifyObject.h"
#include "core/RelayCommand.h"
#include "upload/UploadJob.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <memory>

namespace zupo {

class RetryJobCommand : public Command
{
    Q_OBJECT
public:
    explicit RetryJobCommand(QObject *parent = nullptr) : Command({}, parent) {}

protected:
    void Run(const QVariant &parameter) override;
};

class DeleteJobCommand : public Command
{
    Q_OBJECT
public:
    explicit DeleteJobCommand(QObject *parent = nullptr) : Command({}, parent) {}

protected:
    void Run(const QVariant &parameter) override;
};

class UploadJobsViewModel : public QAbstractListModel, public IEventHandler<LoggedIn>, public IEventHandler<SigningOut>
{
    Q_OBJECT
    ZUPO_NOTIFY_BASE
    Q_PROPERTY(QObject *FirstItem READ FirstItemObject NOTIFY FirstItemChanged)
    // Shown: there is a first job.
    Q_PROPERTY(bool Visibility READ Visibility NOTIFY FirstItemChanged)
    Q_PROPERTY(int Count READ Count NOTIFY CountChanged)
    Q_PROPERTY(QObject *RetryCommand READ RetryCommandObject CONSTANT)
    Q_PROPERTY(QObject *DeleteCommand READ DeleteCommandObject CONSTANT)
public:
    enum Roles { ItemRole = Qt::UserRole + 1 };

    // The app's queue, made (and loaded) on first use.
    static UploadJobsViewModel &Current();
    // Tests: forget the current queue; the next Current() loads a new one from the files.
    static void ResetCurrent();

    explicit UploadJobsViewModel(QObject *parent = nullptr);
    ~UploadJobsViewModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The signed-in account's jobs, newest first.
    const QList<std::shared_ptr<UploadJob>> &Items() const { return _items; }
    UploadJob *FirstItem() const { return _items.isEmpty() ? nullptr : _items.first().get(); }
    QObject *FirstItemObject() const { return FirstItem(); }
    bool Visibility() const { return FirstItem() != nullptr; }
    int Count() const { return int(_items.size()); }
    QObject *RetryCommandObject() const { return _retry; }
    QObject *DeleteCommandObject() const { return _delete; }
    std::shared_ptr<UploadJob> Find(const UploadJob *job) const;

    // Stores the job first in the queue, then starts its run.
    QCoro::Task<void> Add(std::shared_ptr<UploadJob> job);
    // Runs the job (not when it runs already, or belongs to another account);
    // removes it when it succeeded.
    QCoro::Task<void> Run(UploadJob *job);
    // Removes the job, stops its run and deletes its folder.
    void Delete(UploadJob *job);
    // Reloads the queue from "UploadJobs"; every loaded job is inactive.
    QCoro::Task<void> RefreshItems();
    // Completes when the first load has finished.
    QCoro::Task<void> WhenLoaded();

    void Handle(const LoggedIn &) override;
    void Handle(const SigningOut &) override;

signals:
    void FirstItemChanged();
    void CountChanged();
    // A run ended; ok is whether the post was created.
    void RunFinished(zupo::UploadJob *job, bool ok);

private:
    QCoro::Task<void> Store();
    // Items = the jobs of the signed-in account, in queue order.
    void Refilter();
    void NotifyFirst(UploadJob *before);

    QList<std::shared_ptr<UploadJob>> _all;   // every account's, as stored
    QList<std::shared_ptr<UploadJob>> _items; // shown
    QObject *_retry;
    QObject *_delete;
    bool _loaded = false;
    std::shared_ptr<TaskCompletionSource<bool>> _loadedSource;
};

} // namespace zupo
