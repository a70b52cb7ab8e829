#pragma once
// Failures kept in a web call's result. Web operations never throw to their
// callers: what went wrong on the request road is one of these, held by
// ApiResult::Error. Messages never carry secrets (no query strings, headers or
// bodies), because they may be shown or logged.

#include <QByteArray>
#include <QString>
#include <exception>
#include <memory>

#define ZUPO_EXCEPTION_CLONE(Type) \
    std::shared_ptr<const Exception> Clone() const override { return std::make_shared<Type>(*this); }

namespace zupo {

class Exception : public std::exception
{
public:
    // The general failure code of the platform the client was first written
    // for; network failures carry one of ErrorCodes instead.
    static constexpr quint32 GeneralHResult = 0x80131500u;

    explicit Exception(QString message = {}, std::shared_ptr<const Exception> inner = {});
    ~Exception() override;

    virtual QString TypeName() const { return QStringLiteral("Exception"); }
    // A copy of the same dynamic type, for keeping a caught failure.
    virtual std::shared_ptr<const Exception> Clone() const { return std::make_shared<Exception>(*this); }
    virtual QString Message() const { return _message; }
    // "TypeName: Message", as the crash description and the log show it.
    virtual QString ToString() const;
    quint32 HResult() const { return _hresult; }
    const std::shared_ptr<const Exception> &InnerException() const { return _inner; }

    const char *what() const noexcept override;

protected:
    void SetHResult(quint32 hresult) { _hresult = hresult; }
    QString _message;

private:
    std::shared_ptr<const Exception> _inner;
    quint32 _hresult = GeneralHResult;
    mutable QByteArray _what;
};

// The request did not get through: name resolution, connect, reset, TLS ...
// HResult() is one of ErrorCodes for the failures that mean "no network".
class HttpRequestException : public Exception
{
public:
    HttpRequestException(QString message, quint32 hresult);
    QString TypeName() const override { return QStringLiteral("HttpRequestException"); }
    ZUPO_EXCEPTION_CLONE(HttpRequestException)
};

class OperationCanceledException : public Exception
{
public:
    OperationCanceledException();
    QString TypeName() const override { return QStringLiteral("OperationCanceledException"); }
    ZUPO_EXCEPTION_CLONE(OperationCanceledException)
};

class NotSupportedException : public Exception
{
public:
    using Exception::Exception;
    QString TypeName() const override { return QStringLiteral("NotSupportedException"); }
    ZUPO_EXCEPTION_CLONE(NotSupportedException)
};

// A reply body that is not JSON, or not of the record's shape.
class JsonDecodeException : public Exception
{
public:
    using Exception::Exception;
    QString TypeName() const override { return QStringLiteral("JsonDecodeException"); }
    ZUPO_EXCEPTION_CLONE(JsonDecodeException)
};

} // namespace zupo
