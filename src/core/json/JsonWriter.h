#pragma once
// A compact JSON writer that keeps members in the order they are written.
// QJsonObject sorts its keys; request bodies, "$type" first and stored
// records need the order the code gives.

#include <QJsonValue>
#include <QString>
#include <QStringView>
#include <QVarLengthArray>

namespace zupo {

class JsonWriter
{
public:
    JsonWriter() { _out.reserve(256); }

    JsonWriter &BeginObject();
    JsonWriter &EndObject();
    JsonWriter &BeginArray();
    JsonWriter &EndArray();
    // The next value is the member of this name.
    JsonWriter &Name(QStringView name);

    JsonWriter &Value(const QString &text);   // a null QString writes null
    JsonWriter &Value(QStringView text);
    JsonWriter &Value(const char *text) { return Value(QString::fromUtf8(text)); }
    JsonWriter &Value(bool value);
    JsonWriter &Value(int value) { return Value(qint64(value)); }
    JsonWriter &Value(qint64 value);
    JsonWriter &Value(double value);           // NaN and infinities write null
    JsonWriter &Value(const QJsonValue &value);
    JsonWriter &Null();
    // Already formed JSON text, inserted as one value.
    JsonWriter &Raw(QStringView json);

    template <typename V>
    JsonWriter &Member(QStringView name, const V &value) { return Name(name).Value(value); }

    const QString &Text() const { return _out; }
    QString TakeText() { return std::move(_out); }

    // A JSON string literal with quotes, escaped as the writer does it.
    static void AppendQuoted(QString &out, QStringView text);

private:
    void BeforeValue();

    QString _out;
    // one entry per open object or array: whether it has a member yet
    QVarLengthArray<bool, 16> _hasItem;
    bool _afterName = false;
};

} // namespace zupo
