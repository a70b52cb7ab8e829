/*
 * Hands the JSON work to Serialization and rethrows each JsonError as a JsonDecodeException with
 * the same message, so a caller of the decoder has one exception type to catch for a bad reply.
 * Other exceptions pass through unchanged. Member differs: it searches an object that is already
 * parsed and reports a missing name by its return value.
 */
#include "web/ModelDecoder.h"

#include "core/json/Serialization.h"

namespace zupo {

bool ModelDecoder::IsBlank(const QByteArray &body) { return body.trimmed().isEmpty(); }

QJsonObject ModelDecoder::ParseObject(const QByteArray &body)
{
    try {
        return Serialization::ParseObject(body);
    } catch (const JsonError &e) {
        throw JsonDecodeException(e.Message());
    }
}

void ModelDecoder::ReadRecord(QObject *target, const QJsonObject &json)
{
    try {
        Serialization::ReadInto(target, json);
    } catch (const JsonError &e) {
        throw JsonDecodeException(e.Message());
    }
}

void ModelDecoder::ReadRecord(QObject *target, const QByteArray &json)
{
    try {
        Serialization::ReadInto(target, json);
    } catch (const JsonError &e) {
        throw JsonDecodeException(e.Message());
    }
}

QByteArray ModelDecoder::MemberText(const QByteArray &body, QLatin1String name)
{
    try {
        return Serialization::MemberText(body, QString(name));
    } catch (const JsonError &e) {
        throw JsonDecodeException(e.Message());
    }
}

QList<QObject *> ModelDecoder::ReadRecords(const QByteArray &json, const QMetaObject *elementType)
{
    try {
        return Serialization::ReadObjects(json, elementType);
    } catch (const JsonError &e) {
        throw JsonDecodeException(e.Message());
    }
}

QJsonValue ModelDecoder::Member(const QJsonObject &json, QLatin1String name)
{
    const auto exact = json.constFind(name);
    // The exact key wins even when another spelling sorts before it: with "Data" and "data" both
    // present, "data" gives the latter.
    if (exact != json.constEnd()) return exact.value();
    for (auto it = json.constBegin(); it != json.constEnd(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) return it.value();
    // Undefined, not Null, so a caller can tell an absent member from one that is null in the
    // JSON.
    return QJsonValue(QJsonValue::Undefined);
}

} // namespace zupo
