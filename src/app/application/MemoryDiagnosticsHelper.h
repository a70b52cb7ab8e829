/*
 * Holds the data behind the on-screen counter and the interface of the sampler. Each counted type
 * has an object pairing its name with a count, the popup keeps these by type name and shows them
 * as entries, and the static helper owns the sampling cycle that creates the popup.
 */
#pragma once
// Dormant development aids: a memory sampler with an on-screen counter and
// recent checkpoints. Nothing in the app starts it; a developer does, from code.

#include "app/controls/NotifyControl.h"
#include "core/NotifyObject.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QQueue>
#include <QTimer>
#include <chrono>
#include <optional>

namespace zupo {

struct MemoryCheckpoint
{
    QString Text;
    qint64 MemoryUsage = 0;
};

// One counted type: the name is fixed at construction, the count changes and signals.
class MemoryObject : public NotifyObject
{
    Q_OBJECT
    Q_PROPERTY(QString Type READ Type CONSTANT)
    Q_PROPERTY(int InstanceCount READ InstanceCount WRITE SetInstanceCount NOTIFY InstanceCountChanged)
    Q_PROPERTY(QString DisplayText READ DisplayText NOTIFY InstanceCountChanged)
public:
    explicit MemoryObject(QString type, QObject *parent = nullptr) : NotifyObject(parent), _type(std::move(type)) {}
    QString Type() const { return _type; }
    int InstanceCount() const { return _count; }
    void SetInstanceCount(int c)
    {
        if (SetProperty(_count, c, "InstanceCount")) {
            emit InstanceCountChanged();
            // DisplayText is derived from the count, so its change has to be announced by name as
            // well.
            emit PropertyChanged(QStringLiteral("DisplayText"));
        }
    }
    // The count is filled in first, so a percent sign in the type name is not taken for a
    // placeholder. Three of "Post" read "3 Post".
    QString DisplayText() const { return QStringLiteral("%1 %2").arg(_count).arg(_type); }

signals:
    void InstanceCountChanged();

private:
    QString _type;
    int _count = 0;
};

// The counter line; tapping it drops down the per-type instance counts.
class InstanceCountPopupControl : public NotifyControl
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, Text)
    ZUPO_PROPERTY(bool, IsOpen)
    ZUPO_PROPERTY(bool, IsDropDownOpen)
    Q_PROPERTY(QList<QObject *> Entries READ Entries NOTIFY EntriesChanged)
public:
    explicit InstanceCountPopupControl(QObject *parent = nullptr) : NotifyControl(parent) {}
    void Open() { SetIsOpen(true); }
    Q_INVOKABLE void CreateDropDown();
    Q_INVOKABLE void ListItemOnTapped(QObject *entry);
    void Decrement(const QString &type);
    static QString TrimType(const QString &fullName, const QString &namespaceText);
    QList<QObject *> Entries() const;
    // Gives direct access for filling the table. Keys must be names as TrimType leaves them, or
    // Decrement will not find them. Adding an entry signals nothing; EntriesChanged goes out when
    // the drop-down opens.
    QHash<QString, MemoryObject *> &InstanceCounts() { return _instanceCounts; }

signals:
    void EntriesChanged();

private:
    // Plain pointers that the table does not delete; whoever adds an object sees to its lifetime.
    QHash<QString, MemoryObject *> _instanceCounts;
};

class MemoryDiagnosticsHelper
{
public:
    static void Start(std::chrono::milliseconds interval, bool forceGc);
    static void Stop();
    static void Checkpoint(const QString &text);
    static QList<MemoryCheckpoint> RecentCheckpoints();
    static qint64 GetCurrentMemoryUsage() { return 0; }
    static qint64 GetPeakMemoryUsage() { return 0; }
    static void ShowPopup();
    static void HidePopup() {}
    static void IncrementInstanceCounter(const QString &) {}
    static void DecrementInstanceCounter(const QString &) {}
    static quint8 GetSafetyBand(qint64 memoryUsage);
    // The band's colour: green, orange, red.
    static QString GetBrushForSafetyBand(quint8 band);

    // State, for the tools that show it.
    static bool IsRunning();
    // Zero while the sampler is stopped.
    static std::chrono::milliseconds Interval();
    static bool ForceGc();
    static InstanceCountPopupControl *CounterPopup();
    static quint8 LastSafetyBand();
    static void Tick();
};

} // namespace zupo
