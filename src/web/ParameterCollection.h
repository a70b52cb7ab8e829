#pragma once
// The ordered name/value texts of one request: they become a query string, a
// form body, or the data part of an OAuth signature.

#include <QList>
#include <QPair>
#include <QString>
#include <optional>

namespace zupo {

class ParameterCollection
{
public:
    using Pair = QPair<QString, QString>;

    // A null text cannot be sent: throws NotSupportedException and appends nothing.
    ParameterCollection &Add(const QString &name, const QString &value);
    ParameterCollection &Add(const QString &name, const char *value) { return Add(name, QString::fromUtf8(value)); }
    ParameterCollection &Add(const QString &name, qint32 value);
    ParameterCollection &Add(const QString &name, qint64 value);
    ParameterCollection &Add(const QString &name, double value);
    ParameterCollection &Add(const QString &name, bool value);

    ParameterCollection &AddIfHasValue(const QString &name, const QString &value);
    ParameterCollection &AddIfHasValue(const QString &name, std::optional<qint32> value);
    ParameterCollection &AddIfHasValue(const QString &name, std::optional<qint64> value);
    ParameterCollection &AddIfHasValue(const QString &name, std::optional<double> value);
    ParameterCollection &AddIfHasValue(const QString &name, std::optional<bool> value);
    ParameterCollection &AddIfNotNull(const QString &name, const QString &value);

    const QList<Pair> &Pairs() const { return _pairs; }
    qsizetype Count() const { return _pairs.size(); }
    bool IsEmpty() const { return _pairs.isEmpty(); }
    auto begin() const { return _pairs.begin(); }
    auto end() const { return _pairs.end(); }

    // name=value pairs, both percent-encoded as OAuth.OAuthUrlEncode does,
    // joined by "&" in insertion order; the empty text for no pairs. Also the
    // form body of POST and PUT.
    QString ToDataString() const;

    // The invariant text of a double: up to 15 significant digits, exponent
    // form for very large or small values (3.0 -> "3", 1e20 -> "1E+20").
    static QString FormatDouble(double value);

private:
    QList<Pair> _pairs;
};

} // namespace zupo
