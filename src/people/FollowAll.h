#pragma once
// The "follow all" step both find-friends pages share.

#include <QCoroTask>
#include <QList>
#include <QPointer>

namespace zupo {

class ZupoUserModel;

// Follows every user of `users` not followed yet in one request; on success a
// private account is marked as requested and any other as followed. Answers
// false only when the request failed; nobody to follow sends nothing and
// answers true.
QCoro::Task<bool> FollowAll(QList<ZupoUserModel *> users);

} // namespace zupo
