#pragma once
// One saved draft as the drafts list ("EditingDrafts") keeps it, plus what
// the drafts grid shows of it, made on first use and then kept: the rich
// caption, the hover preview's media source and the thumbnail.

#include "core/NotifyObject.h"
#include "core/json/Serialization.h"
#include "models/Entity.h"

#include <QUrl>
#include <optional>

namespace zupo {

class BitmapImageSource;
class ZupoMediaSource;

class DraftViewModel : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, DraftId)
    ZUPO_PROPERTY(QString, Description)
    ZUPO_PROPERTY(QList<zupo::Entity *>, Entities)
    ZUPO_PROPERTY(QString, ThumbnailUri) // absolute file URI of the draft's "thumb.jpg"
    ZUPO_PROPERTY(QString, VideoPath)    // absolute file URI of the draft's "draft.mp4"
    ZUPO_PROPERTY(qint64, Duration)      // ticks
    ZUPO_PROPERTY(bool, IsPlaying)
    ZUPO_PROPERTY(QString, SecondaryBrush)
    // Read-only: never stored.
    Q_PROPERTY(QString Caption READ Caption CONSTANT)
    Q_PROPERTY(QObject *MediaSource READ MediaSourceObject CONSTANT)
    Q_PROPERTY(QObject *ThumbnailBitmap READ ThumbnailBitmapObject NOTIFY ThumbnailBitmapChanged)
public:
    Q_INVOKABLE explicit DraftViewModel(QObject *parent = nullptr);
    ~DraftViewModel() override;

    // The caption as styled text, every outside text escaped.
    QString Caption() const;
    ZupoMediaSource *MediaSource();
    QObject *MediaSourceObject() const;
    BitmapImageSource *ThumbnailBitmap() const { return _thumbnailBitmap; }
    QObject *ThumbnailBitmapObject() const;
    // The thumbnail for the view, made when missing; released when the view drops it.
    BitmapImageSource *EnsureThumbnailBitmap();
    void ReleaseThumbnailBitmap();

    // A stored URI as a local path: empty unless it is a "file:" address.
    static QString LocalPath(const QString &uri);

signals:
    void ThumbnailBitmapChanged();

private:
    mutable std::optional<QString> _caption;
    ZupoMediaSource *_mediaSource = nullptr;
    BitmapImageSource *_thumbnailBitmap = nullptr;
};

} // namespace zupo

ZUPO_JSON_LIST(zupo::DraftViewModel)
