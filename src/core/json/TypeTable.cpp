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

Table &TheTable()
{
    static Table table;
    return table;
}
} // namespace

void TypeTable::Add(const Entry &entry)
{
    Table &t = TheTable();
    QWriteLocker locker(&t.lock);
    // entries are never replaced: Find hands out pointers into the table
    if (!t.byName.contains(entry.Name)) t.byName.insert(entry.Name, std::make_shared<const Entry>(entry));
    // the first name given to a type is the one it is written under
    if (!t.names.contains(entry.MetaObject)) t.names.insert(entry.MetaObject, entry.Name);
}

const TypeTable::Entry *TypeTable::Find(const QString &name)
{
    Table &t = TheTable();
    QReadLocker locker(&t.lock);
    // entries are never removed, so the pointer stays valid
    const auto it = t.byName.constFind(name);
    return it == t.byName.cend() ? nullptr : it->get();
}

QString TypeTable::NameOf(const QMetaObject *metaObject)
{
    Table &t = TheTable();
    QReadLocker locker(&t.lock);
    return t.names.value(metaObject);
}

} // namespace zupo
