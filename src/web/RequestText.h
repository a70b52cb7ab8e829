#pragma once
// Small text helpers of the endpoint operations: path pieces from untrusted
// ids, HTTP dates, and the name=value replies of the Kwazo token exchanges.

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>
#include <stdexcept>

namespace zupo::RequestText {

// An id or text from a link or a server, percent-encoded as exactly one path
// segment ("/", "?", "#", "%" and ".." cannot change the request's target).
QString PathSegment(const QString &text);

// A timeline path given by a server or a deep link ("channels/12/popular"):
// every segment percent-encoded on its own and joined by "/". Refused (no
// value) when it is empty or holds an empty, "." or ".." segment.
std::optional<QString> TimelinePath(const QString &path);

// An HTTP date as RFC 7231 section 7.1.1.1 allows it: the IMF-fixdate
// ("Sun, 06 Nov 1994 08:49:37 GMT") and the two obsolete forms (RFC 850 and
// asctime). Returns a UTC time, or no value when the text is none of them.
std::optional<QDateTime> ParseHttpDate(const QString &text);

// Whether a server date lies 30 minutes or more from now (both UTC).
bool ClockDiffers(const QDateTime &serverUtc, const QDateTime &nowUtc);

// Thrown for a token reply that does not have the expected form.
class MalformedReply : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The xAuth reply read literally: pairs split at "&" and the first "=", values
// not percent-decoded, a value cut at a further "=". A piece without "=" or a
// repeated name throws MalformedReply.
QList<QPair<QString, QString>> SplitPairsStrict(const QString &text);

// A form-encoded reply decoded as a browser would: "+" is a space, escapes
// are decoded, the first value of a repeated name wins.
QList<QPair<QString, QString>> DecodeForm(const QString &text);

// The value of name in pairs, or no value.
std::optional<QString> Find(const QList<QPair<QString, QString>> &pairs, const QString &name);

} // namespace zupo::RequestText
