/*
 * Turns one-time Qt Quick signals into awaitable tasks, and gives views tree searches, theme
 * lookups, attached media sources and the pointer position. The waits share one pattern: a helper
 * object is made as a child of the element, a signal is connected to its Fire(), and its task is
 * returned. The first signal completes the task; destroying the element first cancels it. Attached
 * media sources also live in a child object, so they need no separate cleanup.
 */
#include "app/controls/ExtensionsForUi.h"

#include "core/Animations.h"
#include "core/async/Async.h"
#include "core/ThemeResources.h"
#include "feed/ZupoMediaSource.h"
#include "platform/media/MediaPlayer.h"
#include "platform/ui/PointerDevices.h"

#include <QGuiApplication>
#include <QMetaMethod>
#include <QPointer>
#include <QPropertyAnimation>
#include <QQueue>
#include <QQuickWindow>
#include <limits>

namespace zupo {

namespace {

// Completes its task at the first Fire(). It lives as a child of the element
// it listens to, so its connections end with it; dying unfired cancels.
class OneShot : public QObject
{
    Q_OBJECT
public:
    explicit OneShot(QObject *owner) : QObject(owner) {}
    // Matters only when the owner deletes its children before the event; after Fire() the task
    // already has its result and this changes nothing.
    ~OneShot() override { _tcs.TrySetCanceled(); }
    QCoro::Task<> Task() const { return _tcs.Task(); }
    // Connects a signal of sender, given by its signature, to Fire().
    bool Listen(QObject *sender, const char *signature)
    {
        const QMetaObject *mo = sender->metaObject();
        const int index = mo->indexOfSignal(QMetaObject::normalizedSignature(signature).constData());
        // A missing signal is reported as false, which lets ViewChangedAsync try both coordinates
        // and warn only when neither exists.
        if (index < 0) return false;
        static const QMetaMethod fire = staticMetaObject.method(staticMetaObject.indexOfSlot("Fire()"));
        return bool(connect(sender, mo->method(index), this, fire));
    }

public slots:
    void Fire()
    {
        // deleteLater() takes effect only back in the event loop, so more signals can arrive
        // first, such as width and height changing in one resize. The flag drops them.
        if (_fired) return;
        _fired = true;
        _tcs.TrySetResult();
        deleteLater();
    }

private:
    TaskCompletionSource<> _tcs;
    bool _fired = false;
};

// A task that is cancelled from the start, so a caller with a null item sees the same outcome as
// one whose item died while waiting.
QCoro::Task<> Cancelled()
{
    TaskCompletionSource<> tcs;
    tcs.TrySetCanceled();
    return tcs.Task();
}

// Listens for the next frame of whatever window the item is in.
void HookNextFrame(OneShot *shot, QQuickItem *element)
{
    auto hookWindow = [shot](QQuickWindow *window) {
        if (!window) return;
        QObject::connect(window, &QQuickWindow::afterAnimating, shot, &OneShot::Fire);
        // An idle window may draw no further frame by itself, and the wait would then not end.
        window->update();
    };
    // Covers an element that has no window yet or moves to another one: the new window's frames
    // are hooked when it arrives.
    QObject::connect(element, &QQuickItem::windowChanged, shot, hookWindow);
    hookWindow(element->window());
}

QVariant ThemeResource(const ResourceDictionary &dic, const QString &theme, const QString &key)
{
    const auto it = dic.ThemeDictionaries.constFind(theme);
    return it == dic.ThemeDictionaries.constEnd() ? QVariant() : it->value(key);
}

// The attached "MediaSource" of one element.
class MediaSourceAttached : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // Not owned; a source destroyed elsewhere reads as null.
    QPointer<ZupoMediaSource> Value;
};

MediaSourceAttached *AttachedOf(QObject *element, bool create)
{
    if (!element) return nullptr;
    // Direct children only, so the source of a nested element is not taken for this one's.
    auto *attached = element->findChild<MediaSourceAttached *>(QString(), Qt::FindDirectChildrenOnly);
    if (!attached && create) attached = new MediaSourceAttached(element);
    return attached;
}

} // namespace

QList<QQuickItem *> VisualTreeExtensions::GetVisualChildren(QQuickItem *parent)
{
    return parent ? parent->childItems() : QList<QQuickItem *>();
}

QList<QQuickItem *> VisualTreeExtensions::GetLogicalChildrenBreadthFirst(QQuickItem *parent)
{
    QList<QQuickItem *> out;
    QQueue<QQuickItem *> queue;
    for (QQuickItem *c : GetVisualChildren(parent)) queue.enqueue(c);
    while (!queue.isEmpty()) {
        // Taking from the front while children join at the back gives level order: for A with
        // child C, and B beside A, the list is A, B, C.
        QQuickItem *item = queue.dequeue();
        out << item;
        for (QQuickItem *c : item->childItems()) queue.enqueue(c);
    }
    return out;
}

QQuickItem *VisualTreeExtensions::FindByName(QQuickItem *parent, const QString &objectName)
{
    for (QQuickItem *item : GetLogicalChildrenBreadthFirst(parent))
        if (item->objectName() == objectName) return item;
    return nullptr;
}

bool ExtensionsForUi::IsPointInUiElement(const QQuickItem *item, const QPointF &point)
{
    if (!item) return false;
    // An item at (10, 20) sized 100 by 50 contains (110, 70) but not (111, 70).
    const QPointF origin = item->mapToScene(QPointF(0, 0));
    // Edges count as inside, as a closed rectangle.
    return point.x() >= origin.x() && point.x() <= origin.x() + item->width() && point.y() >= origin.y()
        && point.y() <= origin.y() + item->height();
}

void ExtensionsForUi::FadeIn(QObject *item, int timeInMilliseconds)
{
    Animations::FadeIn(item, timeInMilliseconds);
}

QCoro::Task<> ExtensionsForUi::LayoutUpdatedAsync(QQuickItem *element)
{
    if (!element) return Cancelled();
    auto *shot = new OneShot(element);
    HookNextFrame(shot, element);
    return shot->Task();
}

QCoro::Task<> ExtensionsForUi::SizeChangedAsync(QQuickItem *element)
{
    if (!element) return Cancelled();
    auto *shot = new OneShot(element);
    QObject::connect(element, &QQuickItem::widthChanged, shot, &OneShot::Fire);
    QObject::connect(element, &QQuickItem::heightChanged, shot, &OneShot::Fire);
    return shot->Task();
}

ZupoMediaSource *ExtensionsForUi::GetMediaSource(QObject *element)
{
    auto *attached = AttachedOf(element, false);
    return attached ? attached->Value.data() : nullptr;
}

void ExtensionsForUi::SetMediaSource(QObject *element, ZupoMediaSource *value)
{
    auto *attached = AttachedOf(element, true);
    if (!attached) return;
    ZupoMediaSource *old = attached->Value;
    // Setting the same source again stops here, so it does not start a second load.
    if (old == value) return;
    // Stored before the handler runs, so a GetMediaSource call made during the load already
    // returns the new source.
    attached->Value = value;
    MediaSourcePropertyChanged(element, old, value);
}

void ExtensionsForUi::MediaSourcePropertyChanged(QObject *element, ZupoMediaSource *, ZupoMediaSource *newValue)
{
    auto *media = qobject_cast<platform::media::IMediaPlayer *>(element);
    if (!media || !newValue || newValue->DelayLoad) return;
    RunDetached(newValue->Refresh(media), QStringLiteral("media source refresh"));
}

QCoro::Task<> ScrollViewerExtensions::ViewChangedAsync(QObject *scrollViewer)
{
    if (!scrollViewer) return Cancelled();
    auto *shot = new OneShot(scrollViewer);
    const bool x = shot->Listen(scrollViewer, "contentXChanged()");
    const bool y = shot->Listen(scrollViewer, "contentYChanged()");
    if (!x && !y) qWarning("ViewChangedAsync: %s has no content position", scrollViewer->metaObject()->className());
    return shot->Task();
}

QCoro::Task<bool> XamlExtensions::LoadedAsync(QQuickItem *element)
{
    QCoro::Task<> next = Cancelled();
    if (element) {
        auto *shot = new OneShot(element);
        // Leaving a window raises this signal too, with a null window, so only a real window
        // counts as loaded.
        QObject::connect(element, &QQuickItem::windowChanged, shot, [shot](QQuickWindow *w) {
            if (w) shot->Fire();
        });
        next = shot->Task();
    }
    // The task is a parameter and not a capture: a coroutine keeps its parameters in its own
    // frame, while this temporary lambda's captures would be gone after the first suspension. A
    // cancelled wait throws at co_await, so the result is never false.
    return [](QCoro::Task<> loaded) -> QCoro::Task<bool> {
        co_await loaded;
        co_return true;
    }(std::move(next));
}

QVariant XamlExtensions::LightResource(const ResourceDictionary &dic, const QString &key)
{
    return ThemeResource(dic, QStringLiteral("Light"), key);
}

QVariant XamlExtensions::DarkResource(const ResourceDictionary &dic, const QString &key)
{
    return ThemeResource(dic, QStringLiteral("Dark"), key);
}

QPointF PointerHelper::GetPointerPosition(const QWindow *window)
{
    // Negative infinity fails IsPointInUiElement for an item at any finite position, so callers
    // can hit-test the result without a special case.
    constexpr double ninf = -std::numeric_limits<double>::infinity();
    const QPointF none(ninf, ninf);
    if (!platform::ui::PointerDevices::HasMouse()) return none;
    if (!window && qGuiApp) {
        window = QGuiApplication::focusWindow();
        if (!window)
            for (QWindow *w : QGuiApplication::topLevelWindows())
                if (w->isVisible()) {
                    window = w;
                    break;
                }
    }
    return platform::ui::PointerDevices::CursorInWindow(window).value_or(none);
}

QCoro::Task<> ScrollViewerExtensions::ScrollToVerticalOffsetSpin(QObject *scroll, double offset,
                                                                 std::chrono::milliseconds pause)
{
    // The item may be destroyed during a pause, so it is held weakly and checked again after each
    // wait.
    QPointer<QObject> target(scroll);
    // Each round writes the offset, pauses and reads it back; if the view has moved away
    // meanwhile, the next round writes it again. With the default pause, 15 rounds take about 1.5
    // seconds, after which the task ends without an error.
    for (int tries = 0; target && tries < 15; ++tries) {
        if (target->property("contentY").toDouble() == offset) co_return;
        target->setProperty("contentY", offset);
        DelayFor wait(target.data(), int(pause.count()));
        co_await wait;
        if (!target || target->property("contentY").toDouble() == offset) co_return;
    }
}

} // namespace zupo

#include "ExtensionsForUi.moc"
