/*
 * Runs a periodic tick that sorts a memory reading into a safety band and notes a checkpoint when
 * the peak reaches the limit. Start sets up the timer, the checkpoint queue and the counter popup;
 * Stop ends the timer and drops the checkpoints. All of them share the globals below, so there is
 * one sampler per process.
 */
#include "app/application/MemoryDiagnosticsHelper.h"

#include "core/async/Async.h"
#include "core/async/DispatcherEx.h"
#include "app/navigation/ViewContext.h"

#include <QCoreApplication>

namespace zupo {

namespace {
// Guarded pointers: the popup and the timer belong to the application object, and these turn null
// when it deletes them.
QPointer<InstanceCountPopupControl> g_counterPopup;
QPointer<QTimer> g_timer;
bool g_forceGc = false;
quint8 g_lastSafetyBand = 0;
// No value means not started; checkpoints are then dropped and the list reads as empty.
std::optional<QQueue<MemoryCheckpoint>> g_recentCheckpoints;
bool g_alreadyFailedPeak = false;
qint64 g_maxMemory = 1;
} // namespace

void InstanceCountPopupControl::CreateDropDown()
{
    if (IsDropDownOpen()) return;
    SetIsDropDownOpen(true);
    emit EntriesChanged();
}

void InstanceCountPopupControl::ListItemOnTapped(QObject *entry)
{
    SetIsDropDownOpen(false);
    // An entry of another type, or null, closes the list and leaves the text alone.
    if (auto *m = qobject_cast<MemoryObject *>(entry)) SetText(m->DisplayText());
}

QList<QObject *> InstanceCountPopupControl::Entries() const
{
    // Rebuilt on each call, in the hash's order, which is unspecified.
    QList<QObject *> out;
    for (auto *m : _instanceCounts) out << m;
    return out;
}

// The dots left by removing the namespace go too: "A.B.Post" without "A.B" is ".Post", then
// "Post".
QString InstanceCountPopupControl::TrimType(const QString &fullName, const QString &namespaceText)
{
    QString s = fullName;
    if (!namespaceText.isEmpty()) s.remove(namespaceText);
    while (s.startsWith(QLatin1Char('.'))) s.remove(0, 1);
    while (s.endsWith(QLatin1Char('.'))) s.chop(1);
    return s;
}

void InstanceCountPopupControl::Decrement(const QString &type)
{
    // The call runs later through the dispatcher, when the control may already be gone.
    QPointer<InstanceCountPopupControl> self(this);
    RunDetached(DispatcherEx::BeginInvoke([self, type] {
                    if (!self) return;
                    // The namespace is everything before the last dot; a name without dots has
                    // none and is used whole.
                    const QString key = TrimType(type, type.section(QLatin1Char('.'), 0, -2));
                    if (auto *m = self->_instanceCounts.value(key)) {
                        m->SetInstanceCount(m->InstanceCount() - 1);
                        self->SetText(m->DisplayText());
                    }
                }),
                "instance counter");
}

void MemoryDiagnosticsHelper::Start(std::chrono::milliseconds interval, bool forceGc)
{
    // A second call while running changes nothing, not even the interval.
    if (g_timer) return;
    g_maxMemory = 1;
    g_forceGc = forceGc;
    g_recentCheckpoints = QQueue<MemoryCheckpoint>();
    g_timer = new QTimer(qApp);
    g_timer->setInterval(interval);
    QObject::connect(g_timer, &QTimer::timeout, [] { Tick(); });
    g_timer->start();
    ShowPopup();
}

void MemoryDiagnosticsHelper::Tick()
{
    // forceGc: there is no collector to run; memory is released as it goes.
    RunDetached(DispatcherEx::BeginInvoke([] {
                    const quint8 band = GetSafetyBand(GetCurrentMemoryUsage());
                    if (band != g_lastSafetyBand) g_lastSafetyBand = band;
                    if (!g_alreadyFailedPeak && GetPeakMemoryUsage() >= g_maxMemory) {
                        g_alreadyFailedPeak = true;
                        Checkpoint(QStringLiteral("*MEMORY USAGE FAIL*"));
                    }
                }),
                "memory sample");
}

void MemoryDiagnosticsHelper::Stop()
{
    if (g_timer) {
        g_timer->stop();
        // Deleted later, since Stop may be called from the timer's own timeout; clearing the
        // pointer lets Start work again at once.
        g_timer->deleteLater();
    }
    g_timer = nullptr;
    g_recentCheckpoints.reset();
}

void MemoryDiagnosticsHelper::Checkpoint(const QString &text)
{
    if (!g_recentCheckpoints) return;
    // Keeps the latest nine: the tenth pushes out the oldest.
    if (g_recentCheckpoints->size() >= 9) g_recentCheckpoints->dequeue();
    g_recentCheckpoints->enqueue(MemoryCheckpoint{text, 0});
}

QList<MemoryCheckpoint> MemoryDiagnosticsHelper::RecentCheckpoints()
{
    return g_recentCheckpoints ? QList<MemoryCheckpoint>(*g_recentCheckpoints) : QList<MemoryCheckpoint>();
}

void MemoryDiagnosticsHelper::ShowPopup()
{
    g_counterPopup = new InstanceCountPopupControl(qApp);
    g_counterPopup->Open();
    // The main window shows the counter over its content.
    ViewContext::Main()->SetMemoryCounter(g_counterPopup);
}

// Upper edges are inclusive. Against a limit of 200, 150 is band 0, 180 is band 1 and 181 is band
// 2.
quint8 MemoryDiagnosticsHelper::GetSafetyBand(qint64 memoryUsage)
{
    const double ratio = double(memoryUsage) / double(g_maxMemory);
    if (ratio <= 0.75) return 0;
    if (ratio <= 0.9) return 1;
    return 2;
}

QString MemoryDiagnosticsHelper::GetBrushForSafetyBand(quint8 band)
{
    switch (band) {
    case 0: return QStringLiteral("green");
    case 1: return QStringLiteral("orange");
    default: return QStringLiteral("red");
    }
}

bool MemoryDiagnosticsHelper::IsRunning() { return g_timer; }
std::chrono::milliseconds MemoryDiagnosticsHelper::Interval()
{
    return g_timer ? std::chrono::milliseconds(g_timer->interval()) : std::chrono::milliseconds(0);
}
bool MemoryDiagnosticsHelper::ForceGc() { return g_forceGc; }
InstanceCountPopupControl *MemoryDiagnosticsHelper::CounterPopup() { return g_counterPopup; }
quint8 MemoryDiagnosticsHelper::LastSafetyBand() { return g_lastSafetyBand; }

} // namespace zupo
