/*
 * Follows one item's width, height and window, and hands its current size to Evaluate, where each
 * subclass decides whether it is active.
 */
#include "app/controls/StateTriggers.h"

#include <QQuickWindow>

namespace zupo {

void SizeTriggerBase::SetTargetElement(QQuickItem *element)
{
    if (_targetElement == element) return;
    // The old item's connections go first, or its size changes would still trigger an evaluation.
    QObject::disconnect(_width);
    QObject::disconnect(_height);
    QObject::disconnect(_window);
    _targetElement = element;
    emit TargetElementChanged();
    if (!element) return;
    _width = connect(element, &QQuickItem::widthChanged, this, &SizeTriggerBase::_targetElement_SizeChanged);
    _height = connect(element, &QQuickItem::heightChanged, this, &SizeTriggerBase::_targetElement_SizeChanged);
    // Leaving a window reports null, which is ignored, so the trigger keeps its last state.
    _window = connect(element, &QQuickItem::windowChanged, this, [this](QQuickWindow *w) {
        if (w) _targetElement_SizeChanged();
    });
    if (element->window()) _targetElement_SizeChanged();
}

void SizeTriggerBase::_targetElement_SizeChanged()
{
    if (_targetElement) Evaluate(_targetElement->width(), _targetElement->height());
}

} // namespace zupo
