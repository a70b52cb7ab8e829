/*
 * Fetches records and thumbnail bytes from the web API and turns each outcome into a value. The
 * public record calls build a path and parameters and hand them to Get, which forms the address,
 * awaits Send and decodes the envelope and its data. GetBytes skips the decoding and passes its
 * address straight to Send. Send puts on the headers, enforces the size limit and keeps the
 * running reply in a list, through which Close can abort it. After Close, Send refuses every new
 * request.
 */
#include "background/tasks/BackgroundWeb.h"

#include "background/tasks/BackgroundSettings.h"
#include "core/EntityText.h"
#include "core/Extensions.h"

#include <QCoroNetworkReply>
#include <QLocale>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace zupo::background {

namespace {
// Encodes an id as a single path segment: "a/b" becomes "a%2Fb", so it cannot add a level to the
// path.
QString Segment(const QString &text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

// port(-1) yields -1 when the address names no port, so an address with ":443" written out does
// not match one without it, and no key is sent.
bool SameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme() == b.scheme() && a.host() == b.host() && a.port(-1) == b.port(-1);
}
} // namespace

WebDataProvider::WebDataProvider() : _nam(std::make_unique<QNetworkAccessManager>())
{
    // the session header must never follow a redirect to another host
    _nam->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

// Runs while the members still exist: a Send resumed by the abort goes on to use _running.
WebDataProvider::~WebDataProvider() { Close(); }

void WebDataProvider::Close()
{
    // Set before the aborts, since a resumed caller may ask for its next request at once and must
    // be refused.
    _closed = true;
    // An abort resumes its caller inside abort(); each reply is held by a guard.
    const QList<QPointer<QNetworkReply>> running = _running;
    // Walks a copy because each resumed Send removes its reply from _running during the loop.
    for (const QPointer<QNetworkReply> &reply : running)
        if (reply && !reply->isFinished()) reply->abort();
}

QString WebDataProvider::AcceptLangValue()
{
    static QMutex lock;
    static QString value;
    QMutexLocker locker(&lock);
    // Computed under the lock, so two threads asking first cannot both write the static string.
    if (value.isNull()) value = AcceptLanguage::For(QLocale::system().uiLanguages().join(u';'));
    return value;
}

QString WebDataProvider::Address(const QString &path) const
{
    // The paths begin with a slash, so those at the end of the base are cut to avoid a double one.
    QString base = ApplicationSettings::Current().ApiUrl();
    while (base.endsWith(u'/')) base.chop(1);
    return base + path;
}

// Takes the address by value because the coroutine outlives the call expression and a reference
// could dangle across the await. A filled Error means no usable reply; an HTTP failure such as 404
// comes back as Status and Body with Error empty.
QCoro::Task<WebDataProvider::Raw> WebDataProvider::Send(QString url, qint64 maxBytes)
{
    Raw raw;
    const QUrl target(url, QUrl::StrictMode);
    if (!target.isValid() || (target.scheme() != QLatin1String("http") && target.scheme() != QLatin1String("https"))) {
        raw.Error = QStringLiteral("not a web address");
        co_return raw;
    }
    ApplicationSettings &settings = ApplicationSettings::Current();
    const QString version = settings.ClientVersion();
    QNetworkRequest request(target);
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("Accept-Language", AcceptLangValue().toUtf8());
    request.setRawHeader("User-Agent", "winphone/" + version.toUtf8());
    request.setRawHeader("X-Zupo-Client", "winphone/" + version.toUtf8());
    request.setRawHeader("X-Zupo-Polling", "true");
    // the key only goes to the API's own host
    if (const auto session = settings.ZupoSession();
        session && SameOrigin(target, QUrl(settings.ApiUrl())))
        request.setRawHeader("zupo-session-id", session->Key().toUtf8());
    // Checked before get, so a closed provider never starts a reply that Close would no longer
    // abort.
    if (_closed) {
        raw.Error = QStringLiteral("the run was cut short");
        co_return raw;
    }
    QNetworkReply *reply = _nam->get(request);
    // The network thread reads ahead only this far, so a reply that passes
    // the limit is stopped before it piles up unread (the host makes one
    // call at a time; the app's client does not limit this, its parallel
    // downloads stalled with it).
    reply->setReadBufferSize(ReadAheadBytes);
    // The body is taken as it arrives and the reply stopped once it passes
    // the limit, before it fills the memory.
    bool tooLarge = false;
    // Captures locals by reference, which works because they live in the coroutine frame across
    // the await. Setting tooLarge first keeps both handlers from calling this twice.
    const auto limit = [&] {
        tooLarge = true;
        raw.Body.clear();
        raw.Body.squeeze();
        // stopped from the loop, not from inside the reply's own signal
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    };
    // An announced length over the limit stops the reply before its body is collected: with a
    // limit of 2097152, a Content-Length of 3000000 ends it here. Replies without that header are
    // caught by the count in readyRead.
    const auto metaData = QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (!tooLarge && length.isValid() && length.toLongLong() > maxBytes) limit();
    });
    const auto arriving = QObject::connect(reply, &QIODevice::readyRead, reply, [&] {
        if (tooLarge) return;
        // Draining the reply also frees its 256 KiB read buffer; a longer body would stall if
        // nothing emptied it.
        raw.Body += reply->readAll();
        // A body of exactly maxBytes is still accepted.
        if (raw.Body.size() > maxBytes) limit();
    });
    _running.append(reply);
    if (!reply->isFinished()) co_await reply;
    _running.removeAll(reply);
    // The caller resumes here inside the reply's own finished (or abort), and
    // the provider may end before that call returns: a reply still on its own
    // stack must not go with the manager, so it is ours to delete later.
    reply->setParent(nullptr);
    // The handlers refer to locals of this frame, so they are cut off before the coroutine ends
    // and the frame goes.
    QObject::disconnect(metaData);
    QObject::disconnect(arriving);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Stays unset when no HTTP response came, for example after a failed name lookup.
    if (status.isValid()) raw.Status = status.toInt();
    if (tooLarge) {
        raw.Error = QStringLiteral("the reply is larger than %1 bytes").arg(maxBytes);
        // The reply has no parent any more, so each way out from here on has to schedule its
        // deletion.
        reply->deleteLater();
        co_return raw;
    }
    // Takes what arrived after the last readyRead, which is why the size is tested once more.
    raw.Body += reply->readAll();
    if (raw.Body.size() > maxBytes) {
        raw.Body.clear();
        raw.Error = QStringLiteral("the reply is larger than %1 bytes").arg(maxBytes);
    } else if (reply->error() != QNetworkReply::NoError && !raw.Status) {
        // Qt reports a 404 as an error too, but it has a status, so Error stays empty and the
        // caller judges by the number.
        raw.Error = reply->errorString();
    }
    reply->deleteLater();
    co_return raw;
}

// Decodes in two passes: the envelope's own fields first, then the text of its "data" member into
// a D. An exception from the request or the decoding ends in the catch and comes back as
// HasFailed.
template <typename D>
QCoro::Task<ApiResult<BaseZupoResponseModel<D>>> WebDataProvider::Get(QString path, ParameterCollection parameters)
{
    ApiResult<BaseZupoResponseModel<D>> result;
    try {
        QString url = Address(path);
        if (!parameters.isEmpty()) url += u'?' + Extensions::ToDataString(parameters);
        Raw raw = co_await Send(url, MaxRecordBytes);
        // Copied before the error test, so a failed result still shows the status and whatever
        // text was kept.
        result.HttpStatus = raw.Status;
        result.ResponseContent = QString::fromUtf8(raw.Body);
        if (!raw.Error.isEmpty()) {
            result.Error = raw.Error;
            result.HasFailed = true;
            co_return result;
        }
        // A blank body leaves Model null without setting HasFailed; HasError still returns true,
        // even for a 204.
        if (zupo::Serialization::IsBlank(raw.Body)) co_return result;
        BaseZupoResponseModelFields fields;
        zupo::Serialization::ReadInto(&fields, raw.Body);
        auto model = std::make_shared<BaseZupoResponseModel<D>>();
        model->Code = fields.Code();
        model->Error = fields.Error();
        model->Success = fields.Success();
        const QByteArray data = zupo::Serialization::MemberText(raw.Body, u"data");
        // {"success":true,"data":null} gives a Model whose Data is null, so callers have to test
        // Data as well as HasError.
        if (!data.isNull() && data.trimmed() != "null") {
            auto payload = std::make_shared<D>();
            zupo::Serialization::ReadInto(payload.get(), data);
            model->Data = std::move(payload);
        }
        result.Model = std::move(model);
    } catch (const std::exception &e) {
        result.Error = QString::fromUtf8(e.what());
        result.HasFailed = true;
    }
    co_return result;
}

// Expects a full address, as Address is not applied; an empty body with status 200 looks the same
// to the caller as a failure.
QCoro::Task<QByteArray> WebDataProvider::GetBytes(QString url)
{
    Raw raw = co_await Send(url, MaxThumbnailBytes);
    if (!raw.Error.isEmpty() || !raw.Status || *raw.Status < 200 || *raw.Status > 299) co_return QByteArray();
    co_return raw.Body;
}

QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoTimelineMetaData>>> WebDataProvider::GetTimeline(int page, int count)
{
    ParameterCollection p;
    p.Add(QStringLiteral("page"), page);
    p.Add(QStringLiteral("size"), count);
    const QString path = QStringLiteral("/timelines/graph");
    co_return co_await Get<ZupoTimelineMetaData>(path, p);
}

QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoTimelineMetaData>>> WebDataProvider::GetTimelineUser(QString userId,
                                                                                                  int page, int count)
{
    ParameterCollection p;
    p.Add(QStringLiteral("page"), page);
    p.Add(QStringLiteral("size"), count);
    const QString path = QStringLiteral("/timelines/users/") + Segment(userId);
    co_return co_await Get<ZupoTimelineMetaData>(path, p);
}

QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoUserModel>>> WebDataProvider::GetUser(QString userId)
{
    const QString path = QStringLiteral("/users/profiles/") + Segment(userId);
    // With no parameters, Get adds no question mark to the address.
    const ParameterCollection none;
    co_return co_await Get<ZupoUserModel>(path, none);
}

QCoro::Task<ApiResult<BaseZupoResponseModel<InteractionMetaModel>>> WebDataProvider::GetNotifications(QString userId,
                                                                                                   int page, int count)
{
    ParameterCollection p;
    p.Add(QStringLiteral("page"), page);
    p.Add(QStringLiteral("size"), count);
    p.Add(QStringLiteral("clear"), 0);
    const QString path = QStringLiteral("/users/") + Segment(userId) + QStringLiteral("/notifications/grouped");
    co_return co_await Get<InteractionMetaModel>(path, p);
}

QCoro::Task<ApiResult<BaseZupoResponseModel<ActivityCountsModel>>> WebDataProvider::GetActivityCounts(QString userId)
{
    ParameterCollection p;
    p.Add(QStringLiteral("clear"), 0);
    const QString path = QStringLiteral("/users/") + Segment(userId) + QStringLiteral("/activityCounts");
    co_return co_await Get<ActivityCountsModel>(path, p);
}

// The first argument is the list id that ApplicationSettings::GeographicCode returns, not region
// letters: for the US the path is /timelines/lists/1269437234449403904/posts.
QCoro::Task<ApiResult<BaseZupoResponseModel<ZupoTimelineMetaData>>>
WebDataProvider::GetLoggedOutTimeLine(QString geographicCode, int page, int count)
{
    ParameterCollection p;
    p.Add(QStringLiteral("page"), page);
    p.Add(QStringLiteral("size"), count);
    const QString path = QStringLiteral("/timelines/lists/") + Segment(geographicCode) + QStringLiteral("/posts");
    co_return co_await Get<ZupoTimelineMetaData>(path, p);
}

} // namespace zupo::background
