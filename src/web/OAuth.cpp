/*
 * Builds the OAuth credential of a request. GenerateAuthorizationHeader gathers the query, data
 * and protocol parameters; Sign encodes and sorts them into a base string and hashes it; the
 * header then carries the protocol values and the signature. Whatever is sent must equal what was
 * signed, so nonce and timestamp are drawn once and used in both. The nonce source and the clock
 * are shared by the whole process, so replacing one affects every later header.
 */
#include "web/OAuth.h"

#include "core/Extensions.h"
#include "web/Exception.h"

#include <QByteArray>
#include <QMap>
#include <QMessageAuthenticationCode>
#include <QUrl>
#include <QUuid>
#include <cmath>

namespace zupo {

namespace {
// A static inside a function is built at first use, so it is ready even for a call made during
// static initialisation.
std::function<QString()> &NonceSource()
{
    static std::function<QString()> source;
    return source;
}
std::function<QDateTime()> &Clock()
{
    static std::function<QDateTime()> clock;
    return clock;
}

} // namespace

QString OAuth::OAuthUrlEncode(const QString &value)
{
    return Extensions::UrlEncodeUnreserved(value);
}

QString OAuth::GenerateNonce()
{
    if (NonceSource()) return NonceSource()();
    return QUuid::createUuid().toString(QUuid::Id128);
}

QString OAuth::GenerateTimestamp()
{
    const QDateTime now = Clock() ? Clock()() : QDateTime::currentDateTimeUtc();
    // Divides as double to keep the fraction for rounding: 2500 ms is 2.5 and gives 2, 3500 ms is
    // 3.5 and gives 4.
    const double seconds = double(Epoch.msecsTo(now)) / 1000.0;
    return QString::number(qint64(std::rint(seconds)));  // halves go to the even neighbour
}

void OAuth::SetNonceSource(std::function<QString()> source) { NonceSource() = std::move(source); }
void OAuth::SetClock(std::function<QDateTime()> clock) { Clock() = std::move(clock); }

OAuth::Pairs OAuth::GetQueryParameters(const QString &url)
{
    Pairs pairs;
    const qsizetype q = url.indexOf(QLatin1Char('?'));
    if (q < 0) return pairs;
    QString query = url.mid(q + 1);
    const qsizetype hash = query.indexOf(QLatin1Char('#'));
    if (hash >= 0) query.truncate(hash);
    // Splitting an empty query would still yield one empty piece, and "page?" would end in the
    // exception below.
    if (query.isEmpty()) return pairs;
    for (const QString &piece : query.split(QLatin1Char('&'))) {
        const QStringList parts = piece.split(QLatin1Char('='));
        if (parts.size() < 2) throw Exception(QStringLiteral("A query parameter without a value cannot be signed."));
        // Decoded here because EncodeParameters encodes again; a raw "%20" would otherwise be
        // signed as "%2520".
        pairs.append({QUrl::fromPercentEncoding(parts[0].toUtf8()), QUrl::fromPercentEncoding(parts[1].toUtf8())});
    }
    return pairs;
}

// The query is left out because its parameters enter the signature through the normalized pairs.
QString OAuth::GetBaseUri(const QString &url)
{
    const qsizetype q = url.indexOf(QLatin1Char('?'));
    return q < 0 ? url : url.left(q);
}

QString OAuth::EncodeParameters(const Pairs &pairs)
{
    // Byte order of the encoded names, as RFC 5849 section 3.4.1.3.2 has it;
    // the servers sort the same way when they check the signature.
    QMap<QString, QString> sorted;
    for (const auto &p : pairs) {
        const QString name = OAuthUrlEncode(p.first);
        // The map holds one value per name, so a repeat would silently drop a parameter from the
        // signature. This also catches a name used both in the query and in the data.
        if (sorted.contains(name)) throw Exception(QStringLiteral("Two request parameters share the name ") + name);
        sorted.insert(name, OAuthUrlEncode(p.second));
    }
    QString out;
    for (auto it = sorted.cbegin(); it != sorted.cend(); ++it) {
        if (!out.isEmpty()) out += QLatin1Char('&');
        out += it.key() + QLatin1Char('=') + it.value();
    }
    return out;
}

// The normalized text is encoded a second time, so "a=1&b=2" enters as "a%3D1%26b%3D2" and only
// the two joining "&" stay bare. The single arg call with all three texts matters: chained calls
// would take a "%2F" inside an encoded URL for the place marker %2.
QString OAuth::CreateSignatureBaseString(const QString &method, const QString &url, const QString &normalized)
{
    return QStringLiteral("%1&%2&%3").arg(method.toUpper(), OAuthUrlEncode(url), OAuthUrlEncode(normalized));
}

QString OAuth::GetSignature(const QString &baseString, const QString &key)
{
    const QByteArray digest =
        QMessageAuthenticationCode::hash(baseString.toUtf8(), key.toUtf8(), QCryptographicHash::Sha1);
    return QString::fromLatin1(digest.toBase64());
}

QString OAuth::Sign(const QString &method, const QString &url, const QString &consumerSecret,
                    const QString &tokenSecret, const Pairs &pairs)
{
    const QString base = CreateSignatureBaseString(method, url, EncodeParameters(pairs));
    // The "&" stays even when there is no token secret yet; the key is then the encoded consumer
    // secret followed by "&".
    const QString key = QStringLiteral("%1&%2").arg(OAuthUrlEncode(consumerSecret), OAuthUrlEncode(tokenSecret));
    return GetSignature(base, key);
}

QString OAuth::GenerateAuthorizationHeader(const QString &method, const QString &url, const QString &consumerKey,
                                           const QString &consumerSecret, const QString &token,
                                           const QString &tokenSecret, const QString &callbackUrl,
                                           const ParameterCollection *data)
{
    Pairs pairs = GetQueryParameters(url);
    // Data parameters are signed together with those of the query but never written into the
    // header; the request itself has to carry them. The order of appending is free, since
    // EncodeParameters sorts.
    if (data) pairs.append(data->Pairs());

    const QString nonce = GenerateNonce();
    const QString timestamp = GenerateTimestamp();
    pairs.append({Parameters::ConsumerKey, consumerKey});
    pairs.append({Parameters::Nonce, nonce});
    pairs.append({Parameters::SignatureMethod, SignatureMethod});
    pairs.append({Parameters::Timestamp, timestamp});
    pairs.append({Parameters::Version, Version});
    // An empty token or callback is left out of the signature and, further down, out of the
    // header; the two conditions must stay in step.
    if (!token.isEmpty()) pairs.append({Parameters::Token, token});
    if (!callbackUrl.isEmpty()) pairs.append({Parameters::Callback, callbackUrl});

    // Signs only once every pair is in; a parameter added later would not be covered.
    const QString signature = Sign(method, GetBaseUri(url), consumerSecret, tokenSecret, pairs);

    Pairs header;
    header.append({Parameters::Nonce, nonce});
    if (!callbackUrl.isEmpty()) header.append({Parameters::Callback, callbackUrl});
    header.append({Parameters::SignatureMethod, SignatureMethod});
    header.append({Parameters::Timestamp, timestamp});
    header.append({Parameters::ConsumerKey, consumerKey});

    QStringList written;
    for (const auto &p : header) written << QStringLiteral("%1=\"%2\"").arg(p.first, OAuthUrlEncode(p.second));
    const QString tokenPart =
        token.isEmpty() ? QString() : QStringLiteral(", %1=\"%2\"").arg(Parameters::Token, OAuthUrlEncode(token));
    return QStringLiteral("%1, %2=\"%3\", %4=\"%5\"%6")
        .arg(written.join(QStringLiteral(", ")), Parameters::Signature, OAuthUrlEncode(signature),
             Parameters::Version, Version, tokenPart);
}

} // namespace zupo
