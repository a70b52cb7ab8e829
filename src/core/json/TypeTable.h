#pragma once
// The one table from persisted type names ("Zupo.Views.HomeTimelinePage",
// "Zupo.Models.ZupoUserModel, Zupo") to C++ types. It is also the allow-list:
// text read from a file or an argument can only ever build a type named here.
// The background host's records live in a set of their own (TypeSet::Background),
// so one process (a test) can hold both sides of an exchange under the same
// persisted names; in that set the assembly part of a name is ignored on
// reading, as the host resolves every name among its own records.

#include <QMetaObject>
#include <QMetaType>
#include <QString>
#include <QObject>
#include <type_traits>

namespace zupo {

enum class TypeSet { App, Background };

class TypeTable
{
public:
    struct Entry
    {
        QString Name;
        const QMetaObject *MetaObject = nullptr;
        // value type of a gadget (invalid for QObject types)
        QMetaType GadgetType;
    };

    template <typename T>
    static void Register(const QString &name, TypeSet set = TypeSet::App)
    {
        if constexpr (std::is_base_of_v<QObject, T>)
            Add(Entry{name, &T::staticMetaObject, QMetaType()}, set);
        else
            Add(Entry{name, &T::staticMetaObject, QMetaType::fromType<T>()}, set);
    }
    // The first name given to a type is the one it is written under; later
    // names are read as aliases.
    static void Add(const Entry &entry, TypeSet set = TypeSet::App);

    // nullptr when the name is not in the table
    static const Entry *Find(const QString &name, TypeSet set = TypeSet::App);
    // null QString when the type is not in the table
    static QString NameOf(const QMetaObject *metaObject, TypeSet set = TypeSet::App);
};

} // namespace zupo

#define ZUPO_TYPE_CONCAT_(a, b) a##b
#define ZUPO_TYPE_CONCAT(a, b) ZUPO_TYPE_CONCAT_(a, b)
// Registers a type under its persisted name when the program starts; put it
// in the type's .cpp file.
#define ZUPO_REGISTER_TYPE(Type, Name)                                                    \
    [[maybe_unused]] static const bool ZUPO_TYPE_CONCAT(zupoTypeRegistered_, __COUNTER__) = \
        (::zupo::TypeTable::Register<Type>(QStringLiteral(Name)), true);
// The same for a record of the background host's set.
#define ZUPO_REGISTER_BACKGROUND_TYPE(Type, Name)                                         \
    [[maybe_unused]] static const bool ZUPO_TYPE_CONCAT(zupoTypeRegistered_, __COUNTER__) = \
        (::zupo::TypeTable::Register<Type>(QStringLiteral(Name), ::zupo::TypeSet::Background), true);
