/*
 * Sorts a finished web call into success, connectivity failure or other failure, and finds the
 * text to show for it. The templates in ApiResult.h hand their state down: HasError tells
 * HasErrorFor whether the model is missing, and GetErrorMessage gives ErrorMessageFor the code
 * table and the decoded envelope. Both read fields the caller must have filled before asking.
 */
#include "web/ApiResult.h"

#include "web/ErrorCodes.h"
#include "web/ServiceExceptions.h"
#include "models/WebSettings.h"
#include "models/KwazoErrorModel.h"
#include "models/LiveErrorModel.h"

namespace zupo {

std::optional<QString> HttpResponseMessage::Header(const QByteArray &name) const
{
    for (const auto &h : Headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return QString::fromLatin1(h.second);
    return std::nullopt;
}

ApiResult<void>::~ApiResult() = default;

std::optional<QString> ApiResult<void>::XUploadKey() const
{
    return HttpResponse ? HttpResponse->Header("X-Upload-Key") : std::nullopt;
}

std::optional<QString> ApiResult<void>::XDate() const
{
    return HttpResponse ? HttpResponse->Header("Date") : std::nullopt;
}

bool ApiResult<void>::HasErrorFor(bool modelMissing) const
{
    if (Error) return true;
    if (ErrorParsed) return true;
    // A missing model fails even a 200 reply. With a model, no exception and no reply, the result
    // counts as a success.
    if (modelMissing) return true;
    if (HttpResponse) return !HttpResponse->IsSuccessStatusCode();
    return false;
}

bool ApiResult<void>::HasConnectivityError() const
{
    // ErrorParsed hides Error here, so a network code in Error is ignored once ErrorParsed is set.
    // A reply of any status also rules out a connectivity error.
    const std::shared_ptr<const Exception> &failure = ErrorParsed ? ErrorParsed : Error;
    return HasError() && !HttpResponse && failure && ErrorCodes::IsNetworkFailure(failure->HResult());
}

static bool IsBlank(const QString &s) { return s.trimmed().isEmpty(); }

std::optional<QString> ApiResult<void>::ErrorMessageFor(const QMap<QString, QString> &table,
                                                        const BaseZupoResponseModelBase *envelope) const
{
    if (!HasError()) return std::nullopt;
    // The cast gives null for an empty Error, and a KwazoException without errors falls through to
    // the envelope. Otherwise the first error alone decides: code "187" found in the table wins
    // over the message that came with it.
    if (const auto *kwazo = dynamic_cast<const KwazoException *>(Error.get());
        kwazo && kwazo->Errors() && !kwazo->Errors()->isEmpty()) {
        const auto &first = kwazo->Errors()->first();
        if (!first->Code().isNull() && table.contains(first->Code())) return table.value(first->Code());
        return IsBlank(first->Message()) ? std::nullopt : std::optional<QString>(first->Message());
    }
    if (const auto *live = dynamic_cast<const MicrosoftLiveException *>(Error.get())) {
        // Ends the search: neither the envelope nor the connectivity text is tried for this
        // exception type.
        if (!live->Error()) return std::nullopt;
        return live->Error()->Message();
    }
    if (envelope) {
        if (!envelope->Code().isNull() && table.contains(envelope->Code())) return table.value(envelope->Code());
        return IsBlank(envelope->Error()) ? std::nullopt : std::optional<QString>(envelope->Error());
    }
    if (HasConnectivityError())
        return WebSettings::Current()->GetString(QStringLiteral("error_auth_check_internet_connection"));
    return std::nullopt;
}

QMap<QString, QString> ApiResult<void>::DefaultErrorMessages()
{
    // Runs for each typed result as it is built, because the ApiResult<T> constructor copies this
    // table into CustomErrorMessages, where it can be changed for that one result.
    const auto settings = WebSettings::Current();
    QMap<QString, QString> table;
    table.insert(QStringLiteral("32"), settings->GetString(QStringLiteral("error_auth_username_pass")));
    table.insert(QStringLiteral("187"), settings->GetString(QStringLiteral("KwazoDuplicatePost")));
    table.insert(QStringLiteral("231"), settings->GetString(QStringLiteral("Kwazo2FactorLoginError")));
    return table;
}

ApiResult<QString> ApiResult<void>::UnExpectedError(std::shared_ptr<const Exception> ex)
{
    ApiResult<QString> result;
    result.Error = std::move(ex);
    // Makes the connectivity test look at this exception instead of ex, while ErrorMessageFor
    // still examines ex.
    result.ErrorParsed = std::make_shared<Exception>(QStringLiteral("unexpected error"));
    return result;
}

} // namespace zupo
