/*
 * Tells network failures from other failures by exact match against a fixed set of codes, so a
 * code outside it, such as the GeneralHResult an Exception starts with, does not count as one.
 */
#pragma once
// The six failure codes that mean the network could not be reached, and the
// Zupo API status codes the app names.

#include <QString>
#include <QtGlobal>

namespace zupo {

struct ErrorCodes
{
    static constexpr quint32 WININET_E_NAME_NOT_RESOLVED = 0x80072EE7u;
    static constexpr quint32 WININET_E_CANNOT_CONNECT = 0x80072EFDu;
    static constexpr quint32 WININET_E_CONNECTION_ABORTED = 0x80072EFEu;
    static constexpr quint32 WININET_E_CONNECTION_RESET = 0x80072EFFu;
    static constexpr quint32 INET_E_RESOURCE_NOT_FOUND = 0x800C0005u;
    static constexpr quint32 ERROR_WINHTTP_NO_CM_CONNECTION = 0x80072F30u;

    static constexpr bool IsNetworkFailure(quint32 hresult)
    {
        // Whole values are compared, not ranges: 0x80072EFD matches but 0x80072EFC does not. A
        // constant added above has no effect until it is listed here too.
        return hresult == WININET_E_NAME_NOT_RESOLVED || hresult == WININET_E_CANNOT_CONNECT
            || hresult == WININET_E_CONNECTION_ABORTED || hresult == WININET_E_CONNECTION_RESET
            || hresult == INET_E_RESOURCE_NOT_FOUND || hresult == ERROR_WINHTTP_NO_CM_CONNECTION;
    }
};

struct ZupoKnownErrors
{
    // These codes are text, so they compare with strings, not numbers.
    static inline const QString RequiresLogin = QStringLiteral("100");
    static inline const QString BadCredentials = QStringLiteral("101");
    static inline const QString InvalidSession = QStringLiteral("103");
    static inline const QString AccountDeactivated = QStringLiteral("187");
    static inline const QString Captcha = QStringLiteral("419");
};

} // namespace zupo
