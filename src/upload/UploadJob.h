#pragma once
// One job of the persistent upload queue (settings file "UploadJobs"): it
// owns a private copy of the editing model in "video/<Id>" and knows how to
// render the post, upload the video and the thumbnail, and create the post.

#include "core/NotifyObject.h"
#include "core/RelayCommand.h"
#include "core/async/Async.h"
#include "core/json/Serialization.h"
#include "models/Entity.h"
#include "platform/media/MediaResult.h"
#include "upload/EditingZupoModel.h"
#include "web/ApiResult.h"

#include <QCoroTask>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <memory>

namespace zupo {

struct HttpProgress;
class WebDataProvider;

class RetryJobCommand;
class DeleteJobCommand;

class UploadJob : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, Id)
    ZUPO_PROPERTY(double, Progress)
    Q_PROPERTY(bool IsActive READ IsActive WRITE SetIsActive NOTIFY IsActiveChanged)
    Q_PROPERTY(bool RequiresValidation READ RequiresValidation WRITE SetRequiresValidation NOTIFY
                   RequiresValidationChanged)
    ZUPO_PROPERTY(QString, VideoAccessToken)
    ZUPO_PROPERTY(QString, ThumbPath)
    ZUPO_PROPERTY(QString, ChannelId)
    ZUPO_PROPERTY(QString, Text)
    Q_PROPERTY(QList<zupo::Entity *> Entities READ Entities WRITE SetEntities NOTIFY EntitiesChanged)
    ZUPO_PROPERTY(bool, PostToKwazo)
    ZUPO_PROPERTY(bool, PostToFb)
    ZUPO_PROPERTY(bool, IsMessage)
    // The message form of a job; never set here, stored empty.
    ZUPO_PROPERTY(QStringList, UserIds)
    ZUPO_PROPERTY(QStringList, PhoneNumbers)
    ZUPO_PROPERTY(QStringList, Emails)
    ZUPO_PROPERTY(QString, Message)
    ZUPO_PROPERTY(QString, Locale)
    ZUPO_PROPERTY(int, MaxLoops)
    ZUPO_PROPERTY(QString, ReplyConversationId)
    ZUPO_PROPERTY(QString, PostId)
    // The account that made the job: it runs, and is shown, only for that account.
    ZUPO_PROPERTY(QString, OwnerUserId)
    Q_PROPERTY(zupo::EditingZupoModel *Zupo READ Zupo WRITE SetZupo NOTIFY ZupoChanged)

    Q_PROPERTY(bool IsNotActive READ IsNotActive NOTIFY IsActiveChanged)
    Q_PROPERTY(QString StatusText READ StatusText NOTIFY IsActiveChanged)
    Q_PROPERTY(QString ErrorMessage READ ErrorMessage CONSTANT)
    Q_PROPERTY(QString RefreshIcon READ RefreshIcon NOTIFY RequiresValidationChanged)
    Q_PROPERTY(QUrl ThumbUrl READ ThumbUrl NOTIFY ThumbPathChanged)
    Q_PROPERTY(QObject *RetryJobCommand READ RetryJobCommandObject CONSTANT)
    Q_PROPERTY(QObject *DeleteJobCommand READ DeleteJobCommandObject CONSTANT)

public:
    Q_INVOKABLE explicit UploadJob(QObject *parent = nullptr);
    ~UploadJob() override;

    bool IsActive() const { return _isActive; }
    void SetIsActive(bool v);
    Q_SIGNAL void IsActiveChanged();
    bool RequiresValidation() const { return _requiresValidation; }
    void SetRequiresValidation(bool v);
    Q_SIGNAL void RequiresValidationChanged();
    const QList<Entity *> &Entities() const { return _entities; }
    void SetEntities(const QList<Entity *> &entities); // takes them over
    Q_SIGNAL void EntitiesChanged();
    EditingZupoModel *Zupo() const { return _zupo; }
    void SetZupo(EditingZupoModel *zupo); // takes it over
    Q_SIGNAL void ZupoChanged();

    bool IsNotActive() const { return !_isActive; }
    QString StatusText() const;
    QString ErrorMessage() const;
    QString RefreshIcon() const;
    QUrl ThumbUrl() const;
    QObject *RetryJobCommandObject() const;
    QObject *DeleteJobCommandObject() const;

    // Runs the job: render, video upload, thumbnail upload, post creation.
    // With isUiThread the run reports IsActive and Progress. The result is
    // that of the last web call made, or a failed result; it never throws.
    QCoro::Task<std::shared_ptr<ApiResult<>>> Execute(bool isUiThread);
    // Stage progress (0 to 100 within the current stage) into Progress.
    void UpdateProgress(double percentComplete);
    void Report(double percent) { UpdateProgress(percent); }
    void Report(const HttpProgress &progress);
    // Deletes the job's folder (and the token of its video).
    QCoro::Task<void> DeleteAsync();
    // Stops a running run: the render and the current request end; the run
    // fails. Nothing happens when none runs.
    void Cancel();
    bool IsRunning() const { return _running; }

    // Where the stages begin: render, video, thumbnail, post.
    static constexpr double StageStarts[4] = {0, 25, 75, 95};
    // An upload that reports no progress for this long is abandoned.
    static inline std::chrono::milliseconds StallTimeout{60000};
    // The web client the runs use (the app's one unless a test sets another).
    static std::function<WebDataProvider *()> &Api();

private:
    QCoro::Task<std::shared_ptr<ApiResult<>>> Run();
    void BeginStage(int stage);
    void Touch();

    bool _isActive = false;
    bool _requiresValidation = false;
    QList<Entity *> _entities;
    EditingZupoModel *_zupo = nullptr;
    double _stageComplete = 0;
    double _progressStageWeight = 0;
    bool _isUiThread = false;
    bool _running = false;
    CancellationTokenSource _cancel;
    platform::media::Cancellation _renderCancel;
    QObject *_retryCommand = nullptr;
    QObject *_deleteCommand = nullptr;
    class QTimer *_stall = nullptr;
};

} // namespace zupo

ZUPO_JSON_LIST(zupo::UploadJob)
