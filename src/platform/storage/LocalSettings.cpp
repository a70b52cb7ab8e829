#include "platform/storage/LocalSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtDebug>

namespace platform::storage {

namespace {
// INI keeps only text, so each value carries its type: "s:text", "b:1", "i:42".
QString Encode(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString: return QStringLiteral("s:") + value.toString();
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("b:1") : QStringLiteral("b:0");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short: return QStringLiteral("i:") + QString::number(value.toLongLong());
    default: return QString();
    }
}

QVariant Decode(const QString &key, const QString &text)
{
    const QStringView body = QStringView(text).mid(2);
    if (text.startsWith(QLatin1String("s:"))) return QVariant(body.toString());
    if (text == QLatin1String("b:1")) return QVariant(true);
    if (text == QLatin1String("b:0")) return QVariant(false);
    if (text.startsWith(QLatin1String("i:"))) {
        bool ok = false;
        const qint64 v = body.toLongLong(&ok);
        if (ok) return QVariant(v);
    }
    qWarning("settings: the stored value of \"%s\" is unreadable; it counts as missing", qPrintable(key));
    return QVariant();
}
} // namespace

QString LocalSettings::DefaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/settings.ini");
}

LocalSettings &LocalSettings::Current()
{
    static LocalSettings settings(DefaultPath());
    return settings;
}

LocalSettings::LocalSettings(const QString &iniPath)
{
    QDir().mkpath(QFileInfo(iniPath).absolutePath());
    _settings = std::make_unique<QSettings>(iniPath, QSettings::IniFormat);
}

QString LocalSettings::Path() const { return _settings->fileName(); }

bool LocalSettings::ContainsKey(const QString &key) const { return Value(key).isValid(); }

QVariant LocalSettings::Value(const QString &key) const
{
    QMutexLocker locker(&_lock);
    _settings->sync(); // pick up what the other process wrote
    const QVariant raw = _settings->value(key);
    if (!raw.isValid()) return QVariant();
    return Decode(key, raw.toString());
}

bool LocalSettings::SetValue(const QString &key, const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        Remove(key);
        return true;
    }
    const QString encoded = Encode(value);
    if (encoded.isNull()) {
        qWarning("settings: \"%s\" cannot hold a value of type %s", qPrintable(key), value.typeName());
        return false;
    }
    QMutexLocker locker(&_lock);
    _settings->setValue(key, encoded);
    _settings->sync();
    if (_settings->status() != QSettings::NoError)
        qWarning("settings: could not write %s", qPrintable(_settings->fileName()));
    return true;
}

void LocalSettings::Remove(const QString &key)
{
    QMutexLocker locker(&_lock);
    _settings->remove(key);
    _settings->sync();
}

} // namespace platform::storage
