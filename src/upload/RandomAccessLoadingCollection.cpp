/*
 * Holds a sparse list of video thumbnails and fills it in the background as a list view reads it.
 * Reading a row through data() calls At, which stores the placeholder, queues the position and
 * signals FrameStripLoader. The loader takes the queue in batches of up to ten, decodes on the
 * thread pool and hands the frames to Set, whose dataChanged makes the view read the row again and
 * fetch its picture through ThumbnailImageProvider. _locker guards the collection's maps and
 * queues; the loader's _ahead map has no lock and is not touched by the pool job.
 */
#include "upload/RandomAccessLoadingCollection.h"

#include "core/async/DispatcherEx.h"
#include "platform/media/Media.h"
#include "upload/TrimController.h"

#include <QBuffer>
#include <QHash>
#include <QImageReader>
#include <QLoggingCategory>
#include <QPointer>
#include <QUuid>

Q_LOGGING_CATEGORY(lcStrip, "zupo.upload.strip")

namespace zupo {

namespace {
// Function-local statics are built on first use, so the lock and the map exist however early a
// collection is created.
QMutex &RegistryLock()
{
    static QMutex lock;
    return lock;
}
QHash<QString, RandomAccessLoadingCollection *> &Registry()
{
    static QHash<QString, RandomAccessLoadingCollection *> registry;
    return registry;
}
} // namespace

// The key is a UUID written as 32 hex digits without dashes or braces. It holds no slash, which
// requestImage relies on when it splits an image id.
RandomAccessLoadingCollection::RandomAccessLoadingCollection(ThumbnailItem placeholder, int count, QObject *parent)
    : QAbstractListModel(parent), _defaultT(std::move(placeholder)), _count(count),
      _key(QUuid::createUuid().toString(QUuid::Id128))
{
    QMutexLocker lock(&RegistryLock());
    Registry().insert(_key, this);
}

RandomAccessLoadingCollection::~RandomAccessLoadingCollection()
{
    QMutexLocker lock(&RegistryLock());
    Registry().remove(_key);
}

// An unknown or removed key gives null. The lock covers the lookup, not the use of the pointer, so
// the caller must make sure the collection is not destroyed meanwhile.
RandomAccessLoadingCollection *RandomAccessLoadingCollection::ForKey(const QString &key)
{
    QMutexLocker lock(&RegistryLock());
    return Registry().value(key);
}

ThumbnailItem RandomAccessLoadingCollection::At(int index)
{
    bool queued = false;
    ThumbnailItem item;
    {
        QMutexLocker lock(&_locker);
        auto it = _items.find(index);
        if (it == _items.end()) {
            _items[index] = _defaultT;
            // Newest requests go to the front, so the rows scrolled to last are loaded first. A
            // position already in _items, placeholder or frame, is not queued again.
            _itemsLoading.prepend(index);
            TrimItems(index);
            queued = true;
            item = _defaultT;
        } else {
            item = it->second;
        }
    }
    // Emitted after the lock is released, so a directly connected slot may call back into the
    // collection.
    if (queued) emit ItemsLoadStateChanged(index);
    return item;
}

// The caller holds _locker and has already inserted index. Over the limit, one entry goes: the end
// of the realized range farther from index. With 10 to 40 realized, index 30 drops 10 (20 away
// against 10) and index 15 drops 40; a tie drops the last. The dropped item waits in
// _itemsUnLoading for the loader to free its bytes.
void RandomAccessLoadingCollection::TrimItems(int index)
{
    if (int(_items.size()) <= MaxRealizedItemCount) return;
    const int first = _items.begin()->first;
    const int last = _items.rbegin()->first;
    const int victim = index > first && (index - first) > (last - index) ? first : last;
    auto it = _items.find(victim);
    _itemsUnLoading.append(it->second);
    _items.erase(it);
}

void RandomAccessLoadingCollection::Set(int index, ThumbnailItem value)
{
    {
        QMutexLocker lock(&_locker);
        _items[index] = std::move(value);
        // The number becomes part of the row's image address. QML caches pictures by address, so
        // without a new one a replaced frame could keep showing the old picture.
        _rowGeneration[index] = ++_generation;
    }
    // A frame outside the current count is stored but not announced, as the model has no such row.
    if (index >= 0 && index < _count) {
        const QModelIndex row = this->index(index);
        emit dataChanged(row, row);
    }
}

int RandomAccessLoadingCollection::Count() const
{
    QMutexLocker lock(&_locker);
    return _count;
}

// A negative count becomes 0, and stored items stay. The lock must be free before endResetModel,
// because a view that reads rows in response comes back through Count and At. The reset also makes
// the loader drop its frames made ahead.
void RandomAccessLoadingCollection::SetCount(int count)
{
    beginResetModel();
    {
        QMutexLocker lock(&_locker);
        _count = std::max(0, count);
    }
    endResetModel();
    emit CountChanged();
}

void RandomAccessLoadingCollection::Clear()
{
    beginResetModel();
    {
        QMutexLocker lock(&_locker);
        _items.clear();
        _itemsLoading.clear();
        // _generation itself keeps counting, so addresses made after a clear do not repeat earlier
        // ones. _itemsUnLoading is kept too, so evicted frames still get released.
        _rowGeneration.clear();
    }
    endResetModel();
}

// Items are shared pointers, so emptying the stream frees the JPEG bytes even while someone else
// holds the item. The placeholder is left alone because many positions share it.
void RandomAccessLoadingCollection::ClearAndDispose()
{
    {
        QMutexLocker lock(&_locker);
        for (auto &[index, item] : _items)
            if (item && item != _defaultT) item->Stream = QByteArray();
    }
    Clear();
}

// Compares pointers, not pictures. The map is ordered, so the placeholder yields the lowest
// position that still holds it.
int RandomAccessLoadingCollection::IndexOf(const ThumbnailItem &item) const
{
    QMutexLocker lock(&_locker);
    if (!item || _count == 0) return -1;
    for (const auto &[index, value] : _items)
        if (value == item) return index;
    return -1;
}

QList<int> RandomAccessLoadingCollection::ItemsLoading() const
{
    QMutexLocker lock(&_locker);
    return _itemsLoading;
}

QList<ThumbnailItem> RandomAccessLoadingCollection::ItemsUnLoading() const
{
    QMutexLocker lock(&_locker);
    return _itemsUnLoading;
}

QList<int> RandomAccessLoadingCollection::RealizedPositions() const
{
    QMutexLocker lock(&_locker);
    QList<int> positions;
    for (const auto &[index, value] : _items) positions.append(index);
    return positions;
}

// Copies up to ten entries from the front and leaves them queued; PopLoadingItems removes them
// once the batch is done.
QList<int> RandomAccessLoadingCollection::TakeTopTenLoading() const
{
    QMutexLocker lock(&_locker);
    return _itemsLoading.mid(0, 10);
}

QList<ThumbnailItem> RandomAccessLoadingCollection::TakeTopTenUnloading() const
{
    QMutexLocker lock(&_locker);
    return _itemsUnLoading.mid(0, 10);
}

void RandomAccessLoadingCollection::PopLoadingItems(const QList<int> &loaded, const QList<ThumbnailItem> &released)
{
    QMutexLocker lock(&_locker);
    // Removes one entry per listed position, so requests added while the batch was rendering stay
    // queued.
    for (int i : loaded) _itemsLoading.removeOne(i);
    for (const auto &r : released) _itemsUnLoading.removeOne(r);
}

void RandomAccessLoadingCollection::ReleaseStreams(const QList<ThumbnailItem> &released)
{
    QMutexLocker lock(&_locker);
    for (const auto &r : released)
        if (r && r != _defaultT) r->Stream = QByteArray();
}

// Unlike At, this queues nothing: a missing position gives a null image.
QImage RandomAccessLoadingCollection::ThumbAt(int index) const
{
    QMutexLocker lock(&_locker);
    auto it = _items.find(index);
    return it == _items.end() || !it->second ? QImage() : it->second->Thumb;
}

int RandomAccessLoadingCollection::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : Count(); }

QVariant RandomAccessLoadingCollection::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= Count()) return {};
    // Reading a row is the list view's request for it.
    const ThumbnailItem item = const_cast<RandomAccessLoadingCollection *>(this)->At(index.row());
    switch (role) {
    case LoadedRole: return item && item != _defaultT && !item->Thumb.isNull();
    case IndexRole: return index.row();
    case ThumbRole: {
        if (!item || item == _defaultT || item->Thumb.isNull()) return QString();
        // At has released the lock by now, so it is taken again for the generation. Row 7 at
        // generation 12 gives an address ending in key/7/12, and that tail is the id requestImage
        // receives.
        QMutexLocker lock(&_locker);
        const auto g = _rowGeneration.find(index.row());
        return QStringLiteral("image://%1/%2/%3/%4")
            .arg(ThumbnailImageProvider::Id, _key)
            .arg(index.row())
            .arg(g == _rowGeneration.end() ? 0 : g->second);
    }
    default: return {};
    }
}

QHash<int, QByteArray> RandomAccessLoadingCollection::roleNames() const
{
    return {{ThumbRole, "thumb"}, {LoadedRole, "loaded"}, {IndexRole, "position"}};
}

// Uses the key and the row; the generation serves only to make the address differ. The requested
// size is ignored and the picture's own size reported. An unknown key or a malformed id gives a
// null image.
QImage ThumbnailImageProvider::requestImage(const QString &id, QSize *size, const QSize &)
{
    const QStringList parts = id.split(u'/');
    QImage image;
    if (parts.size() >= 2) {
        // the GUI thread owns the collections; image requests come from it
        if (auto *c = RandomAccessLoadingCollection::ForKey(parts[0])) image = c->ThumbAt(parts[1].toInt());
    }
    if (size) *size = image.size();
    return image;
}

// ---------------------------------------------------------------- the pass

FrameStripLoader::FrameStripLoader(RandomAccessLoadingCollection *collection, QObject *parent)
    : QObject(parent), _collection(collection)
{
    // Queued, so a pass does not start inside the data() call of a view that is still laying out.
    // Several requests from one layout gather in the queue first.
    connect(collection, &RandomAccessLoadingCollection::ItemsLoadStateChanged, this,
            &FrameStripLoader::OnItemsLoadStateChanged, Qt::QueuedConnection);
    // a cleared strip (or a new count) starts over: nothing made ahead still belongs to it
    connect(collection, &QAbstractItemModel::modelReset, this, &FrameStripLoader::ForgetAhead);
}

// The new generation is how a batch still rendering learns that its results belong to an earlier
// strip.
void FrameStripLoader::ForgetAhead()
{
    _ahead.clear();
    ++_aheadGeneration;
}

// Frames made ahead belong to the old video or size and go first. This neither clears the
// collection nor starts a pass; the next request does that.
void FrameStripLoader::Configure(QString videoPath, double previewWindowWidth, double thumbnailSize, bool isLandscape)
{
    ForgetAhead();
    _video = std::move(videoPath);
    _previewWindowWidth = previewWindowWidth;
    _thumbnailSize = thumbnailSize;
    _isLandscape = isLandscape;
}

void FrameStripLoader::OnItemsLoadStateChanged()
{
    // A request made during a pass is not lost, since RunBatches looks at the queue again after
    // each batch.
    if (_isPaging || _video.isEmpty() || _stopped) return;
    RunDetached(RunPass(), "frame strip");
}

QCoro::Task<void> FrameStripLoader::RunPass()
{
    if (_isPaging) co_return;
    _isPaging = true;
    emit PassStarted();
    QPointer<FrameStripLoader> self(this);
    const platform::media::Cancellation cancel = _cancel;
    bool failed = false;
    try {
        co_await RunBatches(cancel);
    } catch (const std::exception &e) {
        if (cancel.IsCancelled()) qCDebug(lcStrip) << "frame strip pass cancelled:" << e.what();
        else qCWarning(lcStrip) << "frame strip pass failed:" << e.what();
        failed = true;
    }
    // self is tested first because _stopped is a member. A stopped loader keeps _isPaging set and
    // does not announce the end of the pass.
    if (!self || _stopped) co_return;
    if (failed && _clearOnFailure && _collection) _collection->ClearAndDispose();
    _isPaging = false;
    emit PassFinished();
    // Positions the strip asked for while this pass was being cancelled found it
    // still running and started none of their own.
    if (cancel.IsCancelled() && _collection && !_collection->ItemsLoading().isEmpty())
        QMetaObject::invokeMethod(this, &FrameStripLoader::OnItemsLoadStateChanged, Qt::QueuedConnection);
}

namespace {
// A frame as the strip keeps it: JPEG bytes, and the picture decoded from them.
ThumbnailItem MakeThumbnail(int position, const QImage &frame)
{
    auto item = std::make_shared<ThumbnailStreamViewModel>();
    item->Index = position;
    // The buffer writes straight into the item's stream, so it is closed before the bytes are
    // decoded. If encoding fails, Thumb stays null and data() reports the row as not loaded.
    QBuffer buffer(&item->Stream);
    buffer.open(QIODevice::WriteOnly);
    frame.save(&buffer, "JPEG", 85);
    buffer.close();
    QImage decoded;
    decoded.loadFromData(item->Stream, "JPEG");
    item->Thumb = decoded;
    return item;
}

struct Rendered
{
    QList<ThumbnailItem> Made;  // the batch's frames
    QList<ThumbnailItem> Ahead; // waiting positions the decoding went by
};
} // namespace

QCoro::Task<void> FrameStripLoader::RunBatches(platform::media::Cancellation cancel)
{
    QPointer<FrameStripLoader> self(this);
    QPointer<RandomAccessLoadingCollection> collection(_collection);
    const QSize size = _isLandscape ? QSize(0, 128) : QSize(128, 0);
    // Evicted items alone keep the loop going too, so their bytes are freed even with nothing left
    // to load.
    while (self && collection && !cancel.IsCancelled()
           && (!collection->ItemsLoading().isEmpty() || !collection->ItemsUnLoading().isEmpty())) {
        // A strip cleared or laid out again while the batch renders asks anew:
        // the batch's frames and positions are no longer its own.
        const quint64 generation = _aheadGeneration;
        const QList<int> loading = collection->TakeTopTenLoading();
        const QList<ThumbnailItem> released = collection->TakeTopTenUnloading();
        QList<ThumbnailItem> made;
        if (!loading.isEmpty()) {
            // Frames made on an earlier batch's way need no decoding now. The
            // batch decodes from the keyframe before its first time, and the
            // frames of other waiting positions it goes by are kept for their
            // own batch: newest-first batches walk back through the video, so
            // that stretch is what the next batch would decode again.
            QList<int> render, passing;
            // With 29 down to 0 waiting, newest first, this batch is 29 to 20 and the passing list
            // is 19 to 0. Those the decoder meets on its way to 29 are kept in _ahead, and the
            // next batch takes them from there.
            for (int position : loading) {
                const auto ahead = _ahead.find(position);
                if (ahead != _ahead.end()) made.append(ahead->second);
                else if (!render.contains(position)) render.append(position);
            }
            for (int position : collection->ItemsLoading())
                if (!loading.contains(position) && !_ahead.count(position) && !passing.contains(position))
                    passing.append(position);
            Rendered rendered;
            if (!render.isEmpty()) {
                // Times run parallel to positions: times[k] belongs to render[k], and the job
                // pairs the returned frames by that index.
                QList<qint64> times, passingTimes;
                for (int position : render)
                    times.append(TrimController::FrameTimeUs(position, _previewWindowWidth, _thumbnailSize));
                for (int position : passing)
                    passingTimes.append(TrimController::FrameTimeUs(position, _previewWindowWidth, _thumbnailSize));
                // The job gets copies, because it runs on another thread and the loader may be
                // destroyed or configured anew meanwhile.
                const QString video = _video;
                // On the pool: the frames, each encoded, and decoded again at the strip's size.
                auto job = [video, times, passingTimes, size, cancel, render, passing]() {
                    const auto frames = platform::media::FrameStripPassing(video, times, passingTimes, size, cancel);
                    if (!frames.Ok()) throw std::runtime_error(frames.Error().Message.toStdString());
                    // Guards the indexing below, which reads one frame for each position in
                    // render.
                    if (frames.Value().Frames.size() != times.size())
                        throw std::runtime_error("fewer frames than asked for");
                    Rendered r;
                    for (qsizetype k = 0; k < render.size(); ++k)
                        r.Made.append(MakeThumbnail(render[k], frames.Value().Frames[k]));
                    for (qsizetype k = 0; k < passing.size(); ++k) {
                        // A passing time the decoder did not meet is no error; its position stays
                        // queued and is rendered in its own batch.
                        const auto passed = frames.Value().Passed.constFind(passingTimes[k]);
                        if (passed != frames.Value().Passed.cend()) r.Ahead.append(MakeThumbnail(passing[k], *passed));
                    }
                    return r;
                };
                auto task = DispatcherEx::RunOnThreadPool(std::move(job));
                try {
                    rendered = co_await task;
                } catch (...) {
                    // nothing more is asked of these positions until they are asked for again
                    if (self && !_stopped && collection && generation == _aheadGeneration)
                        collection->PopLoadingItems(loading, released);
                    // RunPass catches this, logs it and ends the pass.
                    throw;
                }
                if (!self || !collection || _stopped) co_return;
                made += rendered.Made;
                // frames made for another video or strip size, or before the strip was cleared, are not kept
                if (generation == _aheadGeneration)
                    for (const auto &item : rendered.Ahead) _ahead[item->Index] = item;
            }
        }
        if (!self || !collection || _stopped) co_return;
        // Done whatever the generation, since evicted items have left the strip either way.
        collection->ReleaseStreams(released);
        // After a clear, the same position numbers may have been asked for again. They stay queued
        // for the new strip, while this batch's frames are dropped.
        if (generation != _aheadGeneration) {
            collection->PopLoadingItems({}, released);
            continue;
        }
        collection->PopLoadingItems(loading, released);
        // what no longer waits is not kept
        const QList<int> waiting = collection->ItemsLoading();
        // This also drops the frames just used, as their positions have left the queue, and keeps
        // _ahead no larger than the queue.
        for (auto it = _ahead.begin(); it != _ahead.end();)
            it = waiting.contains(it->first) ? std::next(it) : _ahead.erase(it);
        // a later entry for the same position replaces an earlier one
        std::map<int, ThumbnailItem> results;
        for (const auto &item : made) results[item->Index] = item;
        for (const auto &[position, item] : results) collection->Set(position, item);
    }
}

} // namespace zupo
