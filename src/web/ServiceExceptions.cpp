/*
 * Turns the error records of Kwazo and Microsoft account replies into exceptions holding their own
 * copies. The Kwazo constructors settle whether a record list exists, and the text and code
 * lookups branch on that: a list, even an empty one, supplies the text; otherwise the base class
 * does.
 */
#include "web/ServiceExceptions.h"

#include "models/KwazoErrorModel.h"
#include "models/LiveErrorModel.h"

namespace zupo {

static std::shared_ptr<KwazoErrorModel> MakeKwazoError(const QString &code, const QString &message)
{
    auto e = std::make_shared<KwazoErrorModel>();
    e->SetCode(code);
    e->SetMessage(message);
    return e;
}

KwazoException::KwazoException() : _errors(ErrorList{}) {}

// The message is also stored as a record with code "-1", so HasErrorCode("-1") is true here.
KwazoException::KwazoException(const QString &message, std::shared_ptr<const Exception> inner)
    : Exception(message, std::move(inner)), _errors(ErrorList{MakeKwazoError(QStringLiteral("-1"), message)})
{
}

KwazoException::KwazoException(const QString &errorCode, const QString &message)
    : _errors(ErrorList{MakeKwazoError(errorCode, message)})
{
}

KwazoException::KwazoException(const KwazoErrorResponseModel *errors, std::shared_ptr<const Exception> inner)
    : Exception(QString(), std::move(inner))
{
    // Leaves the list unset rather than empty, so Message() falls back to the base text.
    if (!errors) return;
    ErrorList list;
    // Copies, so the exception does not depend on the reply record's lifetime.
    for (const KwazoErrorModel *e : errors->Errors())
        if (e) list << MakeKwazoError(e->Code(), e->Message());
    _errors = list;
}

QString KwazoException::ToString() const
{
    if (!_errors) return Exception::ToString();
    QString text;
    for (const auto &e : *_errors) text += e->ToString() + QLatin1Char('\n');
    return text;
}

QString KwazoException::Message() const
{
    return _errors ? ToString() : Exception::Message();
}

bool KwazoException::HasErrorCode(const QString &code) const
{
    if (!_errors) return false;
    for (const auto &e : *_errors)
        if (e->Code() == code) return true;
    return false;
}

MicrosoftLiveException::MicrosoftLiveException(const LiveErrorResponseModel *reply)
{
    // If the reply or its error record is null, _error stays null and Message() returns a null
    // string.
    if (reply && reply->Error()) {
        _error = std::make_shared<LiveErrorModel>();
        _error->SetCode(reply->Error()->Code());
        _error->SetMessage(reply->Error()->Message());
    }
}

QString MicrosoftLiveException::Message() const
{
    return _error ? _error->Message() : QString();
}

} // namespace zupo
