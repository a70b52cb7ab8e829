/*
 * Builds what a saved draft shows from its stored fields: a styled caption, a media source and a
 * thumbnail. Each is made on demand and then kept, so the fields must be filled in before the
 * first read; later changes do not reach what was already made. Stored addresses pass through
 * LocalPath first, so one that is not a local file yields an empty source. The two Qt objects are
 * children of the draft and go with it.
 */
#include "upload/DraftViewModel.h"

#include "core/BitmapImageSource.h"
#include "core/ThemeResources.h"
#include "core/Utils.h"
#include "feed/ZupoMediaSource.h"
#include "models/EntityHelper.h"
#include "models/RichText.h"

namespace zupo {

DraftViewModel::DraftViewModel(QObject *parent) : NotifyObject(parent) {}

DraftViewModel::~DraftViewModel() = default;

QString DraftViewModel::LocalPath(const QString &uri)
{
    const QUrl url(uri);
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

QString DraftViewModel::Caption() const
{
    if (!_caption) {
        EntityHelper::RichTextOptions options;
        const QVariant size = ThemeResources::Application()
                                  .ThemeDictionaries.value(QStringLiteral("Dark"))
                                  .value(QStringLiteral("ExtraSmallFontSize"));
        options.FontSize = size.canConvert<double>() ? size.toDouble() : 12.0;
        options.FontWeight = 300;
        // No brush of its own: the links take the app's accent.
        if (!SecondaryBrush().isEmpty()) options.LinkBrush = Utils::ColorFromHex(SecondaryBrush());
        _caption = EntityHelper::RichTextBlock(Description(), Entities(), options).ToStyledText();
    }
    return *_caption;
}

ZupoMediaSource *DraftViewModel::MediaSource()
{
    if (!_mediaSource) {
        // Only the draft's own local file is ever played.
        const QString path = LocalPath(VideoPath());
        _mediaSource = new ZupoMediaSource(path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path), false, QUrl(), this);
    }
    return _mediaSource;
}

// Reading the property may create the source, hence the cast away from const.
QObject *DraftViewModel::MediaSourceObject() const { return const_cast<DraftViewModel *>(this)->MediaSource(); }

QObject *DraftViewModel::ThumbnailBitmapObject() const { return _thumbnailBitmap; }

BitmapImageSource *DraftViewModel::EnsureThumbnailBitmap()
{
    if (!_thumbnailBitmap) {
        const QString path = LocalPath(ThumbnailUri());
        _thumbnailBitmap = new BitmapImageSource(path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path), QUrl(), this);
        emit ThumbnailBitmapChanged();
    }
    return _thumbnailBitmap;
}

void DraftViewModel::ReleaseThumbnailBitmap()
{
    if (!_thumbnailBitmap) return;
    _thumbnailBitmap->CleanUp();
    // Deletion waits for the event loop, so code still running on this object can finish; the
    // member is cleared before the signal, so its handlers see null.
    _thumbnailBitmap->deleteLater();
    _thumbnailBitmap = nullptr;
    emit ThumbnailBitmapChanged();
}

} // namespace zupo
