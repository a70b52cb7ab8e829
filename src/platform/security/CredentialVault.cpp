// libsecret pulls in GLib, whose headers use "signals" as a name.
#undef signals
#include <libsecret/secret.h>

#include "platform/security/CredentialVault.h"

#include <QtDebug>
#include <atomic>

namespace platform::security {

namespace {
// Matched on the two attributes alone, not on the schema name, so items
// stored by other tools with the same attributes are found too.
const SecretSchema kSchema = {
    "org.zupo.Credential",
    SECRET_SCHEMA_DONT_MATCH_NAME,
    {
        {"resource", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
    },
    0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

// One flag serves every operation and is never reset, so a failed store also silences the line for
// a later failed search.
std::atomic<bool> g_reportedUnavailable{false};

// Takes ownership of the error: it is freed here even when nothing is logged, so callers must not
// touch it afterwards. A null error is accepted.
void ReportUnavailable(const char *operation, GError *error)
{
    // The exchange sets the flag and reads its old value in one step, so of several threads
    // failing at once only one logs.
    if (!g_reportedUnavailable.exchange(true))
        qWarning("vault: the Secret Service cannot be reached (%s: %s); secrets are not kept",
                 operation, error && error->message ? error->message : "unknown error");
    if (error) g_error_free(error);
}

// Borrowed, not owned: nothing here deletes the vault it points to. Null selects the Secret
// Service.
std::atomic<ICredentialVault *> g_vault{nullptr};
} // namespace

bool SecretServiceVault::Add(const QString &resource, const QString &userName, const QString &password)
{
    GError *error = nullptr;
    // Named locals, because libsecret gets raw pointers into these buffers and they must live
    // until the call returns.
    const QByteArray r = resource.toUtf8(), u = userName.toUtf8(), p = password.toUtf8();
    // The label is only the item's display text; lookups go by the two attributes.
    const QByteArray label = r + ' ' + u;
    const gboolean ok = secret_password_store_sync(&kSchema, SECRET_COLLECTION_DEFAULT, label.constData(),
                                                   p.constData(), nullptr, &error, "resource", r.constData(),
                                                   "user", u.constData(), nullptr);
    // A refusal without an error object counts as a failure too, which is why the report has to
    // cope with null.
    if (!ok || error) {
        ReportUnavailable("store", error);
        return false;
    }
    return true;
}

// Searches for items instead of looking up a password, since an item can tell that it is locked,
// while a plain lookup yields only a password or nothing.
VaultResult SecretServiceVault::RetrieveUnlockedOnly(const QString &resource, const QString &userName)
{
    GError *error = nullptr;
    const QByteArray r = resource.toUtf8(), u = userName.toUtf8();
    GHashTable *attributes = secret_attributes_build(&kSchema, "resource", r.constData(), "user", u.constData(), nullptr);
    // no SECRET_SEARCH_UNLOCK: locked items come back without their secret
    GList *items = secret_service_search_sync(nullptr, &kSchema, attributes, SECRET_SEARCH_LOAD_SECRETS, nullptr, &error);
    g_hash_table_unref(attributes);
    if (error) {
        ReportUnavailable("search", error);
        g_list_free_full(items, g_object_unref);
        return VaultResult{VaultResult::Status::Unavailable, QString()};
    }
    // Stands when the search succeeds but yields no item.
    VaultResult result{VaultResult::Status::NotFound, QString()};
    for (GList *l = items; l; l = l->next) {
        SecretItem *item = static_cast<SecretItem *>(l->data);
        // A locked item is noted without ending the loop, so a readable one further on would still
        // replace the Locked result.
        if (secret_item_get_locked(item)) {
            result = VaultResult{VaultResult::Status::Locked, QString()};
            continue;
        }
        SecretValue *value = secret_item_get_secret(item);
        // An item whose secret was not loaded leaves the result as it was.
        if (!value) continue;
        result = VaultResult{VaultResult::Status::Ok, QString::fromUtf8(secret_value_get_text(value))};
        // The getter handed out a reference of its own; the text is already copied into the
        // result.
        secret_value_unref(value);
        break;
    }
    g_list_free_full(items, g_object_unref);
    return result;
}

VaultResult SecretServiceVault::Retrieve(const QString &resource, const QString &userName)
{
    // From here on the lookup may unlock the keyring, and so block on a prompt. This path never
    // answers Locked.
    if (_unlocking == Unlocking::WithoutPrompt) return RetrieveUnlockedOnly(resource, userName);
    GError *error = nullptr;
    const QByteArray r = resource.toUtf8(), u = userName.toUtf8();
    gchar *password = secret_password_lookup_sync(&kSchema, nullptr, &error, "resource", r.constData(), "user",
                                                  u.constData(), nullptr);
    if (error) {
        ReportUnavailable("lookup", error);
        if (password) secret_password_free(password);
        return VaultResult{VaultResult::Status::Unavailable, QString()};
    }
    // Null without an error means that no password was found, unlike the Unavailable case above.
    if (!password) return VaultResult{VaultResult::Status::NotFound, QString()};
    VaultResult result{VaultResult::Status::Ok, QString::fromUtf8(password)};
    secret_password_free(password); // wipes the copy libsecret made
    return result;
}

bool SecretServiceVault::Remove(const QString &resource, const QString &userName)
{
    GError *error = nullptr;
    const QByteArray r = resource.toUtf8(), u = userName.toUtf8();
    secret_password_clear_sync(&kSchema, nullptr, &error, "resource", r.constData(), "user", u.constData(), nullptr);
    // The call's own return value is ignored, as it is also false when nothing matched; only an
    // error makes the removal fail.
    if (error) {
        ReportUnavailable("clear", error);
        return false;
    }
    return true;
}

bool MemoryVault::Add(const QString &resource, const QString &userName, const QString &password)
{
    QMutexLocker locker(&_lock);
    if (!_available) return false;
    // The line break keeps the two names apart: "ab" with "c" and "a" with "bc" would otherwise
    // both become "abc". Retrieve and Remove must build the same key.
    _items.insert(resource + u'\n' + userName, password);
    return true;
}

VaultResult MemoryVault::Retrieve(const QString &resource, const QString &userName)
{
    QMutexLocker locker(&_lock);
    if (!_available) return VaultResult{VaultResult::Status::Unavailable, QString()};
    const auto it = _items.constFind(resource + u'\n' + userName);
    if (it == _items.cend()) return VaultResult{VaultResult::Status::NotFound, QString()};
    // Checked after the search, so a missing item reads as NotFound even while the vault is
    // locked. Add and Remove ignore the lock.
    if (_locked) return VaultResult{VaultResult::Status::Locked, QString()};
    return VaultResult{VaultResult::Status::Ok, *it};
}

bool MemoryVault::Remove(const QString &resource, const QString &userName)
{
    QMutexLocker locker(&_lock);
    if (!_available) return false;
    _items.remove(resource + u'\n' + userName);
    return true;
}

void MemoryVault::SetAvailable(bool available)
{
    QMutexLocker locker(&_lock);
    _available = available;
}

void MemoryVault::SetLocked(bool locked)
{
    QMutexLocker locker(&_lock);
    _locked = locked;
}

int MemoryVault::Count() const
{
    QMutexLocker locker(&_lock);
    return int(_items.size());
}

ICredentialVault &Vault()
{
    // Built on the first call, even when a replacement is installed, and with the default mode,
    // which may prompt.
    static SecretServiceVault secretService;
    ICredentialVault *v = g_vault.load();
    return v ? *v : secretService;
}

// The caller keeps ownership and must keep the vault alive while it is installed or a reference
// from Vault() is in use.
void SetVault(ICredentialVault *vault) { g_vault.store(vault); }

} // namespace platform::security
