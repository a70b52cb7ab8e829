#pragma once
// A list for the snapping-list logic: containers are plain objects created
// per realized index, the offset and the visible range are set by the test.

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <memory>
#include <vector>

#include "feed/ListViewSnapPointsControl.h"

namespace zupo::test {

class FakeSnapListView : public ISnapListView
{
public:
    std::function<QObject *(int)> Items; // index -> data item
    int ItemCount = 0;
    int First = -1;
    int Last = -1;
    double Offset = 0;

    // Realizes the containers of [first, last], keeps the others.
    void Realize(int first, int last)
    {
        for (int i = first; i <= last; ++i)
            if (!_containers.contains(i)) {
                _owned.push_back(std::make_unique<QObject>());
                _owned.back()->setObjectName(QStringLiteral("container%1").arg(i));
                _containers[i] = _owned.back().get();
            }
    }
    void Unrealize(int index) { _containers.remove(index); }
    void Show(int first, int last, double offset)
    {
        Realize(first, last);
        First = first;
        Last = last;
        Offset = offset;
    }

    int Count() const override { return ItemCount; }
    QObject *ContainerAt(int index) const override { return _containers.value(index, nullptr); }
    QObject *ItemAt(int index) const override { return Items && index >= 0 && index < ItemCount ? Items(index) : nullptr; }
    QObject *ContentOf(QObject *container) const override
    {
        for (auto it = _containers.cbegin(); it != _containers.cend(); ++it)
            if (it.value() == container) return ItemAt(it.key());
        return nullptr;
    }
    int FirstVisibleIndex() const override { return First; }
    int LastVisibleIndex() const override { return Last; }
    double VerticalOffset() const override { return Offset; }
    double HorizontalOffset() const override { return 0; }

private:
    QMap<int, QObject *> _containers;
    std::vector<std::unique_ptr<QObject>> _owned;
};

} // namespace zupo::test
