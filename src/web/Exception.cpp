/*
 * Builds failure texts through the virtual Message() and TypeName(), so a subclass that overrides
 * them changes ToString() without overriding it.
 */
#include "web/Exception.h"

#include "web/ErrorCodes.h"

namespace zupo {

Exception::Exception(QString message, std::shared_ptr<const Exception> inner)
    : _message(std::move(message)), _inner(std::move(inner))
{
}

Exception::~Exception() = default;

QString Exception::ToString() const
{
    const QString message = Message();
    return message.isEmpty() ? TypeName() : TypeName() + QStringLiteral(": ") + message;
}

const char *Exception::what() const noexcept
{
    // The returned pointer needs storage that outlives this call, hence the member; the next
    // what() on the same object replaces those bytes.
    _what = Message().toUtf8();
    return _what.constData();
}

HttpRequestException::HttpRequestException(QString message, quint32 hresult) : Exception(std::move(message))
{
    SetHResult(hresult);
}

OperationCanceledException::OperationCanceledException()
    : Exception(QStringLiteral("The operation was canceled."))
{
    SetHResult(0x8013153Bu);  // the platform's "operation canceled": never a network failure
}

} // namespace zupo
