/*
 * Shows and releases avatar pictures for item templates and fades in thumbnails. The loading and
 * unloading handlers find the bitmap through the data context and pass it to Show or Release; an
 * opacity of 0 marks an element as not yet shown.
 */
#include "app/controls/Styles.h"

#include "core/BitmapImageSource.h"
#include "app/controls/ExtensionsForUi.h"
#include "models/InteractionModel.h"

#include <QCoreApplication>
#include <QPointer>

namespace zupo {

namespace {
// The activity item behind a view model, or none when the data context is not one.
InteractionModel *ActivityItem(QObject *dataContext)
{
    // A missing "Model" property, or one of another type, ends up as null here.
    return dataContext ? qobject_cast<InteractionModel *>(dataContext->property("Model").value<QObject *>()) : nullptr;
}
BitmapImageSource *UserAvatar(QObject *dataContext)
{
    InteractionModel *item = ActivityItem(dataContext);
    return item && item->User() ? item->User()->AvatarBitmapSource() : nullptr;
}
BitmapImageSource *OwnAvatar(QObject *dataContext)
{
    // The item's own avatar is used only when the data context really wraps an activity item.
    if (!ActivityItem(dataContext)) return nullptr;
    return qobject_cast<BitmapImageSource *>(dataContext->property("AvatarBitmapSource").value<QObject *>());
}
// An object without an opacity property counts as transparent, since an invalid value converts to
// 0.
bool IsTransparent(QObject *o) { return o && o->property("opacity").toDouble() == 0.0; }
} // namespace

Styles *Styles::Instance()
{
    static QPointer<Styles> instance;
    // The application object is the parent and deletes the instance; the QPointer then turns null
    // instead of dangling.
    if (!instance) instance = new Styles(QCoreApplication::instance());
    return instance;
}

void Styles::Show(QObject *ellipse, BitmapImageSource *bitmap)
{
    // A circle that is already visible keeps its fill.
    if (!bitmap || !IsTransparent(ellipse)) return;
    ellipse->setProperty("fill", QVariant::fromValue<QObject *>(bitmap));
    bitmap->Refresh(ellipse);
}

void Styles::Release(QObject *ellipse, BitmapImageSource *bitmap)
{
    if (!ellipse) return;
    ellipse->setProperty("fill", QVariant::fromValue<QObject *>(nullptr));
    // Back to 0 so that Show accepts the circle again when it is reused.
    ellipse->setProperty("opacity", 0.0);
    if (bitmap) bitmap->CleanUp();
}

void Styles::AvatarContainer_Loading(QObject *ellipse, QObject *dataContext) { Show(ellipse, UserAvatar(dataContext)); }
void Styles::AvatarContainer_Unloaded(QObject *ellipse, QObject *dataContext)
{
    Release(ellipse, UserAvatar(dataContext));
}
void Styles::FollowRequestAvatarContainer_OnLoading(QObject *ellipse, QObject *dataContext)
{
    Show(ellipse, OwnAvatar(dataContext));
}
void Styles::FollowRequestAvatarContainer_OnUnloaded(QObject *ellipse, QObject *dataContext)
{
    Release(ellipse, OwnAvatar(dataContext));
}

void Styles::NotificationThumbnail_ImageOpened(QObject *image)
{
    if (IsTransparent(image)) ExtensionsForUi::FadeIn(image, BitmapImageSource::FadeInMilliseconds);
}

void Styles::SwallowTap(QObject *event)
{
    if (event) event->setProperty("accepted", true);
}

} // namespace zupo
