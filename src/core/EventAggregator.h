#pragma once
// In-process publish/subscribe bus, one per view.
//
// Subscribers are QObjects held weakly: an object that is destroyed drops off
// the bus by itself (its entry is pruned lazily on the next walk). A subscriber
// receives a record type T by deriving from IEventHandler<T>. Publish delivers
// synchronously, in subscription order, on the publisher's thread, with the
// bus's re-entrant lock held, so a handler may publish, subscribe or
// unsubscribe on the same bus.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRecursiveMutex>
#include <memory>

#include "core/ViewKind.h"

namespace zupo {

template <typename T>
class IEventHandler
{
public:
    virtual ~IEventHandler() = default;
    virtual void Handle(const T &message) = 0;
};

class EventAggregator
{
public:
    EventAggregator() = default;
    EventAggregator(const EventAggregator &) = delete;
    EventAggregator &operator=(const EventAggregator &) = delete;

    // The bus of the given view, created on first request. Callers keep the
    // shared pointer, so a share view's bus outlives ClearSecondary for the
    // objects still holding it.
    static std::shared_ptr<EventAggregator> Current(ViewKind view);
    // The main view's bus, for code that has no view (timers, background work).
    static std::shared_ptr<EventAggregator> GetMainViewEventAggregator();
    // The main view's bus when one was created already, otherwise null.
    static std::shared_ptr<EventAggregator> GetNullableMainViewEventAggregator();
    // Forgets the share view's bus; the next share activation gets a fresh one.
    static void ClearSecondary();

    void Subscribe(QObject *subscriber);
    void Unsubscribe(QObject *subscriber);

    template <typename T>
    void Publish(const T &message)
    {
        QMutexLocker lock(&_locker);
        // The count is read anew each step: entries appended by a handler are
        // delivered too, and removals shift the rest down.
        for (qsizetype i = 0; i < _listeners.size();) {
            QObject *target = _listeners.at(i).data();
            if (!target) {
                _listeners.removeAt(i);
                continue;
            }
            if (auto *handler = dynamic_cast<IEventHandler<T> *>(target))
                handler->Handle(message);
            ++i;
        }
    }

    // Entries currently held, dead ones included (they go at the next walk).
    qsizetype EntryCount() const;

private:
    qsizetype GetIndexOfAndPrune(const QObject *subscriber);

    mutable QRecursiveMutex _locker;
    QList<QPointer<QObject>> _listeners;
};

} // namespace zupo
