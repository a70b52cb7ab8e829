#pragma once
// Typed reads of a page's saved state: a value comes back only when it was
// stored with exactly the requested type (an int is not a qint64, a string
// "true" is not a bool); records match by class (or a base class).

#include "app/navigation/NavigationHelper.h"

#include <QObject>
#include <type_traits>

namespace zupo {

class PageStateExtensions
{
public:
    template <typename T>
    static T LoadValueOrDefault(const LoadStateEventArgs *args, const QString &key, T defaultValue = T())
    {
        if (!args || !args->PageState) return defaultValue;
        auto it = args->PageState->constFind(key);
        if (it == args->PageState->constEnd()) return defaultValue;
        const QVariant &v = *it;
        if constexpr (std::is_pointer_v<T> && std::is_base_of_v<QObject, std::remove_pointer_t<T>>) {
            if (v.metaType().flags() & QMetaType::PointerToQObject) {
                if (auto *o = qobject_cast<T>(v.value<QObject *>())) return o;
            }
            return defaultValue;
        } else {
            if (v.metaType() == QMetaType::fromType<T>()) return v.value<T>();
            return defaultValue;
        }
    }
    template <typename T>
    static T LoadValueOrDefault(const LoadStateEventArgs &args, const QString &key, T defaultValue = T())
    {
        return LoadValueOrDefault<T>(&args, key, defaultValue);
    }
};

} // namespace zupo
