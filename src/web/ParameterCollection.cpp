/*
 * Gathers the parameters of a request as plain, unencoded texts. The typed overloads format their
 * value and end in the text overload of Add, which alone rejects null and appends. Encoding waits
 * until ToDataString or the OAuth signing reads the list. Repeated names are accepted here, but
 * OAuth::EncodeParameters throws on them.
 */
#include "web/ParameterCollection.h"

#include "core/Extensions.h"

#include "web/Exception.h"
#include "web/OAuth.h"

#include <cmath>

namespace zupo {

ParameterCollection &ParameterCollection::Add(const QString &name, const QString &value)
{
    // Only null is refused; an empty text is stored and sent as "name=".
    if (value.isNull())
        throw NotSupportedException(QStringLiteral("Windows.Web.Http doesn't support null parameter values"));
    _pairs.append({name, value});
    return *this;
}

ParameterCollection &ParameterCollection::Add(const QString &name, qint32 value)
{
    return Add(name, QString::number(value));
}

ParameterCollection &ParameterCollection::Add(const QString &name, qint64 value)
{
    return Add(name, QString::number(value));
}

ParameterCollection &ParameterCollection::Add(const QString &name, double value)
{
    return Add(name, FormatDouble(value));
}

// A string literal would convert to bool sooner than to QString, so the const char * overload must
// stay beside this one.
ParameterCollection &ParameterCollection::Add(const QString &name, bool value)
{
    return Add(name, value ? QStringLiteral("true") : QStringLiteral("false"));
}

// Skips null and empty alike, whereas AddIfNotNull keeps an empty text.
ParameterCollection &ParameterCollection::AddIfHasValue(const QString &name, const QString &value)
{
    return value.isEmpty() ? *this : Add(name, value);
}

ParameterCollection &ParameterCollection::AddIfHasValue(const QString &name, std::optional<qint32> value)
{
    return value ? Add(name, *value) : *this;
}

ParameterCollection &ParameterCollection::AddIfHasValue(const QString &name, std::optional<qint64> value)
{
    return value ? Add(name, *value) : *this;
}

ParameterCollection &ParameterCollection::AddIfHasValue(const QString &name, std::optional<double> value)
{
    return value ? Add(name, *value) : *this;
}

ParameterCollection &ParameterCollection::AddIfHasValue(const QString &name, std::optional<bool> value)
{
    // Tests presence, not the value: a stored false is still added as "false", as a stored 0 is in
    // the numeric overloads.
    return value ? Add(name, *value) : *this;
}

ParameterCollection &ParameterCollection::AddIfNotNull(const QString &name, const QString &value)
{
    return value.isNull() ? *this : Add(name, value);
}

QString ParameterCollection::ToDataString() const
{
    QString out;
    for (const auto &p : _pairs) {
        // Works as a first-pair test because each pair writes at least "=".
        if (!out.isEmpty()) out += QLatin1Char('&');
        out += OAuth::OAuthUrlEncode(p.first) + QLatin1Char('=') + OAuth::OAuthUrlEncode(p.second);
    }
    return out;
}

QString ParameterCollection::FormatDouble(double value)
{
    return Extensions::ToStringInvariantCulture(value);
}

} // namespace zupo
