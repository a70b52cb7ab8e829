#include "web/SkrivoService.h"

#include "web/WebDataProvider.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QThread>

Q_LOGGING_CATEGORY(lcSkrivo, "zupo.skrivo")

namespace zupo {

SkrivoService::SkrivoService(Sender sender, std::chrono::milliseconds period, QObject *parent)
    : QObject(parent), _sender(std::move(sender)), _period(period)
{
    Start();
}

SkrivoService::SkrivoService(WebDataProvider *api, std::chrono::milliseconds period, QObject *parent)
    : SkrivoService(
          [api = QPointer<WebDataProvider>(api)](const SkrivoLog &log) -> QCoro::Task<SendOutcome> {
              if (!api) co_return SendOutcome{ true, std::nullopt };
              const ApiResult<QString> result = co_await api->SkrivoList(&log);
              SendOutcome outcome;
              outcome.HasError = result.HasError();
              if (result.HttpResponse) outcome.HttpStatus = result.HttpResponse->StatusCode;
              co_return outcome;
          },
          period, parent)
{
}

SkrivoService::~SkrivoService() = default;

void SkrivoService::Start()
{
    delete _timer;
    _timer = new QTimer(this);
    _timer->setInterval(_period);
    connect(_timer, &QTimer::timeout, this, &SkrivoService::TimerOnTick);
    _timer->start();
    // The first tick comes at start, from the event loop, not inside the constructor.
    QTimer::singleShot(0, _timer, [this] { TimerOnTick(); });
}

void SkrivoService::Log(ClientEvent *skrivoEvent)
{
    if (!skrivoEvent) return;
    // The event is read by the sender on this object's thread.
    if (skrivoEvent->thread() != thread() && skrivoEvent->thread() == QThread::currentThread())
        skrivoEvent->moveToThread(thread());
    QMutexLocker lock(&_locker);
    _skrivos.append(std::shared_ptr<ClientEvent>(skrivoEvent));
    TrimLocked();
}

void SkrivoService::TrimLocked()
{
    if (_skrivos.size() <= MaxQueuedEvents) return;
    const qsizetype drop = _skrivos.size() - MaxQueuedEvents;
    _skrivos.remove(0, drop);
    qCWarning(lcSkrivo) << "client-event queue full; dropped the" << drop << "oldest events";
}

void SkrivoService::TimerOnTick()
{
    // Not awaited: a slow send does not hold back the next tick.
    Flush();
}

QCoro::Task<> SkrivoService::Flush()
{
    co_await SendSkrivo();
}

int SkrivoService::QueuedCount() const
{
    QMutexLocker lock(&_locker);
    return int(_skrivos.size());
}

QList<std::shared_ptr<ClientEvent>> SkrivoService::Queued() const
{
    QMutexLocker lock(&_locker);
    return _skrivos;
}

QCoro::Task<> SkrivoService::SendSkrivo()
{
    QList<std::shared_ptr<ClientEvent>> batch;
    {
        QMutexLocker lock(&_locker);
        batch.swap(_skrivos);
    }
    if (batch.isEmpty()) co_return;

    SendOutcome outcome;
    try {
        SkrivoLog log;
        log.Events.reserve(batch.size());
        for (const auto &e : batch) log.Events.append(e.get());
        outcome = co_await _sender(log);
    } catch (const std::exception &e) {
        // A batch whose send fails this way (its JSON cannot be written, say)
        // would fail the same at every tick and hold back every later event:
        // it is dropped.
        qCWarning(lcSkrivo) << "a batch of" << batch.size() << "client events could not be sent and is dropped:"
                            << e.what();
        emit BatchSent(false, int(batch.size()));
        co_return;
    }

    if (outcome.HasError) {
        const int status = outcome.HttpStatus.value_or(0);
        const bool refused = status >= 400 && status < 500 && status != 408 && status != 429;
        if (refused) {
            qCWarning(lcSkrivo) << "server refused a batch of" << batch.size() << "client events with HTTP"
                                << status << "; dropped";
        } else {
            QMutexLocker lock(&_locker);
            // The batch is older than what was logged meanwhile: past the cap,
            // its own first events go first.
            const qsizetype over = _skrivos.size() + batch.size() - MaxQueuedEvents;
            if (over > 0) {
                const qsizetype fromBatch = std::min(over, batch.size());
                batch.remove(0, fromBatch);
                qCWarning(lcSkrivo) << "client-event queue full; dropped the" << fromBatch << "oldest events";
            }
            _skrivos.append(batch);
            TrimLocked();
        }
    }
    emit BatchSent(!outcome.HasError, int(batch.size()));
}

} // namespace zupo
