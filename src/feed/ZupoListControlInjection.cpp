// Two decorations of the post list: the timeline-injection card (a promoted
// mosaic above the first post, with its strip of thumbnails, a watch link and
// a dismiss button), and the active post's picture behind the list, enlarged,
// darkened and blurred.
#include "platform/storage/Files.h"
#include "feed/ZupoListControl.h"

#include <QPainter>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QQuickItem>
#include <QFutureWatcher>
#include <QMutex>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include "core/async/Async.h"
#include "models/BaseZupoResponseModel.h"
#include "upload/CustomEffects.h"
#include "web/WebDataProvider.h"

namespace zupo {

namespace {

constexpr double kThumbnail = 120;
constexpr double kBlurAmount = 60;
// The background is drawn at this fraction of the canvas and scaled up by the
// view: a blur of 60 leaves nothing a full-size drawing would show.
constexpr double kBackgroundScale = 0.125;

// The blurred backgrounds the views show, by key; only the newest few are kept.
class BlurredBackgroundProvider : public QQuickImageProvider
{
public:
    static constexpr const char *Id = "zupoblur";
    BlurredBackgroundProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString &id, QSize *size, const QSize &) override
    {
        QMutexLocker lock(&Mutex());
        const QImage image = Images().value(id.section(QLatin1Char('/'), 0, 0));
        if (size) *size = image.size();
        return image;
    }
    static QString Put(const QImage &image)
    {
        static quint64 next = 0;
        QMutexLocker lock(&Mutex());
        const QString key = QString::number(++next);
        Images().insert(key, image);
        Order().append(key);
        while (Order().size() > 8) Images().remove(Order().takeFirst());
        return QStringLiteral("image://%1/%2").arg(QLatin1String(Id), key);
    }

private:
    static QMutex &Mutex()
    {
        static QMutex m;
        return m;
    }
    static QHash<QString, QImage> &Images()
    {
        static QHash<QString, QImage> images;
        return images;
    }
    static QStringList &Order()
    {
        static QStringList order;
        return order;
    }
};

} // namespace

// ---- the card

void ZupoListControl::SetTimelineInjection(ZupoViewModel *card)
{
    if (TimelineInjection == card) return;
    if (TimelineInjection) TimelineInjection->deleteLater();
    TimelineInjection = card;
    emit TimelineInjectionChanged();
}

QString ZupoListControl::TimelineInjectionTitle() const
{
    return TimelineInjection && TimelineInjection->Model() ? TimelineInjection->Model()->Description() : QString();
}

ZupoListControl::MosaicLayout ZupoListControl::CalculateMosaicSize(TimelineInjectionResizedState &state, int n,
                                                                   double width, double rowActualHeight)
{
    MosaicLayout layout;
    if (n <= 0 || width <= 0) return layout; // nothing to lay out
    const bool overlapping = n * kThumbnail > width;
    double offset = 0;
    if (overlapping) {
        // One thumbnail in a strip narrower than itself stays at the start.
        offset = n > 1 ? std::abs((width - kThumbnail) / (n - 1)) : 0;
    } else {
        offset = width / n;
    }
    if (std::abs(state.PreviousOffset - offset) <= 1.0) return layout;
    layout.Changed = true;
    layout.Offset = offset;
    if (!overlapping) layout.RowHeight = offset;
    else if (std::abs(rowActualHeight - kThumbnail) > 1.0) layout.RowHeight = kThumbnail;
    state.PreviousOffset = offset;
    return layout;
}

QVariantMap ZupoListControl::MosaicStrip_OnSizeChanged(const QString &container, double width, double previousWidth,
                                                       double rowActualHeight)
{
    // A strip outside a named container, or a width that hardly moved, is left alone.
    if (container.isEmpty() || std::abs(width - previousWidth) <= 1.0 || !TimelineInjection) return {};
    int n = 0;
    for (const QVariant &thumbnail : TimelineInjection->MosaicThumbnails())
        if (thumbnail.value<QObject *>()) ++n;
    TimelineInjectionResizedState &state = InjectionContainerCache[container];
    const MosaicLayout layout = CalculateMosaicSize(state, n, width, rowActualHeight);
    if (!layout.Changed) return {};
    return {{QStringLiteral("Offset"), layout.Offset}, {QStringLiteral("RowHeight"), layout.RowHeight}};
}

void ZupoListControl::GridTimelineInjection_OnSizeChanged(double width, double previousWidth)
{
    if (std::abs(width - previousWidth) <= 1.0) return;
    if (width > 630 && _isSideBySide != true) {
        _isSideBySide = true;
        emit TimelineInjectionChanged();
    } else if (width <= 630 && _isSideBySide != false) {
        _isSideBySide = false;
        emit TimelineInjectionChanged();
    }
}

void ZupoListControl::DismissTimelineInjectionButton_Tapped()
{
    RunDetached(DismissTimelineInjection(), "dismiss card");
}

QCoro::Task<> ZupoListControl::DismissTimelineInjection()
{
    // Gone at once, whatever the server answers.
    SetShowTimelineInjection(false);
    QPointer<ZupoListControl> self(this);
    const QString reference =
        TimelineInjection && TimelineInjection->Model() ? TimelineInjection->Model()->Reference() : QString();
    WebDataProvider *api = FeedServices::Current().Api ? FeedServices::Current().Api() : nullptr;
    if (api && !reference.isEmpty()) {
        auto result = co_await api->DismissTimelineInjection(reference);
        Q_UNUSED(result)
        if (!self) co_return;
    }
    SetTimelineInjection(nullptr);
    InjectionContainerCache.clear();
}

void ZupoListControl::MosaicPost_Watch_OnTapped()
{
    if (!TimelineInjection) return;
    const QString link = TimelineInjection->Model() ? TimelineInjection->Model()->Link() : QString();
    // Only a link the app knows ("zupo://...") is followed.
    if (link.isEmpty() || !link.startsWith(QLatin1String("zupo://"))) return;
    if (FeedServices::Current().NavigateDeepLink) FeedServices::Current().NavigateDeepLink(link);
}

// ---- the blurred background

QImage ZupoListControl::DrawBlurredBackground(const QImage &bitmap, double w, double h, double scale)
{
    if (bitmap.isNull() || w < 1 || h < 1) return {};
    const double side = std::max(w, h);
    const double x = std::min(w - side, 0.0);
    const double y = std::min((h - side) / 2, 0.0);
    QImage canvas(QSize(std::max(1, int(std::ceil(w * scale))), std::max(1, int(std::ceil(h * scale)))),
                  QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::black);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF square(x * scale, y * scale, side * scale, side * scale);
        painter.drawImage(square, bitmap);
        painter.fillRect(square, QColor(0, 0, 0, 200));
    }
    // Opaque (the canvas is, and the blur extends its edges): drawn as such, the
    // scene graph draws it among the opaque items, hidden parts left out, not
    // blended over what lies under it at every frame of the video over it.
    return CustomEffects::GaussianBlur(canvas, kBlurAmount * scale).convertToFormat(QImage::Format_RGB32);
}

QCoro::Task<> ZupoListControl::LoadVirtualBitmap()
{
    _bitmap = QImage();
    FeedServices &services = FeedServices::Current();
    const QUrl uri = _activeZupo ? _activeZupo->ThumbnailUri() : QUrl();
    if (!IsActive || uri.isEmpty() || !services.DownloadVideo) {
        RedrawBackground(); // a post without a picture leaves the background empty
        co_return;
    }
    QPointer<ZupoListControl> self(this);
    const QString address = uri.toString();
    const FeedServices::Download download = co_await services.DownloadVideo(address);
    if (!self || !download.Ok || !download.Stream) co_return;
    QCoro::Task<std::optional<QByteArray>> reading = platform::storage::ReadStreamToEnd(download.Stream.get());
    const std::optional<QByteArray> body = co_await reading;
    if (!self || !body) co_return;
    const QByteArray bytes = *body;
    auto decode = [bytes] { return QImage::fromData(bytes); };
    QFuture<QImage> decoding = QtConcurrent::run(decode);
    const QImage image = co_await decoding;
    if (!self) co_return;
    // Loads are not cancelled: the one that completes last stays.
    _bitmap = image;
    RedrawBackground();
}

void ZupoListControl::RedrawBackground()
{
    const quint64 draw = ++_backgroundDraws;
    if (_bitmap.isNull() || _canvasWidth < 1 || _canvasHeight < 1) {
        SetBlurredSource(QString());
        return;
    }
    // The blur takes tens of milliseconds: it runs on the pool, and its picture
    // is shown here unless a newer draw was asked for meanwhile. The watcher
    // goes with the control, so a draw that outlives it changes nothing.
    auto *watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, draw] {
        watcher->deleteLater();
        if (draw == _backgroundDraws) SetBlurredSource(BlurredBackgroundProvider::Put(watcher->result()));
    });
    const QImage bitmap = _bitmap;
    const double w = _canvasWidth, h = _canvasHeight;
    auto blur = [bitmap, w, h] { return DrawBlurredBackground(bitmap, w, h, kBackgroundScale); };
    watcher->setFuture(QtConcurrent::run(blur));
}

void ZupoListControl::SetBlurredSource(const QString &source)
{
    if (source == _blurredSource) return;
    _blurredSource = source;
    emit BlurredBackgroundChanged();
}

void RegisterFeedImageProviders(QQmlEngine *engine)
{
    if (engine && !engine->imageProvider(QLatin1String(BlurredBackgroundProvider::Id)))
        engine->addImageProvider(QLatin1String(BlurredBackgroundProvider::Id), new BlurredBackgroundProvider);
}

} // namespace zupo
