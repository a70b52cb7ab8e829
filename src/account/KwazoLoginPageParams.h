#pragma once
// The Kwazo sign-in page's second mode: only refresh the Kwazo credentials
// kept on the signed-in user's Zupo account.

#include "core/NotifyObject.h"

namespace zupo {

class KwazoLoginPageParams : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(bool, UpdatingKwazoCredentials)

public:
    Q_INVOKABLE explicit KwazoLoginPageParams(QObject *parent = nullptr) : NotifyObject(parent) {}
};

// The Kwazo form of other pages (find friends binds its own to it).
class KwazoLoginViewModel : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, Username)
    ZUPO_PROPERTY(QString, Password)

public:
    explicit KwazoLoginViewModel(QObject *parent = nullptr) : NotifyObject(parent) {}
};

} // namespace zupo
