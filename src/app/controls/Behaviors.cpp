/*
 * Attaches small helpers to Qt Quick items: copying text to a property, fitting grid cells to the
 * width, and turning the wheel into sideways scrolling. BehaviorFactory is the entry point for
 * scripts; it creates a helper as a child of its item, applies the settings and only then attaches
 * it. BehaviorBase subscribes while the item is in a window, whereas the grid and scroll helpers
 * override attaching and manage their own connections. The factory also builds the size and aspect
 * ratio triggers, in the same order: bounds first, target last.
 */
#include "app/controls/Behaviors.h"

#include "app/controls/StateTriggers.h"
#include "app/controls/ExtensionsForUi.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMetaMethod>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcBehaviors, "zupo.behaviors")

namespace zupo {

namespace {
// Compares by class name because the Flickable class is not part of Qt's public C++ interface.
// Derived types such as ListView and GridView match too.
bool IsFlickable(const QObject *o) { return o && o->inherits("QQuickFlickable"); }
} // namespace

// ---- Behavior<T>

void BehaviorBase::OnAttached()
{
    auto *item = qobject_cast<QQuickItem *>(AssociatedObject());
    if (!item) {
        qCWarning(lcBehaviors) << metaObject()->className() << "needs an item, not" << AssociatedObject();
        return;
    }
    // Being in a window stands for being loaded. The flag keeps the calls paired: moving straight
    // from one window to another does not subscribe a second time.
    _loaded = connect(item, &QQuickItem::windowChanged, this, [this, item](QQuickWindow *window) {
        if (window && !_subscribed) {
            _subscribed = true;
            Subscribe(item);
        } else if (!window && _subscribed) {
            _subscribed = false;
            UnSubscribe(item);
        }
    });
    // An item that is already in a window sends no signal for it, so the first subscription is
    // made here.
    if (item->window()) {
        _subscribed = true;
        Subscribe(item);
    }
}

void BehaviorBase::OnDetaching()
{
    QObject::disconnect(_loaded);
    // A detached behaviour must not go on acting on the item.
    if (_subscribed) {
        _subscribed = false;
        UnSubscribe(AssociatedObject());
    }
}

// ---- TextBoxUpdateBehavior

void TextBoxUpdateBehavior::Subscribe(QObject *)
{
    QQuickItem *box = Object();
    if (!box) return;
    // The signal is looked up by name at run time, so any item with a textChanged() signal will
    // do, whatever its class.
    const int signal = box->metaObject()->indexOfSignal("textChanged()");
    if (signal < 0) {
        qCWarning(lcBehaviors) << "TextBoxUpdateBehavior: no text to follow on" << box;
        return;
    }
    // Connecting by QMetaMethod needs the slot in that form as well; it is looked up once and
    // shared by all instances.
    static const QMetaMethod slot = [] {
        const QMetaObject &mo = TextBoxUpdateBehavior::staticMetaObject;
        return mo.method(mo.indexOfMethod("ObjectOnTextChanged()"));
    }();
    QObject::disconnect(_textChanged);
    _textChanged = connect(box, box->metaObject()->method(signal), this, slot);
}

void TextBoxUpdateBehavior::UnSubscribe(QObject *) { QObject::disconnect(_textChanged); }

void TextBoxUpdateBehavior::ObjectOnTextChanged()
{
    QQuickItem *box = Object();
    // Copies one way, from the box to the source. Without a source or a property name the change
    // is ignored.
    if (!box || !_source || _property.isEmpty()) return;
    _source->setProperty(_property.constData(), box->property("text"));
}

// ---- ItemsControlStretchBehavior

std::optional<ItemsControlStretch> ItemsControlStretch::Compute(double actualWidth, double leftPadding,
                                                                double itemMinWidth, int minColumns,
                                                                double windowWidth)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative widths.
    if (!(itemMinWidth > 0)) return std::nullopt;
    ItemsControlStretch s;
    const double available = std::max(actualWidth - leftPadding, 0.0);
    // With width 1000, left padding 10 and a minimum of 200, 990 / 200 gives 4 columns of 247 and
    // a panel minimum of 988. The column minimum wins over the item minimum: 150 available with at
    // least 2 columns gives items of 75.
    s.Columns = std::max(int(std::floor(available / itemMinWidth)), std::max(minColumns, 1));
    s.ItemWidth = std::floor(available / s.Columns);
    s.PanelMinWidth = s.ItemWidth * s.Columns;
    s.PanelMaxWidth = windowWidth;
    return s;
}

void ItemsControlStretchBehavior::OnAttached()
{
    auto *grid = qobject_cast<QQuickItem *>(AssociatedObject());
    // Sizes the cells at once, without waiting for a window or a first size change.
    UpdateGridItemSize(grid);
    if (!grid) return;
    _width = connect(grid, &QQuickItem::widthChanged, this, &ItemsControlStretchBehavior::OnAssociatedObjectSizeChanged);
    _height = connect(grid, &QQuickItem::heightChanged, this, &ItemsControlStretchBehavior::OnAssociatedObjectSizeChanged);
}

void ItemsControlStretchBehavior::OnDetaching()
{
    QObject::disconnect(_width);
    QObject::disconnect(_height);
}

void ItemsControlStretchBehavior::OnAssociatedObjectSizeChanged()
{
    UpdateGridItemSize(qobject_cast<QQuickItem *>(AssociatedObject()));
}

void ItemsControlStretchBehavior::UpdateGridItemSize(QQuickItem *itemsControl)
{
    // Only a wrapping grid has cells to size.
    if (!itemsControl || !itemsControl->inherits("QQuickGridView")) return;
    const double windowWidth = itemsControl->window() ? itemsControl->window()->width() : 0;
    const auto s = zupo::ItemsControlStretch::Compute(itemsControl->width(),
                                                      itemsControl->property("leftMargin").toDouble(), ItemMinWidth,
                                                      MinColumns, windowWidth);
    // No usable minimum width: the grid keeps the cell size it has.
    if (!s) return;
    itemsControl->setProperty("cellWidth", s->ItemWidth);
    if (SquareItems) itemsControl->setProperty("cellHeight", s->ItemWidth);
    // Signals only on a real change, so a change of height alone does not disturb listeners.
    if (_panelMin != s->PanelMinWidth || _panelMax != s->PanelMaxWidth) {
        _panelMin = s->PanelMinWidth;
        _panelMax = s->PanelMaxWidth;
        emit PanelChanged();
    }
}

// ---- HorizontalScrollBehavior

void HorizontalScrollBehavior::OnAttached()
{
    auto *list = qobject_cast<QQuickItem *>(AssociatedObject());
    if (!list) return;
    _loaded = connect(list, &QQuickItem::windowChanged, this, [this](QQuickWindow *w) {
        if (w) OnLoaded();
    });
    // The list may already be in a window, in which case no windowChanged would announce it.
    if (list->window()) OnLoaded();
}

void HorizontalScrollBehavior::OnLoaded()
{
    // Only the first load.
    QObject::disconnect(_loaded);
    auto *list = qobject_cast<QQuickItem *>(AssociatedObject());
    if (!list) return;
    QQuickItem *viewer = IsFlickable(list) ? list : nullptr;
    // Breadth first finds the flickable nearest to the list, not one nested deep inside an item.
    // If there is none, the viewer stays null and the wheel has no effect here.
    if (!viewer)
        for (QQuickItem *child : VisualTreeExtensions::GetLogicalChildrenBreadthFirst(list))
            if (IsFlickable(child)) {
                viewer = child;
                break;
            }
    _scrollViewer = viewer;
    emit ScrollViewerChanged();
    if (viewer) viewer->installEventFilter(this);
}

void HorizontalScrollBehavior::OnDetaching()
{
    QObject::disconnect(_loaded);
    if (_scrollViewer) _scrollViewer->removeEventFilter(this);
}

bool HorizontalScrollBehavior::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _scrollViewer && event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        // The vertical wheel comes first, and the horizontal one counts when the vertical is 0:
        // (0, -120) gives -120.
        const int delta = wheel->angleDelta().y() ? wheel->angleDelta().y() : wheel->angleDelta().x();
        OnPointerWheelChanged(delta);
    }
    return false; // the list still sees the wheel
}

void HorizontalScrollBehavior::OnPointerWheelChanged(double delta)
{
    QQuickItem *viewer = _scrollViewer;
    if (!viewer) return;
    const double target = HorizontalScrollOffset(viewer->property("contentX").toDouble(), delta, IsInverted);
    // As a scroll viewer does, keep the offset within the scrollable range.
    const double origin = viewer->property("originX").toDouble();
    // Never below 0, so content narrower than the view stays at its origin and std::clamp gets
    // ordered bounds. With origin 0, content 1000 and view 300, a target of 750 ends at 700.
    const double extent = std::max(viewer->property("contentWidth").toDouble() - viewer->width(), 0.0);
    viewer->setProperty("contentX", std::clamp(target, origin, origin + extent));
}

// ---- BehaviorFactory

BehaviorFactory *BehaviorFactory::Instance()
{
    // The application object owns the factory and deletes it; the QPointer then reads null, so a
    // later call does not return a dangling pointer.
    static QPointer<BehaviorFactory> instance;
    if (!instance) instance = new BehaviorFactory(QCoreApplication::instance());
    return instance;
}

namespace {
template <typename T>
T *Made(T *object)
{
    // The item owns it, not the script that asked for it.
    QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    return object;
}
void SetAll(QObject *target, const QVariantMap &values)
{
    // An unknown or unconvertible setting is logged and skipped; the others still apply.
    for (auto it = values.begin(); it != values.end(); ++it)
        if (!target->setProperty(it.key().toUtf8().constData(), it.value()))
            qCWarning(lcBehaviors) << target->metaObject()->className() << "has no setting" << it.key();
}
} // namespace

QObject *BehaviorFactory::TextBoxUpdate(QObject *textBox, QObject *source, const QString &property)
{
    if (!textBox) return nullptr;
    auto *b = Made(new TextBoxUpdateBehavior(textBox));
    b->SetBinding(source, property.toUtf8());
    b->Attach(textBox);
    return b;
}

QObject *BehaviorFactory::ItemsControlStretch(QObject *itemsControl, double itemMinWidth, int minColumns,
                                              bool squareItems)
{
    if (!itemsControl) return nullptr;
    auto *b = Made(new ItemsControlStretchBehavior(itemsControl));
    // Set before Attach because OnAttached already computes the cell size from these values.
    b->ItemMinWidth = itemMinWidth;
    b->MinColumns = minColumns;
    b->SquareItems = squareItems;
    b->Attach(itemsControl);
    return b;
}

QObject *BehaviorFactory::HorizontalScroll(QObject *itemsControl, bool inverted)
{
    if (!itemsControl) return nullptr;
    auto *b = Made(new HorizontalScrollBehavior(itemsControl));
    b->IsInverted = inverted;
    b->Attach(itemsControl);
    return b;
}

QObject *BehaviorFactory::ControlSizeTrigger(QObject *target, const QVariantMap &bounds)
{
    auto *item = qobject_cast<QQuickItem *>(target);
    if (!item) return nullptr;
    // Qualified because inside this class the bare name means the factory method, not the trigger
    // type.
    auto *t = Made(new zupo::ControlSizeTrigger(item));
    SetAll(t, bounds);
    t->SetTargetElement(item);
    return t;
}

QObject *BehaviorFactory::AspectRatioTrigger(QObject *target, const QVariantMap &bounds)
{
    auto *item = qobject_cast<QQuickItem *>(target);
    if (!item) return nullptr;
    auto *t = Made(new zupo::AspectRatioTrigger(item));
    SetAll(t, bounds);
    t->SetTargetElement(item);
    return t;
}

} // namespace zupo
