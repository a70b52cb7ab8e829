#pragma once
// An explore channel.

#include "core/NotifyObject.h"
#include "core/Utils.h"
#include "core/json/Serialization.h"

#include <QColor>
#include <QPointer>

namespace zupo {
class BitmapImageSource;
}

namespace zupo {

class ChannelModel : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, IconFullUrl)
    ZUPO_PROPERTY(QString, ChannelId)
    ZUPO_PROPERTY(QString, ExploreName)
    ZUPO_PROPERTY(QString, ExploreIconFullUrl)
    ZUPO_PROPERTY(QString, ExploreRetinaIconFullUrl)
    ZUPO_PROPERTY(QString, BackgroundColor) // "0x" and six hexadecimal digits
    Q_PROPERTY(QColor BackgroundBrush READ BackgroundBrush NOTIFY BackgroundColorChanged)
    Q_PROPERTY(QString Uri READ Uri NOTIFY ExploreIconFullUrlChanged)
    Q_PROPERTY(QObject *BitmapSource READ BitmapSourceObject CONSTANT)
    Q_PROPERTY(QObject *IconBitmapSource READ IconBitmapSourceObject CONSTANT)
public:
    Q_INVOKABLE explicit ChannelModel(QObject *parent = nullptr) : NotifyObject(parent) {}
    // The explore tile image: the normal one, else the high-resolution one.
    // BackgroundColor as a colour (a QML colour cannot read the "0x" form).
    QColor BackgroundBrush() const { return Utils::ColorFromHex(BackgroundColor()); }
    QString Uri() const { return ExploreIconFullUrl().isEmpty() ? ExploreRetinaIconFullUrl() : ExploreIconFullUrl(); }
    // Bindable images of the tile and the icon, made on first read and kept;
    // without an address when the record has none.
    BitmapImageSource *BitmapSource() const;
    BitmapImageSource *IconBitmapSource() const;

private:
    QObject *BitmapSourceObject() const;
    QObject *IconBitmapSourceObject() const;
    mutable BitmapImageSource *_bitmapSource = nullptr;
    mutable BitmapImageSource *_iconBitmapSource = nullptr;
};

} // namespace zupo

ZUPO_JSON_LIST(zupo::ChannelModel)
