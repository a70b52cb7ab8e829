/*
 * Carries one upload from editing model to created post. Execute admits one run at a time, resets
 * the run's state and hands over to Run, which renders a file, uploads it and the thumbnail, then
 * creates the post from the two upload keys. A failed web call ends Run with that call's result,
 * while local problems are thrown and turned into a failed result by Execute. Render and request
 * callbacks feed UpdateProgress, which maps each stage onto its share of one 0 to 100 scale. The
 * job can be destroyed during an await, so the coroutines watch it through a QPointer.
 */
#include "upload/UploadJob.h"

#include "core/ResourceHelper.h"
#include "models/UploadResult.h"
#include "models/ZupoUserModel.h"
#include "platform/storage/FutureAccessList.h"
#include "settings/ApplicationSettings.h"
#include "upload/UploadJobsViewModel.h"
#include "web/WebDataProvider.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

Q_LOGGING_CATEGORY(lcUploadJob, "zupo.upload.job")

namespace zupo {

namespace {
// Share of the whole bar per stage, in the order render, video, thumbnail, post. They must agree
// with StageStarts: 100 * 0.25 ends at 25, 25 + 100 * 0.5 at 75, 75 + 100 * 0.2 at 95, and 95 +
// 100 * 0.05 at 100.
constexpr double kStageWeights[4] = {0.25, 0.5, 0.2, 0.05};

// Glyphs of the retry button: a circular arrow, and the same with a check mark
// for a job that needs the account checked first.
const char *const kRetryGlyph = "M12,4 A8,8 0 1,0 20,12 L18,12 A6,6 0 1,1 12,6 L12,9 L16,5 L12,1 Z";
const char *const kValidateGlyph = "M12,4 A8,8 0 1,0 20,12 L18,12 A6,6 0 1,1 12,6 L12,9 L16,5 L12,1 Z M8,12 L11,15 L16,9";

// Gives a local failure the same form as a failed web call, so that callers of Execute have one
// kind of error to handle.
std::shared_ptr<ApiResult<>> Failed(const QString &message)
{
    auto result = std::make_shared<ApiResult<QString>>(
        ApiResult<>::UnExpectedError(std::make_shared<Exception>(message)));
    return result;
}
} // namespace

// Returns a reference to the stored function, so a caller installs a client by assigning to it. It
// stays empty until then, which Run checks before calling it.
std::function<WebDataProvider *()> &UploadJob::Api()
{
    static std::function<WebDataProvider *()> api;
    return api;
}

UploadJob::UploadJob(QObject *parent) : NotifyObject(parent)
{
    _retryCommand = new RetryJobCommand(this);
    _deleteCommand = new DeleteJobCommand(this);
}

// Cancels directly rather than through Cancel(), which does nothing unless a run is marked as
// running.
UploadJob::~UploadJob() { _cancel.Cancel(); _renderCancel.Cancel(); }

// IsNotActive and StatusText are computed from this flag, so their names are announced along with
// it.
void UploadJob::SetIsActive(bool v)
{
    if (_isActive == v) return;
    _isActive = v;
    emit IsActiveChanged();
    emit PropertyChanged(QStringLiteral("IsActive"));
    emit PropertyChanged(QStringLiteral("IsNotActive"));
    emit PropertyChanged(QStringLiteral("StatusText"));
}

void UploadJob::SetRequiresValidation(bool v)
{
    if (_requiresValidation == v) return;
    _requiresValidation = v;
    emit RequiresValidationChanged();
    emit PropertyChanged(QStringLiteral("RequiresValidation"));
    emit PropertyChanged(QStringLiteral("RefreshIcon"));
}

// Entities dropped from the list are deleted only if this job is still their parent. Going from
// [a, b] to [b, c] deletes a, keeps b and adopts c. Null entries are tolerated.
void UploadJob::SetEntities(const QList<Entity *> &entities)
{
    if (entities == _entities) return;
    for (Entity *old : _entities)
        if (old && !entities.contains(old) && old->parent() == this) old->deleteLater();
    for (Entity *e : entities)
        if (e) e->setParent(this);
    _entities = entities;
    emit EntitiesChanged();
}

// The replaced model goes through deleteLater, so it outlives the current call. Null is accepted
// and leaves the job without a post, which Run refuses.
void UploadJob::SetZupo(EditingZupoModel *zupo)
{
    if (zupo == _zupo) return;
    if (_zupo && _zupo->parent() == this) _zupo->deleteLater();
    _zupo = zupo;
    if (_zupo) _zupo->setParent(this);
    emit ZupoChanged();
}

QString UploadJob::StatusText() const
{
    return ResourceHelper::GetString(_isActive ? QStringLiteral("uploading") : QStringLiteral("upload_failed"));
}

QString UploadJob::ErrorMessage() const { return ResourceHelper::GetString(QStringLiteral("ZupoUploadError")); }
QString UploadJob::RefreshIcon() const { return QString::fromLatin1(_requiresValidation ? kValidateGlyph : kRetryGlyph); }
QUrl UploadJob::ThumbUrl() const { return ThumbPath().isEmpty() ? QUrl() : QUrl::fromLocalFile(ThumbPath()); }
QObject *UploadJob::RetryJobCommandObject() const { return _retryCommand; }
QObject *UploadJob::DeleteJobCommandObject() const { return _deleteCommand; }

void UploadJob::BeginStage(int stage)
{
    // Fixed bounds: a stage that reported less than its share does not shift the next one.
    _stageComplete = StageStarts[stage];
    _progressStageWeight = kStageWeights[stage];
    // Lifts the bar to the start of the stage: a render that last reported 80 left it at 20, and
    // the video stage moves it to 25.
    UpdateProgress(0);
}

void UploadJob::UpdateProgress(double percentComplete)
{
    if (!_isUiThread) return;
    // Example: 60 percent of the video stage gives 0.5 * 60 + 25 = 55.
    const double value = std::clamp(_progressStageWeight * std::clamp(percentComplete, 0.0, 100.0) + _stageComplete, 0.0, 100.0);
    // progress never runs backwards within a run
    if (value > Progress()) SetProgress(value);
}

void UploadJob::Report(const HttpProgress &progress)
{
    // Comes before the total is examined, so a report without a known total still counts as a sign
    // of life for the stall timer.
    Touch();
    if (progress.TotalBytesToSend && *progress.TotalBytesToSend > 0)
        UpdateProgress(double(progress.BytesSent) / double(*progress.TotalBytesToSend) * 100.0);
}

void UploadJob::Touch()
{
    // Starting an active QTimer restarts its interval. A stopped timer is left alone, so a late
    // report cannot arm it again.
    if (_stall && _stall->isActive()) _stall->start();
}

void UploadJob::Cancel()
{
    if (!_running) return;
    _cancel.Cancel();
    _renderCancel.Cancel();
}

// The access token is removed even when the job has no editing model.
QCoro::Task<void> UploadJob::DeleteAsync()
{
    Cancel();
    platform::storage::FutureAccessList::Remove(VideoAccessToken());
    if (_zupo) co_await _zupo->DeleteAsync();
}

QCoro::Task<std::shared_ptr<ApiResult<>>> UploadJob::Execute(bool isUiThread)
{
    // A second run of a running job would post twice.
    if (_running) co_return Failed(QStringLiteral("the job is running already"));
    _running = true;
    _isUiThread = isUiThread;
    // Each run gets new cancellation sources, so that cancelling an earlier run does not carry
    // over to a retry.
    _cancel = CancellationTokenSource();
    _renderCancel = platform::media::Cancellation();
    if (isUiThread) {
        SetRequiresValidation(false);
        SetIsActive(true);
        // Set directly, because UpdateProgress never lowers the value and a retry has to start
        // from zero.
        SetProgress(0);
    }
    QPointer<UploadJob> self(this);
    std::shared_ptr<ApiResult<>> result;
    try {
        result = co_await Run();
    } catch (const std::exception &e) {
        qCWarning(lcUploadJob) << "upload job failed:" << e.what();
        result = Failed(QString::fromUtf8(e.what()));
    }
    // After the await the job may be gone, and its members may be touched only if it is not. The
    // timer belongs to one run; deleting it is harmless when the run failed before creating it.
    if (self) {
        delete _stall;
        _stall = nullptr;
        _running = false;
        if (isUiThread) SetIsActive(false);
    }
    co_return result;
}

QCoro::Task<std::shared_ptr<ApiResult<>>> UploadJob::Run()
{
    WebDataProvider *api = Api() ? Api()() : nullptr;
    if (!api) throw EditingError(QStringLiteral("no web client"));
    if (!_zupo) throw EditingError(QStringLiteral("the job has no post"));
    QPointer<UploadJob> self(this);

    // Stage 1: the render.
    BeginStage(0);
    const QString file = co_await _zupo->CreateVideoRenderFileAsync();
    platform::media::ProgressHandler renderProgress = [self](int percent) {
        if (self) self->Report(double(percent));
    };
    auto render = _zupo->TranscodeToFileAsync(file, renderProgress, this, _renderCancel);
    co_await render;
    // Must precede any further use of members, since the job can be deleted while the render is
    // awaited.
    if (!self) co_return Failed(QStringLiteral("the job was deleted"));
    // An empty file is never uploaded.
    if (QFileInfo(file).size() <= 0) throw EditingError(QStringLiteral("the render is empty"));

    // A request that makes no progress for StallTimeout is given up.
    _stall = new QTimer(this);
    _stall->setSingleShot(true);
    _stall->setInterval(StallTimeout);
    // The timer holds a copy of this run's source, the same one whose token goes to the three
    // requests, so a timeout ends the run and not just one request.
    CancellationTokenSource cancel = _cancel;
    QObject::connect(_stall, &QTimer::timeout, this, [cancel]() mutable { cancel.Cancel(); });
    HttpProgressCallback uploadProgress = [self](const HttpProgress &p) {
        if (self) self->Report(p);
    };

    // Stage 2: the video.
    BeginStage(1);
    QFile video(file);
    if (!video.open(QIODevice::ReadOnly)) throw EditingError(QStringLiteral("cannot read the render"));
    // Armed only now, so the time spent rendering does not count towards the stall limit.
    _stall->start();
    auto videoUpload = api->UploadVideoMp4(&video, uploadProgress, _cancel.Token());
    const ApiResult<QString> videoResult = co_await videoUpload;
    video.close();
    if (!self) co_return Failed(QStringLiteral("the job was deleted"));
    if (videoResult.HasError()) co_return std::make_shared<ApiResult<QString>>(videoResult);
    const QString videoKey = videoResult.XUploadKey().value_or(QString());

    // Stage 3: the thumbnail.
    BeginStage(2);
    QFile thumb(ThumbPath());
    if (ThumbPath().isEmpty() || !thumb.open(QIODevice::ReadOnly) || thumb.size() <= 0)
        throw EditingError(QStringLiteral("the thumbnail is missing"));
    // Restarted so that the thumbnail request gets a full interval of its own.
    _stall->start();
    auto thumbUpload = api->UploadVideoThumbnail(&thumb, uploadProgress, _cancel.Token());
    const ApiResult<QString> thumbResult = co_await thumbUpload;
    thumb.close();
    if (!self) co_return Failed(QStringLiteral("the job was deleted"));
    if (thumbResult.HasError()) co_return std::make_shared<ApiResult<QString>>(thumbResult);
    const QString thumbKey = thumbResult.XUploadKey().value_or(QString());

    // Stage 4: the post.
    BeginStage(3);
    // This request takes no progress callback, so nothing restarts the timer and the whole call
    // has to finish within StallTimeout.
    _stall->start();
    auto create = api->UploadZupo(videoKey, thumbKey, Text(), ChannelId(), PostToKwazo(), PostToFb(), Entities(),
                                  _cancel.Token());
    const ApiResult<BaseZupoResponseModel<UploadResult>> postedValue = co_await create;
    auto posted = std::make_shared<ApiResult<BaseZupoResponseModel<UploadResult>>>(postedValue);
    // Unlike the earlier checks this returns the real result: the request has already been
    // answered, and the caller should learn how it ended.
    if (!self) co_return posted;
    _stall->stop();
    UpdateProgress(100);
    if (!posted->HasError()) {
        // A success reply without a model or data leaves the post id empty instead of failing the
        // job.
        SetPostId(posted->Model && posted->Model->Data ? posted->Model->Data->PostId() : QString());
        co_await _zupo->DeleteAsync();
        platform::storage::FutureAccessList::Remove(VideoAccessToken());
        if (_isUiThread) {
            // the same cached record every reader of "User" holds
            if (auto user = ApplicationSettings::Current().User()) user->SetPostCount(user->PostCount() + 1);
        }
    }
    co_return posted;
}

} // namespace zupo
