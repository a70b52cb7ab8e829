#pragma once
// Turns a reply body into the model of an ApiResult<T>: a record, or the
// envelope BaseZupoResponseModel<X> with its payload. Blank bodies give no
// model; a body that is not JSON or not of the record's shape throws
// JsonDecodeException.

#include "models/BaseZupoResponseModel.h"
#include "web/Exception.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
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
    // The same from the reply text, read in one pass (no QJsonDocument).
    static void ReadRecord(QObject *target, const QByteArray &json);
    // The text of a top-level member ("data"), matched exactly first and then
    // without regard to case; null when absent. Throws JsonDecodeException.
    static QByteArray MemberText(const QByteArray &body, QLatin1String name);
    // A JSON array of records, null items as nullptr; throws JsonDecodeException.
    static QList<QObject *> ReadRecords(const QByteArray &json, const QMetaObject *elementType);
    // The member of that name, matched exactly first and then without regard to case.
    static QJsonValue Member(const QJsonObject &json, QLatin1String name);

    template <typename T>
    static std::shared_ptr<T> Decode(const QByteArray &body)
    {
        static_assert(std::is_base_of_v<QObject, T>, "a decoded model is a record");
        if (IsBlank(body)) return nullptr;
        // read from the text in one pass: a page of posts costs about one parse
        auto model = std::make_shared<T>();
        ReadRecord(model.get(), body);
        if constexpr (detail::HasDataType<T>::value) ReadData<typename T::DataType>(model.get(), body);
        return model;
    }

private:
    template <typename X, typename Envelope>
    static void ReadData(Envelope *envelope, const QByteArray &body)
    {
        const QByteArray text = MemberText(body, QLatin1String("data"));
        if (text.isNull() || text == "null") return;
        if constexpr (std::is_base_of_v<QObject, X>) {
            if (!text.startsWith('{')) throw JsonDecodeException(QStringLiteral("\"data\" is not an object"));
            auto record = std::make_unique<X>();
            ReadRecord(record.get(), text);
            record->setParent(envelope);
            envelope->Data = record.release();
        } else if constexpr (detail::IsRecordList<X>::value) {
            using E = std::remove_pointer_t<typename X::value_type>;
            if (!text.startsWith('[')) throw JsonDecodeException(QStringLiteral("\"data\" is not an array"));
            X list;
            for (QObject *item : ReadRecords(text, &E::staticMetaObject)) {
                if (item) item->setParent(envelope);
                list.append(static_cast<E *>(item));
            }
            envelope->Data = list;
        } else if constexpr (std::is_same_v<X, QString>) {
            const QJsonValue data = QJsonDocument::fromJson("[" + text + "]").array().at(0);
            if (data.isString()) envelope->Data = data.toString();
            else if (data.isDouble()) envelope->Data = QString::number(data.toInteger());
            else throw JsonDecodeException(QStringLiteral("\"data\" is not text"));
        } else {
            static_assert(std::is_base_of_v<QObject, X>, "payload type not supported");
        }
    }
};

} // namespace zupo
