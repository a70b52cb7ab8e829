/*
 * Reads and writes plain values, vault entries and settings files for the settings class built on
 * it. Plain values go directly to the container and must match the requested type exactly. Vault
 * and file objects share one cache: a getter looks there first, then reads and decodes the text or
 * falls back to the default, and caches the result; a setter updates the cache before it touches
 * storage. PrefetchSecureObjects puts early vault reads in a global list, where the getter
 * collects them and the setter discards them.
 */
#include "settings/ApplicationSettingsBase.h"

#include <QDir>
#include <QFile>
#include <QtDebug>

#include "core/FolderHelper.h"
#include "platform/security/CredentialVault.h"
#include "platform/storage/Files.h"
#include "platform/storage/LocalSettings.h"
#include "settings/SecurePrefetch.h"

#include <QMutex>
#include <future>
#include <optional>

namespace zupo {

using platform::storage::StorageError;

namespace {
void CheckKey(const QString &key)
{
    // Only null is refused; an empty key passes. The cache methods check here, which covers the
    // vault and file calls too.
    if (key.isNull()) throw std::invalid_argument("settings key is null");
}
} // namespace

ApplicationSettingsBase::ApplicationSettingsBase(platform::storage::LocalSettings *settings,
                                                 platform::security::ICredentialVault *vault, QObject *parent)
    : QObject(parent), _settings(settings ? settings : &platform::storage::LocalSettings::Current()), _vault(vault)
{
}

platform::security::ICredentialVault &ApplicationSettingsBase::Vault() const
{
    // Looked up at each call when none was given, so constructing the settings does not touch the
    // vault. A vault that was passed in is not owned and must outlive this object.
    return _vault ? *_vault : platform::security::Vault();
}

// ---------------------------------------------------------------- plain values

QVariant ApplicationSettingsBase::StoredValue(const QString &key, int expectedType, const char *typeName) const
{
    const QVariant v = _settings->Value(key);
    // The match is exact, without QVariant's conversions: a 32-bit int throws when a 64-bit
    // integer is asked for, and so does the text "true" for a bool. An invalid value passes
    // through and means that nothing is stored.
    if (v.isValid() && v.typeId() != expectedType)
        throw SettingTypeError(QStringLiteral("setting \"%1\" holds a %2, not a %3")
                                   .arg(key, QLatin1String(v.typeName()), QLatin1String(typeName))
                                   .toStdString());
    return v;
}

QString ApplicationSettingsBase::GetValue(const QString &key, const QString &defaultValue) const
{
    const QVariant v = StoredValue(key, QMetaType::QString, "string");
    return v.isValid() ? v.toString() : defaultValue;
}

bool ApplicationSettingsBase::GetValue(const QString &key, bool defaultValue) const
{
    const QVariant v = StoredValue(key, QMetaType::Bool, "Boolean");
    return v.isValid() ? v.toBool() : defaultValue;
}

qint64 ApplicationSettingsBase::GetValue(const QString &key, qint64 defaultValue) const
{
    const QVariant v = StoredValue(key, QMetaType::LongLong, "64-bit integer");
    return v.isValid() ? v.toLongLong() : defaultValue;
}

std::optional<qint64> ApplicationSettingsBase::GetValue(const QString &key, std::optional<qint64> defaultValue) const
{
    const QVariant v = StoredValue(key, QMetaType::LongLong, "64-bit integer");
    return v.isValid() ? std::optional<qint64>(v.toLongLong()) : defaultValue;
}

void ApplicationSettingsBase::SetValue(const QString &key, const QVariant &value)
{
    // A null string stands for no value, so the key goes and the next read gives the caller's
    // default; an empty but non-null string is stored.
    if (value.typeId() == QMetaType::QString && value.toString().isNull()) {
        _settings->Remove(key);
        return;
    }
    _settings->SetValue(key, value);
}

std::optional<DateTime> ApplicationSettingsBase::GetDateTime(const QString &key) const
{
    const std::optional<qint64> ticks = GetValue(key, std::optional<qint64>());
    if (!ticks) return std::nullopt;
    return DateTime(*ticks, DateTime::Kind::Utc);
}

void ApplicationSettingsBase::SetDateTime(const QString &key, const std::optional<DateTime> &value)
{
    // the ticks as they are: a local time is not converted, its kind is not kept
    if (!value) _settings->Remove(key);
    else _settings->SetValue(key, QVariant(value->Ticks()));
}

void ApplicationSettingsBase::SetObject(const QString &key, std::shared_ptr<QObject> obj)
{
    CheckKey(key);
    const QString text = Serialization::Serialize(obj.get());
    CacheStore(key, obj ? std::any(obj) : std::any());
    SetValue(key, QVariant(text));
}

// ---------------------------------------------------------------- cache

bool ApplicationSettingsBase::CacheLookup(const QString &key, std::any &out) const
{
    CheckKey(key);
    QMutexLocker locker(&_cacheLock);
    const auto it = _cache.constFind(key);
    // A cached null counts as found, so a removed or missing entry is not fetched again. Copying
    // the std::any copies the shared pointer inside, so callers get the same object.
    if (it == _cache.cend()) return false;
    out = *it;
    return true;
}

void ApplicationSettingsBase::CacheStore(const QString &key, const std::any &value)
{
    CheckKey(key);
    QMutexLocker locker(&_cacheLock);
    // Vault and file objects share this table, and any_cast needs the exact type: a key must serve
    // one kind of object and one type, or reading it throws std::bad_any_cast.
    _cache.insert(key, value);
}

namespace {
// Decodes text, or gives the default with one log line when it is not what
// the key holds. Blank text (also only white space) is treated as missing.
std::any Decode(const QString &what, const QString &key, const QString &text, const std::any &defaultValue,
                const std::function<std::any(const QString &)> &decode)
{
    // Leaves before the log line, so a key that was never stored gives its default silently, while
    // text such as "{" gives it with a warning.
    if (Serialization::IsBlank(text)) return defaultValue;
    try {
        return decode(text);
    } catch (const JsonError &e) {
        // the message names the member, never the stored text (it may be a secret)
        qWarning("settings: %s \"%s\" is unreadable (%s); using its default", qPrintable(what), qPrintable(key), e.what());
        return defaultValue;
    }
}
} // namespace

// ---------------------------------------------------------------- secure objects

namespace {
// Reads started by PrefetchSecureObjects, by settings object, vault and key; each is taken once.
struct Prefetch
{
    const ApplicationSettingsBase *Settings;
    const platform::security::ICredentialVault *Vault;
    QString Key;
    std::shared_future<QString> Text;
};
QMutex g_prefetchLock;
QList<Prefetch> g_prefetches;

std::optional<std::shared_future<QString>> TakePrefetch(const ApplicationSettingsBase *settings,
                                                        const platform::security::ICredentialVault *vault,
                                                        const QString &key)
{
    QMutexLocker locker(&g_prefetchLock);
    for (qsizetype i = 0; i < g_prefetches.size(); ++i) {
        const Prefetch &p = g_prefetches[i];
        if (p.Settings != settings || p.Key != key) continue;
        // Copied before removeAt, because p refers into the list and dangles afterwards; sameVault
        // is worked out early for the same reason.
        std::shared_future<QString> text = p.Text;
        const bool sameVault = p.Vault == vault;
        g_prefetches.removeAt(i);
        if (sameVault) return text;
        break;
    }
    return std::nullopt;
}
} // namespace

void PrefetchSecureObjects(ApplicationSettingsBase &settings, const QStringList &keys)
{
    // The application's vault is used whatever vault the settings object has. TakePrefetch
    // compares the two, so an object with a different vault does not receive text from this one.
    platform::security::ICredentialVault *vault = &platform::security::Vault();
    for (const QString &key : keys) {
        // std::launch::async starts the read on another thread instead of putting it off until
        // get. The key is captured by value because the task can outlive the loop.
        std::shared_future<QString> text = std::async(std::launch::async, [vault, key] {
            const platform::security::VaultResult found = vault->Retrieve(ApplicationSettingsBase::SecureResourceAppKey, key);
            return found.Ok() ? found.Password : QString();
        }).share();
        QMutexLocker locker(&g_prefetchLock);
        g_prefetches.append({&settings, vault, key, std::move(text)});
    }
}

std::any ApplicationSettingsBase::GetSecureAny(const QString &key, std::any defaultValue, const Decoder &decode)
{
    std::any cached;
    if (CacheLookup(key, cached)) return cached;
    QString text;
    if (const auto prefetched = TakePrefetch(this, &Vault(), key)) {
        text = prefetched->get();
    } else {
        const platform::security::VaultResult found = Vault().Retrieve(SecureResourceAppKey, key);
        if (found.Ok()) text = found.Password;
    }
    std::any result = Decode(QStringLiteral("vault entry"), key, text, defaultValue, decode);
    // The default is cached as well: after one failed read the vault is not asked again in this
    // run, and another default passed later has no effect until SetSecureAny changes the entry.
    CacheStore(key, result);
    return result;
}

bool ApplicationSettingsBase::SetSecureAny(const QString &key, std::any value, const QString &text)
{
    CacheStore(key, value); // first and always: the cache holds what the caller wrote
    // The dropped future comes from std::async, so releasing its last copy waits for the read to
    // end; the change below starts after that.
    TakePrefetch(this, &Vault(), key); // a read started earlier is older than this
    // Null text asks for removal. ForgetSignedInUser relies on a false result to mark the sign-out
    // as pending.
    if (text.isNull()) return Vault().Remove(SecureResourceAppKey, key);
    return Vault().Add(SecureResourceAppKey, key, text);
}

// ---------------------------------------------------------------- file objects

std::any ApplicationSettingsBase::GetFileAny(const QString &key, std::any defaultValue, const Decoder &decode)
{
    std::any cached;
    if (CacheLookup(key, cached)) return cached;
    QString text;
    try {
        const QString folder = FolderHelper::GetSettingsExtFolder();
        // A key that is not a plain name, a missing file and a read error all leave text null, so
        // the caller gets the default.
        if (FolderHelper::IsPlainName(key)) {
            if (const std::optional<QByteArray> bytes = platform::storage::ReadFile(QDir(folder).filePath(key)))
                text = QString::fromUtf8(*bytes);
        }
    } catch (const StorageError &e) {
        qWarning("settings: cannot read the settings file \"%s\": %s", qPrintable(key), e.what());
    }
    std::any result = Decode(QStringLiteral("settings file"), key, text, defaultValue, decode);
    CacheStore(key, result);
    return result;
}

void ApplicationSettingsBase::SetFileAny(const QString &key, std::any value, const QString &text)
{
    CacheStore(key, value); // before any file work: later reads see value at once
    if (!FolderHelper::IsPlainName(key)) throw StorageError(QStringLiteral("not a plain file name: %1").arg(key));
    const QString path = QDir(FolderHelper::GetSettingsExtFolder()).filePath(key);
    // Queued, in order with the file's other writes; its reads see it at once.
    if (text.isNull()) platform::storage::RemoveFileLater(path);
    else platform::storage::WriteFileLater(path, text.toUtf8());
}

QCoro::Task<void> ApplicationSettingsBase::RemoveFileObject(QString key)
{
    // The empty std::any is a cached null: GetFileObject then returns nullptr and GetFileList an
    // empty list, without looking at the file again.
    SetFileAny(key, std::any(), QString());
    co_return;
}

} // namespace zupo
