#pragma once
// The address book: contacts with a display name and phone numbers, read from
// vCard files (versions 2.1, 3.0 and 4.0) the user picked. Picking the files
// is the consent; no files, or files that are not readable vCards, is no
// store. Tests replace where stores come from.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace platform::system {

struct Contact
{
    QString DisplayName;     // FN, else the parts of N; empty when the card has neither
    QStringList PhoneNumbers; // every TEL, in the card's order, as written
};

class ContactStore
{
public:
    virtual ~ContactStore() = default;
    virtual QList<Contact> FindContacts() const = 0;
};

// A fixed list of contacts (the vCard store, and tests).
class ListContactStore : public ContactStore
{
public:
    explicit ListContactStore(QList<Contact> contacts) : _contacts(std::move(contacts)) {}
    QList<Contact> FindContacts() const override { return _contacts; }

private:
    QList<Contact> _contacts;
};

class VCard
{
public:
    // The cards of a vCard text; ok is false when the text holds no card.
    static QList<Contact> Parse(const QByteArray &text, bool *ok = nullptr);
    // Larger files are refused (an address book is far smaller).
    static constexpr qint64 MaxFileBytes = 16LL * 1024 * 1024;
};

class ContactManager
{
public:
    using Provider = std::function<std::unique_ptr<ContactStore>(const QStringList &paths)>;
    // The store of those vCard files, or null when there are none or one
    // cannot be read, is too large or holds no card.
    static std::unique_ptr<ContactStore> RequestStore(const QStringList &paths);
    // Replaces the vCard reading (null: back to it).
    static void SetProvider(Provider provider);
};

} // namespace platform::system
