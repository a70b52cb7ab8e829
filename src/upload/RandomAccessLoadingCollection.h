#pragma once
// The frame strip's item source: any position can be asked for at once; the
// answer is a shared placeholder until the position's frame has been made.
// Asked-for positions wait in ItemsLoading (newest first); the owner renders
// them in batches of ten off the GUI thread and puts each in place. At most
// 50 positions stay realized: beyond that the one farthest from the request
// is evicted and its item waits in ItemsUnLoading to give back its bytes.
//
// The list model's rows are the positions (Count of them); a row's "thumb" is
// an image address served by ThumbnailImageProvider ("image://zupothumbs/").

#include "platform/media/MediaResult.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QQuickImageProvider>
#include <map>
#include <memory>

namespace zupo {

// One rendered frame of the strip: its encoded bytes and the decoded picture.
struct ThumbnailStreamViewModel
{
    int Index = 0;
    QByteArray Stream; // JPEG; shared, and dropped when the item is released
    QImage Thumb;
};
using ThumbnailItem = std::shared_ptr<ThumbnailStreamViewModel>;

class RandomAccessLoadingCollection : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int Count READ Count NOTIFY CountChanged)
public:
    static constexpr int MaxRealizedItemCount = 50;
    enum Roles { ThumbRole = Qt::UserRole + 1, LoadedRole, IndexRole };

    explicit RandomAccessLoadingCollection(ThumbnailItem placeholder = std::make_shared<ThumbnailStreamViewModel>(),
                                           int count = 0, QObject *parent = nullptr);
    ~RandomAccessLoadingCollection() override;

    // The request: the item at index, the placeholder while it is not loaded
    // (queueing it the first time; ItemsLoadStateChanged follows, after the lock).
    ThumbnailItem At(int index);
    // Puts a loaded item in place (no eviction) and announces the row.
    void Set(int index, ThumbnailItem value);
    int Count() const;
    void SetCount(int count);
    // Forgets every realized position and waiting request (not the releases).
    void Clear();
    // Clear, first dropping the bytes of every realized frame.
    void ClearAndDispose();
    // First realized position holding item, or -1.
    int IndexOf(const ThumbnailItem &item) const;
    ThumbnailItem Placeholder() const { return _defaultT; }

    QList<int> ItemsLoading() const;
    QList<ThumbnailItem> ItemsUnLoading() const;
    QList<int> RealizedPositions() const;
    QList<int> TakeTopTenLoading() const;
    QList<ThumbnailItem> TakeTopTenUnloading() const;
    void PopLoadingItems(const QList<int> &loaded, const QList<ThumbnailItem> &released);
    // The released items' bytes go (their pictures stay).
    void ReleaseStreams(const QList<ThumbnailItem> &released);

    // The picture of a loaded position for the image provider (null otherwise).
    QImage ThumbAt(int index) const;
    QString ProviderKey() const { return _key; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The collection registered under a provider key, or null.
    static RandomAccessLoadingCollection *ForKey(const QString &key);

signals:
    void ItemsLoadStateChanged(int index);
    void CountChanged();

private:
    void TrimItems(int index); // under the lock

    mutable QMutex _locker;
    std::map<int, ThumbnailItem> _items;
    QList<int> _itemsLoading;
    QList<ThumbnailItem> _itemsUnLoading;
    ThumbnailItem _defaultT;
    int _count = 0;
    QString _key;
    quint64 _generation = 0; // changes the image address when a row's picture changes
    std::map<int, quint64> _rowGeneration;
};

// "image://zupothumbs/<key>/<index>/<generation>": a strip frame at 128 pixels.
class ThumbnailImageProvider : public QQuickImageProvider
{
public:
    static inline const QString Id = QStringLiteral("zupothumbs");
    ThumbnailImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};

// The frame-strip loading pass of one page: renders what the collection
// waits for, ten frames at a time, until both queues are empty. One pass at
// a time; a failed pass clears its mark and logs, so the next request tries
// again. A cancelled pass ends; what was asked for meanwhile gets a new pass.
class FrameStripLoader : public QObject
{
    Q_OBJECT
public:
    FrameStripLoader(RandomAccessLoadingCollection *collection, QObject *parent = nullptr);
    // What to render from: the video file, the preview window width and strip
    // frame size (layout units), and whether the video is landscape.
    void Configure(QString videoPath, double previewWindowWidth, double thumbnailSize, bool isLandscape);
    bool IsPaging() const { return _isPaging; }
    // Starts a pass unless one runs.
    void OnItemsLoadStateChanged();
    QCoro::Task<void> RunPass();
    // Stops the running pass (the strip is left or cleared); a pass started
    // afterwards renders again.
    void Cancel()
    {
        _cancel.Cancel();
        _cancel = {};
    }
    // Cancels for good: a pass that ends afterwards leaves the collection alone.
    void Stop()
    {
        _stopped = true;
        _cancel.Cancel();
    }
    // A failed pass empties the strip and releases its frames (instead of only clearing its mark).
    void SetClearOnFailure(bool v) { _clearOnFailure = v; }

signals:
    void PassStarted();
    void PassFinished();

private:
    QCoro::Task<void> RunBatches(platform::media::Cancellation cancel);
    void ForgetAhead();
    RandomAccessLoadingCollection *_collection;
    QString _video;
    double _previewWindowWidth = 400;
    double _thumbnailSize = 104;
    bool _isLandscape = false;
    bool _isPaging = false;
    bool _stopped = false;
    bool _clearOnFailure = false;
    platform::media::Cancellation _cancel; // the next pass's; each pass keeps the one it started with
    // Waiting positions whose frames a batch went by, kept for their own batch.
    std::map<int, ThumbnailItem> _ahead;
    quint64 _aheadGeneration = 0;
};

} // namespace zupo
