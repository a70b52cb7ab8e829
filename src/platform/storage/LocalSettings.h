#pragma once
// The application's local settings container: a key-value store that survives
// restarts and is shared with the background task process. Values are typed:
// string, Boolean or 64-bit integer; writing a null value removes the key.
//
// Backed by an INI file through QSettings. Writing the file (lock file, write,
// fdatasync, rename) can take tens of milliseconds on a busy disk, so writes
// never touch it on the caller's thread: they are kept in memory, where every
// read of this process sees them at once, and a writer thread puts whatever
// is pending into the file in one sync. Reads are answered from memory too;
// when the file changed under us (the other process wrote it) it is read
// again first. Containers on the same file within one process share one
// store, as QSettings shares its file. One instance may be used from several
// threads.

#include <QString>
#include <QVariant>
#include <memory>

namespace platform::storage {

class LocalSettings
{
public:
    // The container of this application: "settings.ini" in the config folder.
    static LocalSettings &Current();
    static QString DefaultPath();

    explicit LocalSettings(const QString &iniPath);
    // Writes what is still pending before it goes (when it is the last
    // container on its file).
    ~LocalSettings();
    LocalSettings(const LocalSettings &) = delete;
    LocalSettings &operator=(const LocalSettings &) = delete;

    bool ContainsKey(const QString &key) const;
    // An invalid QVariant when the key has no value; otherwise a QString,
    // bool or qint64.
    QVariant Value(const QString &key) const;
    // QString, bool and any integer type are stored as they are; a null or
    // invalid QVariant removes the key. Other types are refused (returns false).
    // The file is written soon after, off this thread.
    bool SetValue(const QString &key, const QVariant &value);
    void Remove(const QString &key);

    // Returns once every write made so far is in the file: before another
    // process is started to read it, and at shutdown.
    void Flush();

    QString Path() const;

    class Store;

private:
    std::shared_ptr<Store> _store;
};

} // namespace platform::storage
