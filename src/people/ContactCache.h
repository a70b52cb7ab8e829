#pragma once
// The saved address-book matches, read and written for the find-friends
// lists. A missing or unreadable cache reads as empty, never a failure.

#include "models/ZupoUserModel.h"

#include <QCoro/QCoroTask>

namespace zupo::ContactCache {

// Copies of the cached users (the caller owns them); empty when there are none.
QCoro::Task<QList<ZupoUserModel *>> Read();
// Writes copies of users; a failed write is logged.
QCoro::Task<> Save(QList<const ZupoUserModel *> users);

} // namespace zupo::ContactCache
