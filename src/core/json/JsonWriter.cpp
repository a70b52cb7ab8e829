/*
 * Builds JSON text by appending to one string, placing commas and colons itself. Name and the
 * value methods share two pieces of state: a stack with one flag per open container, and a flag
 * saying that a name has just been written. Each value passes through BeforeValue exactly once,
 * which decides from them whether a comma is due. Begin and End calls must be paired by the
 * caller, and nothing checks that an object's values have names.
 */
#include "core/json/JsonWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <cmath>

namespace zupo {

// After a name the comma was already dealt with, so only the flag is cleared. In {"a":1,"b":2} the
// name b writes the comma and the value 2 writes none; in [1,2] the value 2 writes it.
void JsonWriter::BeforeValue()
{
    if (_afterName) {
        _afterName = false;
        return;
    }
    if (!_hasItem.isEmpty()) {
        if (_hasItem.back()) _out += u',';
        _hasItem.back() = true;
    }
}

JsonWriter &JsonWriter::BeginObject()
{
    BeforeValue();
    _out += u'{';
    _hasItem.append(false);
    return *this;
}

JsonWriter &JsonWriter::EndObject()
{
    _out += u'}';
    // Uncovers the flag of the enclosing container, which was set when this object began, so the
    // next item there gets its comma.
    if (!_hasItem.isEmpty()) _hasItem.removeLast();
    return *this;
}

JsonWriter &JsonWriter::BeginArray()
{
    BeforeValue();
    _out += u'[';
    _hasItem.append(false);
    return *this;
}

JsonWriter &JsonWriter::EndArray()
{
    _out += u']';
    if (!_hasItem.isEmpty()) _hasItem.removeLast();
    return *this;
}

JsonWriter &JsonWriter::Name(QStringView name)
{
    if (!_hasItem.isEmpty()) {
        if (_hasItem.back()) _out += u',';
        _hasItem.back() = true;
    }
    AppendQuoted(_out, name);
    _out += u':';
    _afterName = true;
    return *this;
}

void JsonWriter::AppendQuoted(QString &out, QStringView text)
{
    static const char hex[] = "0123456789abcdef";
    out += u'"';
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Characters that need no escape are only passed over; the run since the last escape is
        // appended in one piece when the next escape or the end comes.
        if (c >= 0x20 && c != u'"' && c != u'\\') continue;
        out.append(text.mid(runStart, i - runStart));
        runStart = i + 1;
        switch (c) {
        case u'"': out += QLatin1StringView("\\\""); break;
        case u'\\': out += QLatin1StringView("\\\\"); break;
        case u'\n': out += QLatin1StringView("\\n"); break;
        case u'\r': out += QLatin1StringView("\\r"); break;
        case u'\t': out += QLatin1StringView("\\t"); break;
        case u'\b': out += QLatin1StringView("\\b"); break;
        case u'\f': out += QLatin1StringView("\\f"); break;
        default: {
            const char esc[] = {'\\', 'u', '0', '0', hex[(c >> 4) & 0xf], hex[c & 0xf]};
            out += QLatin1StringView(esc, 6);
        }
        }
    }
    out.append(text.mid(runStart));
    out += u'"';
}

JsonWriter &JsonWriter::Value(const QString &text)
{
    // Null QString and empty QString differ here: the first writes null, the second writes "".
    if (text.isNull()) return Null();
    return Value(QStringView(text));
}

JsonWriter &JsonWriter::Value(QStringView text)
{
    BeforeValue();
    AppendQuoted(_out, text);
    return *this;
}

JsonWriter &JsonWriter::Value(bool value)
{
    BeforeValue();
    _out += value ? QLatin1StringView("true") : QLatin1StringView("false");
    return *this;
}

JsonWriter &JsonWriter::Value(qint64 value)
{
    BeforeValue();
    _out += QString::number(value);
    return *this;
}

JsonWriter &JsonWriter::Value(double value)
{
    // Tested before BeforeValue, because Null calls it too and a second call would add a stray
    // comma in an array.
    if (!std::isfinite(value)) return Null();
    BeforeValue();
    _out += QString::number(value, 'g', QLocale::FloatingPointShortest);
    return *this;
}

JsonWriter &JsonWriter::Null()
{
    BeforeValue();
    _out += QLatin1StringView("null");
    return *this;
}

JsonWriter &JsonWriter::Raw(QStringView json)
{
    // The text is inserted unchecked, so it must be exactly one complete JSON value.
    BeforeValue();
    _out += json;
    return *this;
}

JsonWriter &JsonWriter::Value(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined: return Null();
    case QJsonValue::Bool: return Value(value.toBool());
    case QJsonValue::Double: {
        // integers stay integers (19-digit ids)
        const QVariant v = value.toVariant();
        if (v.typeId() == QMetaType::LongLong) return Value(v.toLongLong());
        return Value(value.toDouble());
    }
    case QJsonValue::String: return Value(value.toString());
    case QJsonValue::Array: {
        BeginArray();
        for (const QJsonValue &item : value.toArray()) Value(item);
        return EndArray();
    }
    case QJsonValue::Object: {
        BeginObject();
        const QJsonObject o = value.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) Name(it.key()).Value(it.value());
        return EndObject();
    }
    }
    return Null();
}

} // namespace zupo
