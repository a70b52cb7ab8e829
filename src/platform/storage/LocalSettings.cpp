#include "platform/storage/LocalSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSettings>
#include <QStandardPaths>
#include <QtDebug>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include <pthread.h>
#include <sys/stat.h>

namespace platform::storage {

namespace {
// INI keeps only text, so each value carries its type: "s:text", "b:1", "i:42".
QString Encode(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString: return QStringLiteral("s:") + value.toString();
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("b:1") : QStringLiteral("b:0");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short: return QStringLiteral("i:") + QString::number(value.toLongLong());
    default: return QString();
    }
}

QVariant Decode(const QString &key, const QString &text)
{
    const QStringView body = QStringView(text).mid(2);
    if (text.startsWith(QLatin1String("s:"))) return QVariant(body.toString());
    if (text == QLatin1String("b:1")) return QVariant(true);
    if (text == QLatin1String("b:0")) return QVariant(false);
    if (text.startsWith(QLatin1String("i:"))) {
        bool ok = false;
        const qint64 v = body.toLongLong(&ok);
        if (ok) return QVariant(v);
    }
    qWarning("settings: the stored value of \"%s\" is unreadable; it counts as missing", qPrintable(key));
    return QVariant();
}

// What the file looked like when it was last read or written: a change in
// size or modification time means another writer was there.
struct Stamp
{
    bool exists = false;
    qint64 size = 0;
    qint64 seconds = 0;
    qint64 nanoseconds = 0;
    bool operator==(const Stamp &) const = default;
};

Stamp StampOf(const QByteArray &path)
{
    struct stat st {};
    if (::stat(path.constData(), &st) != 0) return {};
    return {true, qint64(st.st_size), qint64(st.st_mtim.tv_sec), qint64(st.st_mtim.tv_nsec)};
}

QHash<QString, QVariant> ContentsOf(QSettings &settings)
{
    QHash<QString, QVariant> values;
    const QStringList keys = settings.allKeys();
    values.reserve(keys.size());
    for (const QString &key : keys) values.insert(key, settings.value(key));
    return values;
}
} // namespace

// One file's values as this process sees them. Writes wait in `_pending`
// until the writer thread takes them as one batch (`_inFlight`) into the file;
// reads look there first, then at the file's contents as last read or
// written (`_values`). The lock is never held across the writer's file work.
class LocalSettings::Store
{
public:
    explicit Store(const QString &path)
        : _path(path), _nativePath(QFile::encodeName(path))
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        _stamp = StampOf(_nativePath);
        _reader = std::make_unique<QSettings>(path, QSettings::IniFormat);
        _values = ContentsOf(*_reader);
        _thread = std::thread([this] { Write(); });
    }

    ~Store()
    {
        {
            std::lock_guard locker(_lock);
            _stop = true;
        }
        _wake.notify_one();
        _thread.join(); // the writer empties `_pending` before it ends
    }

    QString Path() const { return _path; }

    QVariant Raw(const QString &key)
    {
        std::lock_guard locker(_lock);
        for (const Changes *changes : {&_pending, &_inFlight}) {
            const auto it = changes->constFind(key);
            if (it != changes->constEnd()) return it->has_value() ? QVariant(**it) : QVariant();
        }
        ReadAgainIfChanged();
        return _values.value(key);
    }

    void Put(const QString &key, std::optional<QString> encoded)
    {
        {
            std::lock_guard locker(_lock);
            _pending.insert(key, std::move(encoded));
        }
        _wake.notify_one();
    }

    void Flush()
    {
        std::unique_lock locker(_lock);
        _written.wait(locker, [this] { return _pending.isEmpty() && !_writing; });
    }

private:
    using Changes = QHash<QString, std::optional<QString>>;

    // Under the lock. While the writer syncs, the file is ours and its
    // contents arrive with the writer's batch; otherwise a changed file is
    // read again (QSettings re-reads it only when it changed).
    void ReadAgainIfChanged()
    {
        if (_writing) return;
        const Stamp now = StampOf(_nativePath);
        if (now == _stamp) return;
        _reader->sync();
        _values = ContentsOf(*_reader);
        _stamp = now;
    }

    void Write()
    {
        pthread_setname_np(pthread_self(), "zupo-settings");
        // Made on this thread: QSettings posts itself an update request on
        // each change, which must not reach it on another thread's loop.
        QSettings settings(_path, QSettings::IniFormat);
        std::unique_lock locker(_lock);
        for (;;) {
            _wake.wait(locker, [this] { return _stop || !_pending.isEmpty(); });
            if (_pending.isEmpty()) break; // stopping, and nothing is left
            const Changes batch = std::exchange(_pending, {});
            _inFlight = batch;
            _writing = true;
            locker.unlock();

            // QSettings drops the removal of a key it has not read: one that
            // another process wrote since this one last read the file stayed.
            if (std::any_of(batch.cbegin(), batch.cend(), [](const auto &v) { return !v.has_value(); })) settings.sync();
            for (auto it = batch.cbegin(); it != batch.cend(); ++it) {
                if (it->has_value()) settings.setValue(it.key(), **it);
                else settings.remove(it.key());
            }
            settings.sync(); // also takes in what the other process wrote meanwhile
            if (settings.status() != QSettings::NoError)
                qWarning("settings: could not write %s", qPrintable(settings.fileName()));
            QCoreApplication::removePostedEvents(&settings, QEvent::UpdateRequest); // this thread has no loop
            const Stamp stamp = StampOf(_nativePath);
            QHash<QString, QVariant> values = ContentsOf(settings);

            locker.lock();
            _values = std::move(values);
            _stamp = stamp;
            _inFlight.clear();
            _writing = false;
            _written.notify_all();
        }
    }

    const QString _path;
    const QByteArray _nativePath;
    std::mutex _lock;
    std::condition_variable _wake;    // something to write, or stop
    std::condition_variable _written; // a batch is in the file
    std::unique_ptr<QSettings> _reader; // used under the lock, never while the writer syncs
    QHash<QString, QVariant> _values;
    Stamp _stamp;
    Changes _pending;
    Changes _inFlight;
    bool _writing = false;
    bool _stop = false;
    std::thread _thread;
};

QString LocalSettings::DefaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/settings.ini");
}

LocalSettings &LocalSettings::Current()
{
    static LocalSettings settings(DefaultPath());
    return settings;
}

LocalSettings::LocalSettings(const QString &iniPath)
{
    // Containers on one file share its store, so none reads an older value
    // than another one of this process has written.
    static std::mutex lock;
    static auto *stores = new QHash<QString, std::weak_ptr<Store>>(); // never destroyed: outlives static containers
    const QString path = QFileInfo(iniPath).absoluteFilePath();
    std::lock_guard locker(lock);
    std::weak_ptr<Store> &entry = (*stores)[path];
    _store = entry.lock();
    if (!_store) {
        _store = std::make_shared<Store>(path);
        entry = _store;
    }
}

LocalSettings::~LocalSettings() = default;

QString LocalSettings::Path() const { return _store->Path(); }

bool LocalSettings::ContainsKey(const QString &key) const { return Value(key).isValid(); }

QVariant LocalSettings::Value(const QString &key) const
{
    const QVariant raw = _store->Raw(key);
    if (!raw.isValid()) return QVariant();
    return Decode(key, raw.toString());
}

bool LocalSettings::SetValue(const QString &key, const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        Remove(key);
        return true;
    }
    const QString encoded = Encode(value);
    if (encoded.isNull()) {
        qWarning("settings: \"%s\" cannot hold a value of type %s", qPrintable(key), value.typeName());
        return false;
    }
    _store->Put(key, encoded);
    return true;
}

void LocalSettings::Remove(const QString &key) { _store->Put(key, std::nullopt); }

void LocalSettings::Flush() { _store->Flush(); }

} // namespace platform::storage
