#pragma once
// Storage under the settings store: plain values in the local settings
// container, secure objects as JSON in the credential vault (resource "Zupo",
// user name = key), file objects as JSON files in "settingsExt" (file name =
// key). Secure and file objects pass through one in-memory cache so each is
// read at most once per run; the cache is guarded by a lock that is never held
// across a vault or file operation.
//
// Bad stored data never reaches the caller as a half-read record: a missing,
// empty, blank, truncated or non-JSON entry yields the caller's default (one
// log line), and a vault that cannot be reached behaves as empty.

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVariant>
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "core/json/DateTime.h"
#include "core/json/Serialization.h"

namespace platform::storage { class LocalSettings; }
namespace platform::security { class ICredentialVault; }

namespace zupo {

// A list of records as the settings files hold them.
template <typename T>
using RecordList = QList<std::shared_ptr<T>>;

// A stored plain value of another type than the one asked for.
class SettingTypeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class ApplicationSettingsBase : public QObject
{
    Q_OBJECT
public:
    static inline const QString SecureResourceAppKey = QStringLiteral("Zupo");

    // nullptr: the application's container and vault.
    explicit ApplicationSettingsBase(platform::storage::LocalSettings *settings = nullptr,
                                     platform::security::ICredentialVault *vault = nullptr,
                                     QObject *parent = nullptr);

    // ---- plain values. A stored value of another type throws SettingTypeError.
    QString GetValue(const QString &key, const QString &defaultValue) const;
    bool GetValue(const QString &key, bool defaultValue) const;
    qint64 GetValue(const QString &key, qint64 defaultValue) const;
    std::optional<qint64> GetValue(const QString &key, std::optional<qint64> defaultValue) const;
    // QString, bool or an integer; a null QVariant (or null QString) removes the key.
    void SetValue(const QString &key, const QVariant &value);
    // Ticks as written; read back marked as UTC.
    std::optional<DateTime> GetDateTime(const QString &key) const;
    void SetDateTime(const QString &key, const std::optional<DateTime> &value);

    // ---- secure objects (vault), synchronous
    template <typename T>
    std::shared_ptr<T> GetSecureObject(const QString &key, std::shared_ptr<T> defaultObj = nullptr)
    {
        return ObjectOf<T>(GetSecureAny(key, std::any(std::move(defaultObj)), &DecodeObject<T>));
    }
    // False when the vault could not be changed (locked or unreachable); the
    // in-memory value is the new one all the same.
    template <typename T>
    bool SetSecureObject(const QString &key, std::shared_ptr<T> obj)
    {
        const QString text = Serialization::Serialize(obj.get());
        return SetSecureAny(key, std::any(std::move(obj)), text);
    }

    // ---- file objects ("settingsExt"), for coroutines
    template <typename T>
    QCoro::Task<std::shared_ptr<T>> GetFileObject(QString key, std::shared_ptr<T> defaultObj = nullptr)
    {
        co_return ObjectOf<T>(GetFileAny(key, std::any(std::move(defaultObj)), &DecodeObject<T>));
    }
    // Throws platform::storage::StorageError when the file cannot be written or removed.
    template <typename T>
    QCoro::Task<void> SetFileObject(QString key, std::shared_ptr<T> obj)
    {
        const QString text = Serialization::Serialize(obj.get());
        SetFileAny(key, std::any(std::move(obj)), text);
        co_return;
    }
    template <typename T>
    QCoro::Task<RecordList<T>> GetFileList(QString key)
    {
        // a cached null (after RemoveFileObject) reads as an empty list
        const std::any value = GetFileAny(key, std::any(RecordList<T>()), &DecodeList<T>);
        co_return value.has_value() ? std::any_cast<RecordList<T>>(value) : RecordList<T>();
    }
    template <typename T>
    QCoro::Task<void> SetFileList(QString key, RecordList<T> list)
    {
        QList<T *> raw;
        for (const auto &item : list) raw.append(item.get());
        const QString text = Serialization::Serialize(raw);
        SetFileAny(key, std::any(std::move(list)), text);
        co_return;
    }
    // Removes the file and caches null for the key.
    QCoro::Task<void> RemoveFileObject(QString key);

    // Writes obj's JSON text as a plain value (kept for completeness; the
    // settings store does not use it).
    void SetObject(const QString &key, std::shared_ptr<QObject> obj);

    platform::storage::LocalSettings &Container() const { return *_settings; }

protected:
    template <typename T>
    static std::any DecodeObject(const QString &text)
    {
        return std::shared_ptr<T>(Serialization::Deserialize<T>(text));
    }
    template <typename T>
    static std::any DecodeList(const QString &text)
    {
        RecordList<T> list;
        for (auto &item : Serialization::DeserializeList<T>(text)) list.append(std::shared_ptr<T>(std::move(item)));
        return list;
    }
    template <typename T>
    static std::shared_ptr<T> ObjectOf(const std::any &value)
    {
        return value.has_value() ? std::any_cast<std::shared_ptr<T>>(value) : nullptr;
    }
    using Decoder = std::function<std::any(const QString &)>;
    std::any GetSecureAny(const QString &key, std::any defaultValue, const Decoder &decode);
    bool SetSecureAny(const QString &key, std::any value, const QString &text);
    std::any GetFileAny(const QString &key, std::any defaultValue, const Decoder &decode);
    void SetFileAny(const QString &key, std::any value, const QString &text);

private:
    QVariant StoredValue(const QString &key, int expectedType, const char *typeName) const;
    bool CacheLookup(const QString &key, std::any &out) const;
    void CacheStore(const QString &key, const std::any &value);
    platform::security::ICredentialVault &Vault() const;

    platform::storage::LocalSettings *_settings;
    platform::security::ICredentialVault *_vault;
    mutable QMutex _cacheLock;
    QHash<QString, std::any> _cache; // an empty std::any is a cached null
};

} // namespace zupo
