/*
 * Keeps a process-wide table from type name to page factory and view, guarded by one mutex that
 * each public call takes for its own lookup or change. Registering a name again replaces its
 * entry. Create is the one call that runs foreign code, and it does so after unlocking.
 */
#include "platform/ui/PageRegistry.h"

#include "platform/ui/Page.h"

#include <QHash>
#include <QMutex>

namespace platform::ui {

namespace {
struct Entry
{
    PageRegistry::Factory factory;
    QUrl view;
};
QMutex &Lock()
{
    static QMutex m;
    return m;
}
QHash<QString, Entry> &Table()
{
    static QHash<QString, Entry> t;
    return t;
}
} // namespace

void PageRegistry::Register(const QString &typeName, Factory factory, const QUrl &view)
{
    QMutexLocker l(&Lock());
    Table().insert(typeName, Entry{std::move(factory), view});
}

void PageRegistry::Unregister(const QString &typeName)
{
    QMutexLocker l(&Lock());
    Table().remove(typeName);
}

bool PageRegistry::Has(const QString &typeName)
{
    QMutexLocker l(&Lock());
    return !typeName.isEmpty() && Table().contains(typeName);
}

Page *PageRegistry::Create(const QString &typeName)
{
    // The factory is copied out because the mutex is not recursive: a page constructor that called
    // Has under the lock would deadlock.
    Factory f;
    {
        QMutexLocker l(&Lock());
        auto it = Table().constFind(typeName);
        if (it == Table().constEnd() || !it->factory) return nullptr;
        f = it->factory;
    }
    Page *p = f();
    // Set after construction, so TypeName is still empty inside the page's constructor.
    if (p) p->_typeName = typeName;
    return p;
}

QUrl PageRegistry::View(const QString &typeName)
{
    QMutexLocker l(&Lock());
    return Table().value(typeName).view;
}

QStringList PageRegistry::Names()
{
    QMutexLocker l(&Lock());
    QStringList n = Table().keys();
    n.sort();
    return n;
}

} // namespace platform::ui
