/*
 * Reads localized texts from JSON tables and answers lookups by key. TableFolders turns the UI
 * languages into an ordered list of folders, FromFolders merges those folders into one table, and
 * GetString looks keys up in it. The table is built on the first GetString call and shared by
 * later ones, so a change of locale after that has no effect on the texts.
 */
#include "core/ResourceHelper.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QLoggingCategory>
#include <QMutex>
#include <QSet>

Q_LOGGING_CATEGORY(lcZupoResources, "zupo.resources")

namespace zupo {

namespace {
const QString kTextSuffix = QStringLiteral("/Text");
const QString kStringsRoot = QStringLiteral(":/strings/");
} // namespace

StringTable StringTable::FromFolders(const QStringList &folders)
{
    StringTable table;
    for (const QString &folder : folders) {
        // Collected apart from the merged table so that the duplicate check below sees this
        // folder's keys alone. Checked against the merged table, a translated text would be
        // dropped as a repeat of the English one.
        QHash<QString, QString> fromThisFolder;
        QHash<QString, QString> fileOf; // entry -> the table that gave it
        const QDir dir(folder);
        const QStringList files = dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
        for (const QString &name : files) {
            QFile file(dir.filePath(name));
            if (!file.open(QIODevice::ReadOnly)) {
                qCWarning(lcZupoResources) << "cannot read string table" << file.fileName();
                continue;
            }
            QJsonParseError error{};
            const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
            if (error.error != QJsonParseError::NoError || !doc.isObject()) {
                qCWarning(lcZupoResources) << "string table is not a JSON object:" << file.fileName()
                                           << error.errorString();
                continue;
            }
            const QJsonObject object = doc.object();
            for (auto it = object.begin(); it != object.end(); ++it) {
                if (!it.value().isString()) {
                    qCWarning(lcZupoResources) << "string table" << name << "key" << it.key() << "is not text";
                    continue;
                }
                // A JSON key Login is stored as Login/Text, the same form GetString builds for its
                // lookup.
                const QString entry = it.key() + kTextSuffix;
                if (fromThisFolder.contains(entry)) {
                    qCWarning(lcZupoResources) << "key" << it.key() << "given twice; keeping the first, in"
                                               << fileOf.value(entry);
                    continue;
                }
                fromThisFolder.insert(entry, it.value().toString());
                fileOf.insert(entry, name);
            }
        }
        // QHash::insert replaces the value of an existing key, which is what lets a later folder
        // win.
        for (auto it = fromThisFolder.cbegin(); it != fromThisFolder.cend(); ++it)
            table._entries.insert(it.key(), it.value());
    }
    return table;
}

QStringList ResourceHelper::TableFolders(const QStringList &uiLanguages)
{
    QStringList folders{kStringsRoot + QStringLiteral("en")};
    if (uiLanguages.isEmpty())
        return folders;
    const QString first = uiLanguages.first();
    const QString base = first.section(QLatin1Char('-'), 0, 0);
    // The base language goes before the full tag so that the more specific text wins: de-AT gives
    // en, de, de-AT, as far as those folders exist. For en-US the base en is already listed and is
    // not added again.
    for (const QString &tag : {base, first}) {
        const QString folder = kStringsRoot + tag;
        if (!folders.contains(folder) && QDir(folder).exists())
            folders.append(folder);
    }
    return folders;
}

QString ResourceHelper::GetString(const QString &key)
{
    // The tables never change while the app runs, so they are read once.
    static const StringTable table = StringTable::FromFolders(TableFolders(QLocale().uiLanguages()));
    const QString text = table.Lookup(key + kTextSuffix);
    if (text.isNull()) {
        static QMutex reportedLock;
        static QSet<QString> reported;
        // The set changes on a miss, so concurrent callers need the lock; the table is only read
        // once its static initialization is done.
        QMutexLocker lock(&reportedLock);
        if (!reported.contains(key)) {
            reported.insert(key);
            qCWarning(lcZupoResources) << "no text for" << key;
        }
        return QString(QLatin1String(""));
    }
    return text;
}

QString ResourceStrings::PlaceholderText(const QString &key) const
{
    if (key.isEmpty())
        return QString();
    return ResourceHelper::GetString(key);
}

} // namespace zupo
