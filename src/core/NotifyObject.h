#pragma once
// Property-change plumbing shared by models, view models, pages and controls.
//
// Every observable property raises its own NOTIFY signal (QML needs one per
// property) and the generic PropertyChanged(name) that C++ observers use.
// ZUPO_PROPERTY declares the property, its getter, setter, signal and field in
// one line; moc expands the macro, so the Q_PROPERTY inside it is seen.
// type_identity_t keeps `const` on the member itself when T is a pointer
// (ZUPO_PROPERTY(Child *, Item) gives Child *const &, not const Child *&).

#include <QMetaMethod>
#include <QObject>
#include <QString>
#include <optional>
#include <type_traits>

namespace zupo {

namespace detail {
// Object equality as the bindings expect it: value equality for values,
// identity for QObject pointers, null == null for optionals.
template <typename T>
bool SameValue(const T &a, const T &b) { return a == b; }
// QString treats null and empty alike; a property that goes from null to ""
// must still notify, so tell them apart.
inline bool SameValue(const QString &a, const QString &b) { return a.isNull() == b.isNull() && a == b; }
template <typename T>
bool SameValue(const std::optional<T> &a, const std::optional<T> &b)
{
    if (a.has_value() != b.has_value()) return false;
    return !a.has_value() || SameValue(*a, *b);
}
} // namespace detail

// Mixin used by NotifyObject and by the page and control bases, which derive
// from other QObject classes.
#define ZUPO_NOTIFY_BASE                                                                 \
public:                                                                                  \
    Q_SIGNAL void PropertyChanged(const QString &propertyName);                          \
    void NotifyOfPropertyChange(const QString &property) { emit PropertyChanged(property); } \
    void OnPropertyChanged(const QString &propertyName) { emit PropertyChanged(propertyName); } \
    void RaisePropertyChanged(const QString &property, bool /*verifyProperty*/ = false)  \
    {                                                                                    \
        emit PropertyChanged(property);                                                  \
    }                                                                                    \
    void VerifyProperty(const QString &) {}                                              \
    /* Stores value and notifies when it differs; returns whether it changed. */          \
    template <typename T, typename Self>                                                 \
    bool SetProperty(T &storage, const T &value, void (Self::*signal)(), const char *name) \
    {                                                                                    \
        if (::zupo::detail::SameValue(storage, value)) return false;                     \
        storage = value;                                                                 \
        if (signal) emit(static_cast<Self *>(this)->*signal)();                          \
        /* records are filled by the thousand with nobody listening: no name then */      \
        static const QMetaMethod changed = QMetaMethod::fromSignal(&Self::PropertyChanged); \
        if (isSignalConnected(changed)) emit PropertyChanged(QString::fromLatin1(name));  \
        return true;                                                                     \
    }                                                                                    \
    template <typename T>                                                                \
    bool SetProperty(T &storage, const T &value, const char *name)                       \
    {                                                                                    \
        if (::zupo::detail::SameValue(storage, value)) return false;                     \
        storage = value;                                                                 \
        emit PropertyChanged(QString::fromLatin1(name));                                 \
        return true;                                                                     \
    }                                                                                    \
                                                                                         \
private:

// Getter Name(), setter SetName(v) that notifies on change, signal
// NameChanged(); shared by the property macros below.
#define ZUPO_PROPERTY_ACCESSORS(T, Name)                                                 \
public:                                                                                  \
    const std::type_identity_t<T> &Name() const { return _##Name; }                      \
    void Set##Name(const std::type_identity_t<T> &v)                                     \
    {                                                                                    \
        SetProperty(_##Name, v, &std::remove_pointer_t<decltype(this)>::Name##Changed, #Name); \
    }                                                                                    \
    Q_SIGNAL void Name##Changed();                                                       \
                                                                                         \
private:

// An observable read-write property: getter Name(), setter SetName(v),
// signal NameChanged(), field _Name.
#define ZUPO_PROPERTY(T, Name)                                                           \
    Q_PROPERTY(T Name READ Name WRITE Set##Name NOTIFY Name##Changed)                    \
    ZUPO_PROPERTY_ACCESSORS(T, Name)                                                     \
    T _##Name{};

// The same with an initial value.
#define ZUPO_PROPERTY_INIT(T, Name, Init)                                                \
    Q_PROPERTY(T Name READ Name WRITE Set##Name NOTIFY Name##Changed)                    \
    ZUPO_PROPERTY_ACCESSORS(T, Name)                                                     \
    T _##Name{Init};

// Base of every model and view model.
class NotifyObject : public QObject
{
    Q_OBJECT
    ZUPO_NOTIFY_BASE
public:
    explicit NotifyObject(QObject *parent = nullptr) : QObject(parent) {}
};

} // namespace zupo
