#pragma once
// The in-memory media cache list, oldest first, observable: every addition,
// removal and reset raises CollectionChanged with the kind of change and the
// added items.

#include "models/ZupoCacheModel.h"

#include <QList>
#include <QObject>
#include <memory>

namespace zupo {

class ZupoCacheList : public QObject
{
    Q_OBJECT
public:
    enum class Change { Add, Remove, Reset };
    Q_ENUM(Change)
    using Item = std::shared_ptr<ZupoCacheModel>;

    explicit ZupoCacheList(QList<Item> items = {}, QObject *parent = nullptr)
        : QObject(parent), _items(std::move(items))
    {
    }

    const QList<Item> &Items() const { return _items; }
    qsizetype Count() const { return _items.size(); }

    void Append(Item item)
    {
        _items.append(item);
        emit CollectionChanged(Change::Add, { item });
    }
    void RemoveAt(qsizetype index)
    {
        _items.removeAt(index);
        emit CollectionChanged(Change::Remove, {});
    }
    // Clear, then add each item (one addition event per item).
    void Repopulate(const QList<Item> &items)
    {
        _items.clear();
        emit CollectionChanged(Change::Reset, {});
        for (const Item &i : items) Append(i);
    }

signals:
    void CollectionChanged(zupo::ZupoCacheList::Change change, const QList<zupo::ZupoCacheList::Item> &newItems);

private:
    QList<Item> _items;
};

} // namespace zupo
