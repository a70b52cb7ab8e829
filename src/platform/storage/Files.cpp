#include <functional>
#include "platform/storage/Files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QPointer>
#include <QtDebug>
#include <QFileInfo>
#include <QFuture>
#include <QHash>
#include <QPromise>

#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoroFuture>
#include <coroutine>
#include <memory>
#include <vector>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include <pthread.h>

namespace platform::storage {

namespace {
QString Ensure(const QString &path)
{
    if (path.isEmpty() || !QDir().mkpath(path))
        throw StorageError(QStringLiteral("cannot create the folder %1").arg(path));
    return path;
}
} // namespace

QString LocalFolder()
{
    return Ensure(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
}

QString LocalCacheFolder()
{
    return Ensure(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
}

QString TemporaryFolder()
{
    const QString app = QCoreApplication::applicationName().isEmpty() ? QStringLiteral("zupo")
                                                                      : QCoreApplication::applicationName();
    return Ensure(QStandardPaths::writableLocation(QStandardPaths::TempLocation) + u'/' + app);
}

namespace {
// Queued writes, one file at a time, on a thread of their own. A file has at
// most one write waiting (a newer one takes its place and its waiters) and
// at most one being written; reads look at both before the disk.
class Writer
{
public:
    static Writer &Instance()
    {
        static Writer writer;
        return writer;
    }

    ~Writer()
    {
        {
            std::lock_guard locker(_lock);
            _stop = true;
        }
        _wake.notify_one();
        _thread.join(); // the writer empties the queue before it ends
    }

    // content: no value for a removal.
    QFuture<bool> Put(const QString &path, std::optional<QByteArray> content)
    {
        auto promise = std::make_shared<QPromise<bool>>();
        promise->start();
        QFuture<bool> done = promise->future();
        const QString key = Key(path);
        {
            std::lock_guard locker(_lock);
            auto it = _waiting.find(key);
            if (it == _waiting.end()) {
                _order.push_back(key);
                it = _waiting.insert(key, {});
            }
            it->content = std::move(content);
            it->promises.push_back(std::move(promise));
        }
        _wake.notify_one();
        return done;
    }

    // What the file holds once its queued work is done, when some is queued:
    // the newest content, or no value for a removal.
    std::optional<std::optional<QByteArray>> Queued(const QString &path)
    {
        const QString key = Key(path);
        std::lock_guard locker(_lock);
        const auto it = _waiting.constFind(key);
        if (it != _waiting.constEnd()) return it->content;
        if (_writing && _current == key) return _currentContent;
        return std::nullopt;
    }

    void Flush()
    {
        std::unique_lock locker(_lock);
        _idle.wait(locker, [this] { return _order.empty() && !_writing; });
    }

    void SetHook(std::function<void(const QString &, const QByteArray &)> hook)
    {
        std::lock_guard locker(_lock);
        _hook = std::move(hook);
    }

private:
    struct Entry
    {
        std::optional<QByteArray> content;
        std::vector<std::shared_ptr<QPromise<bool>>> promises;
    };

    Writer() : _thread([this] { Run(); }) {}

    static QString Key(const QString &path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

    static bool Commit(const QString &path, const QByteArray &content, const std::function<void(const QString &, const QByteArray &)> &hook)
    {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
            qWarning("storage: could not write %s: %s", qPrintable(path), qPrintable(file.errorString()));
            return false;
        }
        if (hook) hook(path, content);
        if (!file.commit()) {
            qWarning("storage: could not write %s: %s", qPrintable(path), qPrintable(file.errorString()));
            return false;
        }
        return true;
    }

    static bool Remove(const QString &path)
    {
        QFile file(path);
        if (!file.exists() || file.remove()) return true;
        qWarning("storage: could not remove %s: %s", qPrintable(path), qPrintable(file.errorString()));
        return false;
    }

    void Run()
    {
        pthread_setname_np(pthread_self(), "zupo-files");
        std::unique_lock locker(_lock);
        for (;;) {
            _wake.wait(locker, [this] { return _stop || !_order.empty(); });
            if (_order.empty()) break; // stopping, and nothing is left
            const QString key = _order.front();
            _order.pop_front();
            Entry entry = _waiting.take(key);
            _current = key;
            _currentContent = entry.content;
            _writing = true;
            const auto hook = _hook;
            locker.unlock();

            const bool ok = entry.content ? Commit(key, *entry.content, hook) : Remove(key);

            locker.lock();
            _writing = false;
            _current.clear();
            _currentContent.reset();
            _idle.notify_all();
            locker.unlock();
            // After the file is no longer served from memory: a waiter that
            // reads it next reads the disk.
            for (const auto &promise : entry.promises) {
                promise->addResult(ok);
                promise->finish();
            }
            locker.lock();
        }
    }

    std::mutex _lock;
    std::condition_variable _wake; // something to write, or stop
    std::condition_variable _idle; // a write is done
    QHash<QString, Entry> _waiting;
    std::deque<QString> _order; // the files of `_waiting`, oldest first
    QString _current;
    std::optional<QByteArray> _currentContent;
    bool _writing = false;
    bool _stop = false;
    std::function<void(const QString &, const QByteArray &)> _hook;
    std::thread _thread; // last: it starts once the rest is made
};
} // namespace

std::optional<QByteArray> ReadFile(const QString &path)
{
    if (auto queued = Writer::Instance().Queued(path)) return *queued;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    return content;
}

void WriteFileLater(const QString &path, const QByteArray &content) { Writer::Instance().Put(path, content); }

void RemoveFileLater(const QString &path) { Writer::Instance().Put(path, std::nullopt); }

QCoro::Task<void> WriteFileAsync(QString path, QByteArray content)
{
    QFuture<bool> written = Writer::Instance().Put(path, std::move(content));
    if (!co_await written) throw StorageError(QStringLiteral("cannot write %1").arg(path));
}

bool WriteFileAtomically(const QString &path, const QByteArray &content)
{
    QFuture<bool> written = Writer::Instance().Put(path, content);
    written.waitForFinished();
    return written.result();
}

void FlushFileWrites() { Writer::Instance().Flush(); }

void SetBeforeSyncHook(std::function<void(const QString &path, const QByteArray &content)> hook) { Writer::Instance().SetHook(std::move(hook)); }

namespace {
// Awaits the stream's next news: more to read, its end, its close or its end of life.
// The waiting coroutine resumes from the event loop, not inside the stream's signal.
struct MoreToRead
{
    QIODevice *stream;
    std::shared_ptr<std::vector<QMetaObject::Connection>> connections =
        std::make_shared<std::vector<QMetaObject::Connection>>();

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        auto fired = std::make_shared<bool>(false);
        auto wake = [handle, fired, connections = connections] {
            if (*fired) return;
            *fired = true;
            for (const auto &c : *connections) QObject::disconnect(c);
            QTimer::singleShot(0, [handle] { handle.resume(); });
        };
        connections->push_back(QObject::connect(stream, &QIODevice::readyRead, wake));
        connections->push_back(QObject::connect(stream, &QIODevice::readChannelFinished, wake));
        connections->push_back(QObject::connect(stream, &QIODevice::aboutToClose, wake));
        connections->push_back(QObject::connect(stream, &QObject::destroyed, wake));
    }
    void await_resume() const noexcept {}
};
} // namespace

namespace {
// Hands the stream's bytes to sink while they arrive, until its end; false
// when the stream failed (a read gave -1 before its end) or went away.
QCoro::Task<bool> Pump(QIODevice *source, const std::function<void(const char *, qint64)> &sink)
{
    QPointer<QIODevice> stream(source);
    std::vector<char> buffer(64 * 1024);
    while (true) {
        if (!stream) co_return false;
        const qint64 n = stream->read(buffer.data(), qint64(buffer.size()));
        if (n < 0 && !stream->atEnd()) co_return false;
        if (n <= 0) {
            if (stream->atEnd() || !stream->isOpen()) co_return true;
            // named, not a temporary of the co_await: g++ 12 destroys such a
            // temporary twice, releasing its shared connection list twice
            MoreToRead more{stream};
            co_await more;
            continue;
        }
        sink(buffer.data(), n);
    }
}
} // namespace

QCoro::Task<std::optional<qint64>> WriteStreamAtomically(QString path, QIODevice *source)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw StorageError(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    qint64 total = 0;
    const std::function<void(const char *, qint64)> write = [&file, &path, &total](const char *data, qint64 n) {
        if (file.write(data, n) != n)
            throw StorageError(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
        total += n;
    };
    QCoro::Task<bool> pumping = Pump(source, write);
    if (!co_await pumping) co_return std::nullopt; // the file is discarded with the QSaveFile
    // The commit syncs the file to disk, which can take a long while on a busy
    // disk: it runs on a pool thread so the GUI thread does not wait. Nothing
    // else touches the file meanwhile; this coroutine owns it and is suspended.
    auto commit = [&file] { return file.commit(); };
    QFuture<bool> committing = QtConcurrent::run(commit);
    const bool committed = co_await committing;
    if (!committed) throw StorageError(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    co_return total;
}

QCoro::Task<std::optional<QByteArray>> ReadStreamToEnd(QIODevice *source)
{
    QByteArray bytes;
    const std::function<void(const char *, qint64)> append = [&bytes](const char *data, qint64 n) { bytes.append(data, n); };
    QCoro::Task<bool> pumping = Pump(source, append);
    if (!co_await pumping) co_return std::nullopt;
    co_return bytes;
}

} // namespace platform::storage
