#pragma once
// The reply envelope of the Zupo web API: {"code":..,"error":..,"success":..,"data":..}.
//
// BaseZupoResponseModel<> is the envelope alone, BaseZupoResponseModel<T>
// adds the payload. The JSON fields live on a QObject base so the JSON layer
// reads them like any record; the payload is read by ModelDecoder.

#include "core/NotifyObject.h"

#include <QList>
#include <type_traits>

namespace zupo {

class BaseZupoResponseModelBase : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, Code)   // status code of a failed call ("103", "419"); empty on success
    ZUPO_PROPERTY(QString, Error)  // the server's error message
    ZUPO_PROPERTY(bool, Success)
public:
    Q_INVOKABLE explicit BaseZupoResponseModelBase(QObject *parent = nullptr) : NotifyObject(parent) {}
};

namespace detail {
// How an envelope holds its payload: a record (owned as a child), a list of
// records (each owned as a child), or a plain value.
template <typename T, typename = void>
struct EnvelopeData
{
    using Storage = T;
};
template <typename T>
struct EnvelopeData<T, std::enable_if_t<std::is_base_of_v<QObject, T>>>
{
    using Storage = T *;
};
} // namespace detail

template <typename T = void>
class BaseZupoResponseModel;

template <>
class BaseZupoResponseModel<void> : public BaseZupoResponseModelBase
{
public:
    explicit BaseZupoResponseModel(QObject *parent = nullptr) : BaseZupoResponseModelBase(parent) {}
};

template <typename T>
class BaseZupoResponseModel : public BaseZupoResponseModel<void>
{
public:
    using DataType = T;
    explicit BaseZupoResponseModel(QObject *parent = nullptr) : BaseZupoResponseModel<void>(parent) {}
    typename detail::EnvelopeData<T>::Storage Data{};
};

} // namespace zupo
