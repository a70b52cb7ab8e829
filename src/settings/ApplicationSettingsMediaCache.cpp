// The media cache list (the videos of "zupoCache" and the list file beside
// them) and the contact cache of the find-friends page.

#include "settings/ApplicationSettings.h"
#include "core/async/AsyncSemaphore.h"
#include "core/async/DispatcherEx.h"
#include "core/FolderHelper.h"
#include "settings/ZupoCacheList.h"
#include "models/ZupoCacheModel.h"
#include "models/ZupoUserModel.h"
#include "platform/storage/Files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QSaveFile>

Q_LOGGING_CATEGORY(lcMediaCache, "zupo.mediacache")

namespace zupo {

namespace {
const QString kListFile = QStringLiteral("CachedZuposList");
const QString kContactsFile = QStringLiteral("contacts");

// Post ids are decimal numbers as the server sends them; nothing else may
// become a file name in the cache folder.
bool IsPlainPostId(const QString &id)
{
    // Only 1 to 32 ASCII digits pass. That keeps separators and dots out of the paths built from
    // an id, and no id can equal the name of the list file, which is made of letters: "12345"
    // passes, "12/3" and "CachedZuposList" do not.
    if (id.isEmpty() || id.size() > 32) return false;
    for (QChar c : id)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// One millisecond is 10000 units and the constant is the distance from year 1 to the Unix epoch,
// so one millisecond past 1970-01-01 UTC gives 621355968000010000.
qint64 UtcTicksNow()
{
    // 100-nanosecond units since 0001-01-01 UTC
    return QDateTime::currentMSecsSinceEpoch() * 10000 + Q_INT64_C(621355968000000000);
}
} // namespace

// What the cache methods share between calls. Trims take turns on the single permit of _mutex,
// pendingTrims counts those begun and not yet finished, and idleWaiters holds the coroutines to
// resume when that count falls to zero.
struct MediaCacheState
{
    // The list is a child object of the settings. This pointer turns null if the list is
    // destroyed, and GetCacheList then builds a new one.
    QPointer<ZupoCacheList> _zupoCacheModel;
    AsyncSemaphore _mutex{ 1 };
    QString _lastErrorDeletingId;
    int pendingTrims = 0;
    std::vector<std::coroutine_handle<>> idleWaiters;
};

namespace {
MediaCacheState &State(std::shared_ptr<MediaCacheState> &state)
{
    if (!state) state = std::make_shared<MediaCacheState>();
    return *state;
}
} // namespace

// Builds the list on first use from the file beside the videos or, if that yields nothing, from
// the earlier store. Read failures are logged and end in an empty list, not in an exception. The
// settings object is the list's parent, so callers must not delete it.
QCoro::Task<ZupoCacheList *> ApplicationSettings::GetCacheList()
{
    MediaCacheState &s = State(_mediaCache);
    if (s._zupoCacheModel) co_return s._zupoCacheModel.data();

    std::optional<RecordList<ZupoCacheModel>> items;
    try {
        const QString folder = FolderHelper::GetCachedZuposFolder();
        const auto text = platform::storage::ReadFile(QDir(folder).filePath(kListFile));
        if (text && !Serialization::IsBlank(*text)) {
            RecordList<ZupoCacheModel> read;
            for (auto &item : Serialization::DeserializeList<ZupoCacheModel>(QString::fromUtf8(*text)))
                read.append(std::shared_ptr<ZupoCacheModel>(std::move(item)));
            // Set only after the whole file has parsed, so a missing, blank or damaged file leaves
            // items unset and the earlier store is tried. A file that parses to an empty list
            // counts as read.
            items = read;
        }
    } catch (const std::exception &e) {
        qCWarning(lcMediaCache) << "media cache list unreadable, starting anew:" << e.what();
    }
    if (!items) {
        // The list used to live among the settings files: read it once and remove it there.
        try {
            items = co_await GetFileList<ZupoCacheModel>(kListFile);
            // The records are already in items, so a failure to remove the old file is logged
            // without losing them.
            co_await RemoveFileObject(kListFile);
        } catch (const std::exception &e) {
            qCWarning(lcMediaCache) << "earlier media cache list not migrated:" << e.what();
        }
    }

    QList<ZupoCacheList::Item> kept;
    // A PostId later names a file to unlink, so a record whose id is not plain digits is left out
    // here.
    for (const auto &item : items.value_or(RecordList<ZupoCacheModel>()))
        if (item && IsPlainPostId(item->PostId())) kept.append(item);
    // The constructor raises no event and the handler is connected afterwards, so loading old
    // entries neither starts a trim nor changes ZupoCacheSize.
    auto *list = new ZupoCacheList(kept, this);
    connect(list, &ZupoCacheList::CollectionChanged, this,
            [this, list](ZupoCacheList::Change change, const QList<ZupoCacheList::Item> &newItems) {
                // runs by itself; WhenCacheTrimmed awaits it
                ZupoCacheModel_CollectionChanged(list, int(change), newItems);
            });
    if (s._zupoCacheModel) s._zupoCacheModel->deleteLater();
    s._zupoCacheModel = list;
    co_return list;
}

QCoro::Task<void> ApplicationSettings::SaveCacheList(QList<std::shared_ptr<ZupoCacheModel>> list)
{
    // Serialize works on raw pointers; the list, taken by value, keeps their owners alive
    // meanwhile. A failed write is logged and not passed on to the caller.
    try {
        QList<ZupoCacheModel *> raw;
        for (const auto &i : list) raw.append(i.get());
        const QString path = QDir(FolderHelper::GetCachedZuposFolder()).filePath(kListFile);
        co_await platform::storage::WriteFileAsync(path, Serialization::Serialize(raw).toUtf8());
    } catch (const std::exception &e) {
        qCWarning(lcMediaCache) << "media cache list not saved:" << e.what();
    }
    co_return;
}

// Stores the stream under the post's id and returns its file URL, or an empty QUrl if the id is
// refused or the stream fails. The stream is closed whether or not the video is kept, but not
// deleted. Appending the entry starts the trim, which adds the size, evicts and saves the list, so
// none of that is done here; await WhenCacheTrimmed to see it finished.
QCoro::Task<QUrl> ApplicationSettings::SetZupoCacheFile(QString zupoId, QIODevice *zupoStream)
{
    if (!IsPlainPostId(zupoId)) {
        qCWarning(lcMediaCache) << "post id is not a plain id; its video is not cached";
        if (zupoStream) zupoStream->close();
        co_return QUrl();
    }
    const QString folder = FolderHelper::GetCachedZuposFolder();
    const QString path = QDir(folder).filePath(zupoId);
    // Written while the stream arrives; a stream that fails (a download cut
    // off, or one past its size limit) leaves no file and no entry.
    QPointer<QIODevice> stream(zupoStream);
    const std::optional<qint64> written = co_await platform::storage::WriteStreamAtomically(path, zupoStream);
    // The stream may have been destroyed during the wait; the QPointer is null then.
    if (stream) stream->close();
    if (!written) {
        qCInfo(lcMediaCache) << "video not cached: its download failed";
        co_return QUrl();
    }
    const qint64 size = *written;

    ZupoCacheList *list = co_await GetCacheList();
    // A second download of a post replaces its entry: two entries for one
    // file would let the older one's eviction delete the newer one's video.
    for (qsizetype i = 0; i < list->Count(); ++i) {
        const auto &old = list->Items().at(i);
        if (old && old->PostId() == zupoId) {
            // The change handler ignores removals, so the old size is taken off by hand. With 50
            // MB recorded, an old file of 10 MB and a new one of 12 MB, this leaves 40 and the
            // trim started by Append brings it to 52.
            SetZupoCacheSize(ZupoCacheSize() - old->Bytes());
            list->RemoveAt(i);
            break;
        }
    }
    auto entry = std::make_shared<ZupoCacheModel>();
    entry->SetPostId(zupoId);
    entry->SetTimeCached(UtcTicksNow());
    entry->SetBytes(size);
    list->Append(entry);
    co_return QUrl::fromLocalFile(path);
}

// Answers from the list alone, without looking for the file on disk. A refused id, an unknown post
// and a failed lookup all give nullopt.
QCoro::Task<std::optional<QUrl>> ApplicationSettings::GetZupoCacheFilepath(QString zupoId)
{
    try {
        if (!IsPlainPostId(zupoId)) co_return std::nullopt;
        ZupoCacheList *list = co_await GetCacheList();
        for (const auto &item : list->Items())
            if (item && item->PostId() == zupoId)
                co_return QUrl::fromLocalFile(QDir(FolderHelper::GetCachedZuposFolder()).filePath(zupoId));
    } catch (const std::exception &e) {
        qCWarning(lcMediaCache) << "media cache lookup failed:" << e.what();
    }
    co_return std::nullopt;
}

QCoro::Task<void> ApplicationSettings::ZupoCacheModel_CollectionChanged(ZupoCacheList *sender, int change,
                                                                        QList<std::shared_ptr<ZupoCacheModel>> newItems)
{
    // The RemoveAt and Repopulate calls below raise events of their own; without this test a
    // removal would start another trim.
    if (ZupoCacheList::Change(change) != ZupoCacheList::Change::Add) co_return;
    MediaCacheState &s = State(_mediaCache);
    // Counted before the first suspension. QCoro tasks start at once, so the trim is already
    // pending when Append returns and a WhenCacheTrimmed called right after it does wait.
    ++s.pendingTrims;
    QPointer<ZupoCacheList> list(sender);
    if (!co_await s._mutex.WaitAsync()) co_return; // the cache's state went while this trim waited
    try {
        QList<std::shared_ptr<ZupoCacheModel>> added;
        qint64 newItemSize = 0;
        for (const auto &i : newItems)
            if (i) {
                added.append(i);
                newItemSize += i->Bytes();
            }
        // Read only once the turn has come, since the trim before this one may have stored a new
        // size.
        qint64 cacheSize = ZupoCacheSize() + newItemSize;
        bool hasError = false;
        // The oldest entry is first. At most one eviction is tried per addition, which is enough
        // to bring a list that is one over the limit back to it.
        if (list && list->Count() > MaxCachedZupos) {
            const auto toDelete = list->Items().first();
            const QString folder = FolderHelper::GetCachedZuposFolder();
            const QString id = toDelete ? toDelete->PostId() : QString();
            const QString path = QDir(folder).filePath(id);
            const QFileInfo info(path);
            if (!toDelete || !IsPlainPostId(id) || !info.exists()) {
                // not there (or never a file of ours): drop the entry
                hasError = true;
                list->RemoveAt(0);
            } else if (!info.isFile()) {
                // something that is not a video file has the name: drop at once
                hasError = true;
                list->RemoveAt(0);
            } else {
                // Unlinking a large file can take a while on a busy disk: not on the GUI thread.
                auto remove = [path] { return QFile::remove(path); };
                const bool removed = co_await DispatcherEx::RunOnThreadPool(std::move(remove));
                // the list may have changed while the file went: drop that entry, wherever it is now
                const qsizetype at = list ? list->Items().indexOf(toDelete) : -1;
                if (removed) {
                    cacheSize -= toDelete->Bytes();
                    if (at >= 0) list->RemoveAt(at);
                } else {
                    // The same entry failing twice in a row is given up.
                    hasError = true;
                    // The first failure keeps the entry and records its id below. If the next
                    // addition picks the same entry and its file again cannot be removed, the ids
                    // match and the entry goes although the file stays.
                    if (at >= 0 && id == s._lastErrorDeletingId) list->RemoveAt(at);
                    s._lastErrorDeletingId = list && list->Count() ? list->Items().first()->PostId() : QString();
                }
            }
            if (hasError) {
                // An entry dropped on error had no bytes subtracted, so the total is taken from
                // the folder itself. If that cannot be measured either, the computed total stands.
                const std::optional<qint64> measured = FolderHelper::GetFolderSize(folder);
                if (measured) {
                    if (*measured == newItemSize && list) {
                        // The folder holds no more than the new bytes, so the list restarts with
                        // the new items alone. Repopulate raises Add for each, and those trims
                        // wait for this turn and count the bytes again, hence the zero: for one
                        // new 5 MB file, 0 is stored now and the next trim makes it 5.
                        list->Repopulate(added);
                        cacheSize = 0;
                    } else {
                        cacheSize = *measured;
                    }
                }
            }
        }
        SetZupoCacheSize(cacheSize);
        if (list) co_await SaveCacheList(list->Items());
    } catch (const std::exception &e) {
        qCWarning(lcMediaCache) << "media cache trimming failed:" << e.what();
    }
    // Placed after the catch, so a trim that threw also gives up its turn and leaves the count.
    // Otherwise later trims and WhenCacheTrimmed would wait forever.
    s._mutex.Release();
    if (--s.pendingTrims == 0) {
        // Moved out first, because a resumed waiter may queue itself again. Resuming goes through
        // the event loop, so no waiter runs inside this coroutine.
        auto waiters = std::move(s.idleWaiters);
        s.idleWaiters.clear();
        for (auto h : waiters)
            QMetaObject::invokeMethod(QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
    }
}

QCoro::Task<void> ApplicationSettings::WhenCacheTrimmed()
{
    // The loop below tests the count again after each resume: resumption is queued, and a new trim
    // may have begun in between.
    MediaCacheState &s = State(_mediaCache);
    struct IdleAwaiter
    {
        MediaCacheState &state;
        bool await_ready() const noexcept { return state.pendingTrims == 0; }
        void await_suspend(std::coroutine_handle<> h) { state.idleWaiters.push_back(h); }
        void await_resume() const noexcept {}
    };
    while (s.pendingTrims > 0) co_await IdleAwaiter{ s };
}

bool ApplicationSettings::IsTrimmingCache() const { return _mediaCache && _mediaCache->pendingTrims > 0; }

// Nothing is caught here, so unlike with SaveCacheList a failed write reaches the caller as an
// exception.
QCoro::Task<void> ApplicationSettings::SaveContactCacheList(RecordList<ZupoUserModel> items)
{
    const QString folder = FolderHelper::GetCachedContactsFolder();
    QList<ZupoUserModel *> raw;
    for (const auto &i : items) raw.append(i.get());
    co_await platform::storage::WriteFileAsync(QDir(folder).filePath(kContactsFile), Serialization::Serialize(raw).toUtf8());
}

// Callers must tell three outcomes apart: a StorageError when no file could be read, nullopt when
// the file is blank, and otherwise the parsed list. A parse error is not caught either.
QCoro::Task<std::optional<RecordList<ZupoUserModel>>> ApplicationSettings::GetContactCacheList()
{
    const QString folder = FolderHelper::GetCachedContactsFolder();
    const auto text = platform::storage::ReadFile(QDir(folder).filePath(kContactsFile));
    if (!text) throw platform::storage::StorageError(QStringLiteral("no contact cache"));
    if (Serialization::IsBlank(*text)) co_return std::nullopt;
    RecordList<ZupoUserModel> out;
    for (auto &u : Serialization::DeserializeList<ZupoUserModel>(QString::fromUtf8(*text)))
        out.append(std::shared_ptr<ZupoUserModel>(std::move(u)));
    co_return out;
}

void ApplicationSettings::ClearContactCache()
{
    try {
        platform::storage::RemoveFileLater(QDir(FolderHelper::GetCachedContactsFolder()).filePath(kContactsFile));
    } catch (const std::exception &e) {
        qCWarning(lcMediaCache) << "contact cache not cleared:" << e.what();
    }
}

} // namespace zupo
