#pragma once
// OAuth 1.0a request signing with HMAC-SHA1 (RFC 5849) for the Kwazo API.

#include "web/ParameterCollection.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

namespace zupo {

class OAuth
{
public:
    using Pairs = QList<QPair<QString, QString>>;

    static inline const QString Version = QStringLiteral("1.0");
    static inline const QString SignatureMethod = QStringLiteral("HMAC-SHA1");
    static inline const QString UnreservedChars =
        QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.~");
    static inline const QDateTime Epoch = QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC);

    struct Parameters
    {
        static inline const QString ConsumerKey = QStringLiteral("oauth_consumer_key");
        static inline const QString ConsumerSecret = QStringLiteral("oauth_consumer_secret");  // never sent
        static inline const QString Nonce = QStringLiteral("oauth_nonce");
        static inline const QString Signature = QStringLiteral("oauth_signature");
        static inline const QString SignatureMethod = QStringLiteral("oauth_signature_method");
        static inline const QString Timestamp = QStringLiteral("oauth_timestamp");
        static inline const QString Token = QStringLiteral("oauth_token");
        static inline const QString Version = QStringLiteral("oauth_version");
        static inline const QString Callback = QStringLiteral("oauth_callback");
    };

    // The credential that follows the scheme "OAuth" in the Authorization
    // header. Throws zupo::Exception for a malformed query or two parameters
    // of the same name.
    static QString GenerateAuthorizationHeader(const QString &method, const QString &url, const QString &consumerKey,
                                               const QString &consumerSecret, const QString &token,
                                               const QString &tokenSecret, const QString &callbackUrl,
                                               const ParameterCollection *data);

    static QString OAuthUrlEncode(const QString &value);
    static QString Sign(const QString &method, const QString &url, const QString &consumerSecret,
                        const QString &tokenSecret, const Pairs &pairs);
    static QString CreateSignatureBaseString(const QString &method, const QString &url, const QString &normalized);
    static QString GetSignature(const QString &baseString, const QString &key);
    static QString EncodeParameters(const Pairs &pairs);
    static Pairs GetQueryParameters(const QString &url);
    static QString GetBaseUri(const QString &url);
    static QString GenerateNonce();
    static QString GenerateTimestamp();

    // Seams for tests: where nonces and the current time come from. An empty
    // function restores the default (random GUID, system clock).
    static void SetNonceSource(std::function<QString()> source);
    static void SetClock(std::function<QDateTime()> clock);
};

} // namespace zupo
