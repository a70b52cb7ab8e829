#pragma once
// Turns a reply body into the model of an ApiResult<T>: a record, or the
// envelope BaseZupoResponseModel<X> with its payload. Blank bodies give no
// model; a body that is not JSON or not of the record's shape throws
// JsonDecodeException.

#include "models/BaseZupoResponseModel.h"
#include "web/Exception.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <memory>
#include <type_traits>

namespace zupo {

namespace detail {
template <typename T>
struct IsRecordList : std::false_type
{
};
template <typename E>
struct IsRecordList<QList<E *>> : std::is_base_of<QObject, E>
{
};
template <typename T, typename = void>
struct IsEnvelope : std::false_type
{
};
template <typename T>
struct IsEnvelope<T, std::enable_if_t<std::is_base_of_v<BaseZupoResponseModelBase, T>>> : std::true_type
{
};
template <typename T, typename = void>
struct HasDataType : std::false_type
{
};
template <typename T>
struct HasDataType<T, std::void_t<typename T::DataType>> : std::true_type
{
};
} // namespace detail

class ModelDecoder
{
public:
    static bool IsBlank(const QByteArray &body);
    // The body as a JSON object; throws JsonDecodeException for anything else.
    static QJsonObject ParseObject(const QByteArray &body);
    // Fills a record from a JSON object through the JSON layer; throws JsonDecodeException.
    static void ReadRecord(QObject *target, const QJsonObject &json);
    // The member of that name, matched exactly first and then without regard to case.
    static QJsonValue Member(const QJsonObject &json, QLatin1String name);

    template <typename T>
    static std::shared_ptr<T> Decode(const QByteArray &body)
    {
        static_assert(std::is_base_of_v<QObject, T>, "a decoded model is a record");
        if (IsBlank(body)) return nullptr;
        const QJsonObject json = ParseObject(body);
        auto model = std::make_shared<T>();
        ReadRecord(model.get(), json);
        if constexpr (detail::HasDataType<T>::value) ReadData<typename T::DataType>(model.get(), json);
        return model;
    }

private:
    template <typename X, typename Envelope>
    static void ReadData(Envelope *envelope, const QJsonObject &json)
    {
        const QJsonValue data = Member(json, QLatin1String("data"));
        if (data.isNull() || data.isUndefined()) return;
        if constexpr (std::is_base_of_v<QObject, X>) {
            if (!data.isObject()) throw JsonDecodeException(QStringLiteral("\"data\" is not an object"));
            auto *record = new X(envelope);
            ReadRecord(record, data.toObject());
            envelope->Data = record;
        } else if constexpr (detail::IsRecordList<X>::value) {
            using E = std::remove_pointer_t<typename X::value_type>;
            if (!data.isArray()) throw JsonDecodeException(QStringLiteral("\"data\" is not an array"));
            X list;
            for (const QJsonValue &item : data.toArray()) {
                if (item.isNull()) {
                    list.append(nullptr);
                    continue;
                }
                if (!item.isObject()) throw JsonDecodeException(QStringLiteral("an item of \"data\" is not an object"));
                auto *record = new E(envelope);
                ReadRecord(record, item.toObject());
                list.append(record);
            }
            envelope->Data = list;
        } else if constexpr (std::is_same_v<X, QString>) {
            if (data.isString()) envelope->Data = data.toString();
            else if (data.isDouble()) envelope->Data = QString::number(data.toInteger());
            else throw JsonDecodeException(QStringLiteral("\"data\" is not text"));
        } else {
            static_assert(std::is_base_of_v<QObject, X>, "payload type not supported");
        }
    }
};

} // namespace zupo
