#pragma once
// The outcome of one web call. Web operations never throw: the reply, its
// text, the decoded model and whatever failed are all kept here, and the
// pages classify it through HasError, HasConnectivityError and GetErrorMessage.
//
// ApiResult<> is the abstract base every result shares; ApiResult<T> adds the
// decoded model. T = QString keeps the body as text; a record type T is decoded
// from the JSON body; T = QIODevice is a downloaded stream.

#include "models/BaseZupoResponseModel.h"
#include "web/Exception.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>
#include <type_traits>

namespace zupo {

// The HTTP reply as received (the body is kept in ApiResult).
struct HttpResponseMessage
{
    int StatusCode = 0;
    QByteArray ReasonPhrase;
    QList<QPair<QByteArray, QByteArray>> Headers;  // arrival order
    QUrl RequestUri;                                // after redirects

    bool IsSuccessStatusCode() const { return StatusCode >= 200 && StatusCode <= 299; }
    // The value of the first header of that name (any case); none when absent.
    std::optional<QString> Header(const QByteArray &name) const;
};

template <typename T>
struct ApiModel
{
    static constexpr bool IsText = false;
    using Storage = std::shared_ptr<T>;
    static bool IsEmpty(const Storage &m) { return !m; }
};

template <>
struct ApiModel<QString>
{
    static constexpr bool IsText = true;
    using Storage = QString;
    static bool IsEmpty(const Storage &) { return false; }
};

template <typename T = void>
class ApiResult;

template <>
class ApiResult<void>
{
public:
    virtual ~ApiResult();

    std::optional<HttpResponseMessage> HttpResponse;  // none when no reply arrived
    QString RequestContent;                           // only copied along by re-wrapping callers
    QString ResponseContent;                          // the body as text (null for Delete and streams)
    std::shared_ptr<const Exception> Error;
    std::shared_ptr<const Exception> ErrorParsed;     // second slot; wins in the connectivity test
    bool RequiresCaptcha = false;

    std::optional<QString> XUploadKey() const;
    std::optional<QString> XDate() const;

    virtual bool HasError() const = 0;
    bool HasConnectivityError() const;
    // The text to show for this failure, or defaultMessage.
    virtual QString GetErrorMessage(const QString &defaultMessage) const = 0;

    // A failed result for a failure outside the web road (an avatar upload
    // that threw): HasError, never a connectivity error.
    static ApiResult<QString> UnExpectedError(std::shared_ptr<const Exception> ex);

protected:
    ApiResult() = default;
    ApiResult(const ApiResult &) = default;
    ApiResult(ApiResult &&) = default;
    ApiResult &operator=(const ApiResult &) = default;
    ApiResult &operator=(ApiResult &&) = default;

    bool HasErrorFor(bool modelMissing) const;
    std::optional<QString> ErrorMessageFor(const QMap<QString, QString> &table,
                                           const BaseZupoResponseModelBase *envelope) const;
    static QMap<QString, QString> DefaultErrorMessages();
};

template <typename T>
class ApiResult : public ApiResult<void>
{
public:
    ApiResult() : CustomErrorMessages(DefaultErrorMessages()) {}

    typename ApiModel<T>::Storage Model{};
    QMap<QString, QString> CustomErrorMessages;  // server/Kwazo code -> localized text

    bool HasError() const override
    {
        return HasErrorFor(!ApiModel<T>::IsText && ApiModel<T>::IsEmpty(Model));
    }

    std::optional<QString> GetErrorMessage() const
    {
        if constexpr (std::is_base_of_v<BaseZupoResponseModelBase, T>)
            return ErrorMessageFor(CustomErrorMessages, Model.get());
        else
            return ErrorMessageFor(CustomErrorMessages, nullptr);
    }

    QString GetErrorMessage(const QString &defaultMessage) const override
    {
        const std::optional<QString> text = GetErrorMessage();
        return text && !text->trimmed().isEmpty() ? *text : defaultMessage;
    }
};

// A ready-made failed result without a message of its own.
class ErrorApiResult : public ApiResult<void>
{
public:
    bool HasError() const override { return true; }
    QString GetErrorMessage(const QString &) const override { return QString(""); }
};

} // namespace zupo
