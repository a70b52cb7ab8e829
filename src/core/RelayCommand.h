#pragma once
// Command objects that buttons and menu items bind to: RelayCommand<> wraps
// an action without arguments, RelayCommand<T> one that takes the command
// parameter as a T. Both have an optional can-execute function. Views call
// Execute and CanExecute (Q_INVOKABLE on the common base); owners call
// RaiseCanExecuteChanged when the condition changes, on the GUI thread.

#include <QLoggingCategory>
#include <QObject>
#include <QVariant>

#include <functional>
#include <stdexcept>
#include <type_traits>
#include <typeinfo>

Q_DECLARE_LOGGING_CATEGORY(lcZupoCommands)

namespace zupo {

class Command : public QObject
{
    Q_OBJECT
public:
    // True when there is no can-execute function, else its answer. The
    // parameter is not used.
    Q_INVOKABLE bool CanExecute(const QVariant &parameter = QVariant()) const
    {
        return !_canExecute || _canExecute();
    }
    // Runs the action. A parameter that does not convert to the command's
    // type is a cast error: it is logged and the action does not run. A
    // failure of the action is logged too: views call this, and an exception
    // must not unwind through the QML engine.
    Q_INVOKABLE void Execute(const QVariant &parameter = QVariant());

    void RaiseCanExecuteChanged() { emit CanExecuteChanged(); }

signals:
    void CanExecuteChanged();

protected:
    explicit Command(std::function<bool()> canExecute, QObject *parent)
        : QObject(parent), _canExecute(std::move(canExecute))
    {
    }
    // Throws std::bad_cast for a parameter of the wrong type.
    virtual void Run(const QVariant &parameter) = 0;

private:
    std::function<bool()> _canExecute;
};

namespace detail {
// The parameter as a T, or std::bad_cast: a parameter of another type, or a
// null one when T is a plain value, does not convert. A null QObject stands
// for a null pointer parameter; QString accepts null.
template <typename T>
T CommandParameter(const QVariant &parameter)
{
    if constexpr (std::is_pointer_v<T> && std::is_base_of_v<QObject, std::remove_pointer_t<T>>) {
        if (!parameter.isValid() || parameter.isNull())
            return nullptr;
        if (!(parameter.metaType().flags() & QMetaType::PointerToQObject))
            throw std::bad_cast();
        QObject *object = parameter.value<QObject *>();
        if (!object)
            return nullptr;
        auto *cast = qobject_cast<T>(object);
        if (!cast)
            throw std::bad_cast();
        return cast;
    } else if constexpr (std::is_same_v<T, QVariant>) {
        return parameter;
    } else {
        if constexpr (std::is_same_v<T, QString>) {
            if (!parameter.isValid() || parameter.isNull())
                return QString();
        }
        if (parameter.metaType() != QMetaType::fromType<T>())
            throw std::bad_cast();
        return parameter.value<T>();
    }
}
} // namespace detail

template <typename T = void>
class RelayCommand : public Command
{
public:
    // Throws std::invalid_argument("execute") for an empty action.
    explicit RelayCommand(std::function<void(T)> execute, std::function<bool()> canExecute = {},
                          QObject *parent = nullptr)
        : Command(std::move(canExecute), parent), _execute(std::move(execute))
    {
        if (!_execute)
            throw std::invalid_argument("execute");
    }
    static T ConvertParameter(const QVariant &parameter) { return detail::CommandParameter<T>(parameter); }

protected:
    void Run(const QVariant &parameter) override { _execute(ConvertParameter(parameter)); }

private:
    std::function<void(T)> _execute;
};

template <>
class RelayCommand<void> : public Command
{
public:
    explicit RelayCommand(std::function<void()> execute, std::function<bool()> canExecute = {},
                          QObject *parent = nullptr)
        : Command(std::move(canExecute), parent), _execute(std::move(execute))
    {
        if (!_execute)
            throw std::invalid_argument("execute");
    }

protected:
    // The parameter is ignored.
    void Run(const QVariant &) override { _execute(); }

private:
    std::function<void()> _execute;
};

} // namespace zupo
