/*
 * Keeps one event bus for the main view and one for the share view, and does the bookkeeping of a
 * bus's subscriber list. g_currentLock guards both bus pointers, so racing first requests still
 * create a single bus, while _locker guards the list inside each bus. Subscribe and Unsubscribe
 * share one search, which also drops dead entries on its way.
 */
#include "core/EventAggregator.h"

#include <QMutex>

namespace zupo {

namespace {
QMutex g_currentLock;
std::shared_ptr<EventAggregator> g_current;                // main view
std::shared_ptr<EventAggregator> g_secondaryWindowCurrent; // share view
} // namespace

std::shared_ptr<EventAggregator> EventAggregator::Current(ViewKind view)
{
    // Decided before the lock is taken: GetMainViewEventAggregator locks g_currentLock itself, and
    // a plain QMutex locked twice by one thread deadlocks.
    if (view == ViewKind::Main)
        return GetMainViewEventAggregator();
    QMutexLocker lock(&g_currentLock);
    if (!g_secondaryWindowCurrent)
        g_secondaryWindowCurrent = std::make_shared<EventAggregator>();
    return g_secondaryWindowCurrent;
}

std::shared_ptr<EventAggregator> EventAggregator::GetMainViewEventAggregator()
{
    QMutexLocker lock(&g_currentLock);
    if (!g_current)
        g_current = std::make_shared<EventAggregator>();
    return g_current;
}

std::shared_ptr<EventAggregator> EventAggregator::GetNullableMainViewEventAggregator()
{
    QMutexLocker lock(&g_currentLock);
    return g_current;
}

void EventAggregator::ClearSecondary()
{
    QMutexLocker lock(&g_currentLock);
    g_secondaryWindowCurrent.reset();
}

// The caller must hold _locker, because the walk may remove entries.
qsizetype EventAggregator::GetIndexOfAndPrune(const QObject *subscriber)
{
    for (qsizetype i = 0; i < _listeners.size();) {
        const QObject *target = _listeners.at(i).data();
        if (!target) {
            // i stays put, since the next entry slides into this slot: with [dead, A], a search
            // for A removes slot 0 and returns 0.
            _listeners.removeAt(i);
            continue;
        }
        if (target == subscriber)
            return i;
        ++i;
    }
    return -1;
}

void EventAggregator::Subscribe(QObject *subscriber)
{
    if (!subscriber)
        return;
    QMutexLocker lock(&_locker);
    // A second Subscribe of the same object adds nothing, so it gets each message once.
    if (GetIndexOfAndPrune(subscriber) < 0)
        _listeners.append(QPointer<QObject>(subscriber));
}

void EventAggregator::Unsubscribe(QObject *subscriber)
{
    if (!subscriber)
        return;
    QMutexLocker lock(&_locker);
    const qsizetype index = GetIndexOfAndPrune(subscriber);
    if (index >= 0)
        _listeners.removeAt(index);
}

qsizetype EventAggregator::EntryCount() const
{
    QMutexLocker lock(&_locker);
    return _listeners.size();
}

} // namespace zupo
