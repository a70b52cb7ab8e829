#pragma once
// The in-memory queue of client events and its uploader: everything logged
// goes out as one batch to "/jot" on a timer whose first tick comes at start.
// A failed batch goes back behind the events logged meanwhile.
//
// The queue is bounded: past MaxQueuedEvents the oldest events are dropped, so
// a long time offline cannot grow memory without end. A batch the server
// refuses for good (a 4xx other than 408 or 429) is dropped, not re-sent.

#include "web/ClientEvents.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace zupo {

class WebDataProvider;

class SkrivoService : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxQueuedEvents = 2000;
    static constexpr std::chrono::milliseconds DefaultPeriod{ 30000 };

    struct SendOutcome
    {
        bool HasError = false;
        std::optional<int> HttpStatus; // none when no reply arrived
    };
    using Sender = std::function<QCoro::Task<SendOutcome>(const SkrivoLog &log)>;

    // Sends through api->SkrivoList ("/jot"); starts the timer at once.
    explicit SkrivoService(WebDataProvider *api, std::chrono::milliseconds period = DefaultPeriod,
                           QObject *parent = nullptr);
    // Sends through sender; starts the timer at once.
    explicit SkrivoService(Sender sender, std::chrono::milliseconds period = DefaultPeriod,
                           QObject *parent = nullptr);
    ~SkrivoService() override;

    // Restarts the timer: a tick now, then one every period.
    void Start();
    // Queues an event (taking ownership); null is ignored. Any thread.
    void Log(ClientEvent *skrivoEvent);
    void TimerOnTick();
    // Sends what is queued; completes when that send completes.
    QCoro::Task<> Flush();

    int QueuedCount() const;
    // Events of the queue, oldest first (for tests and diagnostics).
    QList<std::shared_ptr<ClientEvent>> Queued() const;

signals:
    // After each send that had something to send, with its outcome.
    void BatchSent(bool succeeded, int eventCount);

private:
    QCoro::Task<> SendSkrivo();
    void TrimLocked();

    Sender _sender;
    std::chrono::milliseconds _period;
    QTimer *_timer = nullptr;
    QList<std::shared_ptr<ClientEvent>> _skrivos;
    mutable QMutex _locker;
};

} // namespace zupo
