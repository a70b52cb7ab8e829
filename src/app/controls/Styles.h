#pragma once
// The handlers the shared item templates call: the avatar circle of an
// activity item (the user's avatar, or the item's own in a follow request)
// shown when it loads and released when it unloads, the fade-in of a
// notification thumbnail, and swallowing a tap. Views reach the one instance
// through the `Styles` property of every page and control.
//
// An avatar circle is an item (AvatarEllipse.qml) whose "fill" is the
// BitmapImageSource it shows; clearing the fill is setting it to null. The
// data context is an activity item's view model: an object whose "Model" is
// an InteractionModel and whose "AvatarBitmapSource" is the item's own avatar.

#include <QObject>

namespace zupo {

class BitmapImageSource;

class Styles : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    static Styles *Instance();

    Q_INVOKABLE void AvatarContainer_Loading(QObject *ellipse, QObject *dataContext);
    Q_INVOKABLE void AvatarContainer_Unloaded(QObject *ellipse, QObject *dataContext);
    Q_INVOKABLE void FollowRequestAvatarContainer_OnLoading(QObject *ellipse, QObject *dataContext);
    Q_INVOKABLE void FollowRequestAvatarContainer_OnUnloaded(QObject *ellipse, QObject *dataContext);
    Q_INVOKABLE void NotificationThumbnail_ImageOpened(QObject *image);
    // Marks a QML pointer event (MouseArea's mouse, a handler's point) as handled.
    Q_INVOKABLE void SwallowTap(QObject *event);

private:
    static void Show(QObject *ellipse, BitmapImageSource *bitmap);
    static void Release(QObject *ellipse, BitmapImageSource *bitmap);
};

} // namespace zupo
