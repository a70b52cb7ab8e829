#pragma once
// Hashing for request signing and crash-report descriptions.

#include <QByteArray>

namespace platform::security {

QByteArray Sha1(const QByteArray &data);                           // 20 raw bytes
QByteArray HmacSha1(const QByteArray &key, const QByteArray &data); // 20 raw bytes

} // namespace platform::security
