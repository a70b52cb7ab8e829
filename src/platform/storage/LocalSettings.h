#pragma once
// The application's local settings container: a key-value store that survives
// restarts and is shared with the background task process. Values are typed:
// string, Boolean or 64-bit integer; writing a null value removes the key.
//
// Backed by an INI file through QSettings. Every read re-syncs with the file
// so that a value written by the other process is seen; every write is
// flushed at once. One instance may be used from several threads.

#include <QMutex>
#include <QSettings>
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

    bool ContainsKey(const QString &key) const;
    // An invalid QVariant when the key has no value; otherwise a QString,
    // bool or qint64.
    QVariant Value(const QString &key) const;
    // QString, bool and any integer type are stored as they are; a null or
    // invalid QVariant removes the key. Other types are refused (returns false).
    bool SetValue(const QString &key, const QVariant &value);
    void Remove(const QString &key);

    QString Path() const;

private:
    mutable QMutex _lock;
    std::unique_ptr<QSettings> _settings;
};

} // namespace platform::storage
