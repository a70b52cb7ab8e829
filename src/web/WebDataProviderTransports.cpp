// The transports of WebDataProvider: request set-up, headers, sending,
// reply expansion and the failure mapping shared by every endpoint.

#include "web/WebDataProvider.h"

#include "core/EntityText.h"

#include "models/KwazoErrorModel.h"
#include "models/LiveErrorModel.h"
#include "web/ContentDecoder.h"
#include "web/OAuth.h"
#include "web/ReplyStream.h"
#include "web/ServiceExceptions.h"
#include "models/WebSettings.h"
#include "core/async/Async.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcoronetworkreply.h>

#include <utility>

Q_LOGGING_CATEGORY(lcWeb, "zupo.web")

namespace zupo {

const QStringList WebDataProvider::LangValues = AcceptLanguage::KnownTags();

namespace {
QMutex gAcceptLangLock;
std::optional<QString> gAcceptLang;

// The six "no network" codes for failures that came without any reply.
quint32 NetworkHResult(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::HostNotFoundError: return ErrorCodes::WININET_E_NAME_NOT_RESOLVED;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyTimeoutError: return ErrorCodes::WININET_E_CANNOT_CONNECT;
    case QNetworkReply::ProxyConnectionClosedError: return ErrorCodes::WININET_E_CONNECTION_ABORTED;
    case QNetworkReply::RemoteHostClosedError: return ErrorCodes::WININET_E_CONNECTION_RESET;
    case QNetworkReply::ProxyNotFoundError: return ErrorCodes::INET_E_RESOURCE_NOT_FOUND;
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::UnknownNetworkError: return ErrorCodes::ERROR_WINHTTP_NO_CM_CONNECTION;
    default: return Exception::GeneralHResult;  // TLS, redirects, protocol: not "no network"
    }
}

// Errors Qt raises only because of the HTTP status (400 is "protocol invalid
// operation", 404 "content not found" ...); the status tells them already.
// Below 100 are the failures of the connection itself.
bool IsStatusError(QNetworkReply::NetworkError error) { return error >= 100; }

// The address without query, fragment or user info: safe to show and log.
QString Redacted(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

QString SafeErrorText(const QNetworkReply *reply)
{
    QString text = reply->errorString();
    for (const QString &full : {reply->url().toString(), reply->url().toDisplayString(),
                                reply->request().url().toString(), reply->request().url().toDisplayString()})
        if (!full.isEmpty()) text.replace(full, Redacted(reply->url()));
    return text;
}
} // namespace

void ResetAcceptLang()
{
    QMutexLocker lock(&gAcceptLangLock);
    gAcceptLang.reset();
}

WebDataProvider::WebDataProvider(QObject *parent)
    : QObject(parent), _nam(new QNetworkAccessManager(this))
{
    const auto settings = WebSettings::Current();
    ApiKey = settings->KwazoConsumerKey();
    ApiSecret = settings->KwazoConsumerSecret();
    // Never follow a redirect on a guess; each request says which it allows.
    _nam->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

WebDataProvider::~WebDataProvider()
{
    _refusing = true;
    CancelAll();
}

void WebDataProvider::CancelAll()
{
    const bool wasRefusing = std::exchange(_refusing, true);
    // An abort resumes its caller inside abort(); what the caller does next
    // may delete other replies, so each is held by a guard.
    QList<QPointer<QNetworkReply>> running;
    for (QObject *o : std::as_const(_replies)) running << QPointer<QNetworkReply>(static_cast<QNetworkReply *>(o));
    for (const QPointer<QNetworkReply> &reply : std::as_const(running))
        if (reply && !reply->isFinished()) reply->abort();
    _refusing = wasRefusing;
}

QString WebDataProvider::AcceptLangFor(const QString &languages) { return AcceptLanguage::For(languages); }

QString WebDataProvider::AcceptLangValue()
{
    QMutexLocker lock(&gAcceptLangLock);
    if (!gAcceptLang) gAcceptLang = AcceptLangFor(WebSettings::Current()->PreferredLanguages().value(0));
    return *gAcceptLang;
}

QString WebDataProvider::PathSegment(const QString &text) { return OAuth::OAuthUrlEncode(text); }

void WebDataProvider::SetHeaders(QNetworkRequest &request, WebPlatform platform) const
{
    const auto settings = WebSettings::Current();
    const QByteArray version = settings->ClientVersion().toUtf8();
    const QByteArray client = ClientName.toUtf8() + '/' + version;
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("Accept-Language", AcceptLangValue().toUtf8());
    request.setRawHeader("User-Agent", client);
    request.setRawHeader("X-Zupo-Client", client);
    request.setRawHeader("Accept-Encoding", "gzip, deflate");
    if (platform == WebPlatform::Kwazo) {
        request.setRawHeader("X-Kwazo-Client", KwazoClientName.toUtf8());
        request.setRawHeader("X-Kwazo-Client-Version", version);
        request.setRawHeader("X-Client-UUID", settings->DeviceId().toUtf8());
    }
    if (platform == WebPlatform::Zupo) {
        // The session key goes only to the hosts the settings name as Zupo's.
        const std::optional<IWebSettings::Session> session = settings->ZupoSession();
        if (session && !session->Key.isEmpty() && WebSettings::IsZupoHost(request.url()))
            request.setRawHeader("zupo-session-id", session->Key.toUtf8());
    }
}

QString WebDataProvider::WithQuery(const QString &path, const std::optional<ParameterCollection> &parameters)
{
    if (!parameters || parameters->IsEmpty()) return path;
    // A path that has a query already gets the pairs appended to it.
    const QChar joiner = path.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
    return path + joiner + parameters->ToDataString();
}

QByteArray WebDataProvider::KwazoAuthorization(const QString &url, const OAuthToken &token, const QString &callbackUrl,
                                               const std::optional<ParameterCollection> &parameters) const
{
    const QString credential = OAuth::GenerateAuthorizationHeader(
        QStringLiteral("POST"), url, ApiKey, ApiSecret, token.Token, token.Secret, callbackUrl,
        parameters ? &*parameters : nullptr);
    return "OAuth " + credential.toUtf8();
}

std::shared_ptr<const Exception> WebDataProvider::Failure(const std::exception &e)
{
    if (const auto *ours = dynamic_cast<const Exception *>(&e)) return ours->Clone();
    return std::make_shared<Exception>(QString::fromUtf8(e.what()));
}

std::shared_ptr<BaseZupoResponseModel<>> WebDataProvider::DecodeEnvelope(const QByteArray &body)
{
    return ModelDecoder::Decode<BaseZupoResponseModel<>>(body);
}

std::shared_ptr<const Exception> WebDataProvider::KwazoFailure(const QByteArray &body)
{
    try {
        const auto errors = ModelDecoder::Decode<KwazoErrorResponseModel>(body);
        return std::make_shared<KwazoException>(errors.get());
    } catch (const std::exception &e) {
        return Failure(e);
    }
}

std::shared_ptr<const Exception> WebDataProvider::LiveFailure(const QByteArray &body)
{
    try {
        const auto reply = ModelDecoder::Decode<LiveErrorResponseModel>(body);
        return std::make_shared<MicrosoftLiveException>(reply.get());
    } catch (const std::exception &e) {
        return Failure(e);
    }
}

void WebDataProvider::QueueSignOut()
{
    if (_signOutQueued) return;
    _signOutQueued = true;
    // Queued on the GUI thread and not awaited: the reply goes back to its caller at once.
    QMetaObject::invokeMethod(
        this, [this] { RunSignOut(); }, Qt::QueuedConnection);
}

QCoro::Task<void> WebDataProvider::RunSignOut()
{
    try {
        if (_signOutHandler) co_await _signOutHandler();
    } catch (const std::exception &e) {
        qCWarning(lcWeb) << "sign-out failed:" << e.what();
    }
    _signOutQueued = false;
}

QNetworkReply *WebDataProvider::Begin(const Request &req, ApiResult<> &result)
{
    const QUrl url(req.Url, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        result.Error = std::make_shared<Exception>(QStringLiteral("The request address is not a valid absolute URL."));
        return nullptr;
    }
    if (_refusing || (req.Cancellation && req.Cancellation->IsCancellationRequested())) {
        result.Error = std::make_shared<OperationCanceledException>();
        return nullptr;
    }

    QNetworkRequest request(url);
    SetHeaders(request, req.Platform);
    if (!req.Authorization.isEmpty()) request.setRawHeader("Authorization", req.Authorization);
    if (!req.ContentType.isEmpty()) request.setRawHeader("Content-Type", req.ContentType);
    // A redirect must not carry the session header to another host.
    if (req.Platform == WebPlatform::Zupo)
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);

    QNetworkReply *raw = nullptr;
    if (req.Stream) raw = _nam->sendCustomRequest(request, req.Method, req.Stream);
    else if (req.HasBody) raw = _nam->sendCustomRequest(request, req.Method, req.Body);
    else raw = _nam->sendCustomRequest(request, req.Method);
    _replies.insert(raw);
    connect(raw, &QObject::destroyed, this, [this](QObject *gone) { _replies.remove(gone); });

    if (req.Progress) {
        auto progress = std::make_shared<HttpProgress>();
        HttpProgressCallback callback = req.Progress;
        connect(raw, &QNetworkReply::uploadProgress, raw, [progress, callback](qint64 sent, qint64 total) {
            progress->BytesSent = sent;
            progress->TotalBytesToSend = total >= 0 ? std::optional<qint64>(total) : std::nullopt;
            callback(*progress);
        });
        connect(raw, &QNetworkReply::downloadProgress, raw, [progress, callback](qint64 received, qint64 total) {
            progress->BytesReceived = received;
            progress->TotalBytesToReceive = total >= 0 ? std::optional<qint64>(total) : std::nullopt;
            callback(*progress);
        });
    }
    if (req.Cancellation) {
        // The token is a flag shared across threads: look at it while the request runs.
        auto *watch = new QTimer(raw);
        watch->setInterval(CancellationPollMs);
        const CancellationToken token = *req.Cancellation;
        connect(watch, &QTimer::timeout, raw, [raw, token] {
            if (token.IsCancellationRequested()) raw->abort();
        });
        watch->start();
    }
    return raw;
}

bool WebDataProvider::KeepOutcome(const Request &req, QNetworkReply *raw, ApiResult<> &result)
{
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        HttpResponseMessage message;
        message.StatusCode = status.toInt();
        message.ReasonPhrase = raw->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
        message.Headers = raw->rawHeaderPairs();
        message.RequestUri = raw->url();
        result.HttpResponse = std::move(message);
    }
    if ((req.Cancellation && req.Cancellation->IsCancellationRequested())
        || raw->error() == QNetworkReply::OperationCanceledError) {
        result.Error = std::make_shared<OperationCanceledException>();
        return false;
    }
    if (raw->error() != QNetworkReply::NoError && !(status.isValid() && IsStatusError(raw->error()))) {
        const quint32 hresult = status.isValid() ? Exception::GeneralHResult : NetworkHResult(raw->error());
        result.Error = std::make_shared<HttpRequestException>(SafeErrorText(raw), hresult);
        qCInfo(lcWeb) << req.Method << Redacted(raw->request().url()) << "failed:" << result.Error->Message();
        return false;
    }
    return true;
}

QCoro::Task<QByteArray> WebDataProvider::Send(Request req, ApiResult<> &result)
{
    QNetworkReply *raw = Begin(req, result);
    if (!raw) co_return QByteArray();
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(raw, [](QNetworkReply *r) { r->deleteLater(); });

    // The body is expanded as it arrives, so a reply that would pass the
    // limit is stopped there, before it fills the memory.
    std::optional<ContentDecoder> decoder;
    QByteArray body;
    auto pull = [&] {
        if (!decoder) decoder.emplace(raw->rawHeader("Content-Encoding"), req.MaxBodyBytes);
        if (!decoder->Feed(raw->readAll(), body) && decoder->TooLarge() && !raw->isFinished()) raw->abort();
    };
    const QMetaObject::Connection arriving = connect(raw, &QIODevice::readyRead, raw, pull);
    if (!raw->isFinished()) co_await raw;
    disconnect(arriving);

    if (decoder && decoder->TooLarge()) {
        KeepOutcome(req, raw, result); // the status and headers; its verdict on the abort is replaced
        result.Error = std::make_shared<Exception>(decoder->Failure());
        qCWarning(lcWeb) << req.Method << Redacted(raw->request().url()) << "refused:" << decoder->Failure();
        co_return QByteArray();
    }
    if (!KeepOutcome(req, raw, result)) co_return QByteArray();
    pull();
    if (decoder->Failed() || !decoder->Finish()) {
        result.Error = std::make_shared<Exception>(decoder->Failure());
        if (decoder->TooLarge()) qCWarning(lcWeb) << req.Method << Redacted(raw->request().url()) << "refused:" << decoder->Failure();
        co_return QByteArray();
    }
    co_return body;
}

namespace {
// Resumes its caller at a reply's first body bytes or at its end, from the
// signal itself: an abort (CancelAll, the client going) resumes the caller
// before it returns, as the other transports' callers do, and never from a
// later turn of the event loop that may not come.
struct BodyStarts
{
    QNetworkReply *reply;
    QMetaObject::Connection arrived;
    QMetaObject::Connection ended;

    bool await_ready() const { return reply->isFinished() || reply->bytesAvailable() > 0; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        const auto resume = [this, handle] {
            const std::coroutine_handle<> caller = handle; // the slot goes with its connection
            QObject::disconnect(arrived);
            QObject::disconnect(ended);
            caller.resume();
        };
        arrived = QObject::connect(reply, &QIODevice::readyRead, reply, resume);
        ended = QObject::connect(reply, &QNetworkReply::finished, reply, resume);
    }
    void await_resume() const noexcept {}
};
} // namespace

QCoro::Task<ApiResult<QIODevice>> WebDataProvider::GetZupoAuthStream(QString path,
                                                                     std::optional<ParameterCollection> parameters,
                                                                     qint64 maxBytes,
                                                                     std::optional<CancellationToken> cancellation)
{
    ApiResult<QIODevice> result;
    Request request;
    request.Method = "GET";
    request.Url = WithQuery(path, parameters);
    request.Platform = WebPlatform::Zupo;
    request.Cancellation = cancellation;
    QNetworkReply *raw = Begin(request, result);
    if (!raw) co_return result;
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(raw, [](QNetworkReply *r) { r->deleteLater(); });

    // The result is ready once the body starts (or the reply ended without one).
    co_await BodyStarts{raw, {}, {}};
    if (!KeepOutcome(request, raw, result)) co_return result;
    if (result.HttpResponse) result.Model = std::make_shared<ReplyStream>(reply.release(), maxBytes);
    co_return result;
}

} // namespace zupo
