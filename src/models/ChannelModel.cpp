/*
 * Builds a channel's two images lazily: each getter makes its BitmapImageSource once, with the
 * channel as owner, and returns the same pointer afterwards.
 */
#include "models/ChannelModel.h"

#include "core/BitmapImageSource.h"

namespace zupo {

namespace {
BitmapImageSource *MakeSource(const QString &url, QObject *owner)
{
    const QUrl address = url.trimmed().isEmpty() ? QUrl() : QUrl(url);
    return new BitmapImageSource(address, QUrl(), owner);
}
} // namespace

BitmapImageSource *ChannelModel::BitmapSource() const
{
    // The image keeps the address seen here, so fill the record before the first read.
    if (!_bitmapSource) _bitmapSource = MakeSource(Uri(), const_cast<ChannelModel *>(this));
    return _bitmapSource;
}

BitmapImageSource *ChannelModel::IconBitmapSource() const
{
    if (!_iconBitmapSource) _iconBitmapSource = MakeSource(IconFullUrl(), const_cast<ChannelModel *>(this));
    return _iconBitmapSource;
}

QObject *ChannelModel::BitmapSourceObject() const { return BitmapSource(); }
QObject *ChannelModel::IconBitmapSourceObject() const { return IconBitmapSource(); }

} // namespace zupo
