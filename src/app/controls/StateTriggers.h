#pragma once
// State triggers that follow an element's size rather than the window's:
// ControlSizeTrigger is active while the target's width and height lie in
// their ranges (lower bounds inclusive, upper exclusive); AspectRatioTrigger
// while its width-to-height ratio does. A view keeps one in a property and
// binds a State's `when` to its IsActive.
//
// A trigger is evaluated on each size change of its target and when the
// target joins a window (its first layout, which is when the platform the
// views were designed for reports the first size change). Setting the target
// on an item that is already in a window evaluates it at once, since QML
// views can only make a trigger once their items exist. Changing a bound
// later does not re-evaluate.

#include "platform/ui/Behavior.h"

#include <QPointer>
#include <QQuickItem>
#include <limits>

namespace zupo {

class SizeTriggerBase : public platform::ui::StateTrigger
{
    Q_OBJECT
    Q_PROPERTY(QQuickItem *TargetElement READ TargetElement WRITE SetTargetElement NOTIFY TargetElementChanged)
public:
    using StateTrigger::StateTrigger;
    QQuickItem *TargetElement() const { return _targetElement; }
    void SetTargetElement(QQuickItem *element);

signals:
    void TargetElementChanged();

protected:
    virtual void Evaluate(double width, double height) = 0;

private:
    void _targetElement_SizeChanged();
    QPointer<QQuickItem> _targetElement;
    QMetaObject::Connection _width, _height, _window;
};

class ControlSizeTrigger : public SizeTriggerBase
{
    Q_OBJECT
    Q_PROPERTY(double MinHeight MEMBER MinHeight)
    Q_PROPERTY(double MinWidth MEMBER MinWidth)
    Q_PROPERTY(double MaxHeight MEMBER MaxHeight)
    Q_PROPERTY(double MaxWidth MEMBER MaxWidth)
public:
    using SizeTriggerBase::SizeTriggerBase;
    double MinHeight = 0, MinWidth = 0;
    double MaxHeight = std::numeric_limits<double>::infinity();
    double MaxWidth = std::numeric_limits<double>::infinity();

    // Stores the size and sets the trigger; comparisons with NaN are false.
    bool OnSizeChanged(double width, double height)
    {
        _currentWidth = width;
        _currentHeight = height;
        UpdateTrigger();
        return IsActive();
    }
    void UpdateTrigger() { SetActive(IsWithinWidthBounds() && IsWithinHeightBounds()); }
    bool IsWithinWidthBounds() const { return IsWithinBounds(_currentWidth, MinWidth, MaxWidth); }
    bool IsWithinHeightBounds() const { return IsWithinBounds(_currentHeight, MinHeight, MaxHeight); }
    static bool IsWithinBounds(double v, double min, double max) { return min <= v && v < max; }

protected:
    void Evaluate(double width, double height) override { OnSizeChanged(width, height); }

private:
    double _currentHeight = 0, _currentWidth = 0;
};

class AspectRatioTrigger : public SizeTriggerBase
{
    Q_OBJECT
    Q_PROPERTY(double MinRatio MEMBER MinRatio)
    Q_PROPERTY(double MaxRatio MEMBER MaxRatio)
public:
    using SizeTriggerBase::SizeTriggerBase;
    double MinRatio = 0, MaxRatio = 0;

    // An upper bound not above the lower one is ignored (as the default 0 is).
    bool SetTrigger(double width, double height)
    {
        _currentWidth = width;
        _currentHeight = height;
        const double ratio = width / height;
        if (!(ratio >= MinRatio)) SetActive(false); // below, or not a number
        else if (MinRatio >= MaxRatio) SetActive(true);
        else SetActive(ratio < MaxRatio);
        return IsActive();
    }

protected:
    void Evaluate(double width, double height) override { SetTrigger(width, height); }

private:
    double _currentHeight = 0, _currentWidth = 0;
};

} // namespace zupo
