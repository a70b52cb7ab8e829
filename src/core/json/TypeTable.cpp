#include "core/json/TypeTable.h"

#include <QHash>
#include <QReadWriteLock>
#include <memory>

namespace zupo {

namespace {
struct Table
{
    QReadWriteLock lock;
    QHash<QString, std::shared_ptr<const TypeTable::Entry>> byName;
    QHash<const QMetaObject *, QString> names;
};

Table &TheTable(TypeSet set)
{
    static Table app;
    static Table background;
    return set == TypeSet::App ? app : background;
}

// In the background set a name is looked up by its type part alone.
QString Key(const QString &name, TypeSet set)
{
    return set == TypeSet::App ? name : name.section(QLatin1Char(','), 0, 0).trimmed();
}
} // namespace

void TypeTable::Add(const Entry &entry, TypeSet set)
{
    Table &t = TheTable(set);
    QWriteLocker locker(&t.lock);
    // entries are never replaced: Find hands out pointers into the table
    const QString key = Key(entry.Name, set);
    if (!t.byName.contains(key)) t.byName.insert(key, std::make_shared<const Entry>(entry));
    // the first name given to a type is the one it is written under
    if (!t.names.contains(entry.MetaObject)) t.names.insert(entry.MetaObject, entry.Name);
}

const TypeTable::Entry *TypeTable::Find(const QString &name, TypeSet set)
{
    Table &t = TheTable(set);
    QReadLocker locker(&t.lock);
    // entries are never removed, so the pointer stays valid
    const auto it = t.byName.constFind(Key(name, set));
    return it == t.byName.cend() ? nullptr : it->get();
}

QString TypeTable::NameOf(const QMetaObject *metaObject, TypeSet set)
{
    Table &t = TheTable(set);
    QReadLocker locker(&t.lock);
    return t.names.value(metaObject);
}

} // namespace zupo
