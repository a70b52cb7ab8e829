/*
 * Points the XDG data, config and cache variables at folders below the temporary root for the
 * object's lifetime, then puts the former values back. Both the teardown and the search flush
 * pending file writes first.
 */
#include "TempAppData.h"

#include "platform/storage/Files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QtGlobal>

namespace zupo::test {

static const char *const kVars[3] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"};

TempAppData::TempAppData()
{
    const QString dirs[3] = {DataHome(), ConfigHome(), CacheHome()};
    for (int i = 0; i < 3; ++i) {
        _saved[i] = qgetenv(kVars[i]);
        QDir().mkpath(dirs[i]);
        qputenv(kVars[i], dirs[i].toUtf8());
    }
}

TempAppData::~TempAppData()
{
    platform::storage::FlushFileWrites(); // before the folders go
    for (int i = 0; i < 3; ++i) {
        // Null means the variable was unset before, so it is unset again; one that was set but
        // empty comes back empty.
        if (_saved[i].isNull()) qunsetenv(kVars[i]);
        else qputenv(kVars[i], _saved[i]);
    }
}

QStringList TempAppData::FilesContaining(const QByteArray &needle) const
{
    platform::storage::FlushFileWrites(); // what is on its way to the disk counts
    QStringList hits;
    QDirIterator it(Root(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(needle)) hits << path;
    }
    return hits;
}

} // namespace zupo::test
