#pragma once
// Helpers over the QML item tree: searches (breadth-first, type by
// qobject_cast), hit tests, the 200 ms fade-in of pictures, the insisting
// scroll to an offset, one-shot item events as awaitable tasks, theme
// resource reads, the mouse position and the "MediaSource" attached value.
//
// The one-shot events, in Qt Quick terms:
// - layout updated: the next frame of the item's window, after its items were
//   polished (QQuickWindow::afterAnimating); waiting asks for that frame;
// - size changed: the item's next width or height change;
// - view changed: a Flickable's (ListView's, GridView's) next contentX or
//   contentY change, intermediate positions included;
// - loaded: the item next becomes part of a window (its window changes from
//   none to a window); "unloaded" is the reverse. An item that already is in
//   a window waits for the next time.
// Each task completes on the GUI loop at the first event; a null item, or one
// destroyed before the event, ends the task with TaskCanceledError.

#include <QPointer>
#include <iterator>
#include <memory>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPointF>
#include <QQuickItem>
#include <chrono>

class QWindow;

namespace zupo {

class ZupoMediaSource;
struct ResourceDictionary;

class VisualTreeExtensions
{
public:
    // The item itself or its nearest ancestor of type T.
    template <typename T>
    static T *GetFirstLogicalParentByType(QQuickItem *item)
    {
        for (QQuickItem *cur = item; cur; cur = cur->parentItem())
            if (auto *t = qobject_cast<T *>(cur)) return t;
        return nullptr;
    }
    // The first descendant of type T, breadth-first, the item itself excluded.
    template <typename T>
    static T *GetFirstLogicalChildByType(QQuickItem *parent)
    {
        for (QQuickItem *child : GetLogicalChildrenBreadthFirst(parent))
            if (auto *t = qobject_cast<T *>(child)) return t;
        return nullptr;
    }
    // Every descendant of type T, breadth-first, as a lazy sequence: the tree
    // is read only as far as the loop goes, and the children of an item of
    // type T join the walk only when the next item is asked for.
    template <typename T>
    class ChildrenOfType;
    template <typename T>
    static ChildrenOfType<T> GetLogicalChildrenByType(QQuickItem *parent);
    static QList<QQuickItem *> GetVisualChildren(QQuickItem *parent);
    static QList<QQuickItem *> GetLogicalChildrenBreadthFirst(QQuickItem *parent);
    // The first descendant with that object name, breadth-first.
    static QQuickItem *FindByName(QQuickItem *parent, const QString &objectName);
};

template <typename T>
class VisualTreeExtensions::ChildrenOfType
{
public:
    explicit ChildrenOfType(QQuickItem *parent) : _parent(parent) {}

    class Iterator
    {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = T *;
        using difference_type = std::ptrdiff_t;
        using pointer = T **;
        using reference = T *;

        Iterator() = default;
        explicit Iterator(QQuickItem *parent) : _queue(std::make_shared<QList<QPointer<QQuickItem>>>())
        {
            if (parent)
                for (QQuickItem *child : GetVisualChildren(parent)) _queue->append(child);
            Advance();
        }
        T *operator*() const { return _current; }
        Iterator &operator++()
        {
            Advance();
            return *this;
        }
        bool operator==(const Iterator &other) const { return _current == other._current; }
        bool operator!=(const Iterator &other) const { return !(*this == other); }

    private:
        void Advance()
        {
            if (_taken)
                for (QQuickItem *child : GetVisualChildren(_taken)) _queue->append(child);
            _taken = nullptr;
            _current = nullptr;
            while (_queue && !_queue->isEmpty()) {
                QQuickItem *item = _queue->takeFirst();
                if (!item) continue; // gone meanwhile
                if (T *match = qobject_cast<T *>(item)) {
                    _current = match;
                    _taken = item;
                    return;
                }
                for (QQuickItem *child : GetVisualChildren(item)) _queue->append(child);
            }
        }

        std::shared_ptr<QList<QPointer<QQuickItem>>> _queue;
        QPointer<QQuickItem> _taken;
        T *_current = nullptr;
    };

    Iterator begin() const { return Iterator(_parent); }
    Iterator end() const { return Iterator(); }

private:
    QPointer<QQuickItem> _parent;
};

template <typename T>
VisualTreeExtensions::ChildrenOfType<T> VisualTreeExtensions::GetLogicalChildrenByType(QQuickItem *parent)
{
    return ChildrenOfType<T>(parent);
}

class ExtensionsForUi
{
public:
    // Whether point (window coordinates) lies in the item's rectangle, edges included.
    static bool IsPointInUiElement(const QQuickItem *item, const QPointF &point);
    // Animates the item's opacity from 0 to 1 over the given time; returns at once.
    static void FadeIn(QObject *item, int timeInMilliseconds);

    static QCoro::Task<> LayoutUpdatedAsync(QQuickItem *element);
    static QCoro::Task<> SizeChangedAsync(QQuickItem *element);

    // The "MediaSource" value attached to an element (a media element is an
    // IMediaPlayer). Setting a different source runs MediaSourcePropertyChanged.
    static ZupoMediaSource *GetMediaSource(QObject *element);
    static void SetMediaSource(QObject *element, ZupoMediaSource *value);
    // A media element given a source that does not delay its load starts
    // loading it at once (not awaited); anything else does nothing.
    static void MediaSourcePropertyChanged(QObject *element, ZupoMediaSource *oldValue, ZupoMediaSource *newValue);
};

class ScrollViewerExtensions
{
public:
    // Asks a flickable (anything with "contentY") for a vertical offset every
    // 100 ms until it is there, at most 15 times.
    static QCoro::Task<> ScrollToVerticalOffsetSpin(QObject *scroll, double offset,
                                                    std::chrono::milliseconds pause = std::chrono::milliseconds(100));
    // The next change of a Flickable's content position.
    static QCoro::Task<> ViewChangedAsync(QObject *scrollViewer);
};

class XamlExtensions
{
public:
    // Completes with true the next time the element becomes part of a window.
    static QCoro::Task<bool> LoadedAsync(QQuickItem *element);
    // The value under key in the "Light" (or "Dark") theme dictionary of dic;
    // an invalid QVariant when the dictionary or the key is missing.
    static QVariant LightResource(const ResourceDictionary &dic, const QString &key);
    static QVariant DarkResource(const ResourceDictionary &dic, const QString &key);
};

class PointerHelper
{
public:
    // The mouse position relative to the window's content. Negative infinity
    // for both coordinates when no mouse is attached, when there is no window,
    // or when the position cannot be read. Without a window given, the
    // window with the focus, else the first visible top-level window.
    static QPointF GetPointerPosition(const QWindow *window = nullptr);
};

} // namespace zupo
