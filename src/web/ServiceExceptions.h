#pragma once
// The failures that carry a service's own error records inside ApiResult::Error.

#include "web/Exception.h"

#include <QList>
#include <optional>

namespace zupo {

class KwazoErrorModel;
class KwazoErrorResponseModel;
class LiveErrorModel;
class LiveErrorResponseModel;

// A failed Kwazo API call, with the records of its error reply.
class KwazoException : public Exception
{
public:
    using ErrorList = QList<std::shared_ptr<KwazoErrorModel>>;

    KwazoException();  // Errors: an empty list
    explicit KwazoException(const QString &message, std::shared_ptr<const Exception> inner = {});
    KwazoException(const QString &errorCode, const QString &message);
    // Errors := the reply's list, or none when there is no reply record.
    explicit KwazoException(const KwazoErrorResponseModel *errors, std::shared_ptr<const Exception> inner = {});

    QString TypeName() const override { return QStringLiteral("KwazoException"); }
    ZUPO_EXCEPTION_CLONE(KwazoException)
    QString Message() const override;   // the records' text when there are records
    QString ToString() const override;  // one line per record
    const std::optional<ErrorList> &Errors() const { return _errors; }
    bool HasErrorCode(const QString &code) const;

private:
    std::optional<ErrorList> _errors;
};

// A failed Microsoft account call; the message is the service's own.
class MicrosoftLiveException : public Exception
{
public:
    explicit MicrosoftLiveException(const LiveErrorResponseModel *reply);
    QString TypeName() const override { return QStringLiteral("MicrosoftLiveException"); }
    ZUPO_EXCEPTION_CLONE(MicrosoftLiveException)
    QString Message() const override;
    const std::shared_ptr<LiveErrorModel> &Error() const { return _error; }

private:
    std::shared_ptr<LiveErrorModel> _error;
};

// Declared for the records' family; nothing raises it.
class MessageException : public Exception
{
public:
    MessageException(qint32 code, QString responseMessage)
        : Code(code), ResponseMessage(std::move(responseMessage)) {}
    QString TypeName() const override { return QStringLiteral("MessageException"); }
    ZUPO_EXCEPTION_CLONE(MessageException)
    qint32 Code;
    QString ResponseMessage;
};

} // namespace zupo
