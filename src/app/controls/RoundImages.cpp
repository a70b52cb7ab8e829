/*
 * Serves pictures cut to an ellipse through a Qt Quick image provider. Address packs the source,
 * the pixel size and the decode size into an image URL; when QML loads it, the provider makes a
 * response that parses these back, fetches or opens the picture, decodes it and passes it to
 * Round. The text Address writes is the text Parse splits, so the two have to change together.
 * Register has to run before QML imports the module.
 */
#include "app/controls/RoundImages.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QThread>
#include <QtMath>

namespace zupo {

namespace {

// The size an Image of this sourceSize decodes a picture of `original` at
// (it stretches, so it only ever scales down to the size asked for).
QSize DecodeSize(const QSize &original, const QSize &asked)
{
    // An invalid size means "decode at the picture's own size". It also comes back when the reader
    // can't tell the size before decoding.
    if ((asked.width() <= 0 && asked.height() <= 0) || original.isEmpty()) return {};
    qreal ratio = 0.0;
    if (asked.width() > 0 && asked.width() < original.width()) ratio = qreal(asked.width()) / original.width();
    if (asked.height() > 0 && asked.height() < original.height()) {
        const qreal hr = qreal(asked.height()) / original.height();
        // The smaller ratio wins, so the result fits inside both bounds: 400x200 asked at 100x80
        // has ratios 0.25 and 0.4 and gives 100x50. A ratio of 0.0 means the width set no limit.
        if (ratio == 0.0 || hr < ratio) ratio = hr;
    }
    if (ratio <= 0.0) return {};
    return QSize(qRound(original.width() * ratio), qRound(original.height() * ratio));
}

QImage Decode(QIODevice *device, const QSize &asked, QString *error)
{
    QImageReader reader(device);
    // Orientation metadata is not applied, so the pixels keep the axes that reader.size() and the
    // scaled size are measured in.
    reader.setAutoTransform(false);
    const QSize scaled = DecodeSize(reader.size(), asked);
    // Has to be set before read(), which then delivers the picture already scaled.
    if (scaled.isValid()) reader.setScaledSize(scaled);
    QImage image = reader.read();
    if (image.isNull()) *error = reader.errorString();
    return image;
}

// One loader thread's network access (the loader thread runs an event
// loop); let go when that thread ends.
QNetworkAccessManager *ThreadNetwork()
{
    // A network manager may only be used on the thread it lives on, hence one per thread. The
    // QPointer turns null when the manager is deleted.
    static thread_local QPointer<QNetworkAccessManager> network;
    if (!network) {
        network = new QNetworkAccessManager;
        QObject::connect(QThread::currentThread(), &QThread::finished, network.data(), &QObject::deleteLater);
    }
    return network;
}

struct Request
{
    QUrl source;
    QSize size;      // the round picture, device pixels
    QSize decodeAt;  // sourceSize, empty for the picture's own
};

// "<w>x<h>/<sw>x<sh>/<percent-encoded source>"
bool Parse(const QString &id, Request *request)
{
    // Only the first two slashes separate fields; whatever follows the second belongs to the
    // source.
    const int first = id.indexOf(QLatin1Char('/'));
    const int second = first < 0 ? -1 : id.indexOf(QLatin1Char('/'), first + 1);
    if (second < 0) return false;
    auto size = [](QStringView text) {
        const qsizetype x = text.indexOf(QLatin1Char('x'));
        // Text that is not a number counts as 0 and a missing "x" gives an invalid size. The final
        // check refuses both for the round size, while for decodeAt they mean the picture's own
        // size.
        return x < 0 ? QSize() : QSize(text.left(x).toInt(), text.mid(x + 1).toInt());
    };
    request->size = size(QStringView(id).mid(0, first));
    request->decodeAt = size(QStringView(id).mid(first + 1, second - first - 1));
    request->source = QUrl(QUrl::fromPercentEncoding(id.mid(second + 1).toUtf8()));
    return request->size.width() > 0 && request->size.height() > 0 && request->source.isValid();
}

// One load, from id to finished picture. _reply is set only while a network request is running;
// the finished handler, cancel and the destructor go by it to decide who lets the reply go.
class RoundImageResponse : public QQuickImageResponse
{
public:
    explicit RoundImageResponse(const QString &id)
    {
        Request request;
        if (!Parse(id, &request)) {
            Finish(QImage(), QStringLiteral("Not a round picture: %1").arg(id));
            return;
        }
        _size = request.size;
        _decodeAt = request.decodeAt;
        const QString scheme = request.source.scheme();
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
            _reply = ThreadNetwork()->get(QNetworkRequest(request.source));
            QObject::connect(_reply, &QNetworkReply::finished, this, [this] {
                QNetworkReply *reply = _reply;
                // Cleared before Finish emits, so that a cancel or destruction from then on leaves
                // the completed reply alone. deleteLater waits for the event loop, so the reply
                // can still be read below.
                _reply = nullptr;
                reply->deleteLater();
                if (reply->error() != QNetworkReply::NoError) {
                    Finish(QImage(), reply->errorString());
                    return;
                }
                Made(reply);
            });
            return;
        }
        // A local picture (a file or a resource): read after the loader has
        // taken the response, as it would read the file itself.
        const QString path = request.source.isLocalFile() ? request.source.toLocalFile()
                             : scheme == QLatin1String("qrc")  ? QLatin1Char(':') + request.source.path()
                                                              : request.source.toString();
        // With this as the context, the queued call is dropped if the response is destroyed first.
        QMetaObject::invokeMethod(
            this,
            [this, path] {
                // For "qrc:/a.png" the path is ":/a.png", the form QFile opens resources by.
                QFile file(path);
                if (!file.open(QIODevice::ReadOnly)) {
                    Finish(QImage(), file.errorString());
                    return;
                }
                Made(&file);
            },
            Qt::QueuedConnection);
    }
    ~RoundImageResponse() override
    {
        if (_reply) {
            // abort() emits finished() at once, so the handler has to be disconnected first or it
            // would run on an object being destroyed.
            _reply->disconnect(this);
            _reply->abort();
            _reply->deleteLater();
        }
    }

    QQuickTextureFactory *textureFactory() const override
    {
        return _image.isNull() ? nullptr : QQuickTextureFactory::textureFactoryForImage(_image);
    }
    QString errorString() const override { return _error; }
    void cancel() override
    {
        // Null for a local picture and for a request that has already ended; a queued local read
        // therefore still runs and finishes normally.
        if (!_reply) return;
        QNetworkReply *reply = _reply;
        _reply = nullptr;
        // Without this, abort() would call the finished handler, which would find _reply already
        // null.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
        // A cancelled response still has to emit finished(), because the engine waits for it
        // before letting the response go.
        Finish(QImage(), QStringLiteral("Cancelled"));
    }

private:
    // Reads the device to its result within the call, so the file or reply need not outlive it.
    void Made(QIODevice *device)
    {
        QString error;
        const QImage picture = Decode(device, _decodeAt, &error);
        if (picture.isNull()) Finish(QImage(), error);
        else Finish(RoundImages::Round(picture, _size), QString());
    }
    void Finish(const QImage &image, const QString &error)
    {
        // Picture and error are stored before the signal, since a receiver may ask for them while
        // it is being emitted.
        _image = image;
        _error = error;
        emit finished();
    }

    QSize _size;
    QSize _decodeAt;
    QNetworkReply *_reply = nullptr;
    QImage _image;
    QString _error;
};

class RoundImageProvider : public QQuickAsyncImageProvider
{
public:
    // The requested size is ignored because the id already carries both sizes. The engine takes
    // over the returned response.
    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &) override
    {
        return new RoundImageResponse(id);
    }
};

} // namespace

QUrl RoundImages::Address(const QUrl &source, qreal width, qreal height, qreal devicePixelRatio,
                          const QSize &sourceSize) const
{
    if (source.isEmpty() || width <= 0 || height <= 0) return {};
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    // Rounded up so the picture is never smaller than the item: 33 logical pixels at a ratio of
    // 1.5 are 49.5 and become 50.
    const int w = qCeil(width * ratio), h = qCeil(height * ratio);
    const QSize decodeAt = sourceSize.isValid() ? sourceSize : QSize(0, 0);
    // The source is filled in last, because its percent escapes, such as %2F, would look like
    // place markers to a later arg().
    return QUrl(QStringLiteral("image://%1/%2x%3/%4x%5/%6")
                    .arg(QLatin1String(ProviderId))
                    .arg(w)
                    .arg(h)
                    .arg(qMax(0, decodeAt.width()))
                    .arg(qMax(0, decodeAt.height()))
                    .arg(QString::fromLatin1(QUrl::toPercentEncoding(source.toString(QUrl::FullyEncoded)))));
}

QImage RoundImages::Round(const QImage &picture, const QSize &size)
{
    QImage round(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, and those outside the ellipse are never painted.
    round.fill(Qt::transparent);
    // Also keeps the divisions below from meeting a zero width or height.
    if (picture.isNull() || size.isEmpty()) return round;
    const qreal w = size.width(), h = size.height();
    const qreal iw = picture.width(), ih = picture.height();
    // The larger ratio makes the picture cover the target. A 200x100 picture in 50x50 has ratios
    // 0.25 and 0.5; 0.5 gives a 100x100 source area, taken from x = 50, y = 0.
    const qreal scale = qMax(w / iw, h / ih);
    const qreal sw = w / scale, sh = h / scale;
    QPainter painter(&round);
    // antialiased edge; the picture itself is sampled as a canvas draws it
    // (unfiltered), so the avatars look as they always have
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath ellipse;
    ellipse.addEllipse(QRectF(0, 0, w, h));
    painter.setClipPath(ellipse);
    painter.drawImage(QRectF(0, 0, w, h), picture, QRectF((iw - sw) / 2, (ih - sh) / 2, sw, sh));
    return round;
}

void RoundImages::AddProvider(QQmlEngine *engine)
{
    // The engine owns the provider it is given.
    if (engine && !engine->imageProvider(QLatin1String(ProviderId)))
        engine->addImageProvider(QLatin1String(ProviderId), new RoundImageProvider);
}

void RoundImages::Register()
{
    // The initialiser of a function static runs once, so repeated calls register nothing more.
    static const bool registered = [] {
        qmlRegisterSingletonType<RoundImages>("Zupo.Images", 1, 0, "RoundImages",
                                              [](QQmlEngine *engine, QJSEngine *) -> QObject * {
                                                  // Runs when an engine first makes the singleton, so
                                                  // the provider is in place before QML there can get
                                                  // an address from it.
                                                  AddProvider(engine);
                                                  return new RoundImages;
                                              });
        return true;
    }();
    Q_UNUSED(registered);
}

} // namespace zupo
