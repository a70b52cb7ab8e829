#pragma once
// The single REST client of the app. Every endpoint operation builds a full
// URL and a ParameterCollection and calls one of the five transports here
// (Get, Post, Put, Delete, GetZupoAuthStream). A transport sends one request
// with the common headers of its service, reads the reply, decodes it into an
// ApiResult<T> and returns it; it never throws, whatever fails is kept in the
// result.
//
// Transports are coroutines started and awaited on the thread that owns the
// provider (the GUI thread); Qt runs the HTTP exchange in its own thread.
//
// Endpoint operations live beside the transports in files of their own
// (WebDataProvider<Area>.cpp) and are declared in the block for them below.

#include "web/ApiResult.h"
#include "web/CancellationToken.h"
#include "web/ErrorCodes.h"
#include "web/ModelDecoder.h"
#include "web/ParameterCollection.h"
#include "web/WebPlatform.h"

#include <QByteArray>
#include <QIODevice>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class QNetworkAccessManager;
class QNetworkRequest;

namespace zupo {

class KwazoErrorResponseModel;
class LiveErrorResponseModel;

// One progress report of a running request.
struct HttpProgress
{
    qint64 BytesSent = 0;
    std::optional<qint64> TotalBytesToSend;
    qint64 BytesReceived = 0;
    std::optional<qint64> TotalBytesToReceive;
};
using HttpProgressCallback = std::function<void(const HttpProgress &)>;

class WebDataProvider : public QObject
{
    Q_OBJECT
public:
    explicit WebDataProvider(QObject *parent = nullptr);
    ~WebDataProvider() override;

    // The Kwazo consumer key and secret, read from the settings at construction.
    QString ApiKey;
    QString ApiSecret;
    static inline const QString ClientName = QStringLiteral("winphone");
    static inline const QString KwazoClientName = QStringLiteral("ZupoForWindowsPhone");
    static const QStringList LangValues;

    // ---- transports
    template <typename T>
    QCoro::Task<ApiResult<T>> Get(QString path, std::optional<ParameterCollection> parameters, WebPlatform platform,
                                  std::optional<CancellationToken> cancellation = std::nullopt);
    template <typename T>
    QCoro::Task<ApiResult<T>> Post(QString path, std::optional<ParameterCollection> parameters, WebPlatform platform,
                                   QString payloadJson = {}, QString oauthToken = {}, QString callbackUrl = {});
    // stream is the caller's, open for reading, and must live until the call ends.
    template <typename T>
    QCoro::Task<ApiResult<T>> Put(QString path, QIODevice *stream, QString contentType, WebPlatform platform,
                                  std::optional<ParameterCollection> parameters = std::nullopt,
                                  QString payloadJson = {}, HttpProgressCallback progressCallback = {});
    template <typename T>
    QCoro::Task<ApiResult<T>> Delete(QString path, std::optional<ParameterCollection> parameters,
                                     WebPlatform platform);
    // A session-authorised download; Model is the body, ready to read.
    QCoro::Task<ApiResult<QIODevice>> GetZupoAuthStream(QString path,
                                                        std::optional<ParameterCollection> parameters = std::nullopt);

    // The common headers of a service, in their order, onto a request.
    void SetHeaders(QNetworkRequest &request, WebPlatform platform) const;

    // The Accept-Language value: worked out once from the first preferred
    // language, and kept.
    static QString AcceptLangValue();
    // The value for one language list ("de-DE;en-US" or a single tag).
    static QString AcceptLangFor(const QString &languages);

    // An id or text as one percent-encoded URL path segment.
    static QString PathSegment(const QString &text);

    // Called on the GUI thread when a GET reply says the session is gone
    // (codes "103" and "100"). The app shell installs App.SignOut here. A
    // sign-out that is queued or running is not queued again.
    using SignOutHandler = std::function<QCoro::Task<void>()>;
    void SetSignOutHandler(SignOutHandler handler) { _signOutHandler = std::move(handler); }

    // ---- endpoint operations (declared by the files that define them)

private:
    struct Request
    {
        QByteArray Method;
        QString Url;
        WebPlatform Platform = WebPlatform::Zupo;
        bool HasBody = false;
        QByteArray Body;
        QByteArray ContentType;
        QIODevice *Stream = nullptr;
        QByteArray Authorization;
        std::optional<CancellationToken> Cancellation;
        HttpProgressCallback Progress;
    };

    // Sends one request and fills result.HttpResponse (or result.Error);
    // returns the body, already expanded when it came compressed.
    QCoro::Task<QByteArray> Send(Request request, ApiResult<> &result);
    static QString WithQuery(const QString &path, const std::optional<ParameterCollection> &parameters);
    QByteArray KwazoAuthorization(const QString &url, const QString &token, const QString &callbackUrl,
                                  const std::optional<ParameterCollection> &parameters) const;
    static QByteArray FormBody(const ParameterCollection &parameters) { return parameters.ToDataString().toUtf8(); }
    static std::shared_ptr<const Exception> Failure(const std::exception &e);
    static std::shared_ptr<BaseZupoResponseModel<>> DecodeEnvelope(const QByteArray &body);
    static std::shared_ptr<KwazoErrorResponseModel> DecodeKwazoErrors(const QByteArray &body);
    static std::shared_ptr<LiveErrorResponseModel> DecodeLiveErrors(const QByteArray &body);
    static std::shared_ptr<const Exception> KwazoFailure(const QByteArray &body);
    static std::shared_ptr<const Exception> LiveFailure(const QByteArray &body);
    void QueueSignOut();
    QCoro::Task<void> RunSignOut();

    template <typename T>
    static void DecodeModel(ApiResult<T> &result, const QByteArray &body)
    {
        if constexpr (!ApiModel<T>::IsText) result.Model = ModelDecoder::Decode<T>(body);
    }

    QNetworkAccessManager *_nam;
    SignOutHandler _signOutHandler;
    bool _signOutQueued = false;
};

// ---- transports

template <typename T>
QCoro::Task<ApiResult<T>> WebDataProvider::Get(QString path, std::optional<ParameterCollection> parameters,
                                               WebPlatform platform, std::optional<CancellationToken> cancellation)
{
    ApiResult<T> result;
    Request request;
    request.Method = "GET";
    request.Url = WithQuery(path, parameters);
    request.Platform = platform;
    request.Cancellation = cancellation;
    const QByteArray body = co_await Send(std::move(request), result);
    if (!result.Error) {
        result.ResponseContent = QString::fromUtf8(body);
        try {
            DecodeModel(result, body);
        } catch (const std::exception &e) {
            result.Error = Failure(e);
        }
    }
    if (result.HasError()) {
        if (platform == WebPlatform::MicrosoftLive) {
            result.Error = LiveFailure(body);
        } else if constexpr (std::is_base_of_v<BaseZupoResponseModelBase, T>) {
            if (result.Model && (result.Model->Code() == ZupoKnownErrors::InvalidSession
                                 || result.Model->Code() == ZupoKnownErrors::RequiresLogin))
                QueueSignOut();
        }
    }
    co_return result;
}

template <typename T>
QCoro::Task<ApiResult<T>> WebDataProvider::Post(QString path, std::optional<ParameterCollection> parameters,
                                                WebPlatform platform, QString payloadJson, QString oauthToken,
                                                QString callbackUrl)
{
    ApiResult<T> result;
    Request request;
    request.Method = "POST";
    request.Url = path;
    request.Platform = platform;
    try {
        if (platform == WebPlatform::Kwazo)
            request.Authorization = KwazoAuthorization(path, oauthToken, callbackUrl, parameters);
    } catch (const std::exception &e) {
        result.Error = Failure(e);
        co_return result;
    }
    if (parameters && !parameters->IsEmpty()) {
        request.HasBody = true;
        request.Body = FormBody(*parameters);
        request.ContentType = "application/x-www-form-urlencoded";
    } else if (!payloadJson.isEmpty()) {
        request.HasBody = true;
        request.Body = payloadJson.toUtf8();
        request.ContentType = "application/json; charset=utf-8";
    }
    const QByteArray body = co_await Send(std::move(request), result);
    if (result.Error) co_return result;
    result.ResponseContent = QString::fromUtf8(body);
    try {
        // Asked before the model is decoded, so a record type always counts as failed here.
        const bool preDecodeError = result.HasError();
        if (platform == WebPlatform::Kwazo && preDecodeError) {
            result.Error = KwazoFailure(body);
            co_return result;
        }
        if (preDecodeError && !body.isEmpty()) {
            const auto envelope = DecodeEnvelope(body);
            if (envelope && envelope->Code() == ZupoKnownErrors::Captcha) result.RequiresCaptcha = true;
        }
        if constexpr (ApiModel<T>::IsText) result.Model = result.ResponseContent;
        else DecodeModel(result, body);
    } catch (const std::exception &e) {
        result.Error = Failure(e);
    }
    co_return result;
}

template <typename T>
QCoro::Task<ApiResult<T>> WebDataProvider::Put(QString path, QIODevice *stream, QString contentType,
                                               WebPlatform platform, std::optional<ParameterCollection> parameters,
                                               QString payloadJson, HttpProgressCallback progressCallback)
{
    ApiResult<T> result;
    Request request;
    request.Method = "PUT";
    request.Url = path;
    request.Platform = platform;
    request.Progress = std::move(progressCallback);
    if (stream) {
        request.Stream = stream;
        request.ContentType = contentType.toUtf8();
    } else if (parameters) {
        request.HasBody = true;
        request.Body = FormBody(*parameters);
        request.ContentType = "application/x-www-form-urlencoded";
    } else if (!payloadJson.isEmpty()) {
        request.HasBody = true;
        request.Body = payloadJson.toUtf8();
        request.ContentType = "application/json; charset=utf-8";
    }
    const QByteArray body = co_await Send(std::move(request), result);
    if (result.Error) co_return result;
    result.ResponseContent = QString::fromUtf8(body);
    try {
        if (result.HasError() && !body.isEmpty()) DecodeEnvelope(body);  // a body that is no envelope fails the call
        DecodeModel(result, body);
    } catch (const std::exception &e) {
        result.Error = Failure(e);
    }
    co_return result;
}

template <typename T>
QCoro::Task<ApiResult<T>> WebDataProvider::Delete(QString path, std::optional<ParameterCollection> parameters,
                                                  WebPlatform platform)
{
    ApiResult<T> result;
    Request request;
    request.Method = "DELETE";
    request.Url = WithQuery(path, parameters);
    request.Platform = platform;
    const QByteArray body = co_await Send(std::move(request), result);
    if (result.Error) co_return result;
    if (result.HttpResponse && !result.HttpResponse->IsSuccessStatusCode()) {
        result.Error = std::make_shared<Exception>(QStringLiteral("non-success status code"));
        co_return result;
    }
    try {
        DecodeModel(result, body);
    } catch (const std::exception &e) {
        result.Error = Failure(e);
    }
    co_return result;
}

} // namespace zupo
