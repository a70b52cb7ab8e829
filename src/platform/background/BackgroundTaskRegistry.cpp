/*
 * Keeps each registration as a subgroup named by its task id, plus an Order list of ids that fixes
 * the sequence. An entry exists only if Order names it: AllTasks walks that list, Register appends
 * to it and Unregister takes the id out together with its subgroup. These three sync before
 * reading, to see what another process wrote, and hold one lock for the whole access. The access
 * answer is kept apart, in memory only.
 */
#include "platform/background/BackgroundTaskRegistry.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>
#include <QStandardPaths>
#include <QUuid>

Q_LOGGING_CATEGORY(lcBackgroundRegistry, "platform.background")

namespace platform::background {

namespace {
const QString kGroup = QStringLiteral("BackgroundTasks");
const QString kOrder = QStringLiteral("Order");

// One lock for all registries, as beginGroup and endGroup move a prefix inside the QSettings
// object: a second thread coming in between would read or write under the wrong group.
QMutex g_lock; // guards the answer and every registry's QSettings
std::function<BackgroundAccessStatus()> g_accessAnswer;

QString ConditionText(SystemConditionType c)
{
    switch (c) {
    case SystemConditionType::UserNotPresent:
        return QStringLiteral("UserNotPresent");
    }
    return QString();
}

// Tells two empty results apart: "" means no condition and sets ok to true, while an unknown text
// sets it to false, so that AllTasks drops the task instead of listing it as unconditional.
std::optional<SystemConditionType> ConditionFromText(const QString &text, bool *ok)
{
    *ok = true;
    if (text.isEmpty())
        return std::nullopt;
    if (text == QLatin1String("UserNotPresent"))
        return SystemConditionType::UserNotPresent;
    *ok = false;
    return std::nullopt;
}
} // namespace

QString BackgroundTaskRegistry::DefaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/settings.ini");
}

BackgroundTaskRegistry &BackgroundTaskRegistry::Current()
{
    // Built on the first call, so the application's name must be set by then: the config folder in
    // the path depends on it.
    static BackgroundTaskRegistry registry(DefaultPath());
    return registry;
}

BackgroundTaskRegistry::BackgroundTaskRegistry(const QString &iniPath)
{
    QDir().mkpath(QFileInfo(iniPath).absolutePath());
    _settings = std::make_unique<QSettings>(iniPath, QSettings::IniFormat);
}

BackgroundTaskRegistry::~BackgroundTaskRegistry() = default;

BackgroundAccessStatus BackgroundTaskRegistry::RequestAccess()
{
    QMutexLocker lock(&g_lock);
    // The answer runs with g_lock held, and the lock is not recursive: a function that calls back
    // into the registry would deadlock.
    return g_accessAnswer ? g_accessAnswer() : BackgroundAccessStatus::Allowed;
}

void BackgroundTaskRegistry::SetAccessAnswer(std::function<BackgroundAccessStatus()> answer)
{
    QMutexLocker lock(&g_lock);
    g_accessAnswer = std::move(answer);
}

QList<BackgroundTaskRegistration> BackgroundTaskRegistry::AllTasks() const
{
    QMutexLocker lock(&g_lock);
    _settings->sync(); // the other process may have registered meanwhile
    QList<BackgroundTaskRegistration> tasks;
    _settings->beginGroup(kGroup);
    const QStringList order = _settings->value(kOrder).toStringList();
    for (const QString &id : order) {
        _settings->beginGroup(id);
        BackgroundTaskRegistration r;
        r.TaskId = id;
        r.Name = _settings->value(QStringLiteral("Name")).toString();
        r.EntryPoint = _settings->value(QStringLiteral("EntryPoint")).toString();
        bool minutesOk = false;
        // A missing value counts as 15 minutes with minutesOk true; a text such as "abc" gives 0
        // and false, and the entry is skipped below.
        r.FreshnessMinutes = _settings->value(QStringLiteral("FreshnessMinutes"), 15).toInt(&minutesOk);
        r.OneShot = _settings->value(QStringLiteral("OneShot"), false).toBool();
        bool conditionOk = false;
        r.Condition = ConditionFromText(_settings->value(QStringLiteral("Condition")).toString(), &conditionOk);
        _settings->endGroup();
        // Also catches an id in Order whose subgroup is gone, since its name then reads as empty.
        if (r.Name.isEmpty() || r.EntryPoint.isEmpty() || !minutesOk || r.FreshnessMinutes <= 0 || !conditionOk) {
            qCWarning(lcBackgroundRegistry) << "skipping unreadable background task entry" << id;
            continue;
        }
        tasks.append(r);
    }
    _settings->endGroup();
    return tasks;
}

BackgroundTaskRegistration BackgroundTaskRegistry::Register(const QString &name, const QString &entryPoint,
                                                            int freshnessMinutes, bool oneShot,
                                                            std::optional<SystemConditionType> condition)
{
    // Checked before the file is touched, and with the limits AllTasks applies, so an entry stored
    // here is not skipped when read back.
    if (name.isEmpty() || entryPoint.isEmpty() || freshnessMinutes <= 0)
        throw BackgroundRegistryError("a background task needs a name, an entry point and a positive interval");
    BackgroundTaskRegistration r;
    r.TaskId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    r.Name = name;
    r.EntryPoint = entryPoint;
    r.FreshnessMinutes = freshnessMinutes;
    r.OneShot = oneShot;
    r.Condition = condition;

    QMutexLocker lock(&g_lock);
    _settings->sync();
    _settings->beginGroup(kGroup);
    _settings->beginGroup(r.TaskId);
    _settings->setValue(QStringLiteral("Name"), r.Name);
    _settings->setValue(QStringLiteral("EntryPoint"), r.EntryPoint);
    _settings->setValue(QStringLiteral("FreshnessMinutes"), r.FreshnessMinutes);
    _settings->setValue(QStringLiteral("OneShot"), r.OneShot);
    _settings->setValue(QStringLiteral("Condition"), condition ? ConditionText(*condition) : QString());
    _settings->endGroup();
    // Read after the sync above, so ids another process added are kept and the new one goes last.
    QStringList order = _settings->value(kOrder).toStringList();
    order.append(r.TaskId);
    _settings->setValue(kOrder, order);
    _settings->endGroup();
    // QSettings holds changes back in memory; a write error shows in status() only once sync has
    // tried to store them.
    _settings->sync();
    if (_settings->status() != QSettings::NoError)
        throw BackgroundRegistryError("the background task registry could not be written");
    return r;
}

bool BackgroundTaskRegistry::Unregister(const QString &taskId)
{
    QMutexLocker lock(&g_lock);
    _settings->sync();
    _settings->beginGroup(kGroup);
    QStringList order = _settings->value(kOrder).toStringList();
    const bool found = order.removeAll(taskId) > 0;
    // Only an id listed in Order reaches remove(), which takes the subgroup with all its keys. An
    // unknown id changes nothing and returns false.
    if (found) {
        _settings->remove(taskId);
        _settings->setValue(kOrder, order);
    }
    _settings->endGroup();
    _settings->sync();
    return found;
}

} // namespace platform::background
