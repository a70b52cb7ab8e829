#include "platform/storage/Files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtDebug>

namespace platform::storage {

namespace {
QString Ensure(const QString &path)
{
    if (path.isEmpty() || !QDir().mkpath(path))
        throw StorageError(QStringLiteral("cannot create the folder %1").arg(path));
    return path;
}
} // namespace

QString LocalFolder()
{
    return Ensure(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
}

QString LocalCacheFolder()
{
    return Ensure(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
}

QString TemporaryFolder()
{
    const QString app = QCoreApplication::applicationName().isEmpty() ? QStringLiteral("zupo")
                                                                      : QCoreApplication::applicationName();
    return Ensure(QStandardPaths::writableLocation(QStandardPaths::TempLocation) + u'/' + app);
}

std::optional<QByteArray> ReadFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    return content;
}

bool WriteFileAtomically(const QString &path, const QByteArray &content)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit()) {
        qWarning("storage: could not write %s: %s", qPrintable(path), qPrintable(file.errorString()));
        return false;
    }
    return true;
}

} // namespace platform::storage
