#pragma once
// What the benchmarks measure besides time: live QObjects counted by class
// through Qt's object hooks (qhooks_p.h: Qt calls them as every QObject is
// made and destroyed), for the checks that what a journey makes is given
// back (LiveObjects::Install() before the first QObject the count should
// see); the resident memory; medians.

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>

#include <algorithm>

namespace QHooks {
enum HookIndex { HookDataVersion = 0, HookDataSize = 1, QtVersion = 2, AddQObject = 3, RemoveQObject = 4 };
} // namespace QHooks
extern quintptr Q_CORE_EXPORT qtHookData[];

namespace zupo::test::LiveObjects {

namespace detail {
inline QMutex &Lock()
{
    static QMutex lock;
    return lock;
}
inline QSet<QObject *> *&Live()
{
    static QSet<QObject *> *live = nullptr;
    return live;
}
inline void Added(QObject *o)
{
    QMutexLocker lock(&Lock());
    if (Live()) Live()->insert(o);
}
inline void Removed(QObject *o)
{
    QMutexLocker lock(&Lock());
    if (Live()) Live()->remove(o);
}
} // namespace detail

inline void Install()
{
    QMutexLocker lock(&detail::Lock());
    if (!detail::Live()) detail::Live() = new QSet<QObject *>; // lives as long as the process: Qt calls in to the end
    qtHookData[QHooks::AddQObject] = reinterpret_cast<quintptr>(&detail::Added);
    qtHookData[QHooks::RemoveQObject] = reinterpret_cast<quintptr>(&detail::Removed);
}

// For each {label, class name} the live objects that inherit that class
// ("zupo::SearchResultModel"), under its label.
inline QHash<QString, int> Count(const QList<QPair<QString, const char *>> &kinds)
{
    QHash<QString, int> counts;
    for (const auto &kind : kinds) counts[kind.first] = 0;
    QMutexLocker lock(&detail::Lock());
    if (!detail::Live()) return counts;
    for (QObject *o : std::as_const(*detail::Live()))
        for (const auto &kind : kinds)
            if (o->inherits(kind.second)) ++counts[kind.first];
    return counts;
}

} // namespace zupo::test::LiveObjects

namespace zupo::test {

// This process's resident memory (VmRSS), in MiB.
inline double ResidentMiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Lets the objects given to deleteLater go, so a count sees what is really kept.
inline void SettleDeletes()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

inline double Median(QList<double> v)
{
    if (v.isEmpty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace zupo::test
