#pragma once
// General helpers every layer uses: relative times, number texts, XML texts
// for the notification templates, query strings, background-task registration
// and small collection helpers. No mutable state; safe on any thread.

#include <QDateTime>
#include <QDomDocument>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QCoroTask>

#include <optional>
#include <stdexcept>

#include "core/json/DateTime.h"
#include "core/Visibility.h"
#include "platform/background/BackgroundTaskRegistry.h"

namespace zupo {

// A format text that is not well-formed, or names an argument it lacks.
class FormatError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A filled template that is not well-formed XML.
class XmlError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class Extensions
{
public:
    // "just now", "5 minutes ago", ..., or the local date "MMM dd" from 7 days
    // on. The time is taken as UTC: one without a zone is read as UTC clock
    // fields. `now` is the current UTC time (a parameter so callers and tests
    // can fix the clock).
    static QString ToZupoTime(const QDateTime &time, const QDateTime &now = QDateTime::currentDateTimeUtc());
    static QString ToZupoTime(const DateTime &time, const QDateTime &now = QDateTime::currentDateTimeUtc());

    // Digit groups of the current locale, no decimals.
    static QString ToCommaSeperated(qint64 value);
    // The number's plain text, independent of the user's locale.
    static QString ToStringInvariantCulture(qint32 value);
    static QString ToStringInvariantCulture(qint64 value);
    static QString ToStringInvariantCulture(double value);

    // XML escaping: & first, then <, >, " and '.
    static QString ToXmlFormattedString(const QString &text);
    // Fills the template's {0}, {1}, ... with the escaped texts of the
    // arguments and loads the result into document. Throws FormatError for a
    // bad template, XmlError when the result is not XML (document untouched),
    // std::invalid_argument for a null argument.
    static void LoadXml(QDomDocument &document, const QString &format, const QVariantList &arguments);
    // Composite formatting of {n} with {{ and }} as literal braces, without
    // any locale; throws FormatError.
    static QString FormatInvariant(const QString &format, const QStringList &arguments);

    // name=value pairs, percent-encoded (RFC 3986 unreserved characters kept,
    // UTF-8 bytes as %XX uppercase), joined by "&"; no leading "?".
    static QString ToDataString(const QList<QPair<QString, QString>> &parameters);
    // RFC 3986 percent-encoding of everything but the unreserved characters,
    // over UTF-8 (the OAuth signer's encoding too).
    static QString UrlEncodeUnreserved(const QString &value);

    // Registers a repeating 15-minute task named and entered as `name`, or
    // returns the registration of that name that exists already; none when
    // background work is denied. Failures of the registry end the task.
    static QCoro::Task<std::optional<platform::background::BackgroundTaskRegistration>> RegisterBackgroundTimedTask(
        const QString &name,
        std::optional<platform::background::SystemConditionType> condition = std::nullopt);

    static Visibility ToVisibility(bool flag) { return flag ? Visibility::Visible : Visibility::Collapsed; }

    // Adds every item with the collection's own add operation (Add or append).
    template <typename Collection, typename Sequence>
    static void AddRange(Collection &collection, const Sequence &items)
    {
        for (const auto &item : items)
            AddOne(collection, item);
    }
    // Clears the collection and adds the items; nothing when it is absent.
    template <typename Collection, typename Sequence>
    static void Repopulate(Collection *collection, const Sequence &items)
    {
        if (!collection)
            return;
        if constexpr (requires { collection->Clear(); })
            collection->Clear();
        else
            collection->clear();
        AddRange(*collection, items);
    }

private:
    template <typename Collection, typename Item>
    static void AddOne(Collection &collection, const Item &item)
    {
        if constexpr (requires { collection.Add(item); })
            collection.Add(item);
        else
            collection.append(item);
    }
};

class StringFormatExtensions
{
public:
    // 9,999 / 10k / 12.3k / 1000k / 1.2m, in the current locale.
    static QString ToZupoCount(qint64 count);
    static QString ToZupoCount(qint32 count) { return ToZupoCount(qint64(count)); }
    // "Today 6:42 PM", "Yesterday 6:42 PM", or the locale's short date and time.
    static QString ToZupoMsgTime(const QDateTime &time, const QDateTime &now = QDateTime::currentDateTimeUtc());
    static QString ToZupoMsgTime(const DateTime &time, const QDateTime &now = QDateTime::currentDateTimeUtc());
};

} // namespace zupo
