#pragma once
// Localized texts. Each subsystem keeps its own English table under
// resources/strings/en/<subsystem>.json (an object of key -> text), compiled
// into the binary; the tables are merged when first needed. A text is the
// resource entry "<key>/Text", as the views address it.

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

namespace zupo {

// A merged set of string tables.
class StringTable
{
public:
    // Reads every *.json in the folders, in order, each folder's files by name.
    // A later folder overrides an earlier one (a language over English); within
    // one folder a key given twice keeps its first text. Unreadable files and
    // non-text values are logged and skipped.
    static StringTable FromFolders(const QStringList &folders);

    // The entry's text, or a null string when there is none.
    QString Lookup(const QString &resourceName) const { return _entries.value(resourceName); }
    qsizetype Size() const { return _entries.size(); }

private:
    QHash<QString, QString> _entries; // "<key>/Text" -> text
};

class ResourceHelper
{
public:
    // The text of key ("<key>/Text"); empty (and logged once) when missing.
    static QString GetString(const QString &key);
    // The folders the application's table is read from: English, then the
    // first UI language and its base language when a table exists for them.
    static QStringList TableFolders(const QStringList &uiLanguages);
};

// What views bind to for localized texts (QML cannot call static C++), and the
// placeholder text of input boxes: an absent or empty key leaves the
// placeholder unchanged (a null result), any other key gives its text.
class ResourceStrings : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE QString GetString(const QString &key) const { return ResourceHelper::GetString(key); }
    Q_INVOKABLE QString PlaceholderText(const QString &key) const;
};

} // namespace zupo
