#pragma once
// Behaviours views attach to their items, without subclassing them:
// - Behavior<T>: the app's own base; subscribes while its item is loaded
//   (part of a window) and unsubscribes when it is unloaded;
// - TextBoxUpdateBehavior: a text field pushes its text to its bound source
//   on every change, not only when editing ends;
// - ItemsControlStretchBehavior: a GridView's cells fill its width: a column
//   count from a minimum cell width, cells sized so the columns fill the row;
// - HorizontalScrollBehavior: the mouse wheel scrolls a horizontal list.
// Views create them through BehaviorFactory (the `Behaviors` property of
// every page and control), e.g.
//   Component.onCompleted: control.Behaviors.TextBoxUpdate(field, control, "SearchText")
//
// A behaviour attached to an item that is already in a window treats that
// as the item's load: QML views can only attach once their items exist.

#include "platform/ui/Behavior.h"

#include <QByteArray>
#include <QPointer>
#include <QQuickItem>
#include <QVariantMap>
#include <optional>

namespace zupo {

class BehaviorBase : public platform::ui::Behavior
{
    Q_OBJECT
public:
    using platform::ui::Behavior::Behavior;

protected:
    // On unload and on load of the associated item.
    virtual void UnSubscribe(QObject *sender) = 0;
    virtual void Subscribe(QObject *sender) = 0;
    // The associated object must be an item; anything else is refused.
    void OnAttached() override;
    void OnDetaching() override;

private:
    QMetaObject::Connection _loaded;
    bool _subscribed = false;
};

template <typename T>
class Behavior : public BehaviorBase
{
public:
    using BehaviorBase::BehaviorBase;
    T *Object() const { return qobject_cast<T *>(AssociatedObject()); }
};

// The text field (TextField, TextInput, TextArea: any item with "text" and
// textChanged) writes its text into the bound source's property.
class TextBoxUpdateBehavior : public Behavior<QQuickItem>
{
    Q_OBJECT
public:
    using Behavior<QQuickItem>::Behavior;
    // The binding of the field's text: QML bindings from C++ to a view run
    // one way, so the view names the source object and its property.
    void SetBinding(QObject *source, const QByteArray &property)
    {
        _source = source;
        _property = property;
    }
    Q_SLOT void ObjectOnTextChanged();

protected:
    void Subscribe(QObject *sender) override;
    void UnSubscribe(QObject *sender) override;

private:
    QPointer<QObject> _source;
    QByteArray _property;
    QMetaObject::Connection _textChanged;
};

// Column count and item size of a wrapping grid that fills its row.
struct ItemsControlStretch
{
    int Columns = 0;
    double ItemWidth = 0;
    double PanelMinWidth = 0;
    double PanelMaxWidth = 0;
    // availableWidth is the list's width; only its left padding is taken off.
    // A minimum of 0 columns is treated as 1.
    static std::optional<ItemsControlStretch> Compute(double actualWidth, double leftPadding, double itemMinWidth,
                                                      int minColumns, double windowWidth);
};

// Over a GridView: sets cellWidth (and cellHeight with SquareItems) on attach
// and on every size change. A GridView has no minimum or maximum width, so
// the panel's computed bounds are offered as PanelMinWidth/PanelMaxWidth for
// the view to bind. Changing the three settings takes effect at the next
// size change.
class ItemsControlStretchBehavior : public platform::ui::Behavior
{
    Q_OBJECT
    Q_PROPERTY(double ItemMinWidth MEMBER ItemMinWidth)
    Q_PROPERTY(int MinColumns MEMBER MinColumns)
    Q_PROPERTY(bool SquareItems MEMBER SquareItems)
    Q_PROPERTY(double PanelMinWidth READ PanelMinWidth NOTIFY PanelChanged)
    Q_PROPERTY(double PanelMaxWidth READ PanelMaxWidth NOTIFY PanelChanged)
public:
    using platform::ui::Behavior::Behavior;
    double ItemMinWidth = 0;
    int MinColumns = 1;
    bool SquareItems = false;
    double PanelMinWidth() const { return _panelMin; }
    double PanelMaxWidth() const { return _panelMax; }

    void UpdateGridItemSize(QQuickItem *itemsControl);

signals:
    void PanelChanged();

protected:
    void OnAttached() override;
    void OnDetaching() override;

private:
    void OnAssociatedObjectSizeChanged();
    QMetaObject::Connection _width, _height;
    double _panelMin = 0, _panelMax = 0;
};

// The wheel turned into horizontal scrolling.
inline double HorizontalScrollOffset(double current, double wheelDelta, bool inverted)
{
    return inverted ? current + wheelDelta : current - wheelDelta;
}

// Over a horizontal list: at the list's first load, finds its scroll viewer
// (the list itself when it is a Flickable, else the first Flickable inside)
// and from then on moves it by each wheel turn. The event is not consumed.
class HorizontalScrollBehavior : public platform::ui::Behavior
{
    Q_OBJECT
    Q_PROPERTY(bool IsInverted MEMBER IsInverted)
    Q_PROPERTY(QObject *ScrollViewer READ ScrollViewerObject NOTIFY ScrollViewerChanged)
public:
    using platform::ui::Behavior::Behavior;
    bool IsInverted = false;
    QQuickItem *ScrollViewer() const { return _scrollViewer; }

signals:
    void ScrollViewerChanged();

protected:
    void OnAttached() override;
    void OnDetaching() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QObject *ScrollViewerObject() const { return _scrollViewer; }
    void OnLoaded();
    void OnPointerWheelChanged(double delta);
    QPointer<QQuickItem> _scrollViewer;
    QMetaObject::Connection _loaded;
};

// What views use to attach behaviours and make triggers. Each object made is
// a child of the item it serves, so it ends with it.
class BehaviorFactory : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // One per process, for the `Behaviors` property of pages and controls.
    static BehaviorFactory *Instance();

    Q_INVOKABLE QObject *TextBoxUpdate(QObject *textBox, QObject *source, const QString &property);
    Q_INVOKABLE QObject *ItemsControlStretch(QObject *itemsControl, double itemMinWidth, int minColumns = 1,
                                             bool squareItems = false);
    Q_INVOKABLE QObject *HorizontalScroll(QObject *itemsControl, bool inverted = false);
    // Bounds as a map ({MinWidth: 720}); the target is set last.
    Q_INVOKABLE QObject *ControlSizeTrigger(QObject *target, const QVariantMap &bounds = {});
    Q_INVOKABLE QObject *AspectRatioTrigger(QObject *target, const QVariantMap &bounds = {});
};

} // namespace zupo
