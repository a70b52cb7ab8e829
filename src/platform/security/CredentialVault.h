#pragma once
// The user's credential vault: protected storage of short secrets, addressed
// by a resource name and a user name. The real one is the desktop's Secret
// Service (GNOME Keyring, KWallet) through libsecret; MemoryVault stands in
// for it in tests.
//
// Each credential is one item with the attributes "resource" and "user", and
// lookups match those two attributes only, so standard tools find them:
//   secret-tool lookup resource Zupo user ZupoSession

#include <QHash>
#include <QMutex>
#include <QString>
#include <optional>

namespace platform::security {

struct VaultResult
{
    // Locked: the item is there, in a keyring that stays locked (a search
    // without unlocking, the background host's).
    enum class Status { Ok, NotFound, Unavailable, Locked };
    Status Result = Status::NotFound;
    QString Password; // set when Ok
    bool Ok() const { return Result == Status::Ok; }
};

class ICredentialVault
{
public:
    virtual ~ICredentialVault() = default;
    // Stores the password, replacing that of an existing credential with the
    // same resource and user name. False when the vault cannot be reached.
    virtual bool Add(const QString &resource, const QString &userName, const QString &password) = 0;
    virtual VaultResult Retrieve(const QString &resource, const QString &userName) = 0;
    // Removing a credential that does not exist does nothing and succeeds.
    virtual bool Remove(const QString &resource, const QString &userName) = 0;
};

// The Secret Service of the user's session. Failures to reach it are logged
// once per process (never with a secret in the message).
class SecretServiceVault : public ICredentialVault
{
public:
    // WithoutPrompt (the background host): a locked keyring is never asked
    // to unlock; its items read as Locked.
    enum class Unlocking { MayPrompt, WithoutPrompt };
    explicit SecretServiceVault(Unlocking unlocking = Unlocking::MayPrompt) : _unlocking(unlocking) {}

    bool Add(const QString &resource, const QString &userName, const QString &password) override;
    VaultResult Retrieve(const QString &resource, const QString &userName) override;
    bool Remove(const QString &resource, const QString &userName) override;

private:
    VaultResult RetrieveUnlockedOnly(const QString &resource, const QString &userName);
    Unlocking _unlocking;
};

class MemoryVault : public ICredentialVault
{
public:
    bool Add(const QString &resource, const QString &userName, const QString &password) override;
    VaultResult Retrieve(const QString &resource, const QString &userName) override;
    bool Remove(const QString &resource, const QString &userName) override;

    // A vault that cannot be reached: every operation fails.
    void SetAvailable(bool available);
    // A locked keyring read without unlocking: stored items read as Locked.
    void SetLocked(bool locked);
    int Count() const;

private:
    mutable QMutex _lock;
    QHash<QString, QString> _items;
    bool _available = true;
    bool _locked = false;
};

// The vault the application uses: the Secret Service unless a test replaced it.
ICredentialVault &Vault();
void SetVault(ICredentialVault *vault); // nullptr restores the Secret Service

} // namespace platform::security
