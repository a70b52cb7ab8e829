#pragma once
// Navigation parameter of the comment restriction modal: the post and its
// current setting ("enabled", "private" or "disabled").

#include "core/NotifyObject.h"

namespace zupo {

class RestrictCommentsParam : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, ZupoId)
    ZUPO_PROPERTY(QString, ActiveSetting)

public:
    Q_INVOKABLE explicit RestrictCommentsParam(QObject *parent = nullptr) : NotifyObject(parent) {}
};

} // namespace zupo
