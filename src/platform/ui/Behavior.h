#pragma once
// Attachable behaviours and state triggers for QML items, the small base the
// views' helpers build on: a behaviour is attached to one object, gets a hook
// after attaching and one before detaching; a state trigger is an object
// whose IsActive a view's `states` follow (State { when: trigger.IsActive }).

#include <QObject>
#include <QPointer>

namespace platform::ui {

class Behavior : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *AssociatedObject READ AssociatedObject NOTIFY AssociatedObjectChanged)
public:
    using QObject::QObject;
    ~Behavior() override = default;

    QObject *AssociatedObject() const { return _associated; }
    // Attaching to another object detaches from the current one first.
    void Attach(QObject *associatedObject)
    {
        if (_associated == associatedObject) return;
        Detach();
        _associated = associatedObject;
        emit AssociatedObjectChanged();
        if (_associated) OnAttached();
    }
    void Detach()
    {
        if (!_associated) return;
        OnDetaching();
        _associated = nullptr;
        emit AssociatedObjectChanged();
    }

signals:
    void AssociatedObjectChanged();

protected:
    virtual void OnAttached() {}
    virtual void OnDetaching() {}

private:
    QPointer<QObject> _associated;
};

class StateTrigger : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool IsActive READ IsActive NOTIFY IsActiveChanged)
public:
    using QObject::QObject;
    bool IsActive() const { return _active; }

signals:
    void IsActiveChanged();

protected:
    void SetActive(bool active)
    {
        if (_active == active) return;
        _active = active;
        emit IsActiveChanged();
    }

private:
    bool _active = false;
};

} // namespace platform::ui
