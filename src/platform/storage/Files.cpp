#include <functional>
#include "platform/storage/Files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QPointer>
#include <QtDebug>

#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoroFuture>
#include <coroutine>
#include <memory>
#include <vector>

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

std::optional<QByteArray> ReadFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    return content;
}

bool WriteFileAtomically(const QString &path, const QByteArray &content)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit()) {
        qWarning("storage: could not write %s: %s", qPrintable(path), qPrintable(file.errorString()));
        return false;
    }
    return true;
}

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
