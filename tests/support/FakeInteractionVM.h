#pragma once

#include <QObject>

namespace zupo::test {

// What the avatar handlers read of an activity item's view model.
class FakeInteractionVM : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *Model MEMBER Model CONSTANT)
    Q_PROPERTY(QObject *AvatarBitmapSource MEMBER AvatarBitmapSource CONSTANT)
public:
    QObject *Model = nullptr;
    QObject *AvatarBitmapSource = nullptr;
};

} // namespace zupo::test
