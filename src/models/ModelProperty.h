#pragma once
// A property views can read and bind to but the JSON layer never maps: it
// has no WRITE in the meta-object, so it is neither read from replies nor
// written to stored records. C++ sets it through SetName.

#include "app/NotifyObject.h"

#define ZUPO_UNSERIALIZED_PROPERTY(T, Name)                                              \
    Q_PROPERTY(T Name READ Name NOTIFY Name##Changed)                                    \
public:                                                                                  \
    const std::type_identity_t<T> &Name() const { return _##Name; }                      \
    void Set##Name(const std::type_identity_t<T> &v)                                     \
    {                                                                                    \
        SetProperty(_##Name, v, &std::remove_pointer_t<decltype(this)>::Name##Changed, #Name); \
    }                                                                                    \
    Q_SIGNAL void Name##Changed();                                                       \
                                                                                         \
private:                                                                                 \
    T _##Name{};
