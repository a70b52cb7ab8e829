/*
 * Wraps Qt's one-shot hash calls; the results are raw digest bytes, not hex text.
 */
#include "platform/security/Crypto.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

namespace platform::security {

QByteArray Sha1(const QByteArray &data) { return QCryptographicHash::hash(data, QCryptographicHash::Sha1); }

QByteArray HmacSha1(const QByteArray &key, const QByteArray &data)
{
    // Qt takes the message before the key, the reverse of this function's order.
    return QMessageAuthenticationCode::hash(data, key, QCryptographicHash::Sha1);
}

} // namespace platform::security
