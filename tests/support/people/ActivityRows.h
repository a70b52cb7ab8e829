#pragma once
// The activity page as the window shows it: its shown rows (headers left
// out), in list order, and the activity record behind a row.

#include <QQuickItem>
#include <QQuickWindow>

#include "models/InteractionModel.h"
#include "people/InteractionModelVM.h"
#include "support/EndToEnd.h"

namespace zupo::test {

inline QList<QQuickItem *> ActivityRows(QQuickWindow *window)
{
    return FindItems(window->contentItem(), [](QQuickItem *i) {
        if (i->objectName() != QLatin1String("ActivityRow") || !i->isVisible()) return false;
        auto *vm = qobject_cast<InteractionModelVM *>(i->property("item").value<QObject *>());
        return vm && !vm->IsHeader();
    });
}

inline InteractionModel *ActivityOf(QQuickItem *row)
{
    return qobject_cast<InteractionModelVM *>(row->property("item").value<QObject *>())->Model();
}

} // namespace zupo::test
