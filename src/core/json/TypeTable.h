#pragma once
// The one table from persisted type names ("Zupo.Views.HomeTimelinePage",
// "Zupo.Models.ZupoUserModel, Zupo") to C++ types. It is also the allow-list:
// text read from a file or an argument can only ever build a type named here.
// The app and the background host register the same names.

#include <QMetaObject>
#include <QMetaType>
#include <QString>
#include <QObject>
#include <type_traits>

namespace zupo {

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
    static void Register(const QString &name)
    {
        if constexpr (std::is_base_of_v<QObject, T>)
            Add(Entry{name, &T::staticMetaObject, QMetaType()});
        else
            Add(Entry{name, &T::staticMetaObject, QMetaType::fromType<T>()});
    }
    static void Add(const Entry &entry);

    // nullptr when the name is not in the table
    static const Entry *Find(const QString &name);
    // null QString when the type is not in the table
    static QString NameOf(const QMetaObject *metaObject);
};

} // namespace zupo

#define ZUPO_TYPE_CONCAT_(a, b) a##b
#define ZUPO_TYPE_CONCAT(a, b) ZUPO_TYPE_CONCAT_(a, b)
// Registers a type under its persisted name when the program starts; put it
// in the type's .cpp file.
#define ZUPO_REGISTER_TYPE(Type, Name)                                                    \
    [[maybe_unused]] static const bool ZUPO_TYPE_CONCAT(zupoTypeRegistered_, __COUNTER__) = \
        (::zupo::TypeTable::Register<Type>(QStringLiteral(Name)), true);
